/*
 * Tests how typed text becomes an OvDate: dates, times, keywords, offsets, working days and zones.
 * The large table pairs a text with a current time, a settings choice and the expected fields, and
 * its test installs the settings and the clock before parsing, because the result depends on both.
 * Further tests pass a base date or a workday test, check the tokeniser and the AM/PM step on
 * their own, and set OvDateStep against the parser. Months and days count from 0 in the expected
 * values.
 */
#include "ovdatedetails.h"
#include "ovdateparser.h"
#include "ovdatetestsupport.h"
#include "ovteststeps.h"
#include "ovtokenset.h"
#include "ovworkdaytest.h"

#include <sstream>
#include <vector>

using namespace Orvalin;

using DateParser = OvDateFixture;

namespace {

// The "now" of each case, all at 07:05:09 UTC (10:00 for the January ones).
constexpr std::time_t kWed = 1387955109;       // Wednesday 25 December 2013
constexpr std::time_t kFri = kWed + 2 * 86400; // Friday 27 December 2013
// A day off, to tell the workday words apart. "workday" moves on to Monday 30 December, while
// "TODAY FIXED" stays on the Saturday. "+1d FIXED" from the Friday before does go on past the
// weekend to that Monday.
constexpr std::time_t kSat = kWed + 3 * 86400; // Saturday 28 December 2013
// 2013 has no 29 February, so "29 Feb" alone is refused from here, yet "29 Feb 2012" is accepted.
// The day can therefore be judged only once a year typed after it has been read.
constexpr std::time_t kJan15 = 1358244000;     // Tuesday 15 January 2013
// February lacks day 31, so a bare "FEB" from here runs over: 31 - 28 = 3 gives 3 March 2013. From
// the leap-year constant below, 31 - 29 = 2 gives 2 March 2012.
constexpr std::time_t kJan31 = 1359626400;     // Thursday 31 January 2013
constexpr std::time_t kJan31Leap = 1328004000; // Tuesday 31 January 2012

// The first two choose the order of numeric dates. SundayStart keeps day before month and changes
// just the first day of the week, which is Monday in the other two.
enum Settings { DayMonth, Us, SundayStart };
// This and kMax are marks placed in Expected::year. They are negative so that they cannot clash
// with a real expected year, the lowest of which is 0.
constexpr int kInvalid = -1;
constexpr int kMax = -2;

// The defaults match a text that names no time when no base date is given: noon in zone 0. A row
// can therefore stop after the last field that differs.
struct Expected {
    int year;
    int month = 0;
    int day = 0;
    int hour = 12;
    int minute = 0;
    int second = 0;
    // Twice the offset in seconds, with the lowest bit set for daylight saving. GMT+05:30 is 2 *
    // 19800 = 39600, GMT+01:00 is 7200, and the same with DST is 7201.
    int zone = 0;
};

struct Case {
    const char* text;
    std::time_t now;
    Settings settings;
    Expected expected;
};

// Turns the marks into the two special dates before the other fields are looked at, since those
// hold mere defaults in such rows.
OvDate expected_date(const Expected& e)
{
    if (e.year == kInvalid)
        return OvDate::invalid_date();
    if (e.year == kMax)
        return OvDate::max_date();
    return OvDate(e.year, e.month, e.day, e.hour, e.minute, e.second, e.zone);
}

const Expected kInvalidDate{kInvalid};
const Expected kMaxDate{kMax};
const Expected kWedNoon{2013, 11, 24};

// In "12:00AM +1 Month 1st" the steps act from left to right: 31 January 2013 plus a month runs
// over to 3 March, and "1st" then makes it 1 March. "+3 workdays" from Wednesday the 25th counts
// the 26th, the 27th and, past the weekend, Monday the 30th, day 29. "last friday" is a week
// before the Friday of this week, 27 - 7 = 20, so day 19. "+7986y" reaches 9999, the last year
// accepted, and one year more is refused.
const Case kCases[] = {
    // Empty texts and absolute dates.
    {"", kWed, DayMonth, kMaxDate},
    {" \t\n ", kWed, DayMonth, kMaxDate},
    {"25-Dec-2013 14:30", kWed, DayMonth, {2013, 11, 24, 14, 30}},
    {"Wed 25-Dec-2013 14:30:00", kWed, DayMonth, {2013, 11, 24, 14, 30}},
    {"Mon 25-Dec-2013 14:30:00", kWed, DayMonth, {2013, 11, 24, 14, 30}},
    {"Dec 25 2013", kWed, DayMonth, kWedNoon},
    {"25 Dec 2013", kWed, DayMonth, kWedNoon},
    {"25 December", kWed, DayMonth, kWedNoon},
    {"december 25", kWed, DayMonth, kWedNoon},
    {"2012", kWed, DayMonth, {2012, 11, 24}},
    {"Sept", kWed, DayMonth, {2013, 8, 24}},
    {"september 1st", kWed, DayMonth, {2013, 8, 0}},
    // Numeric dates in both orders.
    {"12/25/2013", kWed, Us, kWedNoon},
    {"12/25/2013", kWed, DayMonth, kInvalidDate},
    {"25/12/2013", kWed, DayMonth, kWedNoon},
    {"25/12/2013", kWed, Us, kInvalidDate},
    {"25.12.2013", kWed, DayMonth, kWedNoon},
    {"25-12/2013", kWed, DayMonth, kWedNoon},
    {"25/12", kWed, DayMonth, kWedNoon},
    {"25-12-13", kWed, DayMonth, {13, 11, 24}},
    {"31/04/2013", kWed, DayMonth, kInvalidDate},
    {"0/12/2013", kWed, DayMonth, kInvalidDate},
    {"29/02/2012", kWed, DayMonth, {2012, 1, 28}},
    {"29/02/2013", kWed, DayMonth, kInvalidDate},
    // A month name moves the month; a day typed with it must exist in the year given.
    {"FEB", kJan31, DayMonth, {2013, 2, 2}},
    {"FEB", kJan31Leap, DayMonth, {2012, 2, 1}},
    {"Feb 14", kJan31, DayMonth, {2013, 1, 13}},
    {"Feb 29 2012", kJan15, DayMonth, {2012, 1, 28}},
    {"29 Feb 2012", kJan15, DayMonth, {2012, 1, 28}},
    {"29-Feb 2012", kJan15, DayMonth, {2012, 1, 28}},
    {"Feb 29 2013", kJan15, DayMonth, kInvalidDate},
    {"29 Feb", kJan15, DayMonth, kInvalidDate},
    {"31-Feb 14:30", kJan15, DayMonth, kInvalidDate},
    {"Dec 32", kWed, DayMonth, kInvalidDate},
    // Times.
    {"12:00AM", kWed, DayMonth, {2013, 11, 24, 0}},
    {"12:00PM", kWed, DayMonth, {2013, 11, 24, 12}},
    {"13:00PM", kWed, DayMonth, {2013, 11, 24, 13}},
    {"13:00AM", kWed, DayMonth, {2013, 11, 24, 13}},
    {"3PM", kWed, DayMonth, {2013, 11, 24, 15}},
    {"3 pm", kWed, DayMonth, {2013, 11, 24, 15}},
    {"14:30:45", kWed, DayMonth, {2013, 11, 24, 14, 30, 45}},
    {"14:", kWed, DayMonth, kInvalidDate},
    {"14:30:", kWed, DayMonth, kInvalidDate},
    {"12:00 AMX", kWed, DayMonth, kInvalidDate},
    // Keywords relative to now.
    {"now", kWed, DayMonth, {2013, 11, 24, 7, 5, 9}},
    {"NOW", kWed, DayMonth, {2013, 11, 24, 7, 5, 9}},
    {"now 12:00AM +1d", kWed, DayMonth, {2013, 11, 25, 0}},
    {"12:00AM +1 Month 1st", kWed, DayMonth, {2014, 0, 0, 0}},
    {"12:00AM +1 Month 1st", kJan31, DayMonth, {2013, 2, 0, 0}},
    {"12:00AM 1-Jan +1 year", kWed, DayMonth, {2014, 0, 0, 0}},
    {"now 12:00AM +1d +-3 years", kWed, DayMonth, {2010, 11, 25, 0}},
    {"today", kWed, DayMonth, kWedNoon},
    {"TOD", kWed, DayMonth, kWedNoon},
    {"Tomorrow", kWed, DayMonth, {2013, 11, 25}},
    {"tom", kWed, DayMonth, {2013, 11, 25}},
    {"yesterday", kWed, DayMonth, {2013, 11, 23}},
    {"YES", kWed, DayMonth, {2013, 11, 23}},
    {"TOMOR", kWed, DayMonth, kInvalidDate},
    // Weekdays and steps.
    {"friday", kWed, DayMonth, {2013, 11, 26}},
    {"thu", kWed, DayMonth, {2013, 11, 25}},
    {"sunday", kWed, DayMonth, {2013, 11, 28}},
    {"sunday", kWed, SundayStart, {2013, 11, 21}},
    {"last friday", kWed, DayMonth, {2013, 11, 19}},
    {"next friday", kWed, DayMonth, {2014, 0, 2}},
    {"next monday", kWed, DayMonth, {2013, 11, 29}},
    {"last sunday", kWed, DayMonth, {2013, 11, 21}},
    {"last sunday", kWed, SundayStart, {2013, 11, 14}},
    {"next week", kWed, DayMonth, {2014, 0, 0}},
    {"last month", kWed, DayMonth, {2013, 10, 24}},
    {"next year", kWed, DayMonth, {2014, 11, 24}},
    {"next", kWed, DayMonth, kInvalidDate},
    {"next dec", kWed, DayMonth, kInvalidDate},
    {"last 5", kWed, DayMonth, kInvalidDate},
    {"2nd Tuesday", kWed, DayMonth, {2013, 11, 9}},
    {"1st Mon", kWed, DayMonth, {2013, 11, 1}},
    {"1st", kWed, DayMonth, {2013, 11, 0}},
    {"3rd", kWed, DayMonth, {2013, 11, 2}},
    {"21st", kWed, DayMonth, {2013, 11, 20}},
    // Offsets.
    {"+3d", kWed, DayMonth, {2013, 11, 27}},
    {"+-3d", kWed, DayMonth, {2013, 11, 21}},
    {"-3d", kWed, DayMonth, kInvalidDate},
    {"+3", kWed, DayMonth, kWedNoon},
    {"+3M", kWed, DayMonth, kWedNoon},
    {"+1 SUNDAY", kWed, DayMonth, {2013, 11, 24, 12, 0, 1}},
    {"+2h", kWed, DayMonth, {2013, 11, 24, 14}},
    {"+90min", kWed, DayMonth, {2013, 11, 24, 13, 30}},
    {"+1w", kWed, DayMonth, {2014, 0, 0}},
    {"+1 Month", kWed, DayMonth, {2014, 0, 24}},
    {"+1month", kWed, DayMonth, {2014, 0, 24}},
    {"+1y", kWed, DayMonth, {2014, 11, 24}},
    {"+1:30", kWed, DayMonth, {2013, 11, 24, 13, 30}},
    {"+-1:30", kWed, DayMonth, {2013, 11, 24, 10, 30}},
    {"+1:30:15", kWed, DayMonth, {2013, 11, 24, 13, 30, 15}},
    {"+", kWed, DayMonth, kInvalidDate},
    {"+d", kWed, DayMonth, kInvalidDate},
    // Working days.
    {"+2 workdays", kWed, DayMonth, {2013, 11, 26}},
    {"+3 workdays", kWed, DayMonth, {2013, 11, 29}},
    {"+-3 workdays", kWed, DayMonth, {2013, 11, 19}},
    {"+0 workdays", kWed, DayMonth, kWedNoon},
    {"last workday", kWed, DayMonth, {2013, 11, 23}},
    {"next workday", kWed, DayMonth, {2013, 11, 25}},
    {"next workday", kSat, DayMonth, {2013, 11, 29}},
    {"last workday", kSat, DayMonth, {2013, 11, 26}},
    {"workday", kSat, DayMonth, {2013, 11, 29}},
    {"workday", kWed, DayMonth, kWedNoon},
    {"+1d FIXED", kFri, DayMonth, {2013, 11, 29}},
    {"TODAY FIXED", kSat, DayMonth, {2013, 11, 27}},
    {"+99999 workdays", kWed, DayMonth, kInvalidDate},
    // Zones.
    {"GMT+01:00 DST", kWed, DayMonth, {2013, 11, 24, 12, 0, 0, 7201}},
    {"GMT+01:00 NODST", kWed, DayMonth, {2013, 11, 24, 12, 0, 0, 7200}},
    {"GMT-5", kWed, DayMonth, {2013, 11, 24, 12, 0, 0, -36000}},
    {"GMT", kWed, DayMonth, kWedNoon},
    {"GMT+05:30", kWed, DayMonth, {2013, 11, 24, 12, 0, 0, 39600}},
    {"GMT+5 DEFAULTZONE", kWed, DayMonth, kWedNoon},
    {"DST", kWed, DayMonth, {2013, 11, 24, 12, 0, 0, 1}},
    {"GMT+13", kWed, DayMonth, kInvalidDate},
    {"GMT+1:", kWed, DayMonth, kInvalidDate},
    // Rejected and out-of-range input.
    {"Dec 25, 2013", kWed, DayMonth, kInvalidDate},
    {"25", kWed, DayMonth, kInvalidDate},
    {"25,", kWed, DayMonth, kInvalidDate},
    {",", kWed, DayMonth, kInvalidDate},
    {"foo", kWed, DayMonth, kInvalidDate},
    {"_", kWed, DayMonth, kInvalidDate},
    {"\xe9t\xe9", kWed, DayMonth, kInvalidDate},
    {"1234567890", kWed, DayMonth, kInvalidDate},
    {"+1234567890d", kWed, DayMonth, kInvalidDate},
    {"+999999999y", kWed, DayMonth, kInvalidDate},
    {"+999999999w", kWed, DayMonth, kInvalidDate},
    {"+999999999h", kWed, DayMonth, kInvalidDate},
    {"+-2014y", kWed, DayMonth, kInvalidDate},
    {"+7986y", kWed, DayMonth, {9999, 11, 24}},
    {"+7987y", kWed, DayMonth, kInvalidDate},
    {"999999999st Mon", kWed, DayMonth, kInvalidDate},
    {"300000000th Mon", kWed, DayMonth, kInvalidDate},
    // Local dates inside the years whose UTC date lies outside them.
    {"1-Jan-0000 00:30 GMT-01", kWed, DayMonth, {0, 0, 0, 0, 30, 0, -7200}},
    {"1-Jan-0000 00:30 GMT+01", kWed, DayMonth, kInvalidDate},
    {"31-Dec-9999 23:30 GMT+01", kWed, DayMonth, {9999, 11, 30, 23, 30, 0, 7200}},
    {"31-Dec-9999 23:30 GMT-01", kWed, DayMonth, kInvalidDate},
};

} // namespace

TEST_F(DateParser, ReadsWhatUsersTypeAndRefusesTheRest)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << "\"" << c.text << "\" settings " << c.settings << " now " << c.now);
        // Gives each row fresh settings, so nothing carries over from the row before. It must come
        // first, as the changes below are meant for the new instance.
        OvDateSettings::replace_instance(new OvDateSettings);
        // Pins the local zone, so that the outcome does not hang on the zone of the machine that
        // runs the test.
        settings()->set_local_time_zone(kUnusedLocalZone);
        settings()->set_time_zone(0);
        settings()->set_us_date(c.settings == Us);
        // Both flags are written for every row from the one enum value, so a row can turn on one
        // of them at most.
        settings()->set_sunday_start(c.settings == SundayStart);
        // Must precede the parse, which reads the clock for words such as "now" and "friday" and
        // for a year or day the text leaves out.
        set_now(c.now);
        // The first null leaves workdays to the Monday to Friday rule, the second makes offsets
        // count from the current day instead of a given date.
        EXPECT_EQ(expected_date(c.expected), OvDateParser::parse(c.text, nullptr, nullptr));
    }
}

// The clock is not set here, so "today" and "now" rely on the fixture's own time, 25 December 2013
// at 07:05:09 UTC.
TEST_F(DateParser, StartsFromTheRelativeDateAndItsTime)
{
    const OvDate base(2013, 5, 15, 8, 0, 0, -36000);
    struct RelativeCase {
        const char* text;
        OvDate expected;
    };
    // What the text does not name is kept from the base, including its zone of five hours behind
    // UTC. "now" replaces the whole base, zone as well, and an empty text means the maximum date
    // even when a base is given.
    const RelativeCase kRelative[] = {
        {"+1d", OvDate(2013, 5, 16, 8, 0, 0, -36000)},
        {"today", OvDate(2013, 11, 24, 8, 0, 0, -36000)}, // today's day, the base's time
        {"now", OvDate(2013, 11, 24, 7, 5, 9, 0)},
        {"14:00", OvDate(2013, 5, 15, 14, 0, 0, -36000)},
        {"", OvDate::max_date()},
    };
    for (const RelativeCase& c : kRelative) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, OvDateParser::parse(c.text, nullptr, &base));
    }
}

namespace {

// 25 December is a holiday in the "UK" calendar.
class HolidayTest : public OvWorkdayTest
{
public:
    bool is_workday(const OvDateDetails& day, const std::string& calendar) const override
    {
        if (calendar == "UK" && day.Month == 11 && day.DayMonth == 24)
            return false;
        // Null falls back to the weekday rule; passing this object would make the call recurse.
        return ov_is_workday(nullptr, day, calendar);
    }
};

// Accepts no day at all, so a search for a workday has nothing to find and must stop by its own
// limit.
class NeverTest : public OvWorkdayTest
{
public:
    bool is_workday(const OvDateDetails&, const std::string&) const override { return false; }
};

} // namespace

TEST_F(DateParser, AsksTheWorkdayTestWithTheCalendarName)
{
    const HolidayTest holidays;
    const OvDate christmasEve(2013, 11, 23, 12, 0, 0, 0);
    // Today is the 25th, a holiday for "UK", so the search moves on to the 26th. The next check
    // names no calendar, and the 25th stands as an ordinary Wednesday.
    EXPECT_EQ(OvDate(2013, 11, 25, 12, 0, 0, 0), OvDate("workdayfor UK", &holidays));
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0), OvDate("workday", &holidays));
    EXPECT_EQ(OvDate(2013, 11, 25, 12, 0, 0, 0),
              OvDate("next workdayfor UK", &holidays, &christmasEve));
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0), OvDate("next workday", &holidays, &christmasEve));
    // One day after the 24th is the holiday, and FIXEDFOR moves on to the 26th. Plain FIXED below
    // asks with no calendar name and stays on the 25th.
    EXPECT_EQ(OvDate(2013, 11, 25, 12, 0, 0, 0),
              OvDate("+1d FIXEDFOR UK", &holidays, &christmasEve));
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0), OvDate("+1d FIXED", &holidays, &christmasEve));
}

TEST_F(DateParser, WorkdaySearchesThatNeverEndAreInvalid)
{
    const NeverTest never;
    // Covers the forward and backward searches, with and without a calendar name, and counted
    // steps in both directions.
    for (const char* text : {"next workday", "last workdayfor X", "workday", "workdayfor X",
                             "+1 workdays", "+-1 workdays"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(OvDateParser::parse(text, &never, nullptr).is_invalid());
    }
    // FIXED gives up after its passes and keeps the day it reached.
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0) + OvDuration(0, 1000),
              OvDateParser::parse("+1d FIXED", &never, nullptr));
    // With no offset before it, FIXED has no step to move by, so the day stays where it was.
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0), OvDateParser::parse("FIXED", &never, nullptr));
}

TEST_F(DateParser, DateEntryPointsReportInvalidText)
{
    OvDate date;
    EXPECT_TRUE(date.parse("25-Dec-2013", nullptr, nullptr));
    EXPECT_EQ(OvDate(2013, 11, 24, 12, 0, 0, 0), date);
    // An empty text counts as a success, so a caller that needs a real day has to test is_max as
    // well as the returned bool.
    EXPECT_TRUE(date.parse("", nullptr, nullptr));
    EXPECT_TRUE(date.is_max());
    // A failed parse does not keep the earlier value: the date held the maximum before this call
    // and is invalid after it.
    EXPECT_FALSE(date.parse("Dec 25, 2013", nullptr, nullptr));
    EXPECT_TRUE(date.is_invalid());
    EXPECT_EQ(OvDate(2013, 11, 25, 12, 0, 0, 0), OvDate::from_text("tomorrow"));
    // A constructor cannot return a bool, so bad text shows only through is_invalid.
    EXPECT_TRUE(OvDate("garbage").is_invalid());
}

TEST(DateTokenise, SplitsDigitsWordsBlanksAndCharacters)
{
    struct TokenCase {
        const char* text;
        std::vector<std::string> tokens;
    };
    // Digits and letters form separate runs, letters are turned to capitals, and a run of blanks
    // shrinks to one space. An underscore joins a word that has begun, as in "a_b", but is a token
    // of its own at the start, as in "_x".
    const TokenCase kTokenCases[] = {
        {"12:00AM", {"12", ":", "00", "AM"}}, {"+-2 years", {"+", "-", "2", " ", "YEARS"}},
        {"a_b  \t c", {"A_B", " ", "C"}},     {"_x", {"_", "X"}},
        {"25,Dec", {"25", ",", "DEC"}},
    };
    for (const TokenCase& c : kTokenCases) {
        SCOPED_TRACE(c.text);
        OvTokenSet tokens;
        ov_date_tokenise(tokens, c.text);
        OvTokenSet expected;
        for (const std::string& token : c.tokens)
            expected.add(token, 0);
        // Streams the actual tokens, because EXPECT_TRUE alone would report no more than false.
        EXPECT_TRUE(expected == tokens) << tokens;
    }
}

TEST(DateTokenise, AmAndPmSetTheTwelveHourClock)
{
    struct ClockCase {
        const char* text;
        int hour;
        bool taken;
        int result;
    };
    // AM changes 12 to 0 and leaves 11 alone; PM adds 12 to 11 but leaves 12 and 13 as they are. "
    // am" shows that a leading blank is accepted. "AMX" is a single token, so it does not match.
    const ClockCase kClock[] = {{"AM", 12, true, 0},  {" am", 11, true, 11}, {"PM", 11, true, 23},
                                {"PM", 12, true, 12}, {"PM", 13, true, 13},  {"AMX", 3, false, -1}};
    for (const ClockCase& c : kClock) {
        SCOPED_TRACE(c.text);
        OvTokenSet tokens;
        ov_date_tokenise(tokens, c.text);
        OvDateDetails details;
        // No valid hour is -1, so finding it afterwards shows that a refused word left the hour
        // unset.
        details.Hour = -1;
        EXPECT_EQ(c.taken, ov_date_take_am_pm(tokens, c.hour, details));
        EXPECT_EQ(c.result, details.Hour);
    }
}

TEST(DateParserDump, NamesTheClass)
{
    std::ostringstream out;
    out << OvDateParser();
    EXPECT_EQ("OvDateParser\n", out.str());
}

TEST_F(DateParser, StepReadOnceGivesWhatTheParserGivesOverMonthEndsAndLeapDays)
{
    // These starts put a step where a plain sum of fields fails: a month after 31 January, a year
    // after 29 February, a second before the new year. From 2 December 9998 two years more would
    // pass 9999.
    const OvDate kFirsts[] = {
        OvDate(2016, 0, 30, 0, 0, 0, 0),                // 31 January of a leap year
        OvDate(2016, 1, 28, 12, 0, 0, 0),               // 29 February
        OvDate(2019, 11, 30, 23, 59, 59, 0),            // the last second of a year
        OvDate(2013, 10, 29, 0, 0, 0, 7201),            // a summer zone
        OvDate(2013, 2, 30, 0, 0, 0, kUnusedLocalZone), // the machine's zone
        OvDate(9998, 11, 1, 0, 0, 0, 0),                // steps run out of the years
    };
    for (const OvDate& first : kFirsts) {
        SCOPED_TRACE(first.format("%d-%b-%Y %H:%M:%S"));
        ov_test_steps_as_parsed(first);
    }
}

TEST_F(DateParser, StepThatIsNotOneNumberAndOneUnitIsLeftToTheParser)
{
    const OvDate from(2016, 0, 30, 0, 0, 0, 0);
    for (const char* text : {"", "day", "1", "1 workday", "1 day 2 hours", "1 fortnight",
                             "1234567890 days", "x 1 day", "1 day!"}) {
        SCOPED_TRACE(text);
        // Made anew for each text, so that a refused read cannot be hidden by a step left from an
        // earlier one.
        OvDateStep step;
        EXPECT_FALSE(step.read(text));
        // A step whose read was refused gives the invalid date, so a caller that ignores the false
        // does not get a date that looks real.
        EXPECT_TRUE(step.after(from).is_invalid());
    }
    // A step past the years is the invalid date, as the parser gives it.
    OvDateStep step;
    // The text is well formed, so read accepts it; the failure comes in after, where 2016 + 9000 =
    // 11016 lies past 9999. ASSERT stops the test here because a refused step also gives the
    // invalid date, and the next check would then pass for the wrong reason.
    ASSERT_TRUE(step.read("9000 years"));
    EXPECT_TRUE(step.after(from).is_invalid());
    EXPECT_TRUE(OvDateParser::parse("+9000 years", nullptr, &from).is_invalid());
}
