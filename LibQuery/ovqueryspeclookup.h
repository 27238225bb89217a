#pragma once

#include <string>

namespace Orvalin {

class OvDatabase;

// What the specification condition asks of the database its query runs over. The database
// answers it; this library sits below the database and reaches it only through this interface.
class OvQuerySpecLookup
{
public:
    // How a database gives its answers; installed by the database library at start-up.
    using Resolver = const OvQuerySpecLookup* (*)(OvDatabase* database);

    OvQuerySpecLookup() = default;
    OvQuerySpecLookup(const OvQuerySpecLookup& other) = default;
    OvQuerySpecLookup& operator=(const OvQuerySpecLookup& other) = default;
    virtual ~OvQuerySpecLookup();

    // The id of the first object specification named exactly so; -1 when there is none.
    virtual int find_object_spec_id(const std::string& name) const = 0;
    // The ids are the same specification, or the second lists the first among its bases.
    virtual bool is_spec_based_on(int baseSpecId, int specId) const = 0;

    static void set_resolver(Resolver resolver);
    // Null for a null database and before a resolver is installed.
    static const OvQuerySpecLookup* of(OvDatabase* database);
};

} // namespace Orvalin
