#pragma once

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvDate;

// A date broken down into calendar fields, local time in one zone. The input fields (Year,
// Month, DayMonth, Hour, Minute, Second) may hold any value until normalise carries them back
// into range; the derived fields (WeekYear, DayYear, WeekMonth, DayWeek) are valid after it.
class OvDateDetails
{
public:
    OvDateDetails();
    OvDateDetails(const OvDate& date, int zone);
    OvDateDetails(const OvDateDetails& other) = default;
    OvDateDetails& operator=(const OvDateDetails& other) = default;
    virtual ~OvDateDetails() = default;

    bool operator==(const OvDateDetails& other) const;

    void reset();
    // The fields of the date shown in the zone (special codes resolved against the date).
    void set_from_date(const OvDate& date, int zone);
    void normalise();
    // The fields read as local time in TimeZone, the result shown in the zone.
    OvDate to_date(int zone);

    // The (n+1)-th such weekday of the month; past the month's end it runs into the next. False,
    // and the details unchanged, when that day of the month is beyond an int.
    bool set_nth_weekday(int weekday, int n, int month, int year);
    // The weekday in the week that holds the day; weeks start as the settings say.
    void set_weekday_of_week(int weekday, int day, int month, int year);
    void add_seconds(int seconds);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

    int Year = 0;
    int WeekYear = 0;
    int DayYear = 0;
    int Month = 0;
    int WeekMonth = 0;
    int DayMonth = 0;
    int DayWeek = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int TimeZone = 0; // may hold OvZone_Local or OvZone_Default
    bool IsDST = false;
};

std::ostream& operator<<(std::ostream& out, const OvDateDetails& details);

} // namespace Orvalin
