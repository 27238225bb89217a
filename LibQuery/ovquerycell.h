#pragma once

#include "ovstored.h"

#include <iosfwd>
#include <string>
#include <tuple>

namespace Orvalin {

// One cell of a query result: a text. Numbers stay in whatever form their producer wrote them;
// totals and running sums take the number the text reads as. That number is kept beside the text
// once known, given by the producer that wrote the text or read at the first use, so that a table
// of hundreds of thousands of cells is not read back digit by digit for every total; it is no
// part of the cell's value: neither compared, written nor dumped.
class OvQueryCell : public OvStored<OvQueryCell, OvObject>
{
public:
    static constexpr const char* kName = "OvQueryCell";

    explicit OvQueryCell(const std::string& value = std::string());
    // A cell whose producer knows the number its text reads as (as ov_text_to_double reads it).
    OvQueryCell(std::string value, double number);

    // Equal: base part and the text byte for byte ("1.0" is not "1.00").
    auto stored_members() const { return std::tie(m_value); }

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The text as the one "Value" entry.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // With full the unconsumed entries of the base part are dropped too.
    void reset(bool full);

    const std::string& get_value() const { return m_value; }
    void set_value(const std::string& value);
    // The text and the number it reads as, for a producer that knows both.
    void set_value(std::string value, double number);
    // The number the text reads as, 0 for an empty text or one that is no number.
    double get_number() const;
    // The text as one comma-separated field, always quoted, its quotes doubled.
    int write_csv(std::ostream& out) const;

private:
    std::string m_value;
    // The number of m_value once known; kept with it and dropped with every new text.
    mutable double m_number = 0.0;
    mutable bool m_numberKnown = false;
};

} // namespace Orvalin
