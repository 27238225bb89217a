#pragma once

#include "ovquerycond.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvQuerySpecLookup;

// A test of the object's specification, read from its "ObjectSpec" field: the value's
// specification is this one or is based on it; with the "Exact" qualifier the names must be equal.
class OvQueryCondSpec : public OvQueryCond
{
public:
    static const std::string spec_field;
    static const std::string qualifier_exact;

    explicit OvQueryCondSpec(const std::string& objectText = std::string(),
                             const std::string& spec = std::string(),
                             const std::string& qualifierText = std::string());
    OvQueryCondSpec(const OvQueryCondSpec& other);
    OvQueryCondSpec& operator=(const OvQueryCondSpec& other);
    ~OvQueryCondSpec() override;

    bool operator==(const OvQueryCondSpec& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    // Through the database's specifications (OvQuerySpecLookup::of).
    bool match(const std::string& value, OvDatabase* database) const override;
    // The same against given specifications; none means no specification is known.
    bool match_specs(const std::string& value, const OvQuerySpecLookup* specs) const;

    void reset(bool resetBase);

    static int create(OvObject** out, const OvObject* from);

    const std::string& get_spec() const { return m_spec; }

private:
    std::string m_spec;
};

std::ostream& operator<<(std::ostream& out, const OvQueryCondSpec& condition);

} // namespace Orvalin
