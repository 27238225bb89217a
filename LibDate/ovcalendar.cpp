/*
 * Converts between calendar dates, days of the year and a day count from 1 January of year 0, and
 * maps weekday and month names to indexes and back. Dates that leave their month go through the
 * day count: days_before_year gives a year's first day and ov_year_and_day inverts it, without
 * stepping through the years between. The month tables take only indexes 0..11, so months from a
 * caller pass through carry_month first.
 */
#include "ovcalendar.h"

#include "ovdatetext_p.h"

#include <array>

namespace Orvalin {

namespace {

constexpr int kDaysPer400Years = 146097; // one full cycle of the Gregorian leap rule
constexpr int kYearsPerCycle = 400;
constexpr int kAbbreviationLength = 3; // month names are recognised by their first letters

constexpr std::array<int, kOvMonthsPerYear> kCommonMonths = {31, 28, 31, 30, 31, 30,
                                                             31, 31, 30, 31, 30, 31};
constexpr std::array<int, kOvMonthsPerYear> kLeapMonths = {31, 29, 31, 30, 31, 30,
                                                           31, 31, 30, 31, 30, 31};

// Rounds towards minus infinity where plain division rounds towards zero: -1 / 12 is 0, but here
// -1. Negative months, days and years rely on this to carry backwards.
long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

bool is_leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 1 January of year 0 to 1 January of the year; year 0 itself is a leap year.
long long days_before_year(long long year)
{
    // The offsets 3, 99 and 399 count the leap days of the years before this one, year 0 included:
    // year 1 gives 365 + 1 - 1 + 1 = 366.
    return 365 * year + floor_div(year + 3, 4) - floor_div(year + 99, 100) +
           floor_div(year + 399, 400);
}

const std::array<int, kOvMonthsPerYear>& month_table(int year)
{
    return is_leap(year) ? kLeapMonths : kCommonMonths;
}

int days_before_month(int month, int year)
{
    const auto& table = month_table(year);
    int days = 0;
    for (int m = 0; m < month; ++m)
        days += table[m];
    return days;
}

// Carries a month outside 0..11 into the year.
void carry_month(int& month, int& year)
{
    // Month -1 of 2024 gives -1 years, hence month 11 of 2023.
    const long long years = floor_div(month, kOvMonthsPerYear);
    year += static_cast<int>(years);
    month -= static_cast<int>(years * kOvMonthsPerYear);
}

const std::string& name_in(const std::string* table, int size, int index)
{
    // Static, so the returned reference outlives the call.
    static const std::string empty;
    return (index >= 0 && index < size) ? table[index] : empty;
}

const std::array<std::string, kOvDaysPerWeek> kWeekdays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const std::array<std::string, kOvDaysPerWeek> kWeekdaysShort = {"Sun", "Mon", "Tue", "Wed",
                                                                "Thu", "Fri", "Sat"};
const std::array<std::string, kOvMonthsPerYear> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
const std::array<std::string, kOvMonthsPerYear> kMonthsShort = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

int ov_days_in_year(int year)
{
    return is_leap(year) ? 366 : 365;
}

int ov_days_in_month(int month, int year)
{
    carry_month(month, year);
    return month_table(year)[month];
}

long long ov_days_since_year_zero(int year, long long dayOfYear)
{
    return days_before_year(year) + dayOfYear;
}

void ov_year_and_day(long long days, int& outYear, int& outDayOfYear)
{
    // The average year length gives the year to within one; the closed form settles it.
    long long year = floor_div(days * kYearsPerCycle, kDaysPer400Years);
    // Day 35429 is estimated as year 97, which starts at 35430, so it drops to year 96, day 365.
    while (days_before_year(year) > days)
        --year;
    // Day 144636 is estimated as year 395 but is the first day of 396.
    while (days_before_year(year + 1) <= days)
        ++year;
    outYear = static_cast<int>(year);
    outDayOfYear = static_cast<int>(days - days_before_year(year));
}

void ov_day_of_year_to_date(int dayOfYear, int year, int& outYear, int& outMonth, int& outDay)
{
    int day = 0;
    // Carrying first puts the day inside outYear, so the loop below stops before the table ends.
    ov_year_and_day(ov_days_since_year_zero(year, dayOfYear), outYear, day);
    const auto& table = month_table(outYear);
    int month = 0;
    // Day 59 leaves 28 after January: 29 February in a leap year, but 1 March in a common one.
    while (day >= table[month]) {
        day -= table[month];
        ++month;
    }
    outMonth = month;
    outDay = day;
}

void ov_date_to_day_of_year(int year, int month, int day, int& outYear, int& outDayOfYear)
{
    carry_month(month, year);
    // A day within its month stays in its year: most dates read or made are such, and the
    // closed form is then not needed.
    if (day >= 0 && day < month_table(year)[month]) {
        outYear = year;
        outDayOfYear = days_before_month(month, year) + day;
        return;
    }
    // Widened before adding, so a large day cannot overflow an int. Day -1 of January 2024 becomes
    // day 364 of 2023.
    const long long days =
        ov_days_since_year_zero(year, static_cast<long long>(days_before_month(month, year)) + day);
    ov_year_and_day(days, outYear, outDayOfYear);
}

const std::string& ov_weekday_name(int weekday, bool abbreviated)
{
    return name_in(abbreviated ? kWeekdaysShort.data() : kWeekdays.data(), kOvDaysPerWeek, weekday);
}

const std::string& ov_month_name(int month, bool abbreviated)
{
    return name_in(abbreviated ? kMonthsShort.data() : kMonths.data(), kOvMonthsPerYear, month);
}

int ov_weekday_from_name(const std::string& name)
{
    const std::string upper = ov_date_upper(name);
    for (int day = 0; day < kOvDaysPerWeek; ++day) {
        // The whole text must match, so "Thurs" gives -1.
        if (upper == ov_date_upper(kWeekdaysShort[day]) || upper == ov_date_upper(kWeekdays[day]))
            return day;
    }
    return -1;
}

int ov_month_from_name(const std::string& name)
{
    // Shorter texts cannot hold an abbreviation; characters after the third are ignored.
    if (name.size() < kAbbreviationLength)
        return -1;
    const std::string start = ov_date_upper(name.substr(0, kAbbreviationLength));
    for (int month = 0; month < kOvMonthsPerYear; ++month) {
        if (start == ov_date_upper(kMonthsShort[month]))
            return month;
    }
    return -1;
}

} // namespace Orvalin
