#include "ovquerycondid.h"

#include "ovdump.h"
#include "ovsrlvalue.h"

#include <cstdlib>
#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryCondId";
constexpr int kDecimalBase = 10;

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvQueryCondId::create);

} // namespace

const std::string OvQueryCondId::id_field = "ID";

OvQueryCondId::OvQueryCondId(const std::string& objectText, int id,
                             const std::string& qualifierText)
    : OvQueryCond(objectText, id_field, qualifierText)
{
    reset(false);
    m_id = id;
}

OvQueryCondId::OvQueryCondId(const OvQueryCondId& other) : OvQueryCond(other), m_id(other.m_id)
{
}

OvQueryCondId& OvQueryCondId::operator=(const OvQueryCondId& other)
{
    if (this != &other) {
        OvQueryCond::operator=(other);
        m_id = other.m_id;
    }
    return *this;
}

OvQueryCondId::~OvQueryCondId() = default;

bool OvQueryCondId::operator==(const OvQueryCondId& other) const
{
    return OvQueryCond::operator==(other) && m_id == other.m_id;
}

void OvQueryCondId::reset(bool resetBase)
{
    if (resetBase)
        OvQueryCond::reset(true);
    m_id = kAnyId;
    register_class();
}

void OvQueryCondId::register_class()
{
    register_as(kClassName, &OvQueryCondId::create);
}

int OvQueryCondId::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryCondId>(out, from, kClassName);
}

bool OvQueryCondId::match(const std::string& value, OvDatabase*) const
{
    // Compared as long, so that an id text beyond the range of int matches no id.
    return m_id == kAnyId || std::strtol(value.c_str(), nullptr, kDecimalBase) == m_id;
}

int OvQueryCondId::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    OvSrlValue<int> id(m_id);
    int rc = serialise_value(in, out, prefix, "id", id);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvQueryCond::serialise(in, out, "OvQueryCond");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryCondId::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_id", std::to_string(m_id));
    OvQueryCond::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCondId& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin
