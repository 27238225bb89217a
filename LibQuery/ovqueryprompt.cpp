/*
 * Keeps a title and its value together with a flag that tells a supplied value from a default.
 * supply_value raises the flag, take_supplied reads and lowers it in one step, and set_value and
 * serialise leave it alone.
 */
#include "ovqueryprompt.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryPrompt::kName, &OvQueryPrompt::create);

} // namespace

OvQueryPrompt::OvQueryPrompt(const std::string& title, const std::string& value)
{
    // Has to come before the assignments, since it clears both strings; it also gives m_supplied
    // its first value, as the member has no initialiser.
    reset(false);
    m_title = title;
    m_value = value;
}

void OvQueryPrompt::reset(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    m_title.clear();
    m_value.clear();
    m_supplied = false;
    register_class();
}

void OvQueryPrompt::set_value(const std::string& value)
{
    m_value = value;
}

void OvQueryPrompt::supply_value(const std::string& value)
{
    m_value = value;
    m_supplied = true;
}

bool OvQueryPrompt::take_supplied()
{
    // Copied before it is cleared, so a second call answers false unless supply_value ran in
    // between.
    const bool supplied = m_supplied;
    m_supplied = false;
    return supplied;
}

int OvQueryPrompt::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "Title", m_title);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = serialise_string(in, out, prefix, "Value", m_value);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryPrompt::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_title", m_title);
    dump.entry("m_value", m_value);
    dump.entry("m_supplied", ov_bool_to_text(m_supplied));
    dump_base(dump, indent);
    return out;
}

} // namespace Orvalin
