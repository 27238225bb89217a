#pragma once

#include <string>

namespace Orvalin {

class OvDateDetails;

// Whether a day is a working day in a named calendar (an empty name for the plain workday
// keywords). Without a test, Monday to Friday are working days whatever the calendar.
class OvWorkdayTest
{
public:
    virtual ~OvWorkdayTest() = default;
    virtual bool is_workday(const OvDateDetails& day, const std::string& calendar) const = 0;
};

// The test's answer, or the Monday-to-Friday rule when there is no test.
bool ov_is_workday(const OvWorkdayTest* test, const OvDateDetails& day,
                   const std::string& calendar);

} // namespace Orvalin
