#include "ovqueryprompt.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryPrompt";

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvQueryPrompt::create);

} // namespace

OvQueryPrompt::OvQueryPrompt(const std::string& title, const std::string& value)
{
    reset(false);
    m_title = title;
    m_value = value;
}

OvQueryPrompt::OvQueryPrompt(const OvQueryPrompt& other)
    : OvObject(other), m_title(other.m_title), m_value(other.m_value),
      m_supplied(other.m_supplied)
{
}

OvQueryPrompt& OvQueryPrompt::operator=(const OvQueryPrompt& other)
{
    if (this != &other) {
        OvObject::operator=(other);
        m_title = other.m_title;
        m_value = other.m_value;
        m_supplied = other.m_supplied;
    }
    return *this;
}

OvQueryPrompt::~OvQueryPrompt() = default;

bool OvQueryPrompt::operator==(const OvQueryPrompt& other) const
{
    return OvObject::operator==(other) && m_title == other.m_title &&
           m_value == other.m_value && m_supplied == other.m_supplied;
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

void OvQueryPrompt::register_class()
{
    register_as(kClassName, &OvQueryPrompt::create);
}

int OvQueryPrompt::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryPrompt>(out, from, kClassName);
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
    OvDump dump(kClassName, out, indent);
    dump.entry("m_title", m_title);
    dump.entry("m_value", m_value);
    dump.entry("m_supplied", ov_bool_to_text(m_supplied));
    OvObject::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryPrompt& prompt)
{
    return prompt.dump(out, 0);
}

} // namespace Orvalin
