#pragma once

#include <QScriptValue>
#include <QString>

#include <cstdint>
#include <functional>

class QScriptEngine;

namespace Orvalin {

constexpr int kOvScriptTimeBudgetMs = 2000; // far beyond any sound script: past it a runaway
constexpr int kOvScriptMaxDepth = 32;       // deeper nesting of runs is a runaway recursion

// The clock the script budget reads, in milliseconds from any fixed start; a steady clock unless
// a caller gives another.
using OvScriptBudgetClock = std::function<std::int64_t()>;

// Scripts come from files a user opens, so every evaluation runs under limits: a time budget,
// shared by all evaluations nested inside the outermost one, and a bound on the nesting depth.
// A runaway script is stopped and reported, never left to hang the program: the budget is checked
// at loop back edges and at entries into functions (the program runs with the checkpoints of
// ov_script_with_checkpoints), and a run that outlived it in a call the engine cannot interrupt
// ends TimedOut all the same, nothing set after the budget ran out. No event is delivered while
// a script runs: a click or a timer handled in the middle of a trigger script could delete the
// object it runs on, or start another run inside it.
class OvScriptBudget
{
public:
    enum Outcome {
        Finished, // the program ran to its end or to an uncaught exception
        TimedOut, // the budget is spent: the program was stopped, refused, or outlived it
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
    // A null clock reads the steady clock.
    static void set_clock(OvScriptBudgetClock clock);

    static const char* const kTimeLimitText;
    static const char* const kDepthLimitText;
};

} // namespace Orvalin
