#include "ovcalendar.h"

#include <gtest/gtest.h>

using namespace Orvalin;

TEST(Calendar, YearLengthsFollowTheGregorianRule)
{
    struct Case {
        int year;
        int days;
    };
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

TEST(Calendar, DayCountsRoundTripOverCenturies)
{
    EXPECT_EQ(719528, ov_days_since_year_zero(1970, 0));
    EXPECT_EQ(-366, ov_days_since_year_zero(-1, -1));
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
    const Case kCases[] = {{"Sept", 8}, {"September", 8}, {"SEPARATE", 8},
                           {"dec", 11}, {"DECIMAL", 11},  {"de", -1},
                           {"xyz", -1}, {"May", 4},       {"jan", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.month, ov_month_from_name(c.name));
    }
}
