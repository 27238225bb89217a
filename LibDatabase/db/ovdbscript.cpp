/*
 * Holds a script's texts, runs them against a database object and keeps the outcome in the script
 * itself. A run clears the old outcome, evaluates the text in a new engine under the shared
 * budget, and turns an exception, a timeout or too deep nesting into error text. Scripts can call
 * scripts through the engine's functions, so run may be entered again before it returns.
 */
#include "ovdbscript.h"

#include "ovdbscriptengineqt.h"
#include "ovdump.h"
#include "ovscriptbudget.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

constexpr int kNoErrorLine = -1;

// Needed only for its initialiser, which ties the class name to create during static
// initialisation.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvDBScript::kName, &OvDBScript::create);

// One hook for all scripts of the process, set and read without a lock.
OvDBScriptRunHook g_runHook;

} // namespace

struct OvDBScript::Impl {
    std::string m_name;
    std::string m_script;
    std::string m_shortcut;
    int m_errorLine = kNoErrorLine;
    std::string m_errorText;
};

OvDBScript::OvDBScript(const std::string& name, const std::string& script,
                       const std::string& shortcut)
{
    // Must come first: it replaces the whole state and would wipe the texts set below.
    reset();
    m_impl->m_name = name;
    m_impl->m_script = script;
    m_impl->m_shortcut = shortcut;
}

// The base part is copied too, so entries this program does not know survive a copy.
OvDBScript::OvDBScript(const OvDBScript& other) = default;
OvDBScript& OvDBScript::operator=(const OvDBScript& other) = default;

OvDBScript::~OvDBScript() = default;

bool OvDBScript::operator==(const OvDBScript& other) const
{
    return m_impl->m_name == other.m_impl->m_name && m_impl->m_script == other.m_impl->m_script &&
           m_impl->m_shortcut == other.m_impl->m_shortcut;
}

void OvDBScript::reset()
{
    *m_impl = Impl();
    register_class();
}

const std::string& OvDBScript::get_name() const
{
    return m_impl->m_name;
}

void OvDBScript::set_name(const std::string& name)
{
    m_impl->m_name = name;
}

const std::string& OvDBScript::get_script() const
{
    return m_impl->m_script;
}

void OvDBScript::set_script(const std::string& script)
{
    m_impl->m_script = script;
}

const std::string& OvDBScript::get_shortcut() const
{
    return m_impl->m_shortcut;
}

void OvDBScript::set_shortcut(const std::string& shortcut)
{
    m_impl->m_shortcut = shortcut;
}

int OvDBScript::get_error_line() const
{
    return m_impl->m_errorLine;
}

const std::string& OvDBScript::get_error_text() const
{
    // The reference is to the script's own text, which the next run clears; copy it to keep it.
    return m_impl->m_errorText;
}

void OvDBScript::clear_error()
{
    m_impl->m_errorLine = kNoErrorLine;
    m_impl->m_errorText.clear();
}

int OvDBScript::run(OvDBObject* context)
{
    clear_error();
    if (g_runHook)
        g_runHook(*this, context);
    // Every run has an engine of its own: no global value of one run is seen by another.
    OvDBScriptEngineQt engine(context);
    // The program's value is not wanted, hence the null; only the way it ended counts.
    switch (OvScriptBudget::evaluate(engine, ov_to_qstring(m_impl->m_script), nullptr)) {
    case OvScriptBudget::Finished:
        if (engine.hasUncaughtException()) {
            // The engine counts lines from 1, a script's error line from 0.
            m_impl->m_errorLine = OvScriptBudget::uncaught_exception_line(engine) - 1;
            m_impl->m_errorText = ov_from_qstring(engine.uncaughtException().toString());
        }
        break;
    // Neither limit gives a line: the error line stays -1 here and for TooDeep, so judge failure
    // by the text, not the line.
    case OvScriptBudget::TimedOut:
        m_impl->m_errorText = OvScriptBudget::kTimeLimitText;
        break;
    case OvScriptBudget::TooDeep:
        m_impl->m_errorText = OvScriptBudget::kDepthLimitText;
        break;
    }
    return OvErrC_ok;
}

void OvDBScript::set_run_hook(OvDBScriptRunHook hook)
{
    // An empty function switches the hook off, since run tests it before calling.
    g_runHook = std::move(hook);
}

int OvDBScript::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // The first entry that fails ends the call, leaving the later entries and the base part
    // unhandled.
    int rc = serialise_string(in, out, prefix, "name", m_impl->m_name);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "script", m_impl->m_script);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "shortcut", m_impl->m_shortcut);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvDBScript::dump(std::ostream& out, int indent) const
{
    // Unlike serialise, this shows the last run's outcome too.
    OvDump dump(kName, out, indent);
    dump.entry("impl->m_name", m_impl->m_name);
    dump.entry("impl->m_script", m_impl->m_script);
    dump.entry("impl->m_shortcut", m_impl->m_shortcut);
    dump.entry("impl->m_errorLine", std::to_string(m_impl->m_errorLine));
    dump.entry("impl->m_errorText", m_impl->m_errorText);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDBScript& script)
{
    return script.dump(out, 0);
}

} // namespace Orvalin
