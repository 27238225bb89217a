/*
 * Tests the broken-down date OvDateDetails: carrying out-of-range fields, deriving weekdays and
 * week numbers, and converting to and from OvDate. Months and days of the month count from 0, so
 * month 11 with day 24 is 25 December. Many cases fill the plain fields, call normalise and then
 * read what it derived. The week start and the default zone come from shared settings, which a
 * test changes before the call that depends on them.
 */
#include "ovdatedetails.h"
#include "ovdatetestsupport.h"
#include "ovworkdaytest.h"

#include <climits>
#include <sstream>

using namespace Orvalin;

using DateDetails = OvDateFixture;

namespace {

// Takes the values without range checks, so a case can pass day 400 or second -61. Derived fields
// such as DayWeek and WeekYear are not worked out here; that needs normalise.
OvDateDetails fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    OvDateDetails details;
    details.Year = year;
    details.Month = month;
    details.DayMonth = day;
    details.Hour = hour;
    details.Minute = minute;
    details.Second = second;
    return details;
}

} // namespace

TEST_F(DateDetails, NormaliseCarriesEveryFieldIntoRange)
{
    struct Case {
        OvDateDetails in;
        int year, month, day, hour, minute, second;
    };
    // Second -61 is two minutes borrowed plus 59 seconds, so the minute becomes 58, the hour 23
    // and the day 31 December 2012. Day 400 passes the 365 days of 2013 and leaves 35, then the 31
    // days of January 2014 and leaves 4, which is 5 February.
    const Case kCases[] = {
        {fields(2013, 0, 0, 0, 0, -1), 2012, 11, 30, 23, 59, 59},
        {fields(2013, 0, 0, 0, 0, -61), 2012, 11, 30, 23, 58, 59},
        {fields(2013, 0, 0, 0, 0, -60), 2012, 11, 30, 23, 59, 0},
        {fields(2013, 0, 0, 24, 0, 0), 2013, 0, 1, 0, 0, 0},
        {fields(2013, 0, 0, 0, 0, 3661), 2013, 0, 0, 1, 1, 1},
        {fields(2013, -1, 0), 2012, 11, 0, 0, 0, 0},
        {fields(2013, 12, 0), 2014, 0, 0, 0, 0, 0},
        {fields(2013, -13, 0), 2011, 11, 0, 0, 0, 0},
        {fields(2013, 3, 30), 2013, 4, 0, 0, 0, 0}, // 31 April is 1 May
        {fields(2013, 2, -1), 2013, 1, 27, 0, 0, 0},
        {fields(2013, 0, 400), 2014, 1, 4, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        OvDateDetails d = c.in;
        d.normalise();
        EXPECT_EQ(c.year, d.Year);
        EXPECT_EQ(c.month, d.Month);
        EXPECT_EQ(c.day, d.DayMonth);
        EXPECT_EQ(c.hour, d.Hour);
        EXPECT_EQ(c.minute, d.Minute);
        EXPECT_EQ(c.second, d.Second);
    }
}

TEST_F(DateDetails, WeekdaysCountFromTheThursdayOf1970BothWays)
{
    struct Case {
        int year, month, day, weekday, dayOfYear;
    };
    // Weekdays run from 0 for Sunday, and the day of the year counts from 0. For 29 February 2000
    // it is 31 + 28 = 59, and 31 December 2400 gives 365 because 2400 is a leap year.
    const Case kCases[] = {
        {1970, 0, 0, 4, 0}, {1969, 11, 30, 3, 364}, {2013, 11, 24, 3, 358},
        {2000, 0, 0, 6, 0}, {2000, 1, 28, 2, 59},   {1900, 0, 0, 1, 0},
        {1, 0, 0, 1, 0},    {2400, 11, 30, 0, 365},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        OvDateDetails d = fields(c.year, c.month, c.day);
        d.normalise();
        EXPECT_EQ(c.weekday, d.DayWeek);
        EXPECT_EQ(c.dayOfYear, d.DayYear);
    }
}

TEST_F(DateDetails, WeekNumbersFollowTheFirstDayOfTheWeek)
{
    struct Case {
        bool sundayStart;
        int day;
        int weekYear;
        int weekMonth;
    };
    const Case kCases[] = {
        {false, 5, 0, 0}, // Sunday 6 January 2013 ends the first week
        {false, 6, 1, 1}, // Monday 7 January starts the next
        {true, 5, 1, 1},  // with Sunday-start weeks the Sunday starts it
        {true, 4, 0, 0},  {false, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.day << (c.sundayStart ? " sunday" : " monday"));
        // Has to come before normalise, which numbers the weeks by the current week start. Week 0
        // is the one holding 1 January 2013, a Tuesday.
        settings()->set_sunday_start(c.sundayStart);
        OvDateDetails d = fields(2013, 0, c.day);
        d.normalise();
        EXPECT_EQ(c.weekYear, d.WeekYear);
        EXPECT_EQ(c.weekMonth, d.WeekMonth);
    }
}

TEST_F(DateDetails, NthWeekdayRunsIntoTheNextMonth)
{
    struct Case {
        int n;
        int year, month, day;
    };
    // n counts from 0. The first Tuesday is the 3rd, day 2, so n = 4 gives day 30 and n = 5 gives
    // day 2 + 5 * 7 = 37, which carries into 7 January 2014.
    const Case kCases[] = {{0, 2013, 11, 2}, {1, 2013, 11, 9}, {4, 2013, 11, 30}, {5, 2014, 0, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        OvDateDetails d;
        d.set_nth_weekday(2, c.n, 11, 2013); // Tuesdays of December 2013
        EXPECT_EQ(c.year, d.Year);
        EXPECT_EQ(c.month, d.Month);
        EXPECT_EQ(c.day, d.DayMonth);
        EXPECT_EQ(2, d.DayWeek);
    }
}

TEST_F(DateDetails, NthWeekdayBeyondAnIntIsRefused)
{
    struct Case {
        int n;
        bool ok;
    };
    // The day is 2 + 7 * n. For 306783377 that is 2147483641, which fits a 32-bit int; the next n
    // gives 2147483648, one past INT_MAX. Below zero, -306783378 gives -2147483644, and one less
    // falls under INT_MIN.
    const Case kCases[] = {
        {306783377, true},  // the last Tuesday whose day of the month is an int
        {306783378, false}, // seven days later
        {999999998, false}, // "999999999st Tue"
        {INT_MAX, false},   {-306783378, true}, {-306783379, false}, {INT_MIN, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        OvDateDetails d = fields(2013, 5, 3, 10);
        d.normalise();
        // A refused call must leave the fields untouched, and this copy is what shows it.
        const OvDateDetails before = d;
        EXPECT_EQ(c.ok, d.set_nth_weekday(2, c.n, 11, 2013)); // Tuesdays of December 2013
        if (c.ok)
            EXPECT_EQ(2, d.DayWeek);
        else
            EXPECT_TRUE(d == before);
    }
}

TEST_F(DateDetails, WeekdayOfTheWeekDependsOnTheWeekStart)
{
    OvDateDetails monday;
    // The arguments are weekday, day, month and year. With weeks from Monday, the 8th closes the
    // week that began on the 2nd, day 1.
    monday.set_weekday_of_week(1, 7, 11, 2013); // Monday of the week of Sunday 8 December
    EXPECT_EQ(1, monday.DayMonth);
    settings()->set_sunday_start(true);
    OvDateDetails sunday;
    // With weeks from Sunday the same date opens its week, so the Monday is the 9th, day 8.
    sunday.set_weekday_of_week(1, 7, 11, 2013);
    EXPECT_EQ(8, sunday.DayMonth);
    EXPECT_EQ(11, sunday.Month);
}

TEST_F(DateDetails, BreaksDownInTheZoneAndBuildsTheSameDate)
{
    // A zone is held as twice its offset in seconds, so 7200 is one hour ahead of UTC. 00:30 on 26
    // December there is 23:30 on the 25th in UTC, which the breakdown in zone 0 checks below.
    const OvDate date(2013, 11, 25, 0, 30, 0, 7200);
    OvDateDetails d(date, OvZone_Keep);
    EXPECT_EQ(2013, d.Year);
    EXPECT_EQ(11, d.Month);
    EXPECT_EQ(25, d.DayMonth);
    EXPECT_EQ(0, d.Hour);
    EXPECT_EQ(30, d.Minute);
    EXPECT_EQ(7200, d.TimeZone);
    EXPECT_EQ(date, d.to_date(OvZone_Keep));

    const OvDateDetails utc(date, 0);
    EXPECT_EQ(24, utc.DayMonth);
    EXPECT_EQ(23, utc.Hour);
    EXPECT_EQ(0, utc.TimeZone);

    // The fields are read in TimeZone; the zone asked for only changes how it is shown.
    const OvDate shown = d.to_date(-36000);
    EXPECT_EQ(-36000, shown.get_zone());
    EXPECT_EQ(date.to_time_t(), shown.to_time_t());
    settings()->set_time_zone(3600 * 2 * 3);
    EXPECT_EQ(21600, d.to_date(OvZone_Default).get_zone());
}

TEST_F(DateDetails, ResetTakesTheSettingsZone)
{
    settings()->set_time_zone(-36000);
    OvDateDetails d = fields(2013, 5, 5, 5, 5, 5);
    d.IsDST = true;
    d.reset();
    EXPECT_EQ(fields(0, 0, 0), d);
    EXPECT_EQ(-36000, d.TimeZone);
    EXPECT_FALSE(d.IsDST);
    OvDateDetails copy(d);
    EXPECT_EQ(d, copy);
    // Equality takes IsDST into account, so equal clock fields alone do not make two objects
    // equal.
    copy.IsDST = true;
    EXPECT_FALSE(d == copy);
}

TEST_F(DateDetails, AddSecondsNormalises)
{
    OvDateDetails d = fields(2013, 11, 30, 23, 59, 30);
    // Second 30 + 45 = 75 leaves 15 and carries one minute, which runs through hour, day and month
    // into 2014.
    d.add_seconds(45);
    EXPECT_EQ(2014, d.Year);
    EXPECT_EQ(0, d.Month);
    EXPECT_EQ(0, d.DayMonth);
    EXPECT_EQ(15, d.Second);
}

TEST_F(DateDetails, DumpListsEveryFieldAligned)
{
    OvDateDetails d = fields(2013, 11, 24, 14, 30, 5);
    // Fills the derived fields of the dump. 1 December 2013 is a Sunday, so with weeks from Monday
    // week 1 starts on the 2nd and week 4 on the 23rd, which holds the 25th.
    d.normalise();
    std::ostringstream out;
    out << d;
    EXPECT_EQ("OvDateDetails\n"
              " Year:      2013\n"
              " WeekYear:  51\n"
              " DayYear:   358\n"
              " Month:     11\n"
              " WeekMonth: 4\n"
              " DayMonth:  24\n"
              " DayWeek:   3\n"
              " Hour:      14\n"
              " Minute:    30\n"
              " Second:    5\n"
              " TimeZone:  0\n"
              " IsDST:     0\n",
              out.str());
}

namespace {

// Christmas is a holiday in the "UK" calendar; weekends count as usual.
class HolidayTest : public OvWorkdayTest
{
public:
    bool is_workday(const OvDateDetails& day, const std::string& calendar) const override
    {
        if (calendar == "UK" && day.Month == 11 && day.DayMonth == 24)
            return false;
        // Null asks for the plain weekday rule. Passing this object instead would call back into
        // this method without end.
        return ov_is_workday(nullptr, day, calendar);
    }
};

} // namespace

TEST_F(DateDetails, WorkdaysAreMondayToFridayWithoutATest)
{
    const HolidayTest holidays;
    for (int day = 22; day < 29; ++day) { // Sunday 22 to Saturday 28 December 2013
        // The loop counts days as a calendar shows them, while DayMonth counts from 0.
        OvDateDetails d = fields(2013, 11, day - 1);
        d.normalise();
        SCOPED_TRACE(d.DayWeek);
        const bool weekday = d.DayWeek != 0 && d.DayWeek != 6;
        EXPECT_EQ(weekday, ov_is_workday(nullptr, d, ""));
        EXPECT_EQ(weekday, ov_is_workday(nullptr, d, "UK"));
        EXPECT_EQ(weekday, ov_is_workday(&holidays, d, ""));
        // The 25th is a Wednesday, so the weekday rule accepts it and the "UK" holiday alone turns
        // it down.
        EXPECT_EQ(weekday && day != 25, ov_is_workday(&holidays, d, "UK"));
    }
}
