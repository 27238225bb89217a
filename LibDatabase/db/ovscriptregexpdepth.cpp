#include "ovscriptregexpdepth.h"

#include <QHash>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>

#include <algorithm>
#include <deque>
#include <optional>

namespace Orvalin {

const char* const kOvScriptRegExpTooDeepText = "Regular expression nested too deeply";
const char* const kOvScriptRegExpRefusal =
    "(function () { throw new SyntaxError(\"Regular expression nested too deeply\"); })()";

int ov_regexp_depth(const QStringRef& pattern)
{
    int depth = 0;
    int deepest = 0;
    bool inClass = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
        } else if (inClass) {
            inClass = c != QLatin1Char(']');
        } else if (c == QLatin1Char('[')) {
            inClass = true;
        } else if (c == QLatin1Char('(')) {
            deepest = std::max(deepest, ++depth);
        } else if (c == QLatin1Char(')')) {
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

namespace {

class Originals;

// Of each engine that holds the guards. A guard has no data of its own: a function made with
// data has a prototype property, which the engine's functions guarded do not have. Engines run
// scripts on the GUI thread.
QHash<const QScriptEngine*, Originals*> g_originals;

// The engine's own functions, kept for the life of the engine that holds the guards.
class Originals : public QObject
{
public:
    explicit Originals(QScriptEngine& engine) : QObject(&engine), m_engine(&engine)
    {
        g_originals.insert(m_engine, this);
    }
    ~Originals() override { g_originals.remove(m_engine); }

    static Originals& of(const QScriptEngine* engine) { return *g_originals.value(engine); }

    // A property of the last match, read from and written to the engine's RegExp.
    struct Forwarded {
        QScriptValue* regExp;
        QString name;
    };

    QScriptValue call; // Function.prototype.call, which passes any this as it is
    QScriptValue regExp;
    QScriptValue compile;
    QScriptValue match;
    QScriptValue search;
    std::deque<Forwarded> forwarded;

private:
    const QScriptEngine* m_engine;
};

QScriptValueList arguments_of(const QScriptContext& context)
{
    QScriptValueList arguments;
    for (int i = 0; i < context.argumentCount(); ++i)
        arguments << context.argument(i);
    return arguments;
}

// Makes the pattern, the first argument, the text the engine's function would make of it, so that
// what is checked is what is compiled. The exception to return when that throws or the pattern
// is nested too deeply; none when the engine takes the argument as it is (a regular expression,
// undefined, none) or may have the text.
std::optional<QScriptValue> check_pattern(QScriptContext& context, QScriptEngine& engine,
                                          QScriptValueList& arguments)
{
    if (arguments.isEmpty() || arguments[0].isRegExp() || arguments[0].isUndefined())
        return std::nullopt;
    const QString text = arguments[0].toString();
    if (engine.hasUncaughtException())
        return engine.uncaughtException();
    if (ov_regexp_depth(QStringRef(&text)) > kOvScriptMaxRegExpDepth)
        return context.throwError(QScriptContext::SyntaxError,
                                  QString::fromLatin1(kOvScriptRegExpTooDeepText));
    arguments[0] = QScriptValue(text);
    return std::nullopt;
}

// The engine's functions guarded, RegExp aside, are no constructors. Its own message names the
// expression called, which a native function is not shown.
QScriptValue refuse_to_construct(QScriptContext& context)
{
    return context.throwError(QScriptContext::TypeError, QStringLiteral("Type error"));
}

QScriptValue guarded_regexp(QScriptContext* context, QScriptEngine* engine)
{
    Originals& originals = Originals::of(engine);
    QScriptValueList arguments = arguments_of(*context);
    if (const std::optional<QScriptValue> refused = check_pattern(*context, *engine, arguments))
        return *refused;
    return context->isCalledAsConstructor() ? originals.regExp.construct(arguments)
                                            : originals.regExp.call(QScriptValue(), arguments);
}

QScriptValue guarded_compile(QScriptContext* context, QScriptEngine* engine)
{
    Originals& originals = Originals::of(engine);
    QScriptValueList arguments = arguments_of(*context);
    if (context->isCalledAsConstructor())
        return refuse_to_construct(*context);
    // On anything but a regular expression the engine's compile throws before it reads a pattern.
    if (context->thisObject().isRegExp()) {
        if (const std::optional<QScriptValue> refused = check_pattern(*context, *engine, arguments))
            return *refused;
    }
    return originals.compile.call(context->thisObject(), arguments);
}

// match and search make the string they work on a text first, then the pattern.
QScriptValue guarded_string_function(QScriptContext& context, QScriptEngine& engine,
                                     Originals& originals, const QScriptValue& original)
{
    QScriptValueList arguments = arguments_of(context);
    if (context.isCalledAsConstructor())
        return refuse_to_construct(context);
    QScriptValue self = context.thisObject();
    if (!arguments.isEmpty() && !arguments[0].isRegExp() && !arguments[0].isUndefined()) {
        self = QScriptValue(self.toString());
        if (engine.hasUncaughtException())
            return engine.uncaughtException();
    }
    if (const std::optional<QScriptValue> refused = check_pattern(context, engine, arguments))
        return *refused;
    // A string this goes to the engine's function as it is; a call from here would make it the
    // global object.
    return originals.call.call(original, QScriptValueList() << self << arguments);
}

QScriptValue guarded_match(QScriptContext* context, QScriptEngine* engine)
{
    Originals& originals = Originals::of(engine);
    return guarded_string_function(*context, *engine, originals, originals.match);
}

QScriptValue guarded_search(QScriptContext* context, QScriptEngine* engine)
{
    Originals& originals = Originals::of(engine);
    return guarded_string_function(*context, *engine, originals, originals.search);
}

// Read as a getter, written as a setter.
QScriptValue forwarded_property(QScriptContext* context, QScriptEngine*, void* data)
{
    const auto& forwarded = *static_cast<Originals::Forwarded*>(data);
    if (context->argumentCount() == 1)
        forwarded.regExp->setProperty(forwarded.name, context->argument(0));
    return forwarded.regExp->property(forwarded.name);
}

// A guard with the name and length of the engine's function it stands before, and as that one
// no prototype. Flags given to a property a function has from the start are not applied.
QScriptValue guard(QScriptEngine& engine, QScriptEngine::FunctionSignature function,
                   const QScriptValue& original)
{
    QScriptValue made =
        engine.newFunction(function, QScriptValue(), original.property("length").toInt32());
    made.setProperty("name", original.property("name"),
                     QScriptValue::ReadOnly | QScriptValue::Undeletable |
                         QScriptValue::SkipInEnumeration);
    return made;
}

// The engine's descriptor of an own property, and a property defined from one, by the engine's
// own functions: its flags through this API are not those that its descriptors and for-in see.
QScriptValue descriptor_of(QScriptEngine& engine, const QScriptValue& holder, const QString& name)
{
    QScriptValue object = engine.globalObject().property("Object");
    return object.property("getOwnPropertyDescriptor").call(object, {holder, name});
}

void define(QScriptEngine& engine, const QScriptValue& holder, const QString& name,
            const QScriptValue& descriptor)
{
    QScriptValue object = engine.globalObject().property("Object");
    object.property("defineProperty").call(object, {holder, name, descriptor});
}

// Puts the guard in place of the engine's function, as that one was defined.
void replace(QScriptEngine& engine, const QScriptValue& holder, const char* name,
             const QScriptValue& guard)
{
    const QString key = QLatin1String(name);
    QScriptValue descriptor = descriptor_of(engine, holder, key);
    descriptor.setProperty("value", guard);
    define(engine, holder, key, descriptor);
}

} // namespace

void ov_script_guard_regexp_depth(QScriptEngine& engine)
{
    auto* originals = new Originals(engine); // the engine deletes it
    QScriptValue global = engine.globalObject();
    QScriptValue regExpPrototype = global.property("RegExp").property("prototype");
    QScriptValue stringPrototype = global.property("String").property("prototype");
    originals->call = global.property("Function").property("prototype").property("call");
    originals->regExp = global.property("RegExp");
    originals->compile = regExpPrototype.property("compile");
    originals->match = stringPrototype.property("match");
    originals->search = stringPrototype.property("search");

    QScriptValue regExp = guard(engine, guarded_regexp, originals->regExp);
    regExp.setProperty("prototype", regExpPrototype,
                       QScriptValue::ReadOnly | QScriptValue::Undeletable |
                           QScriptValue::SkipInEnumeration);
    for (QScriptValueIterator it(originals->regExp); it.hasNext();) {
        it.next();
        const QString name = it.name();
        if (name == QLatin1String("name") || name == QLatin1String("length") ||
            name == QLatin1String("prototype"))
            continue;
        originals->forwarded.push_back({&originals->regExp, name});
        const QScriptValue accessor =
            engine.newFunction(forwarded_property, &originals->forwarded.back());
        const QScriptValue own = descriptor_of(engine, originals->regExp, name);
        // A write to one the engine has read-only is dropped there, as it was.
        QScriptValue descriptor = engine.newObject();
        descriptor.setProperty("get", accessor);
        descriptor.setProperty("set", accessor);
        for (const char* flag : {"enumerable", "configurable"})
            descriptor.setProperty(flag, own.property(flag));
        define(engine, regExp, name, descriptor);
    }
    replace(engine, regExpPrototype, "constructor", regExp);
    replace(engine, global, "RegExp", regExp);
    replace(engine, regExpPrototype, "compile", guard(engine, guarded_compile, originals->compile));
    replace(engine, stringPrototype, "match", guard(engine, guarded_match, originals->match));
    replace(engine, stringPrototype, "search", guard(engine, guarded_search, originals->search));
}

} // namespace Orvalin
