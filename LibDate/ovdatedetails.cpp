/*
 * Turns a date's UTC year, day of the year and seconds into local calendar fields and back, and
 * works out week numbers and weekdays. Fields may be written out of range; normalise carries them
 * into place and recomputes the derived ones, and the methods that move a date rely on it at month
 * and year ends. Days, months and weekdays count from 0, with Sunday as weekday 0. The settings
 * supply the default zone, the local zone and the first day of the week.
 */
#include "ovdatedetails.h"

#include "ovcalendar.h"
#include "ovdate.h"
#include "ovdatesettings.h"
#include "ovindent.h"
#include "ovtimezone.h"

#include <climits>
#include <iomanip>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kEpochWeekday = 4; // 1 January 1970 was a Thursday

// Carries a field outside 0..base-1 into the next larger one.
void carry(int& field, int& next, int base)
{
    // Division rounds towards zero, so negative values need their own formula: with base 60, -1
    // gives 59 and one less in the next field, -60 gives 0 and one less, -61 gives 59 and two
    // less.
    if (field < 0) {
        next += (field + 1) / base - 1;
        field = ((field % base) + base) % base;
    } else if (field >= base) {
        next += field / base;
        field %= base;
    }
}

// Weekday counted from the first day of the week: Sunday or Monday by the settings.
int day_in_week(int weekday)
{
    return OvDateSettings::instance()->get_sunday_start()
               ? weekday
               : (weekday + kOvDaysPerWeek - 1) % kOvDaysPerWeek;
}

} // namespace

OvDateDetails::OvDateDetails()
{
    reset();
}

OvDateDetails::OvDateDetails(const OvDate& date, int zone)
{
    reset();
    set_from_date(date, zone);
}

bool OvDateDetails::operator==(const OvDateDetails& other) const
{
    // The derived fields count too, so two details of the same moment can differ until both are
    // normalised.
    return Year == other.Year && WeekYear == other.WeekYear && DayYear == other.DayYear &&
           Month == other.Month && WeekMonth == other.WeekMonth && DayMonth == other.DayMonth &&
           DayWeek == other.DayWeek && Hour == other.Hour && Minute == other.Minute &&
           Second == other.Second && TimeZone == other.TimeZone && IsDST == other.IsDST;
}

void OvDateDetails::reset()
{
    Year = WeekYear = DayYear = Month = WeekMonth = DayMonth = DayWeek = 0;
    Hour = Minute = Second = 0;
    TimeZone = OvDateSettings::instance()->get_time_zone();
    IsDST = false;
}

void OvDateDetails::set_from_date(const OvDate& date, int zone)
{
    ov_day_of_year_to_date(date.get_day_of_year(), date.get_year(), Year, Month, DayMonth);
    const int seconds = date.get_seconds();
    Hour = seconds / kOvSecondsPerHour;
    Minute = seconds / kOvSecondsPerMinute % kOvMinutesPerHour;
    Second = seconds % kOvSecondsPerMinute;
    // The zone is resolved before its offset is taken. The offset may push Second far out of
    // range, which normalise repairs: 23:30 UTC with an offset of 3600 becomes 00:30 on the next
    // day.
    TimeZone = ov_resolve_zone(zone, date);
    Second += ov_zone_offset(TimeZone, true);
    normalise();
}

void OvDateDetails::normalise()
{
    // The smallest unit goes first, since each carry can push the next field out of range.
    carry(Second, Minute, kOvSecondsPerMinute);
    carry(Minute, Hour, kOvMinutesPerHour);
    carry(Hour, DayMonth, kOvHoursPerDay);
    carry(Month, Year, kOvMonthsPerYear);
    // Days carry across months and years through the day of the year.
    ov_date_to_day_of_year(Year, Month, DayMonth, Year, DayYear);
    ov_day_of_year_to_date(DayYear, Year, Year, Month, DayMonth);
    const long long sinceEpoch =
        ov_days_since_year_zero(Year, DayYear) - ov_days_since_year_zero(kOvEpochYear, 0);
    // The second modulo keeps days before 1970 positive: five days before the epoch gives -1, then
    // 6, a Saturday.
    DayWeek = static_cast<int>(((sinceEpoch + kEpochWeekday) % kOvDaysPerWeek + kOvDaysPerWeek) %
                               kOvDaysPerWeek);
    const int first = day_in_week(DayWeek);
    // Week 0 is the one holding day 0, and the number rises on each first day of the week. If day
    // 4 starts a week, (4 + 6 - 0) / 7 = 1, while day 3 gives (3 + 6 - 6) / 7 = 0.
    WeekYear = (DayYear + kOvDaysPerWeek - 1 - first) / kOvDaysPerWeek;
    WeekMonth = (DayMonth + kOvDaysPerWeek - 1 - first) / kOvDaysPerWeek;
}

OvDate OvDateDetails::to_date(int zone)
{
    normalise();
    const int settingsZone = OvDateSettings::instance()->get_time_zone();
    int shown = zone;
    if (shown == OvZone_Keep)
        shown = TimeZone;
    else if (!ov_zone_is_real(shown) && shown != OvZone_Local && shown != OvZone_Default)
        shown = TimeZone;
    if (shown == OvZone_Default)
        shown = settingsZone;
    if (shown == OvZone_Local)
        shown = ov_zone_with_dst(OvDateSettings::instance()->get_local_time_zone(),
                                 ov_is_dst(DayMonth, Month, Year));
    // TimeZone decides which instant the fields mean; the shown zone is set afterwards.
    OvDate date(Year, Month, DayMonth, Hour, Minute, Second, TimeZone);
    date.set_zone(shown);
    return date;
}

bool OvDateDetails::set_nth_weekday(int weekday, int n, int month, int year)
{
    OvDateDetails first(*this);
    first.Month = month;
    first.Year = year;
    first.DayMonth = 0;
    first.normalise();
    // The third Friday (weekday 5, n 2) of a month that starts on a Wednesday (3) is 2 + 14 = 16,
    // the 17th counted from 0.
    const long long day =
        (static_cast<long long>(weekday) - first.DayWeek + kOvDaysPerWeek) % kOvDaysPerWeek +
        static_cast<long long>(n) * kOvDaysPerWeek;
    if (day < INT_MIN || day > INT_MAX)
        return false;
    *this = first;
    DayMonth = static_cast<int>(day);
    normalise();
    return true;
}

void OvDateDetails::set_weekday_of_week(int weekday, int day, int month, int year)
{
    OvDateDetails scratch(*this);
    scratch.Year = year;
    scratch.Month = month;
    scratch.DayMonth = day;
    scratch.normalise();
    // Both weekdays are counted from the start of the week. From a Sunday to Monday this goes 6
    // days back when weeks start on Monday, but 1 day forward when they start on Sunday.
    const int distance = day_in_week(scratch.DayWeek) - day_in_week(weekday);
    Year = year;
    Month = month;
    DayMonth = day - distance;
    normalise();
}

void OvDateDetails::add_seconds(int seconds)
{
    Second += seconds;
    normalise();
}

std::ostream& OvDateDetails::dump(std::ostream& out, int indent) const
{
    const std::string margin = ov_indent_text(indent);
    constexpr int kLabelWidth = 12; // the longest label, " WeekMonth:", and one blank
    const auto line = [&](const char* label, int value) {
        out << margin << std::left << std::setw(kLabelWidth) << label << value << "\n";
    };
    out << margin << "OvDateDetails\n";
    line(" Year:", Year);
    line(" WeekYear:", WeekYear);
    line(" DayYear:", DayYear);
    line(" Month:", Month);
    line(" WeekMonth:", WeekMonth);
    line(" DayMonth:", DayMonth);
    line(" DayWeek:", DayWeek);
    line(" Hour:", Hour);
    line(" Minute:", Minute);
    line(" Second:", Second);
    line(" TimeZone:", TimeZone);
    line(" IsDST:", IsDST ? 1 : 0);
    // The width lasts for one output only, but the left alignment would stay on the caller's
    // stream.
    out << std::right;
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDateDetails& details)
{
    return details.dump(out, 0);
}

} // namespace Orvalin
