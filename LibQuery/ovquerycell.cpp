#include "ovquerycell.h"

#include "ovdump.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCell::kName, &OvQueryCell::create);

} // namespace

OvQueryCell::OvQueryCell(const std::string& value)
{
    reset(false);
    m_value = value;
}

OvQueryCell::OvQueryCell(const OvQueryCell& other) : OvObject(other), m_value(other.m_value)
{
    register_class();
}

OvQueryCell& OvQueryCell::operator=(const OvQueryCell& other)
{
    if (this != &other) {
        OvObject::operator=(other);
        m_value = other.m_value;
    }
    return *this;
}

OvQueryCell::~OvQueryCell() = default;

bool OvQueryCell::operator==(const OvQueryCell& other) const
{
    return OvObject::operator==(other) && m_value == other.m_value;
}

void OvQueryCell::reset(bool full)
{
    if (full)
        OvObject::reset();
    m_value.clear();
    register_class();
}

void OvQueryCell::register_class()
{
    register_as(kName, &OvQueryCell::create);
}

int OvQueryCell::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryCell>(out, from, kName);
}

void OvQueryCell::set_value(const std::string& value)
{
    m_value = value;
}

int OvQueryCell::write_csv(std::ostream& out) const
{
    out << ov_quote_text(m_value);
    return OvErrC_ok;
}

int OvQueryCell::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "Value", m_value);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvObject::serialise(in, out, "OvObject");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryCell::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_value", m_value);
    OvObject::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCell& cell)
{
    return cell.dump(out, 0);
}

} // namespace Orvalin
