#pragma once

#include <QScriptValue>
#include <QString>

class QScriptEngine;

namespace Orvalin {

constexpr int kOvScriptTimeBudgetMs = 2000; // far beyond any sound script: past it a runaway
constexpr int kOvScriptMaxDepth = 32;       // deeper nesting of runs is a runaway recursion

// Scripts come from files a user opens, so every evaluation runs under limits: a time budget,
// shared by all evaluations nested inside the outermost one, and a bound on the nesting depth.
// A runaway script is stopped and reported, never left to hang the program.
class OvScriptBudget
{
public:
    enum Outcome {
        Finished, // the program ran to its end or to an uncaught exception
        TimedOut, // the budget ran out: the program was stopped or never started
        TooDeep   // nested too deeply: the program was not started
    };

    // Evaluates the program in the engine as one script (no file name, first line 1), stopping it
    // when the budget runs out. With Finished, the result is the program's value.
    static Outcome evaluate(QScriptEngine& engine, const QString& program, QScriptValue* result);

    // True while an evaluation runs, so a nested one shares its budget.
    static bool is_nested();
    // An evaluation started now would be refused as nested too deeply.
    static bool at_depth_limit();
    // Inside an evaluation whose budget has run out: a nested one would not start.
    static bool is_spent();

    // The budget of an outermost evaluation in milliseconds; tests shorten it.
    static int time_budget();
    static void set_time_budget(int ms);

    static const char* const kTimeLimitText;
    static const char* const kDepthLimitText;
};

} // namespace Orvalin
