#include "ovscriptbudget.h"

#include "ovscriptcheckpoints.h"
#include "ovscriptregexpdepth.h"
#include "ovscriptthrowlines.h"

#include <QAbstractEventDispatcher>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptEngineAgent>
#include <QThread>
#include <QVariant>
#include <QtCore/private/qthread_p.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace Orvalin {

namespace {

// How often a running script's engine checks the budget. It checks at the back edge of a loop:
// the one hook inside a loop with an empty body, and the place where a stop takes effect.
constexpr int kCheckIntervalMs = 10;

std::int64_t steady_clock_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Evaluations run on the GUI thread.
int g_budgetMs = kOvScriptTimeBudgetMs;
OvScriptBudgetClock g_clock = steady_clock_ms;
std::vector<QScriptEngine*> g_running; // the engines evaluating, the innermost last
std::int64_t g_deadline = 0;           // on the clock, for the outermost evaluation
bool g_spent = false;

// Spends the budget once the clock has reached the deadline; true when it is spent.
bool spend_if_due()
{
    if (!g_spent && g_clock() >= g_deadline)
        g_spent = true;
    return g_spent;
}

// The engine's check asks the thread's event dispatcher to process events. While a script runs
// this dispatcher stands in for the thread's own: its check stops the innermost script once the
// budget is spent and delivers nothing. Everything else goes to the thread's own dispatcher, so
// timers and notifiers set up meanwhile work as before, and so does an event loop that code
// called from a script runs on purpose (a dialog): it waits for events, a check never does.
class CheckingDispatcher : public QAbstractEventDispatcher
{
public:
    QAbstractEventDispatcher* own() const { return m_own; }
    void set_own(QAbstractEventDispatcher* own) { m_own = own; }

    bool processEvents(QEventLoop::ProcessEventsFlags flags) override
    {
        if (flags & QEventLoop::WaitForMoreEvents)
            return m_own && m_own->processEvents(flags);
        if (!g_running.empty() && spend_if_due())
            g_running.back()->abortEvaluation();
        return false;
    }
    bool hasPendingEvents() override { return m_own && m_own->hasPendingEvents(); }
    void registerSocketNotifier(QSocketNotifier* notifier) override
    {
        if (m_own)
            m_own->registerSocketNotifier(notifier);
    }
    void unregisterSocketNotifier(QSocketNotifier* notifier) override
    {
        if (m_own)
            m_own->unregisterSocketNotifier(notifier);
    }
    void registerTimer(int timerId, int interval, Qt::TimerType timerType, QObject* object) override
    {
        if (m_own)
            m_own->registerTimer(timerId, interval, timerType, object);
    }
    bool unregisterTimer(int timerId) override { return m_own && m_own->unregisterTimer(timerId); }
    bool unregisterTimers(QObject* object) override
    {
        return m_own && m_own->unregisterTimers(object);
    }
    QList<TimerInfo> registeredTimers(QObject* object) const override
    {
        return m_own ? m_own->registeredTimers(object) : QList<TimerInfo>();
    }
    int remainingTime(int timerId) override { return m_own ? m_own->remainingTime(timerId) : -1; }
    void wakeUp() override
    {
        if (m_own)
            m_own->wakeUp();
    }
    void interrupt() override
    {
        if (m_own)
            m_own->interrupt();
    }
    void flush() override
    {
        if (m_own)
            m_own->flush();
    }

private:
    QAbstractEventDispatcher* m_own = nullptr; // the thread's own; none on a bare thread
};

// Kept for the program's life: a thread that posts an event wakes the dispatcher it finds, which
// may be this one just as a run ends.
CheckingDispatcher& checking_dispatcher()
{
    static CheckingDispatcher dispatcher;
    return dispatcher;
}

// Qt offers no public way to replace a thread's event dispatcher once it has one, hence its
// private thread data. Its private classes carry no exported type information, which the
// sanitizers' check of dynamic types would need.
__attribute__((no_sanitize("vptr"))) QThreadData* current_thread_data()
{
    return static_cast<QThreadPrivate*>(QObjectPrivate::get(QThread::currentThread()))->data;
}

// Stands the checking dispatcher in for the thread's own for the time of an outermost run.
class DispatcherScope
{
public:
    DispatcherScope() : m_thread(current_thread_data())
    {
        CheckingDispatcher& dispatcher = checking_dispatcher();
        dispatcher.set_own(m_thread->eventDispatcher.loadAcquire());
        m_thread->eventDispatcher.storeRelease(&dispatcher);
    }
    ~DispatcherScope() { m_thread->eventDispatcher.storeRelease(checking_dispatcher().own()); }
    DispatcherScope(const DispatcherScope&) = delete;
    DispatcherScope& operator=(const DispatcherScope&) = delete;

private:
    QThreadData* m_thread;
};

// Code built from text while a script runs gets its checkpoints too: eval and the Function
// constructor are replaced by functions that add them and then do what the originals do.
constexpr const char* kCheckedProperty = "ovScriptCheckpoints"; // set once an engine has them
constexpr const char* kUncaughtLineProperty = "ovScriptUncaughtLine";

// eval(text): runs the text with its checkpoints in the caller's scopes and with its this
// object, as a direct call of the engine's own eval does.
QScriptValue checked_eval(QScriptContext* context, QScriptEngine* engine)
{
    const QScriptValue code = context->argument(0);
    if (!code.isString())
        return code;
    QScriptContext* caller = context->parentContext();
    const QScriptValueList scopes = caller ? caller->scopeChain() : QScriptValueList();
    if (!scopes.isEmpty()) {
        // The caller's scopes, innermost first and the global object last, become this
        // context's: the outermost one below the global object as its activation, where the
        // text's declarations go unless a scope in front takes them, the others pushed before.
        const int outermost = std::max(0, static_cast<int>(scopes.size()) - 2);
        context->setActivationObject(scopes[outermost]);
        for (int i = outermost - 1; i >= 0; --i)
            context->pushScope(scopes[i]);
        context->setThisObject(caller->thisObject());
    }
    return engine->evaluate(ov_script_with_checkpoints(code.toString()));
}

// Function(parameters..., body): the original constructor, given the texts with their
// checkpoints. Each argument is made a text once, in order, as the original does.
QScriptValue checked_function(QScriptContext* context, QScriptEngine* engine)
{
    QStringList texts;
    for (int i = 0; i < context->argumentCount(); ++i) {
        texts << context->argument(i).toString();
        if (engine->hasUncaughtException())
            return engine->uncaughtException();
    }
    QScriptValueList arguments;
    for (const QString& text : ov_script_function_with_checkpoints(texts))
        arguments << QScriptValue(text);
    return context->callee().data().call(QScriptValue(), arguments);
}

// Also checks the budget at every entry into a function, however the function is reached. A
// function called from native code (a getter or a setter, call and apply, a sort's comparison)
// runs in a nested run of the interpreter, which counts its loop back edges afresh: in a
// recursion through such calls the engine's own check never falls due. An entry after the
// budget is spent aborts the evaluation, which the engine honours at the next back edge (the
// checkpoints give every function one) or where the native code that made the call returns.
// With an agent the engine no longer notes the line of an uncaught exception; the agent notes it
// as the engine would have, for uncaught_exception_line.
class BudgetAgent : public QScriptEngineAgent
{
public:
    using QScriptEngineAgent::QScriptEngineAgent;

    void functionEntry(qint64) override
    {
        if (g_running.empty())
            return;
        if (g_spent || (++m_entries % kEntriesPerReading == 0 && spend_if_due()))
            engine()->abortEvaluation();
    }

    void scriptLoad(qint64 id, const QString& program, const QString&, int) override
    {
        m_lines.script_loaded(id, program);
    }
    void scriptUnload(qint64 id) override { m_lines.script_unloaded(id); }
    void contextPush() override { m_lines.context_pushed(); }
    void contextPop() override { m_lines.context_popped(); }
    void positionChange(qint64 scriptId, int lineNumber, int) override
    {
        m_lines.position(scriptId, lineNumber);
    }
    void exceptionCatch(qint64 scriptId, const QScriptValue& exception) override
    {
        m_lines.caught(scriptId, exception);
    }

    void exceptionThrow(qint64 scriptId, const QScriptValue& exception, bool hasHandler) override
    {
        const int line = m_lines.thrown(scriptId, exception);
        if (!hasHandler)
            engine()->setProperty(kUncaughtLineProperty, line);
    }

private:
    static constexpr unsigned kEntriesPerReading = 1024; // a clock reading costs many entries
    unsigned m_entries = 0;
    OvScriptThrowLines m_lines;
};

// Once for each engine: the checked eval and Function, and the agent.
void prepare_engine(QScriptEngine& engine)
{
    if (engine.property(kCheckedProperty).toBool())
        return;
    engine.setProperty(kCheckedProperty, true);
    // The engine owns an agent made for it.
    engine.setAgent(new BudgetAgent(&engine));
    QScriptValue global = engine.globalObject();
    const QScriptValue::PropertyFlags kFixed =
        QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;
    global.setProperty("eval", engine.newFunction(checked_eval, 1), kFixed);
    QScriptValue original = global.property("Function");
    QScriptValue function = engine.newFunction(checked_function, original.property("prototype"));
    function.setData(original);
    global.setProperty("Function", function, kFixed);
    original.property("prototype").setProperty("constructor", function, kFixed);
    ov_script_guard_regexp_depth(engine);
}

// Counts the engine as evaluating, and has it check the budget, for the time of an evaluation.
class RunScope
{
public:
    explicit RunScope(QScriptEngine& engine)
        : m_engine(engine), m_savedInterval(engine.processEventsInterval())
    {
        g_running.push_back(&engine);
        engine.setProcessEventsInterval(kCheckIntervalMs);
    }
    ~RunScope()
    {
        m_engine.setProcessEventsInterval(m_savedInterval);
        g_running.pop_back();
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    QScriptEngine& m_engine;
    int m_savedInterval;
};

} // namespace

const char* const OvScriptBudget::kTimeLimitText = "Script time limit exceeded";
const char* const OvScriptBudget::kDepthLimitText = "Script nesting too deep";

OvScriptBudget::Outcome OvScriptBudget::evaluate(QScriptEngine& engine, const QString& program,
                                                 QScriptValue* result)
{
    if (at_depth_limit())
        return TooDeep;
    std::optional<DispatcherScope> standIn;
    if (is_nested()) {
        // The run that calls this one may have used up the budget since the engine last checked.
        if (spend_if_due())
            return TimedOut;
    } else {
        const std::int64_t now = g_clock();
        g_deadline = now + g_budgetMs;
        g_spent = now >= g_deadline;
        if (g_spent)
            return TimedOut;
        standIn.emplace();
    }

    QScriptValue value;
    {
        const RunScope run(engine);
        prepare_engine(engine);
        engine.setProperty(kUncaughtLineProperty, QVariant());
        value = engine.evaluate(ov_script_with_checkpoints(program), QString(), 1);
    }
    // Spent while it ran, by a stop or a refusal of it or of a run nested in it, or outlived in a
    // call the engine cannot stop: its end is not what it would have been.
    if (spend_if_due())
        return TimedOut;
    if (result)
        *result = value;
    return Finished;
}

int OvScriptBudget::uncaught_exception_line(const QScriptEngine& engine)
{
    if (!engine.hasUncaughtException())
        return -1;
    // None is noted when the program itself did not compile.
    const QVariant noted = engine.property(kUncaughtLineProperty);
    return noted.isValid() && noted.toInt() > 0 ? noted.toInt()
                                                : engine.uncaughtExceptionLineNumber();
}

bool OvScriptBudget::is_nested()
{
    return !g_running.empty();
}

bool OvScriptBudget::at_depth_limit()
{
    return g_running.size() >= static_cast<size_t>(kOvScriptMaxDepth);
}

bool OvScriptBudget::is_spent()
{
    return is_nested() && spend_if_due();
}

int OvScriptBudget::time_budget()
{
    return g_budgetMs;
}

void OvScriptBudget::set_time_budget(int ms)
{
    g_budgetMs = ms;
}

void OvScriptBudget::set_clock(OvScriptBudgetClock clock)
{
    g_clock = clock ? std::move(clock) : OvScriptBudgetClock(steady_clock_ms);
}

} // namespace Orvalin
