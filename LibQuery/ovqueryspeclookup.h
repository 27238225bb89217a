#pragma once

#include <string>

namespace Orvalin {

class OvDatabase;

// What the specification condition asks of the database its query runs over. The condition
// asks only through this interface, which the database installs, so a test can answer for a
// database with a stand-in; running a query (OvQuery::run) walks the database itself.
// LibDatabase and LibQuery need each other: the database holds and parses the stored
// queries, and a query is a stored object that runs over a database and asks it in its
// specification condition.
class OvQuerySpecLookup
{
public:
    // How a database gives its answers; installed by every database made.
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
