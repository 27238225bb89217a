#include "ovscriptbudget.h"
#include "ovtestscriptbudget.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QScriptContext>
#include <QScriptEngine>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 200;
// An outermost run reads the clock once to set its deadline, then once at each check.
constexpr int kReadingsOfARunaway = kShortBudgetMs / OvShortScriptBudget::kStepMs + 1;

// What the native test functions saw, one entry per nested evaluation they made.
std::vector<OvScriptBudget::Outcome> g_outcomes;
std::vector<bool> g_spentSeen; // is_spent() as probe() found it
int g_deepest = 0;
OvShortScriptBudget* g_budget = nullptr; // the clock of the running test, when it has one
std::unique_ptr<QTimer> g_scriptTimer;   // started by start_timer()
bool g_scriptTimerFired = false;

// Evaluates the program in a fresh engine offering the functions below; text takes its value.
OvScriptBudget::Outcome run_program(const QString& program, QString* text = nullptr);

// nest(): evaluates "nest()" again in an engine of its own, as a script calling a script would.
QScriptValue nest(QScriptContext*, QScriptEngine*)
{
    static int depth = 0;
    ++depth;
    g_deepest = std::max(g_deepest, depth);
    g_outcomes.push_back(run_program("nest()"));
    --depth;
    return QScriptValue();
}

// outlive_budget(): lets the shared budget run out inside a native call, then starts a trivial
// nested program, which must not get a budget of its own.
QScriptValue outlive_budget(QScriptContext*, QScriptEngine*)
{
    g_budget->advance(OvScriptBudget::time_budget());
    g_outcomes.push_back(run_program("1 + 1"));
    return QScriptValue();
}

// runaway(): a nested script that never ends.
QScriptValue runaway(QScriptContext*, QScriptEngine*)
{
    g_outcomes.push_back(run_program("while (true) {}"));
    return QScriptValue();
}

// rewind(): turns the clock back before the deadline, as a stop that came early would find it.
QScriptValue rewind(QScriptContext*, QScriptEngine*)
{
    g_budget->set_time(0);
    return QScriptValue();
}

// probe(): notes whether the budget is spent and tries a trivial nested program.
QScriptValue probe(QScriptContext*, QScriptEngine*)
{
    g_spentSeen.push_back(OvScriptBudget::is_spent());
    g_outcomes.push_back(run_program("1 + 1"));
    return QScriptValue();
}

// start_timer(): starts a timer that is due at once.
QScriptValue start_timer(QScriptContext*, QScriptEngine*)
{
    g_scriptTimer = std::make_unique<QTimer>();
    g_scriptTimer->setSingleShot(true);
    QObject::connect(g_scriptTimer.get(), &QTimer::timeout, [] { g_scriptTimerFired = true; });
    g_scriptTimer->start(0);
    return QScriptValue();
}

// run_event_loop(): runs an event loop until a queued call ends it, as a dialog would.
QScriptValue run_event_loop(QScriptContext*, QScriptEngine*)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    return QScriptValue(true);
}

OvScriptBudget::Outcome run_program(const QString& program, QString* text)
{
    QScriptEngine engine;
    struct Function {
        const char* name;
        QScriptEngine::FunctionSignature native;
    };
    const Function kFunctions[] = {
        {"nest", nest},
        {"outlive_budget", outlive_budget},
        {"runaway", runaway},
        {"rewind", rewind},
        {"probe", probe},
        {"start_timer", start_timer},
        {"run_event_loop", run_event_loop},
    };
    for (const Function& function : kFunctions)
        engine.globalObject().setProperty(function.name, engine.newFunction(function.native));
    QScriptValue value;
    const OvScriptBudget::Outcome outcome = OvScriptBudget::evaluate(engine, program, &value);
    if (text)
        *text = value.toString();
    return outcome;
}

class ScriptBudget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_outcomes.clear();
        g_spentSeen.clear();
        g_deepest = 0;
        g_budget = &m_budget;
        g_scriptTimerFired = false;
    }
    void TearDown() override
    {
        g_budget = nullptr;
        g_scriptTimer.reset();
    }

    OvShortScriptBudget m_budget{kShortBudgetMs};
};

} // namespace

TEST_F(ScriptBudget, FinishedProgramGivesItsValue)
{
    QString value;
    EXPECT_EQ(run_program("6 * 7", &value), OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("42"));
    EXPECT_FALSE(OvScriptBudget::is_nested());
    EXPECT_FALSE(OvScriptBudget::is_spent());
}

TEST_F(ScriptBudget, RunawayLoopIsStoppedAtTheFirstCheckPastTheDeadline)
{
    // Loops with an empty body included: the engine offers no hook inside them but its check.
    const char* const kRunaways[] = {
        "while (true) {}",
        "for (;;);",
        "do {} while (true)",
        "var n = 0;\nwhile (true) { n++; }",
        "for (var i = 0; ; ++i) { try { throw i; } catch (e) {} }",
        "while (true) { try { while (true) {} } catch (e) {} }",
        "(function spin() { for (;;) {} })()",
    };
    for (const char* program : kRunaways) {
        SCOPED_TRACE(program);
        const int before = m_budget.readings();
        EXPECT_EQ(run_program(program), OvScriptBudget::TimedOut);
        EXPECT_EQ(m_budget.readings() - before, kReadingsOfARunaway);
        // The next outermost evaluation gets a fresh budget.
        QString value;
        EXPECT_EQ(run_program("'after'", &value), OvScriptBudget::Finished);
        EXPECT_EQ(value, QString("after"));
    }
}

TEST_F(ScriptBudget, StopSpendsTheBudgetForTheRestOfTheOutermostRun)
{
    // Even with the clock turned back after the stop, no nested run starts.
    QString value;
    EXPECT_EQ(run_program("runaway(); rewind(); probe(); probe(); 'went on'", &value),
              OvScriptBudget::TimedOut);
    EXPECT_NE(value, QString("went on"));
    EXPECT_EQ(g_spentSeen, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_outcomes,
              (std::vector<OvScriptBudget::Outcome>{
                  OvScriptBudget::TimedOut, OvScriptBudget::TimedOut, OvScriptBudget::TimedOut}));
    EXPECT_FALSE(OvScriptBudget::is_spent());
}

TEST_F(ScriptBudget, NestedEvaluationsShareTheOutermostBudget)
{
    EXPECT_EQ(run_program("outlive_budget(); while (true) {}"), OvScriptBudget::TimedOut);
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0], OvScriptBudget::TimedOut);
}

TEST_F(ScriptBudget, NestedRunawayStopsTheWholeRun)
{
    QString value;
    EXPECT_EQ(run_program("runaway(); 'went on'", &value), OvScriptBudget::TimedOut);
    EXPECT_NE(value, QString("went on"));
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0], OvScriptBudget::TimedOut);
}

TEST_F(ScriptBudget, EndlessNestingStopsAtTheDepthLimit)
{
    // Each nested start reads the clock: the whole budget leaves room for all of them.
    OvScriptBudget::set_time_budget(kOvScriptTimeBudgetMs);
    EXPECT_EQ(run_program("nest()"), OvScriptBudget::Finished);
    EXPECT_EQ(g_deepest, kOvScriptMaxDepth);
    ASSERT_FALSE(g_outcomes.empty());
    EXPECT_EQ(g_outcomes.front(), OvScriptBudget::TooDeep);
    EXPECT_EQ(g_outcomes.back(), OvScriptBudget::Finished);
}

TEST_F(ScriptBudget, EventsWaitUntilTheScriptEnds)
{
    bool posted = false;
    QTimer::singleShot(0, [&posted] { posted = true; });
    bool timed = false;
    QTimer due;
    due.setSingleShot(true);
    QObject::connect(&due, &QTimer::timeout, [&timed] { timed = true; });
    due.start(0);
    QAbstractEventDispatcher* const own = QAbstractEventDispatcher::instance();

    EXPECT_EQ(run_program("start_timer(); while (true) {}"), OvScriptBudget::TimedOut);
    // Every check was a chance to deliver them.
    EXPECT_EQ(m_budget.readings(), kReadingsOfARunaway);
    EXPECT_FALSE(posted);
    EXPECT_FALSE(timed);
    EXPECT_FALSE(g_scriptTimerFired);

    EXPECT_EQ(QAbstractEventDispatcher::instance(), own);
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted);
    EXPECT_TRUE(timed);
    EXPECT_TRUE(g_scriptTimerFired); // the timer the script started is the thread's own
}

TEST_F(ScriptBudget, EventLoopRunByCodeTheScriptCallsStillRuns)
{
    QString value;
    EXPECT_EQ(run_program("run_event_loop()", &value), OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("true"));
}

} // namespace Orvalin
