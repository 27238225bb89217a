#pragma once

#include "ovdate.h"
#include "ovdatedetails.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvTokenSet;
class OvWorkdayTest;

// Reads the free-text dates that users type into date fields and queries: absolute parts
// ("25-Dec-2013", "14:30", "3PM", "2nd Tuesday"), keywords relative to now ("today", "now"),
// steps ("next friday", "+1d", "+-2 years"), zones ("GMT+05:30", "DST") and workday rules
// ("workday", "FIXED"). Each part edits one set of date details from left to right.
class OvDateParser
{
public:
    OvDateParser() = default;
    virtual ~OvDateParser() = default;

    // The maximum date for an empty text, the invalid date for a text it cannot read. Without
    // a workday test Monday to Friday are working days; without a date to start from, the base
    // is today at noon in the default zone.
    static OvDate parse(const std::string& text, const OvWorkdayTest* test,
                        const OvDate* relativeTo);

    virtual std::ostream& dump(std::ostream& out, int indent) const;
};

std::ostream& operator<<(std::ostream& out, const OvDateParser& parser);

// One step of a date expression without its "+" ("1 day", "2 weeks", "-1 month"), read once and
// taken from many dates, as a run of periods does: from a date it gives what the parser gives for
// "+" and the step relative to that date, without reading the text again.
class OvDateStep
{
public:
    // False, and no step, for a text that is not one number and one unit of seconds, minutes,
    // hours, days, weeks, months or years; the parser then reads it.
    bool read(const std::string& text);
    // The invalid date without a step, and where the parser gives it.
    OvDate after(const OvDate& date) const;

private:
    int OvDateDetails::*m_detail = nullptr;
    long long m_amount = 0;
};

// Digit runs, upper-cased letter runs (with '_' inside), one blank token for each run of
// blanks, tabs and newlines, and every other character on its own: "12:00AM" gives 12 : 00 AM.
void ov_date_tokenise(OvTokenSet& tokens, const std::string& text);
// Takes a following "AM" or "PM" and sets the hour of the 12-hour clock; false when neither.
bool ov_date_take_am_pm(OvTokenSet& tokens, int hour, OvDateDetails& details);

} // namespace Orvalin
