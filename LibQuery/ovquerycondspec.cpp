/*
 * Decides whether a value names the wanted specification, either by plain name comparison or
 * through the specification lookup of the database.
 */
#include "ovquerycondspec.h"

#include "ovqueryspeclookup.h"

namespace Orvalin {

namespace {

[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvQueryCondSpec::kName, &OvQueryCondSpec::create);

} // namespace

const std::string OvQueryCondSpec::spec_field = "ObjectSpec";
const std::string OvQueryCondSpec::qualifier_exact = "Exact";

OvQueryCondSpec::OvQueryCondSpec(const std::string& objectText, const std::string& spec,
                                 const std::string& qualifierText)
    : OvQueryCondValue(objectText, spec_field, qualifierText, spec)
{
}

bool OvQueryCondSpec::match(const std::string& value, OvDatabase* database) const
{
    return match_specs(value, OvQuerySpecLookup::of(database));
}

bool OvQueryCondSpec::match_specs(const std::string& value, const OvQuerySpecLookup* specs) const
{
    // A non-empty "Exact" qualifier decides by name alone, so this path also works without a
    // lookup.
    if (!get_qualifier(qualifier_exact).empty())
        return value == get_spec();
    if (!specs)
        return false;
    const int baseId = specs->find_object_spec_id(get_spec());
    const int valueId = specs->find_object_spec_id(value);
    // A negative id marks an unknown name. Without "Exact", even two equal names fail to match
    // when the name is unknown.
    if (baseId < 0 || valueId < 0)
        return false;
    return specs->is_spec_based_on(baseId, valueId);
}

} // namespace Orvalin
