#include "ovquerycondtext.h"

#include "ovdump.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryCondText";

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvQueryCondText::create);

} // namespace

OvQueryCondText::OvQueryCondText(const std::string& objectText, const std::string& field,
                                 const std::string& text, const std::string& qualifierText)
    : OvQueryCond(objectText, field, qualifierText)
{
    reset(false);
    m_text = text;
}

OvQueryCondText::OvQueryCondText(const OvQueryCondText& other)
    : OvQueryCond(other), m_text(other.m_text)
{
}

OvQueryCondText& OvQueryCondText::operator=(const OvQueryCondText& other)
{
    if (this != &other) {
        OvQueryCond::operator=(other);
        m_text = other.m_text;
    }
    return *this;
}

OvQueryCondText::~OvQueryCondText() = default;

bool OvQueryCondText::operator==(const OvQueryCondText& other) const
{
    return OvQueryCond::operator==(other) && m_text == other.m_text;
}

void OvQueryCondText::reset(bool resetBase)
{
    if (resetBase)
        OvQueryCond::reset(true);
    m_text.clear();
    register_class();
}

void OvQueryCondText::register_class()
{
    register_as(kClassName, &OvQueryCondText::create);
}

int OvQueryCondText::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryCondText>(out, from, kClassName);
}

bool OvQueryCondText::match(const std::string& value, OvDatabase*) const
{
    return value == m_text;
}

int OvQueryCondText::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "text", m_text);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvQueryCond::serialise(in, out, "OvQueryCond");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryCondText::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_text", m_text);
    OvQueryCond::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCondText& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin
