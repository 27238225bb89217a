#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

class OvDatabase;

// One condition of a query: which objects of a row's object tuple it looks at (its object path
// of container tags), which of their fields gives the value to test, and named options (its
// qualifiers). The base of the condition kinds and of the query field, which reuses the
// description part for a result column.
class OvQueryCond : public OvStored<OvQueryCond, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryCond";

    // Qualifiers by which a field carries its period and its number format.
    static const std::string qualifier_start;
    static const std::string qualifier_end;
    static const std::string qualifier_format;

    // The path is split at "+" and the qualifiers at ",", each element "key=value".
    explicit OvQueryCond(const std::string& objectText = std::string(),
                         const std::string& field = std::string(),
                         const std::string& qualifierText = std::string());
    OvQueryCond(const OvQueryCond& other);
    OvQueryCond& operator=(const OvQueryCond& other);
    ~OvQueryCond() override;

    // Path, field and qualifiers (keys and values, in list order).
    bool operator==(const OvQueryCond& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    // Whether the value the query computed for this condition's field over the current tuple
    // satisfies the condition. A plain condition matches nothing.
    virtual bool match(const std::string& value, OvDatabase* database) const;

    // With resetBase the unconsumed entries of the base part are dropped too.
    void reset(bool resetBase);

    int get_object_count() const;
    // An empty text outside the path.
    const std::string& get_object(int index) const;
    std::string get_object_text() const;
    int add_object(const std::string& containerTag);
    int clear_objects();

    const std::string& get_field() const;
    void set_field(const std::string& field);

    int get_qualifier_count() const;
    // An empty text outside the list or for an absent key.
    const std::string& get_qualifier_value(int index) const;
    const std::string& get_qualifier_key(int index) const;
    const std::string& get_qualifier(const std::string& key) const;
    // "key=value" elements joined by ","; nothing is escaped.
    std::string get_qualifier_text() const;
    // One "key=value" element; an empty key adds nothing, a present key moves to the end with
    // its new value.
    int add_qualifier(const std::string& element);
    int clear_qualifiers();

private:
    struct Impl;
    OvImplPtr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvQueryCond& condition);

} // namespace Orvalin
