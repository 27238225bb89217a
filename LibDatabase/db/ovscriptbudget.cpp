#include "ovscriptbudget.h"

#include "ovscriptcheckpoints.h"
#include "ovscriptregexpdepth.h"
#include "ovscriptthrowlines.h"

#include <QAbstractEventDispatcher>
#include <QScriptClass>
#include <QScriptClassPropertyIterator>
#include <QScriptContext>
#include <QScriptContextInfo>
#include <QScriptEngine>
#include <QScriptEngineAgent>
#include <QThread>
#include <QVariant>
#include <QtCore/private/qthread_p.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace Orvalin {

namespace {

// How often the engine's own check falls due. It checks at the back edge of a loop: the one
// hook inside a loop with an empty body.
constexpr int kCheckIntervalMs = 10;

// Resident memory is read at most this often: a reading costs a few microseconds.
constexpr std::int64_t kMemoryReadingIntervalMs = 5;

// The coarse clock costs a few nanoseconds, little enough for a reading at every statement,
// and moves on every few milliseconds, finely enough for a budget of seconds.
inline std::int64_t coarse_clock_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// From the second field of /proc/self/statm, in pages; 0 when it cannot be read.
std::int64_t resident_bytes()
{
    static const long kPageSize = sysconf(_SC_PAGESIZE);
    const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0)
        return 0;
    text[got] = 0;
    const char* resident = std::strchr(text, ' ');
    return resident ? std::strtoll(resident + 1, nullptr, 10) * kPageSize : 0;
}

// Evaluations run on the GUI thread.
int g_budgetMs = kOvScriptTimeBudgetMs;
OvScriptBudgetClock g_clock;           // none: the coarse clock
OvScriptMemoryReader g_memoryReader;   // none: the resident memory of the process
std::vector<QScriptEngine*> g_running; // the engines evaluating, the innermost last
std::int64_t g_deadline = 0;           // on the clock, for the outermost evaluation
std::int64_t g_memoryLimit = 0;        // resident bytes past which the outermost one is spent
std::int64_t g_memoryReadAt = 0;       // on the clock
std::int64_t g_memoryRead = -1;        // the last reading; -1 before the first
bool g_spent = false;

inline std::int64_t read_clock()
{
    return g_clock ? g_clock() : coarse_clock_ms();
}

// The resident memory, read again once the last reading is older than the interval.
std::int64_t memory_at(std::int64_t now)
{
    if (g_memoryRead < 0 || now - g_memoryReadAt >= kMemoryReadingIntervalMs ||
        now < g_memoryReadAt) {
        g_memoryRead = g_memoryReader ? g_memoryReader() : resident_bytes();
        g_memoryReadAt = now;
    }
    return g_memoryRead;
}

// Spends the budget once the clock has reached the deadline or memory has grown past its
// bound; true when it is spent.
inline bool spend_if_due()
{
    if (g_spent)
        return true;
    const std::int64_t now = read_clock();
    // Neither the deadline nor the next reading of memory is due.
    if (now < g_deadline && now >= g_memoryReadAt &&
        now - g_memoryReadAt < kMemoryReadingIntervalMs)
        return false;
    g_spent = now >= g_deadline || memory_at(now) > g_memoryLimit;
    return g_spent;
}

// Every hook of a run checks the budget and, once it is spent, stops the run: the engine then
// unwinds at its next check of a pending exception (after any native call, among others) or
// its own next check, whichever comes first.
void stop_if_spent(QScriptEngine& engine)
{
    if (spend_if_due())
        engine.abortEvaluation();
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
        if (!g_running.empty())
            stop_if_spent(*g_running.back());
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

// The text with its checkpoints, evaluated as global code in a context of its own (a native
// call's own context holds its caller's scopes), with the scopes given in front of the global
// object, outermost first, and with the this object given (the global one when invalid). A
// stop inside ends the nested evaluation alone; the caller unwinds as the call returns.
void text_called_from(QScriptEngine& engine, QScriptContext* caller);
QString with_checkpoints(QScriptEngine& engine, const QString& program);
// The engine loads that program with checkpoints next, which came from the one written.
void expect_written(QScriptEngine& engine, const QString& withCheckpoints, const QString& written);

QScriptValue evaluate_checked(QScriptEngine& engine, QScriptContext* caller,
                              const QScriptValue& code,
                              const QScriptValueList& scopes = QScriptValueList(),
                              const QScriptValue& thisObject = QScriptValue())
{
    if (spend_if_due()) {
        engine.abortEvaluation();
        return QScriptValue();
    }
    text_called_from(engine, caller);
    QScriptContext* context = engine.pushContext();
    context->setActivationObject(engine.globalObject());
    for (const QScriptValue& scope : scopes)
        context->pushScope(scope);
    if (thisObject.isValid())
        context->setThisObject(thisObject);
    const QScriptValue value = engine.evaluate(with_checkpoints(engine, code.toString()));
    engine.popContext();
    if (!engine.hasUncaughtException())
        text_called_from(engine, caller);
    stop_if_spent(engine);
    return value;
}

// eval(text) called in any other way than by its name (an alias, (0, eval), call, apply, a
// method): as the engine's own, it runs the text in the global scope with the global object as
// this, and refuses another this.
QScriptValue checked_eval(QScriptContext* context, QScriptEngine* engine)
{
    // Its message names the expression called, which a native function is not shown.
    if (context->isCalledAsConstructor())
        return context->throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
    QScriptValue global = engine->globalObject();
    if (!context->thisObject().strictlyEquals(global)) {
        return context->throwValue(
            global.property("EvalError")
                .construct(QScriptValueList{QString(
                    "The \"this\" value passed to eval must be the global object from which "
                    "eval originated")}));
    }
    const QScriptValue code = context->argument(0);
    if (!code.isString())
        return code;
    return evaluate_checked(*engine, context->parentContext(), code);
}

QScriptValue original_eval(QScriptEngine& engine);

// f[kOvScriptDirectEval](...) stands for a direct call f(...) of what the name eval stands for in
// the caller; it is the script function kOwnFunctions makes, which calls this with f and its
// arguments. The eval put in place runs the text in the caller's scopes, innermost first and the
// global object last, with the caller's this, as the engine's own does when called so: its
// declarations go where the caller's own would (the innermost activation, or the global
// object). Anything else eval names there is called as the engine would call it.
QScriptValue direct_eval(QScriptContext* context, QScriptEngine* engine)
{
    QScriptValue callee = context->argument(0);
    const QScriptValue given = context->argument(1);
    QScriptValueList arguments;
    const int count = given.property("length").toInt32();
    for (int i = 0; i < count; ++i)
        arguments << given.property(i);
    if (!callee.strictlyEquals(original_eval(*engine)))
        return callee.call(QScriptValue(), arguments);
    const QScriptValue code = arguments.value(0);
    if (!code.isString())
        return code;
    const QScriptValue global = engine->globalObject();
    QScriptContext* caller = context->parentContext()->parentContext();
    const QScriptValueList chain = caller->scopeChain();
    QScriptValueList scopes;
    for (auto scope = chain.rbegin(); scope != chain.rend(); ++scope) {
        if (!scope->strictlyEquals(global))
            scopes << *scope;
    }
    const QScriptValue thisObject = caller->thisObject();
    return evaluate_checked(*engine, caller, code, scopes,
                            thisObject.strictlyEquals(global) ? QScriptValue() : thisObject);
}

// Makes the script functions that stand between the program and two native ones: the one a
// direct call calls, which calls direct_eval (run), and String.prototype.kOvScriptCheck(value,
// kind), which answers the value after calling check, or for the object of a for-in (kind 1)
// what check answers in its place; check is given the value and the kind of any but a plain check
// (kind 2: the last argument of new Function). A native function cannot hand a script the global
// object: the script is given an object that stands for it (proxy), which is not === to it. A
// script function can, so the first hands on the global object in its place, and the second hands
// its argument on itself. Their statements are no statements of the program's (OvScriptThrowLines
// is not shown them); the entries into the native ones read the budget.
constexpr const char* kOwnFunctions =
    "(function (run, proxy, check) {\n"
    "    var global = (function () { return this; })();\n"
    "    return [function () { var value = run(this, arguments); return value === proxy ? global"
    " : value; }, function (value, kind) { if (kind) return check(value, kind) || value; check();"
    " return value; }];\n"
    "})";

QScriptValue original_function(QScriptEngine& engine);

// The program that declares the function the Function constructor builds from these texts (the
// parameters first, the body last).
QString declared_function(const QStringList& texts, const QString& opening)
{
    return QLatin1String("function anonymous(") +
           QStringList(texts.mid(0, texts.size() - 1)).join(QLatin1Char(',')) + opening +
           texts.last() + QLatin1String("\n}");
}

// The function the original constructor builds from the texts as written (written) with their
// checkpoints (checked), compiled as a program of its own: the engine reports no statement of
// code its constructor compiles. It is declared under the name the constructor gives it in an
// empty scope, which loses the name again, so the body sees the global scope alone as the
// constructor's own function does. Where the declaration as written read whole gives the same
// program (the checkpoint of a body with no statement follows its brace), toString finds the
// text as written in it.
QScriptValue function_reporting_statements(QScriptEngine& engine, QStringList written,
                                           const QStringList& checked)
{
    if (written.isEmpty())
        written << QString();
    QString program = declared_function(checked, QLatin1String(") { "));
    const QString writtenProgram = declared_function(written, QLatin1String(") { "));
    const QString read = ov_script_with_checkpoints(writtenProgram);
    QStringList moved = checked;
    const QLatin1String checkpoint(kOvScriptCheckpoint);
    if (moved.last().startsWith(checkpoint))
        moved.last().insert(checkpoint.size(), QLatin1Char(' '));
    if (read == program || read == declared_function(moved, QLatin1String(") {"))) {
        program = read;
        expect_written(engine, program, writtenProgram);
    }
    QScriptValue scope = engine.newObject();
    scope.setPrototype(QScriptValue(QScriptValue::NullValue));
    engine.pushContext()->setActivationObject(scope);
    engine.evaluate(program, QString(), 1);
    engine.popContext();
    const QScriptValue function = scope.property(QStringLiteral("anonymous"));
    scope.setProperty(QStringLiteral("anonymous"), QScriptValue());
    return function;
}

// Function(parameters..., body): what the original constructor gives for the texts with their
// checkpoints, a function that reports its statements when it gives one. Each argument is made
// a text once, in order, as the original does.
QScriptValue checked_function(QScriptContext* context, QScriptEngine* engine)
{
    QStringList texts;
    for (int i = 0; i < context->argumentCount(); ++i) {
        texts << context->argument(i).toString();
        if (engine->hasUncaughtException())
            return engine->uncaughtException();
    }
    const QStringList checked = ov_script_function_with_checkpoints(texts);
    QScriptValueList arguments;
    for (const QString& text : checked)
        arguments << QScriptValue(text);
    if (spend_if_due()) {
        engine->abortEvaluation();
        return QScriptValue();
    }
    text_called_from(*engine, context->parentContext());
    // The original refuses the texts as it would, and accepts exactly those that make one
    // function: the same function declared.
    const QScriptValue built = original_function(*engine).call(QScriptValue(), arguments);
    if (engine->hasUncaughtException() || !built.isFunction())
        return built;
    const QScriptValue reporting = function_reporting_statements(*engine, texts, checked);
    return reporting.isFunction() ? reporting : built;
}

// A text of this many characters or more is gone through by a for-in as a listing of its own,
// and an array of so many elements or more has its listing foreseen: the engine lists the names
// of a shorter one in a few milliseconds.
constexpr int kListedLength = 1 << 16;
// A listing of names reads the budget once for so many, and once it has run this long on the
// clock, foresees its end from its pace so far: it is refused only when what it foresees is so
// many times what is left of the budget, as a pace that a busy machine slowed for a moment must
// not refuse a listing that would have fitted.
constexpr int kNamesBetweenReadings = 1024;
constexpr std::int64_t kListingForeseenAfterMs = 50;
constexpr std::int64_t kListingMargin = 2;

// Stands for a long text as the object of a for-in: it has the text's indices as its own
// properties, read-only and enumerable, and String.prototype as its prototype, so the loop goes
// through the same names in the same order; but the names are listed here, one at a time, and
// once the budget is spent the listing ends early and the run stops. The engine lists a text's
// names in one step that nothing interrupts (a second and more for a million characters), and
// after the listing makes a value of each name for the loop, which takes about half as long
// again and cannot be stopped either: so a listing that at its pace would end far past the
// deadline spends the budget at once, before it has listed many. The loop asks for nothing but the
// names and whether each is still there.
class TextNames : public QScriptClass
{
public:
    using QScriptClass::QScriptClass;

    QueryFlags queryProperty(const QScriptValue& object, const QScriptString& name,
                             QueryFlags flags, uint* id) override
    {
        bool index = false;
        const quint32 at = name.toArrayIndex(&index);
        if (!index || at >= length(object))
            return QueryFlags();
        *id = at;
        return flags & HandlesReadAccess;
    }
    // Nothing but the loop sees the object, and it reads no value.
    QScriptValue property(const QScriptValue&, const QScriptString&, uint) override
    {
        return QScriptValue();
    }
    QScriptValue::PropertyFlags propertyFlags(const QScriptValue&, const QScriptString&,
                                              uint) override
    {
        return QScriptValue::ReadOnly | QScriptValue::Undeletable;
    }
    QScriptClassPropertyIterator* newIterator(const QScriptValue& object) override
    {
        return new Names(object, length(object));
    }

    QScriptValue listing(int length)
    {
        QScriptValue object = engine()->newObject(this, length);
        object.setPrototype(engine()->globalObject().property("String").property("prototype"));
        return object;
    }

private:
    class Names : public QScriptClassPropertyIterator
    {
    public:
        Names(const QScriptValue& object, quint32 length)
            : QScriptClassPropertyIterator(object), m_length(length)
        {
        }
        bool hasNext() const override
        {
            const quint32 next = m_at + 1;
            if (next >= m_length)
                return false;
            if (next % kNamesBetweenReadings == 0 && !on_time(next)) {
                object().engine()->abortEvaluation();
                return false;
            }
            return true;
        }
        void next() override { ++m_at; }
        bool hasPrevious() const override { return m_at + 1 > 0; }
        void previous() override { --m_at; }
        void toFront() override { m_at = quint32(-1); }
        void toBack() override { m_at = m_length - 1; }
        QScriptString name() const override
        {
            return object().engine()->toStringHandle(QString::number(m_at));
        }
        uint id() const override { return m_at; }

    private:
        // False once the budget is spent, or spent now because the listing would outlive it.
        bool on_time(quint32 listed) const
        {
            if (spend_if_due())
                return false;
            const std::int64_t now = read_clock();
            if (listed == 0)
                m_began = now;
            const std::int64_t taken = now - m_began;
            if (listed > 0 && taken >= kListingForeseenAfterMs) {
                // The rest of the listing, and the values the engine makes of the names after it.
                const std::int64_t whole = taken * m_length / listed;
                if (whole - taken + whole / 2 > kListingMargin * (g_deadline - now))
                    g_spent = true;
            }
            return !g_spent;
        }

        quint32 m_length;
        quint32 m_at = quint32(-1);       // before the first
        mutable std::int64_t m_began = 0; // on the clock
    };

    static quint32 length(const QScriptValue& object) { return object.data().toUInt32(); }
};

TextNames& text_names(QScriptEngine& engine);

// The engine lists the elements of an array, and the indices of a String object, as it lists a
// text's names, in one step; an array's in the order of its storage, which a script cannot see,
// and a String object's before the properties added to it, which nothing but that step lists: so
// it lists them itself. Its listing takes two to nine times as long for each element as finding
// here whether the element is present (two on a quiet machine, more under load); four times is
// foreseen, so that a listing refused would have taken at least half of what was left.
constexpr double kListingPerPresenceTest = 4;

constexpr QScriptValue::PropertyFlags kAccessor =
    QScriptValue::PropertyGetter | QScriptValue::PropertySetter;

// Whether the object has its own element at the index, without calling a getter.
bool has_own_element(const QScriptValue& object, quint32 at)
{
    return object.propertyFlags(QString::number(at), QScriptValue::ResolveLocal) & kAccessor ||
           object.property(at, QScriptValue::ResolveLocal).isValid();
}

// The length an object holds as a value of its own (an array's, a String object's, that of
// arguments or of any object that gives itself one), without calling a getter; 0 for none.
quint32 own_length(const QScriptValue& object)
{
    const QString name = QStringLiteral("length");
    if (object.propertyFlags(name, QScriptValue::ResolveLocal) & kAccessor)
        return 0;
    const QScriptValue length = object.property(name, QScriptValue::ResolveLocal);
    if (!length.isNumber())
        return 0;
    const double value = length.toNumber();
    return value >= 4294967295.0 ? quint32(-1) : value > 0 ? quint32(value) : 0;
}

// Whether the object keeps its elements apart from its other properties, as an array, a String
// object and arguments do. The engine lists another object's elements as fast as its other
// properties, three times as fast as the walk below goes through them: it is listed alone.
bool keeps_elements_apart(QScriptEngine& engine, const QScriptValue& object);

// Goes through the indices of an object of many elements on the chain of a for-in's object,
// reading the budget as a listing does, and spends it once the pace so far foresees the engine's
// listing of the elements present ending past the deadline. Where going through the rest would
// make the listing end past it, the listing is foreseen to fit and the search ends, as it must
// not refuse a loop that does.
void foresee_listing_of_elements(const QScriptValue& object, quint32 length)
{
    const std::int64_t began = read_clock();
    double present = 0;
    for (quint32 at = 0;; ++at) {
        if (at == length || (at > 0 && at % kNamesBetweenReadings == 0)) {
            if (spend_if_due())
                return;
            const std::int64_t now = read_clock();
            const double taken = double(now - began);
            const double left = double(g_deadline - now);
            const double testsLeft = taken * (length - at) / at;
            const double listing = kListingPerPresenceTest * taken * present * length / at / at;
            if (listing > left) {
                g_spent = true;
                return;
            }
            if (at == length || testsLeft + listing > left)
                return;
        }
        present += has_own_element(object, at);
    }
}

// The kinds of check the reader puts around a value (ov_script_with_checkpoints).
constexpr int kObjectOfForIn = 1;
constexpr int kLastArgumentOfConstruction = 2;

// Called by String.prototype.kOvScriptCheck, between built-in calls that give no hook of their
// own: its entry reads the budget. Given the last argument of new Function, it notes the line of
// the call, the line the engine names a syntax error of the texts by. Given the object of a
// for-in, a long text, it answers the listing that stands for it; otherwise nothing, and the
// object stands, once the listing of the elements of each object on its chain is foreseen to fit.
QScriptValue check(QScriptContext* context, QScriptEngine* engine)
{
    if (context->argumentCount() == 0)
        return QScriptValue();
    if (context->argument(1).toInt32() == kLastArgumentOfConstruction) {
        text_called_from(*engine, context->parentContext()->parentContext());
        return QScriptValue();
    }
    const QScriptValue object = context->argument(0);
    Q_ASSERT(context->argument(1).toInt32() == kObjectOfForIn);
    if (object.isString()) {
        const int length = object.toString().size();
        if (length >= kListedLength)
            return text_names(*engine).listing(length);
        return QScriptValue();
    }
    for (QScriptValue on = object; on.isObject() && !g_spent; on = on.prototype()) {
        const quint32 length = own_length(on);
        if (length >= quint32(kListedLength) && keeps_elements_apart(*engine, on))
            foresee_listing_of_elements(on, length);
    }
    stop_if_spent(*engine);
    return QScriptValue();
}

// The texts as written of the programs with checkpoints the engine holds, for
// Function.prototype.toString, which shows a function's text as written; code the Function
// constructor builds among them, as function_reporting_statements compiles it again.
class WrittenTexts
{
public:
    // The program with checkpoints the engine loads next.
    void expect(const QString& withCheckpoints, const QString& written)
    {
        m_expected = {withCheckpoints, written, nullptr};
    }
    void loaded(qint64 script, const QString& program)
    {
        if (program == m_expected.withCheckpoints && program != m_expected.written) {
            m_texts.insert(script, m_expected);
            m_shown.clear();
        }
        m_expected = Text();
    }
    void unloaded(qint64 script)
    {
        if (m_texts.remove(script) > 0)
            m_shown.clear();
    }

    // The engine shows a function as "function name(parameters) body", the body as it stands in
    // the program with a semicolon added before its closing brace where the last code has none.
    QString as_written(const QString& shown)
    {
        auto known = m_shown.find(shown);
        if (known == m_shown.end()) {
            if (m_shown.size() >= kShownKept)
                m_shown.clear();
            known = m_shown.insert(shown, found_as_written(shown));
        }
        return *known;
    }

    // An error the engine threw in a program with checkpoints, quoting in its message the
    // expression it could not evaluate (from its begin offset to its caret): its offsets, and the
    // expression quoted, as they are in the program as written. Only a message that quotes the
    // text at its offsets is one the engine made there, not one thrown again, whose offsets are
    // already those as written. The engine makes the offsets read-only; a value given to a
    // property with flags replaces the value all the same.
    void to_written(qint64 script, QScriptValue error) const
    {
        const auto text = m_texts.constFind(script);
        if (text == m_texts.constEnd() || !error.isError())
            return;
        const QString kOffsets[] = {QStringLiteral("expressionBeginOffset"),
                                    QStringLiteral("expressionCaretOffset"),
                                    QStringLiteral("expressionEndOffset")};
        const int begin = error.property(kOffsets[0]).toInt32();
        const int caret = error.property(kOffsets[1]).toInt32();
        const QString message = error.property(QStringLiteral("message")).toString();
        const QLatin1String quoted("Result of expression '");
        const QString checkedPart = text->withCheckpoints.mid(begin, caret - begin);
        if (caret <= begin || !message.startsWith(quoted + checkedPart + QLatin1String("' [")))
            return;
        const OvScriptWrittenText& read = read_of(*text);
        const int written[] = {read.written_at(begin, false), read.written_at(caret, true),
                               read.written_at(error.property(kOffsets[2]).toInt32(), true)};
        if (written[0] < 0 || written[1] < written[0])
            return;
        error.setProperty(QStringLiteral("message"),
                          quoted + read.code().midRef(written[0], written[1] - written[0]) +
                              message.midRef(quoted.size() + checkedPart.size()));
        for (int i = 0; i < 3; ++i)
            error.setProperty(kOffsets[i], written[i],
                              QScriptValue::ReadOnly | QScriptValue::Undeletable);
    }

private:
    struct Text {
        QString withCheckpoints;
        QString written;
        mutable std::shared_ptr<const OvScriptWrittenText> read; // once a toString needs it
    };

    // Each reading of a function's text reads its program again.
    static constexpr int kShownKept = 256;

    QString found_as_written(const QString& shown) const
    {
        const int open = shown.indexOf(QLatin1Char('('));
        const int close = shown.indexOf(QLatin1String(") {"), open);
        if (!shown.startsWith(QLatin1String("function ")) || open < 0 || close < 0 ||
            !shown.endsWith(QLatin1Char('}')))
            return shown;
        const int bodyStart = close + 2;
        const QString body = shown.mid(bodyStart);
        QStringList candidates = {body};
        const int last = last_code(body);
        if (last > 0 && body[last] == QLatin1Char(';'))
            candidates << QString(body).remove(last, 1);
        for (const QString& candidate : candidates) {
            for (const Text& text : m_texts) {
                for (int at = text.withCheckpoints.indexOf(candidate); at >= 0;
                     at = text.withCheckpoints.indexOf(candidate, at + 1)) {
                    const QString written = read_of(text).part(at, at + candidate.size());
                    if (!written.isNull())
                        return shown.left(bodyStart) + with_semicolon(written);
                }
            }
        }
        return shown;
    }

    static const OvScriptWrittenText& read_of(const Text& text)
    {
        if (!text.read)
            text.read =
                std::make_shared<const OvScriptWrittenText>(text.written, text.withCheckpoints);
        return *text.read;
    }

    // Of the last character before the closing brace that is no space; 0 for none.
    static int last_code(const QString& body)
    {
        int at = body.size() - 2;
        while (at > 0 && body[at].isSpace())
            --at;
        return at;
    }
    static QString with_semicolon(const QString& body)
    {
        const int last = last_code(body);
        if (last <= 0 || body[last] == QLatin1Char(';') || body[last] == QLatin1Char('}'))
            return body;
        return QString(body).insert(last + 1, QLatin1Char(';'));
    }

    Text m_expected;
    QHash<qint64, Text> m_texts;
    QHash<QString, QString> m_shown; // the texts as written of those the engine showed lately
};

// Checks the budget at every statement (also in a function called from native code, as a
// getter, a setter, call and apply or a sort's comparison are, in a nested run of the
// interpreter that counts its loop back edges afresh) and at every entry into a native function
// the program put in place; a stop takes effect at every entry into a function. The engine's own
// check waits for a count of back edges, however slow each pass, and a for-in pass or a run of
// statements has none. With an agent the engine no longer notes the line of an uncaught
// exception; the agent follows its events to note it as the engine would have, for
// uncaught_exception_line.
class BudgetAgent : public QScriptEngineAgent
{
public:
    BudgetAgent(QScriptEngine* engine, const QScriptValue& function, const QScriptValue& eval)
        : QScriptEngineAgent(engine), m_function(function), m_eval(eval)
    {
    }

    // The engine's own Function constructor, which no script reaches.
    const QScriptValue& function() const { return m_function; }
    // The eval put in place.
    const QScriptValue& eval() const { return m_eval; }
    // The engine's own Function.prototype.toString and call.
    const QScriptValue& to_string() const { return m_toString; }
    const QScriptValue& call() const { return m_call; }
    void set_to_string(const QScriptValue& toString, const QScriptValue& call)
    {
        m_toString = toString;
        m_call = call;
    }
    // The engine's own Object.prototype.toString, which names an object's class.
    const QScriptValue& object_to_string() const { return m_objectToString; }
    void set_object_to_string(const QScriptValue& toString) { m_objectToString = toString; }
    // The engine's own Object.getOwnPropertyNames, and the objects that hold the marks the
    // checkpoints call.
    QScriptValue own_names() const { return m_ownNames; }
    const QScriptValueList& marked() const { return m_marked; }
    void set_own_names(const QScriptValue& ownNames, const QScriptValueList& marked)
    {
        m_ownNames = ownNames;
        m_marked = marked;
    }

    // A script function's statements read the clock; the entry only passes a stop on.
    void functionEntry(qint64 scriptId) override
    {
        if (g_running.empty())
            return;
        if (scriptId == kNativeScript)
            stop_if_spent();
        else if (g_spent)
            engine()->abortEvaluation();
    }

    WrittenTexts& written() { return m_written; }
    TextNames& text_names() { return m_textNames; }

    void scriptLoad(qint64 id, const QString& program, const QString&, int) override
    {
        m_written.loaded(id, program);
        if (program == QLatin1String(kOwnFunctions))
            m_ownScript = id;
        else
            m_lines.script_loaded(id, program);
    }
    void scriptUnload(qint64 id) override
    {
        m_written.unloaded(id);
        m_lines.script_unloaded(id);
    }
    void contextPush() override { m_lines.context_pushed(); }
    void contextPop() override { m_lines.context_popped(); }
    void positionChange(qint64 scriptId, int lineNumber, int) override
    {
        // The program's statements alone: the entries into direct_eval and check read the clock.
        if (scriptId == m_ownScript)
            return;
        m_lines.position(scriptId, lineNumber);
        if (!g_running.empty())
            stop_if_spent();
    }
    // A text given to eval or Function begins, or eval's ended: what is thrown until a statement
    // runs is thrown at the line of the call, in a statement that spans lines not the line the
    // statement began on. The engine gives no line for a call made with new: the check around
    // the last argument of new Function calls this too, at the line that argument ends on.
    void text_called_from(QScriptContext* caller)
    {
        m_lines.called_from(QScriptContextInfo(caller).lineNumber());
    }

    void exceptionCatch(qint64 scriptId, const QScriptValue& exception) override
    {
        m_lines.caught(scriptId, exception);
    }

    void exceptionThrow(qint64 scriptId, const QScriptValue& exception, bool hasHandler) override
    {
        m_written.to_written(scriptId, exception);
        const int line = m_lines.thrown(scriptId, exception);
        if (!hasHandler)
            engine()->setProperty(kUncaughtLineProperty, line);
    }

private:
    // As the free function, asking for the engine only to stop it: the hooks run at every
    // statement.
    void stop_if_spent()
    {
        if (spend_if_due())
            engine()->abortEvaluation();
    }

    static constexpr qint64 kNativeScript = -1; // the script of a native function
    QScriptValue m_function;
    QScriptValue m_eval;
    QScriptValue m_toString;
    QScriptValue m_call;
    QScriptValue m_ownNames;
    QScriptValue m_objectToString;
    QScriptValueList m_marked;
    OvScriptThrowLines m_lines;
    WrittenTexts m_written;
    TextNames m_textNames{engine()};
    qint64 m_ownScript = 0; // of kOwnFunctions
};

QScriptValue original_function(QScriptEngine& engine)
{
    return static_cast<BudgetAgent*>(engine.agent())->function();
}

TextNames& text_names(QScriptEngine& engine)
{
    return static_cast<BudgetAgent*>(engine.agent())->text_names();
}

void text_called_from(QScriptEngine& engine, QScriptContext* caller)
{
    static_cast<BudgetAgent*>(engine.agent())->text_called_from(caller);
}

void expect_written(QScriptEngine& engine, const QString& withCheckpoints, const QString& written)
{
    static_cast<BudgetAgent*>(engine.agent())->written().expect(withCheckpoints, written);
}

QString with_checkpoints(QScriptEngine& engine, const QString& program)
{
    QString checked = ov_script_with_checkpoints(program);
    expect_written(engine, checked, program);
    return checked;
}

// Function.prototype.toString: the engine's, on this as it is given, with the function's text as
// written.
QScriptValue to_string_as_written(QScriptContext* context, QScriptEngine* engine)
{
    auto& agent = *static_cast<BudgetAgent*>(engine->agent());
    QScriptValue call = agent.call();
    const QScriptValue shown =
        call.call(agent.to_string(), QScriptValueList() << context->thisObject());
    if (engine->hasUncaughtException())
        return engine->uncaughtException();
    return agent.written().as_written(shown.toString());
}

// Object.getOwnPropertyNames: the engine's, without the marks the checkpoints call.
QScriptValue own_names_unmarked(QScriptContext* context, QScriptEngine* engine)
{
    auto& agent = *static_cast<BudgetAgent*>(engine->agent());
    const QScriptValue object = context->argument(0);
    const QScriptValue names = agent.own_names().call(QScriptValue(), QScriptValueList() << object);
    if (engine->hasUncaughtException())
        return engine->uncaughtException();
    const QScriptValueList& marked = agent.marked();
    if (std::none_of(marked.begin(), marked.end(),
                     [&object](const QScriptValue& one) { return one.strictlyEquals(object); }))
        return names;
    QScriptValue unmarked = engine->newArray();
    const quint32 count = names.property("length").toUInt32();
    for (quint32 i = 0, kept = 0; i < count; ++i) {
        const QScriptValue name = names.property(i);
        const QString text = name.toString();
        if (text != QLatin1String(kOvScriptCheck) && text != QLatin1String(kOvScriptDirectEval))
            unmarked.setProperty(kept++, name);
    }
    return unmarked;
}

bool keeps_elements_apart(QScriptEngine& engine, const QScriptValue& object)
{
    if (object.isArray())
        return true;
    const auto& agent = *static_cast<BudgetAgent*>(engine.agent());
    QScriptValue call = agent.call();
    const QString kind =
        call.call(agent.object_to_string(), QScriptValueList() << object).toString();
    return kind == QLatin1String("[object String]") || kind == QLatin1String("[object Arguments]");
}

QScriptValue original_eval(QScriptEngine& engine)
{
    return static_cast<BudgetAgent*>(engine.agent())->eval();
}

// Once for each engine: the checked eval and Function, with the flags, length and name of the
// engine's own, and the agent. The flags given to a property of the global object, or to one
// that exists, are not applied; the language's own definition applies them.
void prepare_engine(QScriptEngine& engine)
{
    if (engine.property(kCheckedProperty).toBool())
        return;
    engine.setProperty(kCheckedProperty, true);
    QScriptValue global = engine.globalObject();
    const QScriptValue original = global.property("Function");
    QScriptValue prototype = original.property("prototype");
    QScriptValue hide = engine.evaluate("(function (o, n, v) { Object.defineProperty(o, n,"
                                        " { value: v, writable: true, enumerable: false,"
                                        " configurable: true }); })");
    const QScriptValue::PropertyFlags kFixed =
        QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration;

    // With no prototype given, a function has none, as eval has none.
    QScriptValue eval = engine.newFunction(checked_eval, QScriptValue(), 1);
    eval.setProperty("name", QString("eval"), kFixed);
    hide.call(QScriptValue(), {global, QString("eval"), eval});

    QScriptValue function = engine.newFunction(checked_function, QScriptValue(), 1);
    function.setProperty("prototype", prototype, kFixed);
    function.setProperty("name", QString("Function"), kFixed);
    hide.call(QScriptValue(), {global, QString("Function"), function});
    hide.call(QScriptValue(), {prototype, QString("constructor"), function});

    const QScriptValue ownToString = prototype.property("toString");
    QScriptValue toString = engine.newFunction(to_string_as_written, QScriptValue(), 0);
    toString.setProperty("name", QString("toString"), kFixed);
    hide.call(QScriptValue(), {prototype, QString("toString"), toString});

    QScriptValue object = global.property("Object");
    const QScriptValue ownNames = object.property("getOwnPropertyNames");
    QScriptValue unmarked = engine.newFunction(own_names_unmarked, QScriptValue(), 1);
    unmarked.setProperty("name", QString("getOwnPropertyNames"), kFixed);
    hide.call(QScriptValue(), {object, QString("getOwnPropertyNames"), unmarked});

    ov_script_guard_regexp_depth(engine);

    // The engine owns an agent made for it.
    auto* agent = new BudgetAgent(&engine, original, eval);
    agent->set_to_string(ownToString, prototype.property("call"));
    engine.setAgent(agent);
    const QScriptValue own =
        engine.evaluate(kOwnFunctions)
            .call(QScriptValue(), {engine.newFunction(direct_eval, QScriptValue()), global,
                                   engine.newFunction(check, QScriptValue())});
    QScriptValue stringPrototype = global.property("String").property("prototype");
    prototype.setProperty(kOvScriptDirectEval, own.property(0), kFixed);
    stringPrototype.setProperty(kOvScriptCheck, own.property(1), kFixed);
    agent->set_own_names(ownNames, {prototype, stringPrototype});
    agent->set_object_to_string(object.property("prototype").property("toString"));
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
        const std::int64_t now = read_clock();
        g_deadline = now + g_budgetMs;
        g_memoryLimit = memory_at(now) + kOvScriptMemoryBudgetBytes;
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
        // In a context of its own, as global code: only then does the engine show a native
        // function the program calls (a direct eval) the scopes of its with and catch blocks.
        engine.pushContext()->setActivationObject(engine.globalObject());
        value = engine.evaluate(with_checkpoints(engine, program), QString(), 1);
        engine.popContext();
    }
    // Spent while it ran, by a stop or a refusal of it or of a run nested in it, or outlived in a
    // call the engine cannot stop: its end is not what it would have been. The run this one is
    // nested in stops too, as the native call that started this one returns.
    if (spend_if_due()) {
        if (!g_running.empty())
            g_running.back()->abortEvaluation();
        return TimedOut;
    }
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
    g_clock = std::move(clock);
}

void OvScriptBudget::set_memory_reader(OvScriptMemoryReader reader)
{
    g_memoryReader = std::move(reader);
    g_memoryRead = -1;
}

} // namespace Orvalin
