#pragma once

#include "ovdate.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Orvalin {

// A period between two dates, the start never after the end. A null start with a real end is
// an open start: everything up to the end.
class OvDateSlot
{
public:
    OvDateSlot() = default;
    // The later date becomes the end.
    OvDateSlot(const OvDate& a, const OvDate& b);
    OvDateSlot(const OvDateSlot& other) = default;
    OvDateSlot& operator=(const OvDateSlot& other) = default;
    virtual ~OvDateSlot() = default;

    bool operator==(const OvDateSlot& other) const;
    bool operator!=(const OvDateSlot& other) const;
    bool operator<(const OvDateSlot& other) const;

    const OvDate& get_start() const { return m_start; }
    const OvDate& get_end() const { return m_end; }

    void clear();
    void set_max();
    void set_zone(int zone);
    bool is_valid() const;

    // "<start> to <end>", both in the format (empty: the settings' date format).
    std::string to_text(const std::string& format) const;

    // Periods that only touch do not overlap.
    bool overlaps(const OvDateSlot& other) const;
    // The common part, when they overlap; out is this period otherwise.
    bool intersect(const OvDateSlot& other, OvDateSlot& out) const;
    // Widens this period over an overlapping or touching other, which becomes the zero-length
    // period at the new end.
    bool merge(OvDateSlot& other);
    // Takes the other period out of this one: this keeps what lies before it, overlap gets the
    // common part and after what remains behind it (zero-length periods where nothing is).
    bool cut(const OvDateSlot& other, OvDateSlot& overlap, OvDateSlot& after);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    friend std::istream& operator>>(std::istream& in, OvDateSlot& slot);

    OvDate m_start;
    OvDate m_end;
};

enum OvPeriodStep { OvPeriod_Days = 0, OvPeriod_Weeks = 1, OvPeriod_Months = 2 };

// Appends the days, weeks or months from the local midnight of from (the first of its month for
// months) until the period that reaches to; each ends one second before the next begins. Both
// dates must be real dates; an unknown step or a split into too many periods is an error.
int ov_split_period(const OvDate& from, const OvDate& to, int step, std::vector<OvDateSlot>& out);

// The start, "=" and the end in the dates' fixed text form; reading also takes the start, "+"
// and a number of seconds. An end that the seconds take outside the year range is refused.
std::ostream& operator<<(std::ostream& out, const OvDateSlot& slot);
std::istream& operator>>(std::istream& in, OvDateSlot& slot);

} // namespace Orvalin
