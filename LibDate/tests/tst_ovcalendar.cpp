/*
 * Checks the calendar arithmetic against tables of inputs and known answers: lengths of years and
 * months, the way from a date to its day of the year and back, day counts since year 0, names, and
 * fields of the fixed text form. Months, days of the month and days of the year count from 0
 * throughout, so year 2012, month 1, day 28 is 29 February 2012. Values outside their range are
 * legal input for the conversions and carry into the neighbouring month or year.
 */
#include "ovcalendar.h"
#include "ovdatetext_p.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>

using namespace Orvalin;

TEST(Calendar, YearLengthsFollowTheGregorianRule)
{
    struct Case {
        int year;
        int days;
    };
    // Year 0 and the negative years keep the 4/100/400 rule: -4 and -400 are leap years, while
    // -100 divides by 100 but not by 400 and has 365 days.
    const Case kCases[] = {{1900, 365}, {2000, 366}, {2012, 366}, {2013, 365},
                           {0, 366},    {-4, 366},   {-100, 365}, {-400, 366}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(c.days, ov_days_in_year(c.year));
    }
}

TEST(Calendar, MonthLengthsCarryTheMonthIntoTheYear)
{
    struct Case {
        int month;
        int year;
        int days;
    };
    // The month is carried before the length is looked up: month 13 of 2011 is February 2012 with
    // 29 days, and month -1 of 2013 is December 2012 with 31.
    const Case kCases[] = {{1, 2000, 29},  {1, 1900, 28},  {13, 2011, 29},
                           {12, 2013, 31}, {-1, 2013, 31}, {3, 2013, 30}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.year);
        EXPECT_EQ(c.days, ov_days_in_month(c.month, c.year));
    }
}

TEST(Calendar, DayOfYearRunsIntoNeighbouringYears)
{
    struct Case {
        int dayOfYear;
        int year;
        int outYear;
        int month;
        int day;
    };
    // Day 59 is 29 February in 2012 but 1 March in 2013. Day 730 of 2013 passes two years of 365
    // days and lands on 1 January 2015; day -366 goes back over the whole leap year 2012, and -367
    // one day further to 31 December 2011.
    const Case kCases[] = {
        {0, 2013, 2013, 0, 0},      {59, 2012, 2012, 1, 28}, {59, 2013, 2013, 2, 0},
        {365, 2012, 2012, 11, 30},  {365, 2013, 2014, 0, 0}, {366, 2012, 2013, 0, 0},
        {-1, 2013, 2012, 11, 30},   {730, 2013, 2015, 0, 0}, {-366, 2013, 2012, 0, 0},
        {-367, 2013, 2011, 11, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.dayOfYear << " of " << c.year);
        int year = 0;
        int month = 0;
        int day = 0;
        ov_day_of_year_to_date(c.dayOfYear, c.year, year, month, day);
        EXPECT_EQ(c.outYear, year);
        EXPECT_EQ(c.month, month);
        EXPECT_EQ(c.day, day);
    }
}

TEST(Calendar, DateToDayOfYearCarriesMonthsAndDays)
{
    struct Case {
        int year;
        int month;
        int day;
        int outYear;
        int dayOfYear;
    };
    // Day 400 of January 2013 is 400 - 365 = 35 in 2014. Month -13 of 2013 is December 2011, whose
    // first day is 365 - 31 = 334.
    const Case kCases[] = {
        {2013, 0, -1, 2012, 365},  {2012, 1, 28, 2012, 59},   {2013, 1, 28, 2013, 59},
        {2013, 12, 0, 2014, 0},    {2013, 3, 30, 2013, 120},  {2013, 0, 400, 2014, 35},
        {2013, -13, 0, 2011, 334}, {2013, 11, 30, 2013, 364},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        int year = 0;
        int dayOfYear = 0;
        ov_date_to_day_of_year(c.year, c.month, c.day, year, dayOfYear);
        EXPECT_EQ(c.outYear, year);
        EXPECT_EQ(c.dayOfYear, dayOfYear);
    }
}

// Each day within its month, and the days just outside it, which carry into the neighbouring
// months and years, agree with the day counts of the closed form.
TEST(Calendar, EveryDayOfAMonthAndItsNeighboursFollowTheDayCount)
{
    for (const int year : {-1, 0, 1, 4, 100, 400, 1900, 2000, 2023, 2024, 9998, 9999}) {
        // The running count is the number of the month's first day. For December 2023, day 31 must
        // therefore give the same number as day 0 of 2024.
        long long count = ov_days_since_year_zero(year, 0);
        for (int month = 0; month < kOvMonthsPerYear; ++month) {
            const int length = ov_days_in_month(month, year);
            for (int day = -1; day <= length; ++day) {
                SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" +
                             std::to_string(day));
                int outYear = 0;
                int dayOfYear = 0;
                ov_date_to_day_of_year(year, month, day, outYear, dayOfYear);
                EXPECT_EQ(count + day, ov_days_since_year_zero(outYear, dayOfYear));
                // The day count alone cannot tell day 365 of 2023 from day 0 of 2024, so the range
                // of the day is checked separately.
                EXPECT_GE(dayOfYear, 0);
                EXPECT_LT(dayOfYear, ov_days_in_year(outYear));
            }
            count += length;
        }
    }
}

TEST(Calendar, DayCountsRoundTripOverCenturies)
{
    EXPECT_EQ(719528, ov_days_since_year_zero(1970, 0));
    // Year -1 has 365 days, so its first day is -365 and the day before that -366.
    EXPECT_EQ(-366, ov_days_since_year_zero(-1, -1));
    // The step of 37 shares no factor with 400, so the years fall on changing places of the
    // leap-year cycle, before and after year 0.
    for (int year = -1203; year < 10400; year += 37) {
        for (int dayOfYear : {0, 59, 364}) {
            int outYear = 0;
            int outDay = 0;
            ov_year_and_day(ov_days_since_year_zero(year, dayOfYear), outYear, outDay);
            ASSERT_EQ(year, outYear);
            ASSERT_EQ(dayOfYear, outDay);
        }
    }
}

TEST(Calendar, NamesAreEnglishAndEmptyOutOfRange)
{
    EXPECT_EQ("Sun", ov_weekday_name(0, true));
    EXPECT_EQ("Saturday", ov_weekday_name(6, false));
    EXPECT_EQ("", ov_weekday_name(7, true));
    EXPECT_EQ("", ov_weekday_name(-1, false));
    EXPECT_EQ("Dec", ov_month_name(11, true));
    EXPECT_EQ("December", ov_month_name(11, false));
    EXPECT_EQ("", ov_month_name(-1, true));
    EXPECT_EQ("", ov_month_name(12, false));
}

TEST(Calendar, WeekdayNamesAreReadWholeInAnyCase)
{
    struct Case {
        const char* name;
        int weekday;
    };
    // A weekday needs its full name or exactly three letters: "Thurs" lies between the two and
    // "MONDAYS" runs on, so both give -1.
    const Case kCases[] = {{"thursday", 4}, {"THU", 4}, {"Thurs", -1}, {"sunday", 0},
                           {"Sat", 6},      {"Sa", -1}, {"", -1},      {"MONDAYS", -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.weekday, ov_weekday_from_name(c.name));
    }
}

TEST(Calendar, MonthNamesAreReadByTheirFirstThreeLetters)
{
    struct Case {
        const char* name;
        int month;
    };
    // Letters after the third are not looked at, so "SEPARATE" passes as September; a match does
    // not prove that the word is a month.
    const Case kCases[] = {{"Sept", 8}, {"September", 8}, {"SEPARATE", 8},
                           {"dec", 11}, {"DECIMAL", 11},  {"de", -1},
                           {"xyz", -1}, {"May", 4},       {"jan", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.month, ov_month_from_name(c.name));
    }
}

// A field of the fixed forms is read as the standard reading takes a whole decimal number, the
// writer's plain digits as much as the signs, blanks and overflows it refuses or takes.
TEST(Calendar, AFixedFormFieldReadsAsTheStandardReadingOfItsCharacters)
{
    const char* const kTexts[] = {"00",
                                  "07",
                                  "59",
                                  "99999",
                                  "086400",
                                  "-86400",
                                  "-1",
                                  "+1",
                                  " 1",
                                  "1 ",
                                  "1a",
                                  "-",
                                  "0x10",
                                  "123456789012345678",
                                  "1234567890123456789",
                                  "9223372036854775808",
                                  "-9223372036854775808"};
    for (const char* text : kTexts) {
        const std::string_view field(text);
        SCOPED_TRACE(text);
        long long expected = 0;
        // from_chars reports success even when it stops early: "1a" gives 1 with the pointer at
        // the 'a'. Only a pointer at the end means that the whole field was a number.
        const std::from_chars_result standard =
            std::from_chars(field.data(), field.data() + field.size(), expected);
        const bool whole =
            standard.ec == std::errc() && standard.ptr == field.data() + field.size();
        // No text in the table stands for -7, so a reader that reports success without storing a
        // value is noticed.
        long long value = -7;
        const bool read = ov_date_read_field(field, 0, field.size(), value);
        EXPECT_EQ(whole, read);
        if (whole) {
            EXPECT_EQ(expected, value);
        }
    }
    // Past the end of the text a field is 0; a field wider than the rest takes the rest.
    long long value = -7;
    EXPECT_TRUE(ov_date_read_field("12", 5, 2, value));
    EXPECT_EQ(0, value);
    EXPECT_TRUE(ov_date_read_field("12345", 3, 4, value));
    EXPECT_EQ(45, value);
}
