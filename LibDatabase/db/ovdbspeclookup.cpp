/*
 * Forwards both lookups to the database it was constructed with; a name that has no specification
 * yields OvDBObject::kNoId instead of a null pointer.
 */
#include "ovdbspeclookup.h"

#include "ovdatabase.h"
#include "ovobjectspec.h"

namespace Orvalin {

int OvDBSpecLookup::find_object_spec_id(const std::string& name) const
{
    const OvObjectSpec* spec = m_database.find_object_spec(name);
    return spec ? spec->get_id() : OvDBObject::kNoId;
}

bool OvDBSpecLookup::is_spec_based_on(int baseSpecId, int specId) const
{
    return m_database.is_spec_based_on(baseSpecId, specId);
}

} // namespace Orvalin
