#include "ovquerycondspec.h"

#include "ovdump.h"
#include "ovqueryspeclookup.h"

#include <ostream>

namespace Orvalin {

namespace {

const char* const kClassName = "OvQueryCondSpec";

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(kClassName, &OvQueryCondSpec::create);

} // namespace

const std::string OvQueryCondSpec::spec_field = "ObjectSpec";
const std::string OvQueryCondSpec::qualifier_exact = "Exact";

OvQueryCondSpec::OvQueryCondSpec(const std::string& objectText, const std::string& spec,
                                 const std::string& qualifierText)
    : OvQueryCond(objectText, spec_field, qualifierText)
{
    reset(false);
    m_spec = spec;
}

OvQueryCondSpec::OvQueryCondSpec(const OvQueryCondSpec& other)
    : OvQueryCond(other), m_spec(other.m_spec)
{
}

OvQueryCondSpec& OvQueryCondSpec::operator=(const OvQueryCondSpec& other)
{
    if (this != &other) {
        OvQueryCond::operator=(other);
        m_spec = other.m_spec;
    }
    return *this;
}

OvQueryCondSpec::~OvQueryCondSpec() = default;

bool OvQueryCondSpec::operator==(const OvQueryCondSpec& other) const
{
    return OvQueryCond::operator==(other) && m_spec == other.m_spec;
}

void OvQueryCondSpec::reset(bool resetBase)
{
    if (resetBase)
        OvQueryCond::reset(true);
    m_spec.clear();
    register_class();
}

void OvQueryCondSpec::register_class()
{
    register_as(kClassName, &OvQueryCondSpec::create);
}

int OvQueryCondSpec::create(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvQueryCondSpec>(out, from, kClassName);
}

bool OvQueryCondSpec::match(const std::string& value, OvDatabase* database) const
{
    return match_specs(value, OvQuerySpecLookup::of(database));
}

bool OvQueryCondSpec::match_specs(const std::string& value, const OvQuerySpecLookup* specs) const
{
    if (!get_qualifier(qualifier_exact).empty())
        return value == m_spec;
    if (!specs)
        return false;
    const int baseId = specs->find_object_spec_id(m_spec);
    const int valueId = specs->find_object_spec_id(value);
    if (baseId < 0 || valueId < 0)
        return false;
    return specs->is_spec_based_on(baseId, valueId);
}

int OvQueryCondSpec::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    int rc = serialise_string(in, out, prefix, "spec", m_spec);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    rc = OvQueryCond::serialise(in, out, "OvQueryCond");
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::ostream& OvQueryCondSpec::dump(std::ostream& out, int indent) const
{
    OvDump dump(kClassName, out, indent);
    dump.entry("m_spec", m_spec);
    OvQueryCond::dump(dump.section("Base Class"), indent + 1);
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvQueryCondSpec& condition)
{
    return condition.dump(out, 0);
}

} // namespace Orvalin
