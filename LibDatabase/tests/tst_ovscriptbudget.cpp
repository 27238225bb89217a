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

// stall(): lets the shared budget run out inside one native call, as a long join would.
QScriptValue stall(QScriptContext*, QScriptEngine*)
{
    g_budget->advance(OvScriptBudget::time_budget());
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

// stop_then_probe(): a nested runaway, then the clock turned back and two probes, all in one
// native call: the script itself runs nothing after the stop.
QScriptValue stop_then_probe(QScriptContext* context, QScriptEngine* engine)
{
    runaway(context, engine);
    rewind(context, engine);
    probe(context, engine);
    probe(context, engine);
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
        {"stall", stall},
        {"rewind", rewind},
        {"probe", probe},
        {"stop_then_probe", stop_then_probe},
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

TEST_F(ScriptBudget, RunawayOfCallsIsStoppedAtTheFirstCheckPastTheDeadline)
{
    // No loop in any of them: each function entry is a check of its own.
    const char* const kRunaways[] = {
        // recursion
        "function f(n) { if (n > 0) { f(n - 1); f(n - 1); } }\nf(40);",
        // mutual recursion
        "function a(n) { if (n > 0) { b(n - 1); b(n - 1); } }\n"
        "function b(n) { if (n > 0) { a(n - 1); a(n - 1); } }\na(40); 'went on'",
        // a deep chain of calls, each level fanning out at its foot
        "function down(n, d) { return d > 0 ? down(n, d - 1) : fan(n); }\n"
        "function fan(n) { if (n > 0) { down(n - 1, 500); down(n - 1, 500); } }\nfan(40);",
        // a stop caught at every level
        "function f(n) { try { if (n > 0) { f(n - 1); f(n - 1); } } catch (e) { f(n); } }\nf(40);",
        // methods, getters and function expressions
        "var o = { get x() { return this.m(30) + this.m(30); },\n"
        "          m: function (n) { return n > 0 ? this.m(n - 1) + this.m(n - 1) : 0; } };\no.x;",
        // code built from text while the script runs
        "var f = new Function('n', 'if (n > 0) { f(n - 1); f(n - 1); }'); f(40);",
        "eval('function g(n) { if (n > 0) { g(n - 1); g(n - 1); } }'); g(40);",
        "(function () { var h = 1; eval('h = function (n) { return n && h(n - 1) + h(n - 1); }');"
        " return h(40); })()",
        "var F = (function () {}).constructor; F('n', 'return n && arguments.callee(n - 1) +"
        " arguments.callee(n - 1)')(40);",
        // through native code, where the engine's own check never falls due
        "var o = { set x(n) { if (n > 0) { this.x = n - 1; this.x = n - 1; } } }; o.x = 40;",
        "var d = 0; var o = { get x() { if (d < 40) { d++; this.x; this.x; d--; } return 0; } };"
        " o.x;",
        "function f(n) { if (n > 0) { f.call(null, n - 1); f.apply(null, [n - 1]); } } f(40);",
        "function f(n) { return n > 0 ? [n - 1, n - 1].map(f) : 0; } f(40);",
        "function f(n) { if (n > 0) { [2, 1].sort(function () { f(n - 1); f(n - 1); return 0; }); "
        "} }"
        " f(40);",
        "function f(n) { return n > 0 ? 'ab'.replace(/./g, function () { return f(n - 1); }) : ''; "
        "}"
        " f(40);",
        "function V(n) { this.n = n; } V.prototype.valueOf = function () {"
        " return this.n > 0 ? +new V(this.n - 1) + +new V(this.n - 1) : 0; }; +new V(40);",
        "var o = { set x(n) { try { if (n > 0) { this.x = n - 1; this.x = n - 1; } }"
        " catch (e) { this.x = n; } } }; o.x = 40;",
    };
    for (const char* program : kRunaways) {
        SCOPED_TRACE(program);
        const int before = m_budget.readings();
        QString value;
        EXPECT_EQ(run_program(program, &value), OvScriptBudget::TimedOut);
        EXPECT_EQ(m_budget.readings() - before, kReadingsOfARunaway);
        EXPECT_NE(value, QString("went on"));
    }
}

TEST_F(ScriptBudget, CheckpointsKeepWhatAProgramMeans)
{
    struct Case {
        const char* program;
        const char* value;
    };
    const Case kCases[] = {
        {"function f(n) { return n > 1 ? n * f(n - 1) : 1; } f(5)", "120"},
        {"'function (a) { while } ) {' + \"){\"", "function (a) { while } ) {){"},
        {"/* ) { */ // ) {\n'kept'", "kept"},
        {"var s = ''; if (true) /a(b){2}/.test('abb') ? s = 'regexp' : s = 'no'; s", "regexp"},
        {"var r = /a\\/\\) {/; r.source", "a\\/\\) {"},
        {"var n = (6) / 2 / (1); n", "3"},
        {"switch (2) { case 1: 'one'; break; case 2: 'two'; }", "two"},
        {"var o = { get x() { return 7; } }; o.x", "7"},
        {"(function () { var a = 5; return eval('var b = a * 2; b') + b; })()", "20"},
        {"try { eval('throw 5'); } catch (e) { 'caught ' + e }", "caught 5"},
        {"eval(42)", "42"},
        {"new Function('a', 'b', 'return a + b')(2, 3)", "5"},
        {"Function('return 1')() + ((function () {}) instanceof Function)", "2"},
        {"(function () {}).constructor === Function", "true"},
        {"function f() { throw new Error('x'); }\n\ntry { f(); } catch (e) { e.lineNumber }", "1"},
        {"try {\n\n(function () { throw new Error('x'); })();\n} catch (e) { e.lineNumber }", "3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        QString value;
        EXPECT_EQ(run_program(c.program, &value), OvScriptBudget::Finished);
        EXPECT_EQ(value, QString(c.value));
    }
}

TEST_F(ScriptBudget, StopSpendsTheBudgetForTheRestOfTheOutermostRun)
{
    // Even with the clock turned back after the stop, no nested run starts.
    QString value;
    EXPECT_EQ(run_program("stop_then_probe(); 'went on'", &value), OvScriptBudget::TimedOut);
    EXPECT_NE(value, QString("went on"));
    EXPECT_EQ(g_spentSeen, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_outcomes,
              (std::vector<OvScriptBudget::Outcome>{
                  OvScriptBudget::TimedOut, OvScriptBudget::TimedOut, OvScriptBudget::TimedOut}));
    EXPECT_FALSE(OvScriptBudget::is_spent());

    // From the script, the stop takes effect at the next entry into a function, a native one
    // included: nothing after it runs.
    g_spentSeen.clear();
    g_outcomes.clear();
    EXPECT_EQ(run_program("runaway(); rewind(); probe(); probe(); 'went on'", &value),
              OvScriptBudget::TimedOut);
    EXPECT_NE(value, QString("went on"));
    EXPECT_TRUE(g_spentSeen.empty());
    EXPECT_EQ(g_outcomes, (std::vector<OvScriptBudget::Outcome>{OvScriptBudget::TimedOut}));
    EXPECT_FALSE(OvScriptBudget::is_spent());
}

TEST_F(ScriptBudget, NestedEvaluationsShareTheOutermostBudget)
{
    EXPECT_EQ(run_program("outlive_budget(); while (true) {}"), OvScriptBudget::TimedOut);
    ASSERT_EQ(g_outcomes.size(), 1u);
    EXPECT_EQ(g_outcomes[0], OvScriptBudget::TimedOut);
}

TEST_F(ScriptBudget, RunThatOutlivesItsBudgetInOneLongCallIsTimedOut)
{
    // The engine cannot stop a native call, and nothing checks the budget after it.
    const char* const kPrograms[] = {"stall()", "stall(); 'went on'", "6 * 7; stall(); 6 * 7"};
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        QString value;
        EXPECT_EQ(run_program(program, &value), OvScriptBudget::TimedOut);
        EXPECT_TRUE(value.isEmpty());
        EXPECT_FALSE(OvScriptBudget::is_spent());
    }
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
