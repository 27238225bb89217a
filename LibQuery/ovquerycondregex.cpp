#include "ovquerycondregex.h"

#include "ovdump.h"
#include "ovregexp.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryCondRegex";

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvQueryCondRegex::create);

} // namespace

OvQueryCondRegex::OvQueryCondRegex(const std::string& objectText, const std::string& field,
                                   const std::string& pattern,
                                   const std::string& qualifierText)
    : OvQueryCond(objectText, field, qualifierText)
{
    reset(false);
    m_text = pattern;
}

OvQueryCondRegex::OvQueryCondRegex(const OvQueryCondRegex& other)
    : OvQueryCond(other), m_text(other.m_text)
{
}

OvQueryCondRegex& OvQueryCondRegex::operator=(const OvQueryCondRegex& other)
{
    if (this != &other) {
        OvQueryCond::operator=(other);
        m_text = other.m_text;
    }
    return *this;
}

OvQueryCondRegex::~OvQueryCondRegex() = default;

bool OvQueryCondRegex::operator==(const OvQueryCondRegex& other) const
{
    return OvQueryCond::operator==(other) && m_text == other.m_text;
}

void OvQueryCondRegex::reset(bool resetBase)
{
    if (resetBase)
        OvQueryCond::reset(true);
    m_text.clear();
    register_class();
}

void OvQueryCondRegex::register_class()
{
    register_as(kClassName, &OvQueryCondRegex::create);
}

int OvQueryCondRegex::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryCondRegex>(out, from, kClassName);
}

bool OvQueryCondRegex::match(const std::string& value, OvDatabase*) const
{
    return OvRegExp::match(m_text, value, false);
}

int OvQueryCondRegex::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "text", m_text);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvQueryCond::serialise(in, out, "OvQueryCond");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryCondRegex::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_text", m_text);
    OvQueryCond::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCondRegex& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin
