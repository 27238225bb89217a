#include "ovscriptbudget.h"
#include "ovtestscriptbudget.h"

#include <QDeadlineTimer>
#include <QScriptContext>
#include <QScriptEngine>

#include <gtest/gtest.h>

#include <vector>

namespace Orvalin {

namespace {

constexpr int kShortBudgetMs = 200; // ends a runaway test quickly

// What the native test functions saw, one entry per nested evaluation they made.
std::vector<OvScriptBudget::Outcome> g_outcomes;
int g_deepest = 0;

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
    QDeadlineTimer past(OvScriptBudget::time_budget());
    while (!past.hasExpired()) {
    }
    g_outcomes.push_back(run_program("1 + 1"));
    return QScriptValue();
}

// runaway(): a nested script that never ends.
QScriptValue runaway(QScriptContext*, QScriptEngine*)
{
    g_outcomes.push_back(run_program("while (true) {}"));
    return QScriptValue();
}

OvScriptBudget::Outcome run_program(const QString& program, QString* text)
{
    QScriptEngine engine;
    engine.globalObject().setProperty("nest", engine.newFunction(nest));
    engine.globalObject().setProperty("outlive_budget", engine.newFunction(outlive_budget));
    engine.globalObject().setProperty("runaway", engine.newFunction(runaway));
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
        g_deepest = 0;
    }
};

} // namespace

TEST_F(ScriptBudget, FinishedProgramGivesItsValue)
{
    QString value;
    EXPECT_EQ(run_program("6 * 7", &value), OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("42"));
    EXPECT_FALSE(OvScriptBudget::is_nested());
}

TEST_F(ScriptBudget, RunawayLoopIsStopped)
{
    OvShortScriptBudget budget(kShortBudgetMs);
    EXPECT_EQ(run_program("while (true) {}"), OvScriptBudget::TimedOut);
    // The next outermost evaluation gets a fresh budget.
    QString value;
    EXPECT_EQ(run_program("'after'", &value), OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("after"));
}

TEST_F(ScriptBudget, NestedEvaluationsShareTheOutermostBudget)
{
    OvShortScriptBudget budget(kShortBudgetMs);
    EXPECT_EQ(run_program("outlive_budget(); while (true) {}"), OvScriptBudget::TimedOut);
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0], OvScriptBudget::TimedOut);
}

TEST_F(ScriptBudget, NestedRunawayStopsTheWholeRun)
{
    OvShortScriptBudget budget(kShortBudgetMs);
    QString value;
    EXPECT_EQ(run_program("runaway(); 'went on'", &value), OvScriptBudget::TimedOut);
    EXPECT_NE(value, QString("went on"));
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0], OvScriptBudget::TimedOut);
}

TEST_F(ScriptBudget, EndlessNestingStopsAtTheDepthLimit)
{
    EXPECT_EQ(run_program("nest()"), OvScriptBudget::Finished);
    EXPECT_EQ(g_deepest, kOvScriptMaxDepth);
    ASSERT_FALSE(g_outcomes.empty());
    EXPECT_EQ(g_outcomes.front(), OvScriptBudget::TooDeep);
    EXPECT_EQ(g_outcomes.back(), OvScriptBudget::Finished);
}

} // namespace Orvalin
