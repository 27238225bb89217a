#pragma once

#include <QScriptValue>
#include <QString>

#include <cstdint>
#include <functional>

class QScriptEngine;

namespace Orvalin {

constexpr int kOvScriptTimeBudgetMs = 2000; // far beyond any sound script: past it a runaway
constexpr int kOvScriptMaxDepth = 32;       // deeper nesting of runs is a runaway recursion
// Growth of the program's resident memory past which a run is a runaway: far beyond what any
// sound script holds, far below what the machine it runs on has.
constexpr std::int64_t kOvScriptMemoryBudgetBytes = std::int64_t(512) << 20;

// The clock the script budget reads, in milliseconds from any fixed start; the steady coarse
// clock (it moves every few milliseconds) unless a caller gives another.
using OvScriptBudgetClock = std::function<std::int64_t()>;
// The program's resident memory in bytes; the kernel's figure unless a caller gives another.
using OvScriptMemoryReader = std::function<std::int64_t()>;

// Scripts come from files a user opens, so every evaluation runs under limits: a budget of time and
// of memory, shared by all evaluations nested inside the outermost one, and a bound on the nesting
// depth. A runaway script is stopped and reported, never left to hang the program.
//
// The budget is read on its clock at every statement, at every entry into a function (a native
// one the program put in place included) and at the engine's own checks at loop back edges (the
// program runs with the checkpoints of ov_script_with_checkpoints, which give a place to check
// to every function body, catch and finally block, and loop body with no statement of its
// own, and a call between two calls of one statement: a built-in method the text calls, such
// as join, gives no hook, where a built-in constructor or a conversion does). Once the deadline
// has passed, or resident memory has grown by more than kOvScriptMemoryBudgetBytes since the
// outermost run began (read at most every few milliseconds), the run is stopped there: the
// engine honours the stop after the native call under way returns, or at its next check. So no
// run outlives its budget by more than the native call the deadline falls in and the one after
// it: a built-in call the engine cannot interrupt, such as new Array(3e7).join('x') (20 s and
// 220 MB on a loaded machine), or a for-in's listing of the names of an object it goes through
// (2 to 3 s for an object of a million properties on a loaded machine). A text of 65,536
// characters or more is gone through by a listing of its own, which reads the budget as it lists
// and spends it at once when at its pace it would end past the deadline. The engine lists an
// array's names in the order of its storage, and a String object's indices before the properties
// added to it, which nothing outside it lists, so it lists them itself; but before it does, the
// indices of each array, String object or arguments on the chain of the loop's object that holds
// a length of 65,536 or more are gone through, reading the budget, which is spent at once when at
// that pace the listing of the elements present would end far past the deadline. Any other
// object of many properties is listed by the engine alone: no public way counts or lists them
// but a listing of the same kind (a quarter of a second to a second for a million). Nor does a run
// hold more memory than the bound and the one native call that asks for more in one go: new
// Array(4294967295).join('x') builds a text of 8 GB. A run that outlived its budget in such a call
// ends TimedOut all the same, nothing set after the budget ran out.
//
// Code built from text gets its checkpoints too: eval and Function are replaced by ones that add
// them and otherwise look and act as the engine's own. The engine reports no statement of code
// its Function constructor compiles: the function it accepts is compiled again as a program of
// its own, which does. A direct call, eval(...) or (eval)(...) by its name
// (ov_script_with_checkpoints marks it), runs the text in the caller's scopes, those of with and
// catch blocks included, with the caller's this; any other call runs it in the global scope. One
// difference is left: a native function cannot hand a script the global object, only an object
// that stands for it, with the same properties, but not === to it; so where the value of an eval
// called in any other way is the global object itself, as in (0, eval)('this'), the caller gets
// that object. A direct call gives the global object itself, and so does a call the budget checks
// after (String.prototype.kOvScriptCheck is a script function that hands its argument on).
// The marks the checkpoints call (kOvScriptCheck and kOvScriptDirectEval, non-enumerable,
// read-only properties of String.prototype and Function.prototype) have names each process
// draws anew, which no script can write: in, hasOwnProperty, getOwnPropertyDescriptor and a
// reading find nothing under any name it can know, and Object.getOwnPropertyNames leaves them
// out. The engine's messages that quote the expression it could not evaluate, and the offsets
// of that expression an error carries, are those of the program as written.
// Function.prototype.toString shows a function's text as written, without the checkpoints, the
// checks between calls and the marks of direct calls, code the Function constructor builds
// included; only where the texts given to it cannot be declared as one function (a parameter
// text that closes the list and opens a body), the engine's own function stands, which reports
// no statements and shows its checkpoints.
//
// No event is delivered while a script runs: a click or a timer handled in the middle of a trigger
// script could delete the object it runs on, or start another run inside it.
class OvScriptBudget
{
public:
    enum Outcome {
        Finished, // the program ran to its end or to an uncaught exception
        TimedOut, // the budget of time or memory is spent: the program was stopped, refused, or
                  // outlived it
        TooDeep   // nested too deeply: the program was not started
    };

    // Evaluates the program in the engine as one script (no file name, first line 1), stopping it
    // when the budget runs out. With Finished, the result is the program's value.
    static Outcome evaluate(QScriptEngine& engine, const QString& program, QScriptValue* result);

    // The line, counted from 1, of the engine's uncaught exception, also of one that is not an
    // error object; -1 without one.
    static int uncaught_exception_line(const QScriptEngine& engine);

    // True while an evaluation runs, so a nested one shares its budget.
    static bool is_nested();
    // An evaluation started now would be refused as nested too deeply.
    static bool at_depth_limit();
    // Inside an outermost evaluation whose budget is spent, or whose deadline has passed (as
    // after a long call the engine cannot stop): from then on every evaluation nested in the
    // same outermost one is refused, and the outermost one ends TimedOut.
    static bool is_spent();

    // The budget of an outermost evaluation in milliseconds; tests shorten it.
    static int time_budget();
    static void set_time_budget(int ms);
    // A null clock reads the coarse steady clock.
    static void set_clock(OvScriptBudgetClock clock);
    // A null reader reads the resident memory of the process.
    static void set_memory_reader(OvScriptMemoryReader reader);

    static const char* const kTimeLimitText;
    static const char* const kDepthLimitText;
};

} // namespace Orvalin
