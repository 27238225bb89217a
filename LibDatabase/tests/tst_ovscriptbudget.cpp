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

// Evaluates the program in a fresh engine offering the functions below; text takes its value,
// passes the value its global n has after it.
OvScriptBudget::Outcome run_program(const QString& program, QString* text = nullptr,
                                    double* passes = nullptr);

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

// slow(): a native call that takes three steps of the clock, as a long join would; notes when
// each began. Answers true, so that it can be a loop's condition.
std::vector<std::int64_t> g_slowStarts;
QScriptValue slow(QScriptContext*, QScriptEngine*)
{
    g_slowStarts.push_back(g_budget->now());
    g_budget->advance(3 * OvShortScriptBudget::kStepMs);
    return QScriptValue(true);
}

// grow(): makes the program's resident memory 100 MB larger, as a call that fills a string would.
constexpr std::int64_t kGrowthBytes = std::int64_t(100) << 20;
std::int64_t g_resident = 0;
int g_memoryReadings = 0;
QScriptValue grow(QScriptContext*, QScriptEngine*)
{
    g_resident += kGrowthBytes;
    return QScriptValue(true);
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

OvScriptBudget::Outcome run_program(const QString& program, QString* text, double* passes)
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
        {"slow", slow},
        {"grow", grow},
    };
    for (const Function& function : kFunctions)
        engine.globalObject().setProperty(function.name, engine.newFunction(function.native));
    QScriptValue value;
    const OvScriptBudget::Outcome outcome = OvScriptBudget::evaluate(engine, program, &value);
    if (text)
        *text = value.toString();
    if (passes)
        *passes = engine.globalObject().property("n").toNumber();
    return outcome;
}

// Each program, run under the budget after the prelude, gives what it gives in a bare engine.
template <size_t N>
void expect_as_in_a_bare_engine(const char* const (&programs)[N], const char* prelude = "")
{
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        QScriptEngine bare;
        const QString expected = bare.evaluate(QString::fromLatin1(program)).toString();
        QString value;
        EXPECT_EQ(run_program(QString::fromLatin1(prelude) + program, &value),
                  OvScriptBudget::Finished);
        EXPECT_EQ(value.toStdString(), expected.toStdString());
    }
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
        g_slowStarts.clear();
        g_resident = std::int64_t(3) << 30;
        g_memoryReadings = 0;
        OvScriptBudget::set_memory_reader([] {
            ++g_memoryReadings;
            return g_resident;
        });
    }
    void TearDown() override
    {
        g_budget = nullptr;
        g_scriptTimer.reset();
    }

    // Each runaway, started at 0 on the clock, is refused well before its deadline, a few
    // readings into the listing of its for-in, with no pass run.
    template <size_t N> void expect_refused_before_a_pass(const char* const (&runaways)[N])
    {
        for (const char* program : runaways) {
            SCOPED_TRACE(program);
            m_budget.set_time(0);
            double passes = -1;
            EXPECT_EQ(run_program(program, nullptr, &passes), OvScriptBudget::TimedOut);
            EXPECT_EQ(passes, 0);
            EXPECT_LT(m_budget.now(), kShortBudgetMs);
        }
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

// Runaways the engine's own check, which waits for a count of loop back edges, stops late or
// never: passes with no back edge, or whose statements give the only hook. Each pass counts in
// n and reads the clock at least once, so none runs past the first reading after the deadline.
TEST_F(ScriptBudget, RunawayWithoutBackEdgesToCountIsStoppedAtTheFirstReadingPastTheDeadline)
{
    const QString kStraightRun =
        QString("var n = 0;\n") + QString("n++; [1, 2].join('x');\n").repeated(400);
    const QString kCallsInOneRun =
        QString("var n = 0;\n") + QString("n++; slow();\n").repeated(400);
    // Built-in calls in one statement: no statement, and no entry the agent sees, between them.
    const QString kPrelude = "var n = 0; var a = [1, 2]; ";
    const QString kCall = "(n++, a.join('x'))";
    const auto calls = [&kCall](const char* between) {
        QStringList list;
        for (int i = 0; i < 100; ++i)
            list << kCall;
        return list.join(QLatin1String(between));
    };
    const QString kRunaways[] = {
        // a built-in call in each pass, in the body, the condition or the step
        "var n = 0; var a = [1, 2]; for (;; n++) a.join('x');",
        "var n = 0; var a = [1, 2]; while (a.join('x') && ++n);",
        "var n = 0; var a = [1, 2]; while (a.join('x') && ++n) {}",
        "var n = 0; var a = [1, 2]; do {} while (a.join('x') && ++n)",
        "var n = 0; var a = [1, 2]; for (; a.join('x') && ++n; ) {}",
        "var n = 0; var a = [1, 2]; for (;; a.join('x'), n++) {}",
        "var n = 0; for (;; n++) /^(a+)+$/.test('aaaa');",
        "var n = 0; var a = ['b', 'a']; for (;; n++) a.slice().sort();",
        // loop bodies that give the engine no statement
        "var n = 0; while (++n) {}",
        "var n = 0; for (;; ++n) { var z; }",
        "var n = 0; for (;; ++n) { { } }",
        "var n = 0; for (;; ++n) { function g() {} }",
        "var n = 0; for (;; ++n) { /* nothing */ }",
        // for-in passes
        "var n = 0; var o = { a: 1, b: 2 }; for (;; n++) { for (var k in o) {} }",
        "var n = 0; var o = { a: 1, b: 2 }; for (;;) { for (var k in o) n++; }",
        "var n = 0; var o = { a: 1, b: 2 }; for (;;) { for (var k in o) { n++; } }",
        "var n = 0; var o = { a: 1, b: 2 }; while (true) for (var k in o) ++n;",
        // a straight run of calls, no loop at all
        kStraightRun,
        kCallsInOneRun,
        // the same inside a function, code built from text and a getter
        "var n = 0; (function () { var a = [1, 2]; while (a.join('x') && ++n) {} })();",
        "var n = 0; eval(\"var a = [1, 2]; for (;; n++) a.join('x');\");",
        "var n = 0; var o = { get x() { for (;; n++) [1].join(); } }; o.x;",
        // built-in calls in one statement: elements, operands, arguments, nested and chained calls
        kPrelude + "[" + calls(", ") + "];",
        kPrelude + "var s = " + calls(" + ") + ";",
        kPrelude + calls(" && ") + ";",
        kPrelude + "Math.max(" + calls(", ") + ");",
        kPrelude + "var t; " + QString("a.join((t = ").repeated(100) + "'x'" +
            QString(", n++, t))").repeated(100),
        kPrelude + "a" + QString(".concat((n++, 0)).slice(0, 2)").repeated(100) + ";",
        kPrelude + "var o = { p: " + calls(", q: 0, p: ") + " };",
        kPrelude + "for (;;) { " + kCall + " + " + kCall + "; }",
        kPrelude + "for (;;) x = " + kCall + " + " + kCall + ";",
        // and in a loop's condition or step besides the body, which runs between them
        kPrelude + "for (; " + kCall + "; " + kCall + ") {}",
        kPrelude + "while (" + kCall + ") " + kCall + ";",
        kPrelude + "for (;; " + kCall + ") " + kCall + ";",
        kPrelude + "switch (0) { case " + calls(": 0; case ") + ": }",
        // code built by Function, which reports no statements of its own, and in an eval
        kPrelude + "Function(\"for (;; n++) a.join('x');\")();",
        kPrelude + "new Function('k', \"for (;; n++) a.join(k);\")('x');",
        kPrelude + "Function(\"" + QString("n++; a.join('x');").repeated(400) + "\")();",
        kPrelude + "eval(\"Function(\\\"for (;; n++) a.join('x');\\\")()\");",
    };
    for (const QString& program : kRunaways) {
        SCOPED_TRACE(program.left(120).toStdString());
        m_budget.set_time(0);
        const int before = m_budget.readings();
        double passes = 0;
        EXPECT_EQ(run_program(program, nullptr, &passes), OvScriptBudget::TimedOut);
        EXPECT_LE(m_budget.readings() - before, kReadingsOfARunaway);
        EXPECT_GE(passes, 1);
        EXPECT_LE(passes, kReadingsOfARunaway);
    }
}

// The engine lists the names of a for-in's object in one step that no hook interrupts, and a
// text of a million characters takes seconds: a long text's names are listed where the budget
// can stop them, and a listing that at its pace would outlive the budget spends it at once.
TEST_F(ScriptBudget, ForInOverALongTextIsListedWhereTheBudgetCanStopIt)
{
    const char* const kRunaways[] = {
        "var n = 0; var s = new Array(200001).join('x'); for (var k in s) n++;",
        "var n = 0; var s = new Array(200001).join('x'); for (;;) for (var k in s) { n++; }",
        "var n = 0; (function (s) { for (var k in s + 'y') n++; })(new Array(200001).join('x'));",
    };
    expect_refused_before_a_pass(kRunaways);

    // Listed as the engine lists them, where the budget covers the listing.
    OvScriptBudget::set_time_budget(1 << 30);
    const char* const kPrograms[] = {
        "var s = new Array(70001).join('x'), c = 0, l, m = [];"
        " for (var k in s) { c++; l = k; if (c < 4) m.push(k + ':' + s[k]); } [c, l, m].join()",
        "String.prototype.p = 1; Object.prototype.q = 2; String.prototype[70005] = 3;"
        " var c = 0, m = []; for (var k in new Array(70001).join('x')) { if (++c > 69998) "
        "m.push(k); }"
        " delete String.prototype.p; delete Object.prototype.q; delete String.prototype[70005];"
        " [c, m].join()",
        "var c = 0; for (var k in new Array(70001).join('x')) { if (k == 5) break; c++; } c",
        "var r = []; for (var k in new Array(65536).join('x') + 'yz') r = k; r",
    };
    expect_as_in_a_bare_engine(kPrograms);
}

// An array's names are listed by the engine in one step as well, three seconds for a million
// elements, in the order of its storage: the budget goes through its indices first and refuses
// the loop before the listing when at that pace the listing of the elements present would outlive
// it; the engine lists them, and where they are few, it goes on as before.
TEST_F(ScriptBudget, ForInOverALargeArrayIsRefusedBeforeTheEngineListsIt)
{
#define OV_ELEMENTS "new Array(200001).join('x').split('')"
    const char* const kRunaways[] = {
        "var n = 0; var a = " OV_ELEMENTS "; for (var k in a) n++;",
        "var n = 0; var a = " OV_ELEMENTS "; for (var j in [0, 1]) for (var k in a) { n++; }",
        "var n = 0; var o = {a: " OV_ELEMENTS
        "}; o.a.x = 1; (function () { for (k in o.a) n++; })();",
    };
#undef OV_ELEMENTS
    expect_refused_before_a_pass(kRunaways);

    // Elements far apart: finding them would outlive the budget, the listing would not.
    m_budget.set_time(0);
    double passes = -1;
    EXPECT_EQ(run_program("var n = 0, a = []; a[4000000000] = 1; for (var k in a) n++;", nullptr,
                          &passes),
              OvScriptBudget::Finished);
    EXPECT_EQ(passes, 1);

    // Listed as the engine lists them, where the budget covers the listing: the names in order,
    // how many times one is lower than the one before, and what the program left.
    OvScriptBudget::set_time_budget(1 << 30);
#define OV_ELEMENTS "new Array(70001).join('x').split('')"
#define OV_NAMES(object)                                                                           \
    " var r = [], b = 0; for (var k in " object ") { if (r.length && +k < +r[r.length - 1]) b++;"  \
    " r.push(k); } "
#define OV_SUMMARY " [r.length, r.slice(0, 5), r.slice(-5), b].join(' ')"
    const char* const kPrograms[] = {
        // dense
        "var a = " OV_ELEMENTS ";" OV_NAMES("a") OV_SUMMARY,
        // sparse, filled from the end, in a storage of its own
        "var a = []; for (var i = 20; i >= 0; i--) a[i * 5000] = i; a.length = 70000;" OV_NAMES(
            "a") "r.join()",
        "var a = new Array(100000); a[5] = 1; a[99999] = 2;" OV_NAMES("a") "r.join()",
        // other properties, its own and its prototypes'
        "var a = " OV_ELEMENTS "; a.x = 1; a[80000] = 2; a.y = 3; Array.prototype.p = 4;"
        " Object.prototype.q = 5; Array.prototype[3] = 6; Array.prototype[90000] = 7;" OV_NAMES(
            "a") " delete Array.prototype.p; delete Object.prototype.q;"
                 " delete Array.prototype[3]; delete Array.prototype[90000];" OV_SUMMARY,
        // deleted and added during the loop
        "var a = " OV_ELEMENTS ", r = []; a.x = 1; a.y = 2; Array.prototype[3] = 6;"
        " for (var k in a) { r.push(k); if (k == 2) { delete a[3]; delete a[4]; delete a.x;"
        " a[70005] = 1; a.z = 1; a.length = 60000; } } delete Array.prototype[3];"
        " [r.length, r.slice(0, 5), r.slice(-5)].join(' ')",
        // nested, and left early
        "var a = " OV_ELEMENTS ", c = 0, r = []; for (var j in [0, 1]) for (var k in a) { c++;"
        " if (k == 69999) r.push(j); } c + ' ' + r",
        "var c = 0; for (var k in " OV_ELEMENTS ") { if (k == 5) break; c++; } c",
        // a getter among the elements is not called by the listing
        "var g = 0, a = " OV_ELEMENTS "; "
        " Object.defineProperty(a, '7', {get: function () { g++; return 1; }, enumerable: "
        "true});" OV_NAMES("a") "g +" OV_SUMMARY,
    };
#undef OV_SUMMARY
#undef OV_NAMES
#undef OV_ELEMENTS
    expect_as_in_a_bare_engine(kPrograms);
}

// So are a String object's indices, before the properties added to it, and the elements of
// arguments, or of such an object on the chain of the loop's object. Another object given a
// length is listed by the engine alone, faster than its elements can be gone through.
TEST_F(ScriptBudget, ForInOverAStringObjectOrAnotherObjectOfManyElementsIsForeseenAsAnArrays)
{
#define OV_TEXT "new Array(200001).join('x')"
    const char* const kRunaways[] = {
        "var n = 0; var s = new String(" OV_TEXT "); for (var k in s) n++;",
        "var n = 0; var s = new String(" OV_TEXT "); s.x = 1; for (;;) for (var k in s) { n++; }",
        "var n = 0; for (var k in Object.create(new String(" OV_TEXT "))) n++;",
        "var n = 0; (function () { for (var k in arguments) n++; }).apply(null, " OV_TEXT
        ".split(''));",
    };
#undef OV_TEXT
    expect_refused_before_a_pass(kRunaways);

    // A length far beyond the elements present: the listing would fit.
    m_budget.set_time(0);
    double passes = -1;
    EXPECT_EQ(
        run_program("var n = 0; for (var k in {length: 4000000000, a: 1}) n++;", nullptr, &passes),
        OvScriptBudget::Finished);
    EXPECT_EQ(passes, 2);

    // As the engine lists them where the budget covers the listing: the indices first, then the
    // properties added, numeric-looking ones and deleted ones among them, then the prototypes'.
    OvScriptBudget::set_time_budget(1 << 30);
#define OV_TEXT "new Array(70001).join('x')"
#define OV_NAMES(object) " var r = []; for (var k in " object ") r.push(k); "
#define OV_SUMMARY " [r.length, r.slice(0, 3), r.slice(-6)].join(' ')"
    const char* const kPrograms[] = {
        "var s = new String(" OV_TEXT "); s.b = 1; s.a = 2; s[80000] = 3; s['-1'] = 4; s.c = 5;"
        " delete s.a; s.a = 6;" OV_NAMES("s") OV_SUMMARY,
        "String.prototype.p = 1; Object.prototype.q = 2; var s = new String(" OV_TEXT "); s.x = 1;"
        " s.p = 3;" OV_NAMES(
            "s") " delete String.prototype.p; delete Object.prototype.q;" OV_SUMMARY,
        "var s = new String(" OV_TEXT "), o = Object.create(s); o.y = 1; o[2] = 2;" OV_NAMES("o")
            OV_SUMMARY,
        "var s = new String(" OV_TEXT "), c = 0; s.z = 1; for (var k in s) { if (k == 3) { delete"
        " s.z; s.w = 1; } c++; } c",
        "var o = {length: 70000, b: 1}; for (var i = 69999; i >= 0; i -= 7) o[i] = i;" OV_NAMES("o")
            OV_SUMMARY,
        "var g = 0, s = new String(" OV_TEXT "); Object.defineProperty(s, 'length2', {get:"
        " function () { g++; }, enumerable: true});" OV_NAMES("s") "g +" OV_SUMMARY,
    };
#undef OV_SUMMARY
#undef OV_NAMES
#undef OV_TEXT
    expect_as_in_a_bare_engine(kPrograms);
}

// A slow native call in each pass or in a row: once a reading finds the deadline passed, at
// most the call under way and the next one run. A call starts a step after the reading before
// it, so one that starts a step past the deadline or later follows a reading that found it.
TEST_F(ScriptBudget, SlowCallsRunNoMoreThanOnePastTheDeadline)
{
    const char* const kRunaways[] = {
        "for (;;) slow();",
        "while (slow());",
        "while (slow()) {}",
        "do {} while (slow())",
        "for (; slow(); ) {}",
        "for (;; slow()) {}",
        "var o = { a: 1 }; for (;;) { for (var k in o) slow(); }",
        "slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow()",
        "[slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow(), slow()]",
        "slow(); slow(); slow(); slow(); slow(); slow(); slow(); slow(); slow(); slow(); slow()",
        "eval('for (;;) slow();')",
        "[1, 2, 3].map(function () { for (;;) slow(); })",
    };
    for (const char* program : kRunaways) {
        SCOPED_TRACE(program);
        m_budget.set_time(0);
        g_slowStarts.clear();
        EXPECT_EQ(run_program(program), OvScriptBudget::TimedOut);
        const auto late =
            std::count_if(g_slowStarts.begin(), g_slowStarts.end(), [](std::int64_t start) {
                return start >= kShortBudgetMs + OvShortScriptBudget::kStepMs;
            });
        EXPECT_LE(late, 1);
        EXPECT_GE(g_slowStarts.size(), 2u);
    }
}

// Growth of resident memory past the bound stops a run at the same points as the clock; growth
// below it, or memory held before the run began, does not.
TEST_F(ScriptBudget, RunThatGrowsMemoryPastItsBoundIsStopped)
{
    constexpr int kGrowthsWithin = static_cast<int>(kOvScriptMemoryBudgetBytes / kGrowthBytes);
    const char* const kRunaways[] = {
        "var n = 0; for (;;) { grow(); n++; }",
        "var n = 0; while (grow() && ++n) {}",
        "var n = 0; do {} while (grow() && ++n)",
        "var n = 0; for (;; n++) grow();",
        "var n = 0; eval('for (;; n++) grow();')",
        "var n = 0; [1, 2].map(function () { for (;; n++) grow(); })",
        "var n = 0; var s = 'x'; for (var i = 0; i < 40; i++) { s += s; s.charAt(1); grow(); n++; "
        "}",
        "var n = 0;\nn++; grow();\nn++; grow();\nn++; grow();\nn++; grow();\nn++; grow();\n"
        "n++; grow();\nn++; grow();\nn++; grow();\nn++; grow();\nn++; grow();",
    };
    OvScriptBudget::set_time_budget(1 << 30);
    for (const char* program : kRunaways) {
        SCOPED_TRACE(program);
        double passes = 0;
        EXPECT_EQ(run_program(program, nullptr, &passes), OvScriptBudget::TimedOut);
        EXPECT_GE(passes, kGrowthsWithin);
        EXPECT_LE(passes, kGrowthsWithin + 1);
    }
    QString value;
    EXPECT_EQ(run_program("grow(); grow(); grow(); grow(); grow(); 'within'", &value),
              OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("within"));
    // The bound counts from where the outermost run began.
    EXPECT_EQ(run_program("grow(); grow(); grow(); grow(); grow(); 'within'", &value),
              OvScriptBudget::Finished);
}

// Memory is read at most every few milliseconds on the budget's clock, not at every check.
TEST_F(ScriptBudget, MemoryIsReadOnlyEveryFewMilliseconds)
{
    OvScriptBudget::set_clock([] { return std::int64_t(0); });
    QString value;
    EXPECT_EQ(run_program("var s = 0; for (var i = 0; i < 1000; i++) { s += i; } s", &value),
              OvScriptBudget::Finished);
    EXPECT_EQ(value, QString("499500"));
    EXPECT_LE(g_memoryReadings, 1);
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
        // the last argument of new Function, wrapped, keeps its value and its order
        {"var o = []; new Function((o.push(1), 'a'), (o.push(2), 'return a'))(o.push(3)) + ''"
         " + o",
         "31,2,3"},
        {"(function () { var Function = function (x) { this.x = x; }; return new Function(5, 6).x;"
         " })()",
         "5"},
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
        // a name the script declares does not change what the checks between calls call
        {"function f() { var Function = 5; function g() { return 1; } return g() + g(); } f()",
         "2"},
        {"(function (Function) { return [1].join() + [2].join(); })(null)", "12"},
        {"var Function = 0, String = 0; [1].join() + [2].join()", "12"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.program);
        QString value;
        EXPECT_EQ(run_program(c.program, &value), OvScriptBudget::Finished);
        EXPECT_EQ(value, QString(c.value));
    }
}

// The eval and Function put in place look as the engine's own do.
TEST_F(ScriptBudget, CheckedEvalAndFunctionLookAsTheEnginesOwn)
{
    OvScriptBudget::set_time_budget(1 << 30);
    const char* const kProbes[] = {
        "var d = Object.getOwnPropertyDescriptor(this, 'eval');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(this, 'Function');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(Function, 'prototype');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var d = Object.getOwnPropertyDescriptor(Function.prototype, 'constructor');"
        " [d.writable, d.enumerable, d.configurable, d.value === Function].join()",
        "var s = []; for (var p in this) s.push(p); s.join()",
        "[eval.length, eval.name, 'prototype' in eval, typeof eval.prototype].join()",
        "[Function.length, Function.name, typeof Function.prototype].join()",
        "Object.getOwnPropertyNames(Function).sort().join()",
        "Object.getOwnPropertyNames(eval).sort().join()",
        "'__qt_data__' in Function",
        "Function.prototype = null; typeof Function.prototype",
        "Object.getPrototypeOf(function () {}) === Function.prototype",
        "(function () {}).constructor === Function",
        "Function('return 7') instanceof Function",
        "String(Function.prototype.call === (function () {}).call)",
        // what a call that the budget checks after gives: the global object itself
        "var g = this; function t() { return this; } [t() === g, t() === g, t()].join()",
        // a function's text as written, the marks of the checkpoints left out
        "(function foo (a ,b){ return   1 }).toString() + (function () {}) + function () { 2 }",
        "function g() { try { x } catch (e) { eval('1') } finally { } for (;;) {} } String(g)",
        "String(function () { for (var k in {}) {} while (0); (eval)('1'); return 1 /* c */ })",
        "String(eval('(function () { return function () { for (;;) { var q; } }; })')())",
        "String(Object.getOwnPropertyDescriptor({ get x() { return 1 } }, 'x').get)",
        "var s = 'x'; String(function () { return eval(s) // c\n})",
        "String(function () { return /((((a))))/ }) + String(function () { return '\\ufeff'; })",
        // and the checks between calls
        "String(function () { var a = [1].join() + 'x'.toUpperCase() + Math.max(1, 2); f(g(h())); "
        "})",
        "String(function () { var i = 0; while (Math.min(i, 5) < 3 && String(i).length) i++; })",
        "String(function (x) { switch (x) { case Math.abs(1): return 1; case [2].join(): } })",
        "String(function () { for (var i = 0; Math.min(i, 2) < 2; i = Math.max(i + 1, 0)) {} })",
        "String(function () { do { o.f(1).g(2) } while (Math.random() < 0) })",
        // of code the Function constructor builds
        "String(Function('a', 'b', 'return Math.max(a, b) + Math.min(a, b)'))",
        "String(new Function('while (Math.min(1, 2) < 0) {}; eval(\"1\")'))",
        "String(Function('a,b', 'function g() { for (;;) {} } return [a].concat(b).join()'))",
        "String(Function('')) + String(Function()) + Function('return 1')",
        "String(function () { return new Function('a', 'return a') + new Function('b',\n'c') })",
        "new Function('a, b', 'return a + b') (1, 2) + new Function() + new Function('return 3')()",
        "[String(Function.prototype.toString), Function.prototype.toString.name,"
        " Function.prototype.toString.length, 'prototype' in Function.prototype.toString].join()",
        "var d = Object.getOwnPropertyDescriptor(Function.prototype, 'toString');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "try { Function.prototype.toString.call({}) } catch (e) { e.name }",
        // the marks the checkpoints call are not listed
        "Object.getOwnPropertyNames(Function.prototype).sort().join()",
        "Object.getOwnPropertyNames(String.prototype).sort().join()",
        "[Object.getOwnPropertyNames.length, Object.getOwnPropertyNames.name,"
        " 'prototype' in Object.getOwnPropertyNames, String(Object.getOwnPropertyNames)].join()",
        "var d = Object.getOwnPropertyDescriptor(Object, 'getOwnPropertyNames');"
        " [d.writable, d.enumerable, d.configurable].join()",
        "var a = Object.getOwnPropertyNames(Function.prototype); Array.isArray(a)",
        "var a = Object.getOwnPropertyNames([1, 2]); [a.join(), Array.isArray(a)].join()",
        "try { Object.getOwnPropertyNames(5) } catch (e) { String(e) }",
        "Object.getOwnPropertyNames(Object).sort().join()",
        // nor found by in, hasOwnProperty, a descriptor or a reading under a name a script writes
        "var r = []; ['__ovCheck__', '__ovDirectEval__'].forEach(function (n) {"
        " [String.prototype, Function.prototype, '', eval].forEach(function (o) {"
        " r.push(n in Object(o), Object.prototype.hasOwnProperty.call(o, n),"
        " typeof Object.getOwnPropertyDescriptor(Object(o), n), typeof o[n]); }); }); r.join()",
        "var f = function () {}; [typeof ''.__ovCheck__, typeof f.__ovDirectEval__,"
        " String.prototype.propertyIsEnumerable('__ovCheck__')].join()",
    };
    // The test's own functions out of the way, as they would be listed.
    expect_as_in_a_bare_engine(kProbes, "delete nest; delete outlive_budget; delete runaway;"
                                        " delete stall; delete rewind; delete probe;"
                                        " delete stop_then_probe; delete start_timer;"
                                        " delete run_event_loop; delete slow; delete grow;\n");
}

// The engine's messages quote the expression it could not evaluate, and its errors give the
// offsets of that expression: both as in the program as written, never showing a check.
TEST_F(ScriptBudget, ErrorsQuoteTheExpressionAsWritten)
{
    OvScriptBudget::set_time_budget(1 << 30);
#define OV_SHOWN(e)                                                                                \
    "[" e ".message, " e ".expressionBeginOffset, " e ".expressionCaretOffset, " e                 \
    ".expressionEndOffset].join(' | ')"
    const char* const kPrograms[] = {
        "try { var o = {f: function () { return {}; }}; o.f().x.y + o.f() } catch (e) {"
        " " OV_SHOWN("e") " }",
        "function g() { try { var o = {}; return o.f() + o.g() } catch (e) { return " OV_SHOWN(
            "e") " } } g()",
        "function g() { for (;;) { try { return [1].join()() + 1 } catch (e) { return " OV_SHOWN(
            "e") " } } } g()",
        "function g() { var o = {}; return new (o.h(1))(o.h(2)) } try { g() } catch (e) "
        "{ " OV_SHOWN("e") " }",
        "function g() { var a = {}; return Math.max(1) in a.b(2) } try { g() } catch (e) {"
        " " OV_SHOWN("e") " }",
        // thrown again: as it was first thrown
        "function g() { try { null.x(1) + [].y() } catch (e) { throw e } } try { g() } catch (e) {"
        " " OV_SHOWN("e") " }",
        "eval('function g() { try { [].y() + [].z() } catch (e) { return " OV_SHOWN(
            "e") " } } g()')",
    };
#undef OV_SHOWN
    expect_as_in_a_bare_engine(kPrograms);
}

// Only a call by the name eval runs the text in the caller's scopes, with those of with and
// catch blocks, and with the caller's this; every other form runs it in the global scope with
// the global this, as the engine's own eval does.
TEST_F(ScriptBudget, EvalMeansWhatItMeansInTheEngine)
{
    OvScriptBudget::set_time_budget(1 << 30);
    const char* const kPrograms[] = {
        "var x = 'global'; function f() { var x = 'local'; return (0, eval)('x'); } f()",
        "var x = 'global'; function f() { var x = 'local'; var e = eval; return e('x'); } f()",
        "var x = 'global'; (function () { var x = 'local'; return [eval.call(null, 'x'),"
        " eval.apply(this, ['x']), this.eval('x'), ['x'].map(eval)[0], eval('x')].join(); })()",
        "(function () { (0, eval)('var iv = 1'); return typeof iv; })() + typeof iv",
        "(function () { eval('var dv = 1'); return typeof dv; })() + typeof dv",
        "eval('var gv = 3'); typeof gv",
        "var t = { m: function () { return [eval('this') === t, (0, eval)('this') === t]; } };"
        " t.m().join()",
        "eval('this').Math === Math && (0, eval)('this').Math === Math",
        "var x = 'g'; var o = { x: 'o' }; with (o) { eval('x'); }",
        "var x = 'g'; with ({ x: 'w' }) { eval('var x = \"set\"'); } x",
        "(function () { var x = 'l'; with ({ x: 'w' }) return eval('x'); })()",
        "(function () { var x = 'l'; with ({ x: 'w' }) return (0, eval)('typeof x'); })()",
        "try { throw 'c'; } catch (x) { eval('x'); }",
        "(function () { try { throw 'fc'; } catch (x) { return eval('x'); } })()",
        "(function () { var eval = function (s) { return 'mine ' + s; }; return eval('x'); })()",
        "with ({ eval: function (s) { return 'with ' + s; } }) eval('x')",
        "try { eval.call({}, '1'); } catch (e) { e.name + ': ' + e.message }",
        "function f() { return eval('arguments.length'); } f(1, 2, 3)",
        "function outer() { function inner() { eval('var z = 2'); return typeof z; }"
        " return inner() + typeof z; } outer()",
        "var s = 'ev' + 'al'; this[s]('1 + 1')",
        "eval\n('1 + 2')",
        "[eval(42), typeof eval()].join()",
        "Function('var x = \"fl\"; return [eval(\"x\"), (0, eval)(\"typeof x\")].join()')()",
        "var e = eval; e('function gd() { return 5; }'); gd()",
        "(function () { eval('function ld() { return 6; }'); return ld(); })() + typeof ld",
        // the global object itself, as a direct call gives it
        "var g = this; [eval('this') === g, eval('g') === g, (function () { return eval('this')"
        " === g; })(), eval('(function () { return this; })()') === this].join()",
        // the name alone in parentheses that group it is called directly too
        "var x = 'g'; function f2(e) { return e; } (function () { var x = 'l'; return [(eval)('x'),"
        " ((eval))('x'), ( eval )('x'), (eval)\n('x'), f2(eval)('x'), ((0, eval))('x'),"
        " typeof (eval)('x'), ((eval)('x')), (x, (eval))('x')].join(); })()",
        "var s = ''; try { new (eval)('1'); } catch (e) { s += e.name; }"
        " try { new eval('1'); } catch (e) { s += e.name; } s",
    };
    expect_as_in_a_bare_engine(kPrograms);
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
