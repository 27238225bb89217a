#pragma once

#include "ovqueryspeclookup.h"

#include <string>

namespace Orvalin {

class OvDatabase;

// Answers the query engine's specification condition from one database.
class OvDBSpecLookup : public OvQuerySpecLookup
{
public:
    explicit OvDBSpecLookup(const OvDatabase& database) : m_database(database) {}

    int find_object_spec_id(const std::string& name) const override;
    bool is_spec_based_on(int baseSpecId, int specId) const override;

private:
    const OvDatabase& m_database;
};

} // namespace Orvalin
