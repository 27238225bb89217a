#pragma once

#include "ovquerycondvalue.h"

#include <string>

namespace Orvalin {

class OvQuerySpecLookup;

// A test of the object's specification, read from its "ObjectSpec" field: the value's
// specification is this one or is based on it; with the "Exact" qualifier the names must be equal.
class OvQueryCondSpec : public OvQueryCondValue<OvQueryCondSpec, std::string>
{
public:
    static constexpr const char* kName = "OvQueryCondSpec";
    static constexpr const char* kValueTag = "spec";
    static constexpr const char* kValueMember = "m_spec";
    static std::string no_value() { return std::string(); }
    static const std::string spec_field;
    static const std::string qualifier_exact;

    explicit OvQueryCondSpec(const std::string& objectText = std::string(),
                             const std::string& spec = std::string(),
                             const std::string& qualifierText = std::string());

    // Through the database's specifications (OvQuerySpecLookup::of).
    bool match(const std::string& value, OvDatabase* database) const override;
    // The same against given specifications; none means no specification is known.
    bool match_specs(const std::string& value, const OvQuerySpecLookup* specs) const;

    const std::string& get_spec() const { return value(); }
};

} // namespace Orvalin
