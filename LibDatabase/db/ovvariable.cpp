/*
 * Keeps an object's own value for a variable on top of the declaration data that OvVarSpec holds,
 * with one flag for a current value and one for a filled-in value. A value comes from outside
 * through set_value or from the definition text through apply_spec_value, and reset_derived drops
 * one that has to be computed again. Tag, definition and kind are read from the base's record,
 * which may be shared; value, flags and script cache belong to this variable alone.
 */
#include "ovvariable.h"
#include "ovdbscriptcache.h"
#include "ovdump.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

// The declaration part's entries go under this prefix whatever prefix the caller passes.
const char* const kVarSpecPrefix = "VS";

// Registered at start-up, so variable blocks can be read before any variable exists.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvVariable::kName, &OvVariable::create);

} // namespace

struct OvVariable::Impl {
    OvDBScriptCache m_scriptCache;
    std::string m_value;
    bool m_isCached = false;
    bool m_isInitialised = false;
};

OvVariable::OvVariable(const std::string& tag, const std::string& value, bool initialised)
    : OvStored(tag), m_impl(std::make_unique<Impl>())
{
    // The base constructor has already set the tag, and clear(false) leaves the declaration part
    // alone, so the tag survives the next two calls.
    copy_on_write();
    clear(false);
    set_value(value, initialised);
}

OvVariable::OvVariable(const OvVariable& other) : OvStored(), m_impl(std::make_unique<Impl>())
{
    copy_on_write();
    clear(false);
    operator=(other);
}

OvVariable& OvVariable::operator=(const OvVariable& other)
{
    if (this == &other)
        return *this;
    // If this variable shares a declaration's record and other holds a different one, this step
    // parts it from that declaration, and it no longer follows later changes there.
    OvVarSpec::operator=(other);
    m_impl->m_value = other.m_impl->m_value;
    m_impl->m_isInitialised = other.m_impl->m_isInitialised;
    m_impl->m_scriptCache = other.m_impl->m_scriptCache;
    return *this;
}

OvVariable::~OvVariable() = default;

bool OvVariable::operator==(const OvVariable& other) const
{
    return OvVarSpec::operator==(other) && m_impl->m_value == other.m_impl->m_value &&
           m_impl->m_isInitialised == other.m_impl->m_isInitialised &&
           m_impl->m_scriptCache == other.m_impl->m_scriptCache;
}

std::ostream& OvVariable::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_value", m_impl->m_value);
    dump.entry("m_isCached", ov_bool_to_text(m_impl->m_isCached));
    dump.entry("m_isInitialised", ov_bool_to_text(m_impl->m_isInitialised));
    dump.section("m_scriptCache");
    m_impl->m_scriptCache.dump(out, indent + 1);
    dump.section("Base Class");
    return OvVarSpec::dump(out, indent + 1);
}

int OvVariable::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "v", m_impl->m_value);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    // The cached flag gets no entry of its own, so reading a block leaves it as it was.
    OvSrlValue<bool> initialised(m_impl->m_isInitialised);
    rc = serialise_value(in, out, prefix, "i", initialised);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, kVarSpecPrefix);
}

void OvVariable::clear(bool all)
{
    if (all)
        OvVarSpec::clear(true);
    m_impl->m_value.clear();
    m_impl->m_isCached = false;
    m_impl->m_isInitialised = false;
    m_impl->m_scriptCache.clear();
    register_class();
}

void OvVariable::set_value(const std::string& value, bool initialised)
{
    m_impl->m_value = value;
    m_impl->m_isInitialised = initialised;
    m_impl->m_isCached = true;
}

const std::string& OvVariable::get_value() const
{
    return m_impl->m_value;
}

bool OvVariable::is_initialised() const
{
    return m_impl->m_isInitialised;
}

bool OvVariable::is_cached() const
{
    return m_impl->m_isCached;
}

OvDBScriptCache* OvVariable::get_script_cache()
{
    return &m_impl->m_scriptCache;
}

const OvDBScriptCache* OvVariable::get_script_cache() const
{
    return &m_impl->m_scriptCache;
}

void OvVariable::apply_spec_value()
{
    // With the definition "10" and a filled-in value "12", a plain variable keeps "12" while a
    // derived one becomes "10". The filled-in flag is then off, so a later call takes the
    // definition again, in whatever form it has by then.
    if (!is_derived() && m_impl->m_isInitialised)
        return;
    m_impl->m_value = get_spec();
    m_impl->m_isCached = true;
    m_impl->m_isInitialised = false;
}

bool OvVariable::mark_initialised()
{
    // The setters keep prompt and derived apart, but serialise reads both flags straight into the
    // record, so both are tested here.
    if (!is_prompt() || is_derived())
        return false;
    m_impl->m_isInitialised = true;
    return true;
}

void OvVariable::reset_derived()
{
    if (!is_derived() && !is_sys_value())
        return;
    // Dropping the filled-in flag as well lets apply_spec_value replace the value of a
    // system-value variable that is not derived.
    m_impl->m_value.clear();
    m_impl->m_isCached = false;
    m_impl->m_isInitialised = false;
}

} // namespace Orvalin
