/*
 * Holds the one program-wide function that turns a database into its specification lookup.
 */
#include "ovqueryspeclookup.h"

namespace Orvalin {

namespace {

OvQuerySpecLookup::Resolver& installed_resolver()
{
    // Being local to the function, it is initialised before its first use, whoever calls first.
    static OvQuerySpecLookup::Resolver installed = nullptr;
    return installed;
}

} // namespace

OvQuerySpecLookup::~OvQuerySpecLookup() = default;

void OvQuerySpecLookup::set_resolver(Resolver resolver)
{
    installed_resolver() = resolver;
}

const OvQuerySpecLookup* OvQuerySpecLookup::of(OvDatabase* database)
{
    const Resolver resolver = installed_resolver();
    if (!database || !resolver)
        return nullptr;
    return resolver(database);
}

} // namespace Orvalin
