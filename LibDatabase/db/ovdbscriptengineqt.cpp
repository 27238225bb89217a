#include "ovdbscriptengineqt.h"

#include "ovdatabase.h"
#include "ovdate.h"
#include "ovdbactionmanager.h"
#include "ovdbobject.h"
#include "ovdbscript.h"
#include "overrdetails.h"
#include "ovobjectspec.h"
#include "ovptrarray.h"
#include "ovscriptbudget.h"
#include "ovvariable.h"
#include "textutils.h"

#include <QScriptContext>

#include <exception>

namespace Orvalin {

namespace {

// What the toolkit adds to the language's built-ins (see ov_script_remove_toolkit_globals).
const char* const kToolkitGlobals[] = {"print", "gc", "version"};

// The string form of a missing argument; OvGuiCall reads it as no text.
const char* const kUndefinedText = "undefined";

// The script function's native call, with the engine and the object it runs on.
using Body = QScriptValue (*)(QScriptContext& call, OvDBScriptEngineQt& engine, OvDBObject& object);

std::string text_argument(const QScriptContext& call, int index)
{
    return ov_from_qstring(call.argument(index).toString());
}

// A number truncated toward zero; a missing or non-numeric argument is not above 0.
bool flag_argument(const QScriptContext& call, int index)
{
    return call.argument(index).toInteger() > 0;
}

QScriptValue fail(QScriptContext& call, const std::string& message)
{
    return call.throwError(ov_to_qstring(message));
}

// The database object is in its own database.
OvDatabase* database_of(OvDBObject& object)
{
    if (OvDatabase* database = object.get_database())
        return database;
    return dynamic_cast<OvDatabase*>(&object);
}

// Runs the script on the target in an engine of its own; the caller goes on whatever the
// outcome. A run that would nest too deeply, or start after the shared budget ran out, is not
// started and fails the caller instead, so a recursion of scripts ends in the outermost one.
bool run_nested(QScriptContext& call, OvDBScript& script, OvDBObject& target)
{
    if (OvScriptBudget::at_depth_limit()) {
        fail(call, OvScriptBudget::kDepthLimitText);
        return false;
    }
    if (OvScriptBudget::is_spent()) {
        fail(call, OvScriptBudget::kTimeLimitText);
        return false;
    }
    script.run(&target);
    return true;
}

// Runs the named script of the target, which must have it.
QScriptValue call_script(QScriptContext& call, const std::string& name, OvDBObject& target)
{
    OvDBScript* script = target.find_script(name);
    if (!script)
        return fail(call, "Could not find script " + name);
    if (!run_nested(call, *script, target))
        return QScriptValue();
    return call.argument(0);
}

// The script functions, as the script sees them.

QScriptValue ov_get(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    const std::string name = text_argument(call, 0);
    const OvVariable* variable = object.find_variable(name, false);
    if (!variable)
        return fail(call, "Unknown variable " + name);
    return QScriptValue(ov_to_qstring(variable->get_value()));
}

QScriptValue ov_set(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    const std::string name = text_argument(call, 0);
    if (!object.find_variable(name, false))
        return fail(call, "Unknown variable " + name);
    object.set_variable(name, text_argument(call, 1), false);
    object.update_variables();
    return call.argument(0);
}

QScriptValue ov_set_spec(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    const std::string name = text_argument(call, 0);
    OvDatabase* database = database_of(object);
    if (!database)
        return fail(call, "Could not locate the overall database.");
    const OvObjectSpec* governing = database->get_spec_for_object(&object);
    if (!governing)
        return fail(call, "Object does not have an object spec");
    // The governing specification and those derived from it, neither base-only nor defunct.
    OvPtrArray<std::string> allowed(true);
    database->get_derived_spec_names(governing->get_name(), allowed, false, false);
    for (int i = 0; i < allowed.length(); ++i) {
        if (*allowed[i] == name) {
            if (OvObjectSpec* spec = database->find_object_spec(name))
                object.apply_object_spec(spec);
            return call.argument(0);
        }
    }
    return fail(call, "Cannot set the spec to " + name + ".");
}

QScriptValue ov_gui_call(QScriptContext& call, OvDBScriptEngineQt& engine, OvDBObject& object)
{
    OvDatabase* database = database_of(object);
    OvDBActionManager* manager = database ? database->get_action_manager() : nullptr;
    if (!manager)
        return call.argument(0);
    std::array<std::string, OvDBActionManager::kTextCount> texts;
    for (int i = 0; i < OvDBActionManager::kTextCount; ++i) {
        texts[i] = text_argument(call, i);
        // The first text goes as it is, a missing one included.
        if (i > 0 && texts[i] == kUndefinedText)
            texts[i].clear();
    }
    manager->action(engine.get_caller(), texts);
    return call.argument(0);
}

QScriptValue ov_call_self(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    return call_script(call, text_argument(call, 0), object);
}

QScriptValue ov_call_parent(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    OvDBObject* parent = object.get_parent();
    if (!parent)
        return fail(call, "Object does not have a parent.");
    return call_script(call, text_argument(call, 0), *parent);
}

QScriptValue ov_call_child(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    const std::string name = text_argument(call, 0);
    const std::string memberTag = text_argument(call, 1);
    OvPtrArray<OvDBObject> children;
    object.find_members(memberTag, children);
    if (!flag_argument(call, 2)) {
        if (children.length() == 0)
            return fail(call, "Could not find child " + memberTag);
        return call_script(call, name, *children[0]);
    }
    for (int i = 0; i < children.length(); ++i) {
        OvDBScript* script = children[i]->find_script(name);
        if (script && !run_nested(call, *script, *children[i]))
            return QScriptValue();
    }
    return call.argument(0);
}

// Specifications are never targets, and neither are the tombstones of deleted objects.
QScriptValue ov_call_all(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject& object)
{
    OvDatabase* database = database_of(object);
    if (!database)
        return call.argument(0);
    const std::string name = text_argument(call, 0);
    const bool all = flag_argument(call, 1);
    for (int i = 0; i < database->get_item_count(); ++i) {
        OvDBObject* item = database->item_at(i);
        if (dynamic_cast<OvObjectSpec*>(item) || item->get_state() == OvDBObject::kStateDeleted)
            continue;
        OvDBScript* script = item->find_script(name);
        if (!script)
            continue;
        if (!run_nested(call, *script, *item))
            return QScriptValue();
        if (!all)
            break;
    }
    return call.argument(0);
}

struct DateOperator {
    const char* text;
    bool (*holds)(const OvDate& a, const OvDate& b);
};

// Equality needs the same zone too; the order looks at the instant alone.
const DateOperator kDateOperators[] = {
    {"==", [](const OvDate& a, const OvDate& b) { return a == b; }},
    {"<", [](const OvDate& a, const OvDate& b) { return a < b; }},
    {"<=", [](const OvDate& a, const OvDate& b) { return a <= b; }},
    {">", [](const OvDate& a, const OvDate& b) { return a > b; }},
    {">=", [](const OvDate& a, const OvDate& b) { return a >= b; }},
};

QScriptValue ov_date_compare(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject&)
{
    const std::string op = text_argument(call, 1);
    for (const DateOperator& candidate : kDateOperators)
        if (op == candidate.text)
            return QScriptValue(candidate.holds(OvDate::from_text(text_argument(call, 0)),
                                                OvDate::from_text(text_argument(call, 2))));
    return QScriptValue(false);
}

// A text that does not parse is the invalid date, which formats as the empty text.
QScriptValue ov_date_eval(QScriptContext& call, OvDBScriptEngineQt&, OvDBObject&)
{
    return QScriptValue(
        ov_to_qstring(OvDate::from_text(text_argument(call, 0)).format(std::string())));
}

// The native function the engine calls. Outside an engine of this class, or with no object to
// act on, it does nothing and answers its first argument (or false); once the shared budget is
// spent it fails. No exception of the
// program may cross the script engine's frames: a failure raised by the database's operations
// reaches the script as a script error with the error's technical text.
template <Body body, bool kAnswersFlag = false>
QScriptValue native(QScriptContext* call, QScriptEngine* engine)
{
    auto* own = dynamic_cast<OvDBScriptEngineQt*>(engine);
    OvDBObject* object = own ? own->get_context() : nullptr;
    if (!object)
        return kAnswersFlag ? QScriptValue(false) : call->argument(0);
    // A script whose nested run spent the shared budget goes on until its engine's next check
    // stops it; meanwhile it changes nothing.
    if (OvScriptBudget::is_spent())
        return fail(*call, OvScriptBudget::kTimeLimitText);
    try {
        return body(*call, *own, *object);
    } catch (const OvErrDetails& e) {
        return fail(*call, e.get_details(OvErrAspect_Details));
    } catch (const std::exception& e) {
        return fail(*call, e.what());
    }
}

using Native = QScriptValue (*)(QScriptContext*, QScriptEngine*);

struct Function {
    const char* name;
    Native native;
};

// In the order they are defined on the global object.
const Function kFunctions[] = {
    {"OvGet", &native<ov_get>},
    {"OvSet", &native<ov_set>},
    {"OvSetSpec", &native<ov_set_spec>},
    {"OvGuiCall", &native<ov_gui_call>},
    {"OvCallSelf", &native<ov_call_self>},
    {"OvCallParent", &native<ov_call_parent>},
    {"OvCallChild", &native<ov_call_child>},
    {"OvCallAll", &native<ov_call_all>},
    {"OvDateCompare", &native<ov_date_compare, true>},
    {"OvDateEval", &native<ov_date_eval>},
};

} // namespace

void ov_script_remove_toolkit_globals(QScriptEngine& engine)
{
    QScriptValue global = engine.globalObject();
    // An invalid value removes the property.
    for (const char* name : kToolkitGlobals)
        global.setProperty(QString::fromLatin1(name), QScriptValue());
}

struct OvDBScriptEngineQt::Impl {
    OvDBObject* m_context = nullptr;
    std::string m_caller;
};

OvDBScriptEngineQt::OvDBScriptEngineQt(OvDBObject* context, const std::string& caller)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->m_context = context;
    m_impl->m_caller = caller;
    ov_script_remove_toolkit_globals(*this);
    QScriptValue global = globalObject();
    for (const Function& function : kFunctions)
        global.setProperty(QString::fromLatin1(function.name), newFunction(function.native));
}

OvDBScriptEngineQt::~OvDBScriptEngineQt() = default;

OvDBObject* OvDBScriptEngineQt::get_context() const
{
    return m_impl->m_context;
}

const std::string& OvDBScriptEngineQt::get_caller() const
{
    return m_impl->m_caller;
}

} // namespace Orvalin
