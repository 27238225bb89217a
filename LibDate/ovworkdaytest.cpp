/*
 * Lets a supplied test decide whether a day is worked; without one, Monday to Friday count, with
 * Sunday as 0.
 */
#include "ovworkdaytest.h"

#include "ovdatedetails.h"

namespace Orvalin {

namespace {

constexpr int kSunday = 0;
constexpr int kSaturday = 6;

} // namespace

bool ov_is_workday(const OvWorkdayTest* test, const OvDateDetails& day, const std::string& calendar)
{
    if (test)
        return test->is_workday(day, calendar);
    return day.DayWeek != kSunday && day.DayWeek != kSaturday;
}

} // namespace Orvalin
