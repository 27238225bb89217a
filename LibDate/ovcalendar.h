#pragma once

#include <string>

namespace Orvalin {

constexpr int kOvMonthsPerYear = 12;
constexpr int kOvDaysPerWeek = 7;
constexpr int kOvSecondsPerMinute = 60;
constexpr int kOvMinutesPerHour = 60;
constexpr int kOvHoursPerDay = 24;
constexpr int kOvSecondsPerHour = 3600;
constexpr int kOvSecondsPerDay = 86400;
constexpr int kOvEpochYear = 1970; // the year of time_t 0

// The proleptic Gregorian calendar. Months count from 0 (January), days of the month and of the
// year from 0. Out-of-range months, days and days of the year carry into the neighbouring years.
int ov_days_in_year(int year);
int ov_days_in_month(int month, int year);
void ov_day_of_year_to_date(int dayOfYear, int year, int& outYear, int& outMonth, int& outDay);
void ov_date_to_day_of_year(int year, int month, int day, int& outYear, int& outDayOfYear);

// Day counts from 1 January of year 0 (negative before it) and back; closed forms, so far-off
// dates cost no more than near ones.
long long ov_days_since_year_zero(int year, long long dayOfYear);
void ov_year_and_day(long long days, int& outYear, int& outDayOfYear);

// English names: weekdays from Sunday 0, months from January 0; an empty text out of range.
const std::string& ov_weekday_name(int weekday, bool abbreviated);
const std::string& ov_month_name(int month, bool abbreviated);
// The weekday of a whole name or abbreviation in any case ("thursday", "THU"); -1 otherwise.
int ov_weekday_from_name(const std::string& name);
// The month whose abbreviation the first three characters give, in any case ("Sept" is 8).
int ov_month_from_name(const std::string& name);

} // namespace Orvalin
