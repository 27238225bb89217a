#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>

namespace Orvalin {

// One cell of a query result: a text. Numbers stay in whatever form their producer wrote them;
// totals and running sums read them back.
class OvQueryCell : public OvStored<OvQueryCell, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryCell";

    explicit OvQueryCell(const std::string& value = std::string());

    // Equal: base part and the text byte for byte ("1.0" is not "1.00").
    auto stored_members() const { return std::tie(m_value); }

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The text as the one "Value" entry.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With full the unconsumed entries of the base part are dropped too.
    void reset(bool full);

    const std::string& get_value() const { return m_value; }
    void set_value(const std::string& value);
    // The text as one comma-separated field, always quoted, its quotes doubled.
    int write_csv(std::ostream& out) const;

private:
    std::string m_value;
};

} // namespace Orvalin
