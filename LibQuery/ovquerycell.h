#pragma once

#include "ovobject.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// One cell of a query result: a text. Numbers stay in whatever form their producer wrote them;
// totals and running sums read them back.
class OvQueryCell : public OvObject
{
public:
    static constexpr const char* kName = "OvQueryCell";

    explicit OvQueryCell(const std::string& value = std::string());
    OvQueryCell(const OvQueryCell& other);
    OvQueryCell& operator=(const OvQueryCell& other);
    ~OvQueryCell() override;

    // Base part and the text byte for byte: "1.0" is not "1.00".
    bool operator==(const OvQueryCell& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The text as the one "Value" entry.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;

    // With full the unconsumed entries of the base part are dropped too.
    void reset(bool full);

    static int create(OvObject** out, const OvObject* from);

    const std::string& get_value() const { return m_value; }
    void set_value(const std::string& value);
    // The text as one comma-separated field, always quoted, its quotes doubled.
    int write_csv(std::ostream& out) const;

private:
    std::string m_value;
};

// The cell's debug dump.
std::ostream& operator<<(std::ostream& out, const OvQueryCell& cell);

} // namespace Orvalin
