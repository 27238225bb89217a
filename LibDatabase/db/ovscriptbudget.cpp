#include "ovscriptbudget.h"

#include <QDeadlineTimer>
#include <QScriptEngine>
#include <QTimer>

namespace Orvalin {

namespace {

constexpr int kEventsIntervalMs = 100; // how often a running script lets the abort timer fire

// Evaluations run on the GUI thread.
int g_budgetMs = kOvScriptTimeBudgetMs;
int g_depth = 0;
QDeadlineTimer g_deadline;

// Counts one level of nesting for the time of an evaluation.
class DepthScope
{
public:
    DepthScope() { ++g_depth; }
    ~DepthScope() { --g_depth; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;
};

} // namespace

const char* const OvScriptBudget::kTimeLimitText = "Script time limit exceeded";
const char* const OvScriptBudget::kDepthLimitText = "Script nesting too deep";

OvScriptBudget::Outcome OvScriptBudget::evaluate(QScriptEngine& engine, const QString& program,
                                                 QScriptValue* result)
{
    if (at_depth_limit())
        return TooDeep;
    if (g_depth == 0)
        g_deadline.setRemainingTime(g_budgetMs);
    const qint64 remaining = g_deadline.remainingTime();
    if (remaining <= 0)
        return TimedOut;

    DepthScope depth;
    bool aborted = false;
    // The engine processes events while it runs, which is how the timer gets to stop it.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&engine, &aborted]() {
        aborted = true;
        engine.abortEvaluation();
    });
    engine.setProcessEventsInterval(kEventsIntervalMs);
    timer.start(static_cast<int>(remaining));
    QScriptValue value = engine.evaluate(program, QString(), 1);
    timer.stop();
    // A program that ends past the deadline before the timer got to stop it (a nested run
    // refused for want of time ended it) has run out of time all the same.
    if (aborted || g_deadline.hasExpired())
        return TimedOut;
    if (result)
        *result = value;
    return Finished;
}

bool OvScriptBudget::is_nested()
{
    return g_depth > 0;
}

bool OvScriptBudget::at_depth_limit()
{
    return g_depth >= kOvScriptMaxDepth;
}

bool OvScriptBudget::is_spent()
{
    return is_nested() && g_deadline.hasExpired();
}

int OvScriptBudget::time_budget()
{
    return g_budgetMs;
}

void OvScriptBudget::set_time_budget(int ms)
{
    g_budgetMs = ms;
}

} // namespace Orvalin
