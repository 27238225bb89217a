/*
 * Reads free-text dates such as "25 Dec 2023 10:30 +3 days", and single calendar steps. The text
 * is cut into tokens, and DateParse applies its parts in turn to one set of calendar fields that
 * starts from the reference date, or from today at noon. The fields are normalised after each
 * part, so later parts build on earlier ones and their order matters. FIXED runs the whole text
 * again from the date reached until that is a workday or the budget is spent. An unreadable part
 * or a year out of range gives the invalid date. OvDateStep shares the tokeniser, the units and
 * the final zone handling.
 */
#include "ovdateparser.h"

#include "ovcalendar.h"
#include "ovdatedetails.h"
#include "ovdatesettings.h"
#include "ovdatetext_p.h"
#include "ovdump.h"
#include "ovtokenset.h"
#include "ovworkdaytest.h"
#include "textutils.h"

#include <climits>

namespace Orvalin {

namespace {

constexpr int kPassBudget = 1000;                   // FIXED repeats a whole pass at most this often
constexpr int kMaxDaySteps = 10000;                 // a workday search that runs longer never ends
constexpr size_t kMaxDigits = 9;                    // longer numbers are typos, and would overflow
constexpr int kNoonHour = 12;                       // a text without a time means noon
constexpr int kYearAbove = 1000;                    // a lone number above this is a year
constexpr int kMaxGmtOffset = kOvZoneCodeLimit / 2; // zones further out have no real code
constexpr int kHoursOnClock = 12;                   // the hour that AM turns into 0 and PM keeps
constexpr const char* kOrdinals[] = {"ST", "ND", "RD", "TH"};

constexpr char kStepMark = '+'; // a step forward from the date read so far

// The sum is made in long long because a step can exceed an int: 999999999 weeks are 6999999993
// days. On false the field keeps its value.
bool add_to(int& field, long long amount)
{
    const long long sum = field + amount;
    if (sum < INT_MIN || sum > INT_MAX)
        return false;
    field = static_cast<int>(sum);
    return true;
}

// What the unit of a step ("+3 days") moves: one detail by a factor, workdays, or nothing.
enum class StepUnit { Detail, Workdays, None };

// Units match by upper-case prefix, so "D", "DAY" and "DAYS" are the same. WORKDAY must be tested
// before the bare W, which would turn it into weeks. A lone "M" fits neither MI nor MO and gives
// None. The detail pointer is set only when the answer is Detail.
StepUnit step_unit(const std::string& unit, int OvDateDetails::*& detail, int& factor)
{
    const auto starts = [&unit](const char* prefix) { return unit.rfind(prefix, 0) == 0; };
    factor = 1;
    if (starts("S"))
        detail = &OvDateDetails::Second;
    else if (starts("MI"))
        detail = &OvDateDetails::Minute;
    else if (starts("H"))
        detail = &OvDateDetails::Hour;
    else if (starts("D"))
        detail = &OvDateDetails::DayMonth;
    else if (starts("WORKDAY"))
        return StepUnit::Workdays;
    else if (starts("W"))
        detail = &OvDateDetails::DayMonth, factor = kOvDaysPerWeek;
    else if (starts("MO"))
        detail = &OvDateDetails::Month;
    else if (starts("Y"))
        detail = &OvDateDetails::Year;
    else
        return StepUnit::None;
    return StepUnit::Detail;
}

// The details read as a date once the text is read: a zone with the machine's offset follows the
// system's daylight saving for the day, unless the text fixed it.
OvDate finished_date(OvDateDetails& details, bool zoneFixed)
{
    if (!zoneFixed &&
        ov_zone_same_offset(details.TimeZone, OvDateSettings::instance()->get_local_time_zone()))
        details.TimeZone = OvZone_Local;
    // A local date within the years can still lie outside them in UTC, the form it is stored in.
    const OvDate date = details.to_date(OvZone_Keep);
    return date.in_year_range() ? date : OvDate::invalid_date();
}

// Judges the local year and expects normalised details; finished_date checks the UTC year as well.
bool in_years(const OvDateDetails& details)
{
    return details.Year >= 0 && details.Year <= OvDate::kMaxYear;
}

// The state of one parse; any part it cannot read makes the whole text invalid.
class DateParse
{
public:
    explicit DateParse(const OvWorkdayTest* test) : m_test(test) {}

    OvDate run(const std::string& text, const OvDate* relativeTo);

private:
    bool pass(const std::string& text);
    bool word_part();
    bool step_part(int step);
    bool gmt_part();
    bool number_part();
    bool offset_part();

    bool take_number(int& value);
    bool next_is_number();
    bool next_is_alpha();
    bool year_follows();
    bool defer_or_check_day(int day, int month, int year);
    bool step_to_workday(int direction, const std::string& calendar, bool atLeastOneStep);
    bool add_workdays(long long amount);
    bool check_day(int day, int month, int year) const;
    void set_today(int dayShift);
    void to_weekday(int weekday);

    const OvWorkdayTest* m_test;
    // Carried from part to part and from one pass to the next; only the reference date, NOW and
    // the day words put it back.
    OvDateDetails m_details;
    OvTokenSet m_tokens;
    // Set by DST and NODST to keep the zone from being switched to OvZone_Local. Unlike m_fixed,
    // it is not cleared at the start of a pass.
    bool m_zoneFixed = false;
    bool m_fixed = false;
    std::string m_fixedCalendar;
    // True from the second pass on. NOW, TODAY, TOMORROW and YESTERDAY then change nothing;
    // otherwise they would undo the progress of the earlier passes and FIXED would test the same
    // day again.
    bool m_repeat = false;
    // 1 exactly while the part after a month name is read; m_namedMonth is that month.
    int m_monthNameCounter = 0;
    int m_namedMonth = 0;
    // A day and month typed without a year, checked against the year that follows them.
    int m_pendingCounter = 0;
    int m_pendingDay = 0;
    int m_pendingMonth = 0;
};

OvDate DateParse::run(const std::string& text, const OvDate* relativeTo)
{
    // A reference date keeps its own time of day and zone, so a text with only a step moves it
    // exactly by that step.
    if (relativeTo) {
        m_details.set_from_date(*relativeTo, OvZone_Keep);
    } else {
        m_details.set_from_date(OvDate::now(), OvZone_Keep);
        m_details.Hour = kNoonHour;
        m_details.Minute = 0;
        m_details.Second = 0;
        m_details.TimeZone = OvZone_Default;
    }
    const int localZone = OvDateSettings::instance()->get_local_time_zone();
    int budget = kPassBudget;
    while (true) {
        if (!pass(text))
            return OvDate::invalid_date();
        // A zone with the machine's offset follows the system's daylight saving for the day.
        if (!m_zoneFixed && ov_zone_same_offset(m_details.TimeZone, localZone))
            m_details.TimeZone = OvZone_Local;
        // With "TODAY +1 MONTH FIXED", a first pass that ends on a non-workday is followed by one
        // that adds another month to the date reached. Once the budget is spent, the date reached
        // is taken as it is.
        if (!m_fixed || ov_is_workday(m_test, m_details, m_fixedCalendar) || --budget <= 0)
            break;
        m_repeat = true;
    }
    return finished_date(m_details, m_zoneFixed);
}

bool DateParse::pass(const std::string& text)
{
    m_tokens.clear();
    ov_date_tokenise(m_tokens, text);
    m_tokens.skip_space();
    // Each pass has to meet FIXED again, as it reads the text from the start.
    m_fixed = false;
    m_monthNameCounter = 0;
    m_pendingCounter = 0;
    while (m_tokens.count() > 0) {
        bool ok = false;
        if (m_tokens.first_is_alpha())
            ok = word_part();
        else if (m_tokens.first_is_number())
            ok = number_part();
        else
            ok = offset_part();
        if (!ok)
            return false;
        m_tokens.skip_space();
        if (m_monthNameCounter > 0)
            --m_monthNameCounter;
        if (m_pendingCounter > 0)
            --m_pendingCounter;
        // Normalising here lets the parts write fields out of range, such as day -1 for yesterday
        // on the first of a month. The year is checked after each part, not just at the end, so
        // "+9000 years +-9000 years" fails at its first step when read from a present-day date.
        m_details.normalise();
        if (!in_years(m_details))
            return false;
    }
    return true;
}

bool DateParse::word_part()
{
    const std::string word = m_tokens.take_first();
    const int weekday = ov_weekday_from_name(word);
    if (weekday >= 0) {
        to_weekday(weekday);
        return true;
    }
    const int month = ov_month_from_name(word);
    if (month >= 0) {
        m_details.Month = month;
        m_namedMonth = month;
        m_monthNameCounter = 2; // counted down once before the next part is read
        return true;
    }
    if (word == "NEXT" || word == "LAST")
        return step_part(word == "NEXT" ? 1 : -1);
    if (word == "NOW") {
        // NOW replaces the time of day and the zone along with the date, whereas TODAY and its
        // relatives leave both alone.
        if (!m_repeat)
            m_details.set_from_date(OvDate::now(), OvZone_Keep);
        return true;
    }
    if (word == "TOMORROW" || word == "TOM") {
        set_today(1);
        return true;
    }
    if (word == "YESTERDAY" || word == "YES") {
        set_today(-1);
        return true;
    }
    if (word == "TODAY" || word == "TOD") {
        set_today(0);
        return true;
    }
    if (word == "GMT")
        return gmt_part();
    if (word == "DST" || word == "NODST") {
        // A special code is resolved first, so that only the daylight bit changes.
        const OvDate day(m_details.Year, m_details.Month, m_details.DayMonth, m_details.Hour,
                         m_details.Minute, m_details.Second, 0);
        m_details.TimeZone =
            ov_zone_with_dst(ov_resolve_zone(m_details.TimeZone, day), word == "DST");
        m_zoneFixed = true;
        return true;
    }
    if (word == "DEFAULTZONE") {
        m_details.TimeZone = OvZone_Default;
        return true;
    }
    if (word == "LOCAL") {
        m_details.TimeZone = OvZone_Local;
        return true;
    }
    // The current day counts if it is a workday already; NEXT WORKDAY and LAST WORKDAY always move
    // at least one day.
    if (word == "WORKDAY")
        return step_to_workday(1, std::string(), false);
    if (word == "WORKDAYFOR")
        return step_to_workday(1, m_tokens.take_first(), false);
    if (word == "FIXED" || word == "FIXEDFOR") {
        m_fixed = true;
        m_fixedCalendar = word == "FIXED" ? std::string() : m_tokens.take_first();
        return true;
    }
    return false;
}

void DateParse::set_today(int dayShift)
{
    if (m_repeat)
        return;
    const OvDateDetails today(OvDate::now(), OvZone_Keep);
    m_details.Year = today.Year;
    m_details.Month = today.Month;
    m_details.DayMonth = today.DayMonth + dayShift;
}

// The weekday in the current week.
void DateParse::to_weekday(int weekday)
{
    m_details.set_weekday_of_week(weekday, m_details.DayMonth, m_details.Month, m_details.Year);
}

bool DateParse::step_part(int step)
{
    const std::string word = m_tokens.take_first();
    const int weekday = ov_weekday_from_name(word);
    if (weekday >= 0) {
        to_weekday(weekday);
        // The week is counted from the weekday in the current week, not from the nearest one. On a
        // Wednesday, with weeks starting on Monday, NEXT FRIDAY is 2 + 7 = 9 days ahead and LAST
        // FRIDAY is 5 days back.
        m_details.DayMonth += kOvDaysPerWeek * step;
        return true;
    }
    if (word == "WEEK") {
        m_details.DayMonth += kOvDaysPerWeek * step;
        return true;
    }
    if (word == "MONTH") {
        m_details.Month += step;
        return true;
    }
    if (word == "YEAR") {
        m_details.Year += step;
        return true;
    }
    if (word == "WORKDAY")
        return step_to_workday(step, std::string(), true);
    if (word == "WORKDAYFOR")
        return step_to_workday(step, m_tokens.take_first(), true);
    return false;
}

bool DateParse::gmt_part()
{
    int sign = 1;
    if (!m_tokens.take_char('+') && m_tokens.take_char('-'))
        sign = -1;
    int hours = 0;
    int minutes = 0;
    if (next_is_number()) {
        if (!take_number(hours))
            return false;
        if (m_tokens.take_char(':') && !take_number(minutes))
            return false;
    }
    // The sign covers hours and minutes together: "GMT-3:30" gives -(10800 + 1800) = -12600.
    // Nine-digit hours times 3600 would overflow an int, so the product is made in long long
    // before the range check. A bare GMT gives 0.
    const long long offset = sign * (static_cast<long long>(hours) * kOvSecondsPerHour +
                                     static_cast<long long>(minutes) * kOvSecondsPerMinute);
    // Beyond twelve hours the zone would silently become the default one.
    if (offset < -kMaxGmtOffset || offset > kMaxGmtOffset)
        return false;
    m_details.TimeZone = ov_zone_code(static_cast<int>(offset), false, false);
    return true;
}

bool DateParse::number_part()
{
    // What follows the number decides its meaning: a colon makes it a time, a separator a date,
    // then come AM or PM, an ordinal ending, a month name after or just before it, and last a lone
    // year. A matching test takes its token from the list, so the order of the tests matters.
    int n = 0;
    if (!take_number(n))
        return false;
    m_tokens.skip_space();

    if (m_tokens.take_char(':')) {
        m_details.Hour = n;
        m_details.Minute = 0;
        m_details.Second = 0;
        if (!take_number(m_details.Minute))
            return false;
        if (m_tokens.take_char(':') && !take_number(m_details.Second))
            return false;
        // The hour is set again from n when AM or PM follows, so "10:30 PM" becomes 22:30. The
        // fields have no range check here; normalise carries 25:00 into 01:00 of the next day.
        ov_date_take_am_pm(m_tokens, n, m_details);
        return true;
    }

    const auto take_separator = [this] {
        return m_tokens.take_char('-') || m_tokens.take_char('/') || m_tokens.take_char('.');
    };
    if (take_separator()) {
        int day = 0;
        int month = 0;
        if (next_is_alpha()) {
            // With a month name the day always comes first; the settings' order matters only when
            // both are numbers.
            day = n - 1;
            month = ov_month_from_name(m_tokens.take_first());
            if (month < 0)
                return false;
        } else {
            int m = 0;
            if (!take_number(m))
                return false;
            // "12/25" is 25 December in the US order, giving month 11 and day 24 counted from 0.
            // In the other order the month would be 24, which the range check below refuses.
            const bool usOrder = OvDateSettings::instance()->get_us_date();
            month = (usOrder ? n : m) - 1;
            day = (usOrder ? m : n) - 1;
        }
        if (month < 0 || month >= kOvMonthsPerYear)
            return false;
        // A year after a second separator is taken as typed, so "25/12/23" means the year 23.
        // Without that separator the day may still wait for a year in the next part, as in "25/12
        // 2023".
        int year = m_details.Year;
        const bool withYear = take_separator();
        if (withYear && !take_number(year))
            return false;
        if (withYear ? !check_day(day, month, year) : !defer_or_check_day(day, month, year))
            return false;
        m_details.DayMonth = day;
        m_details.Month = month;
        m_details.Year = year;
        return true;
    }

    if (ov_date_take_am_pm(m_tokens, n, m_details)) {
        // Cleared because a reference date may have brought its own minutes: "5 PM" means
        // 17:00:00.
        m_details.Minute = 0;
        m_details.Second = 0;
        return true;
    }

    for (const char* ordinal : kOrdinals) {
        if (!m_tokens.take_text(ordinal))
            continue;
        m_tokens.skip_space();
        // The next word is only looked at and is taken once it proves to be a weekday. "3RD
        // FRIDAY" asks for n = 2 in the current month, while in "3RD DECEMBER" the month stays in
        // the list for the next part.
        const int weekday = m_tokens.first_is_alpha() ? ov_weekday_from_name(m_tokens.first()) : -1;
        if (weekday >= 0) {
            m_tokens.take_first();
            return m_details.set_nth_weekday(weekday, n - 1, m_details.Month, m_details.Year);
        }
        m_details.DayMonth = n - 1;
        return true;
    }

    const int month = m_tokens.first_is_alpha() ? ov_month_from_name(m_tokens.first()) : -1;
    const bool afterMonthName = m_monthNameCounter == 1;
    // Read on 31 January, "Feb 25" first becomes early March, because February has no day 31; the
    // remembered month brings it back to February. The limit lets "Dec 2023" go on to the year
    // below instead of being tried as day 2023.
    if (month >= 0 || (n <= kYearAbove && afterMonthName)) {
        // "25 December" or "Dec 25"; the month named before may have carried the day away.
        const int day = n - 1;
        const int typedMonth = month >= 0 ? month : m_namedMonth;
        if (month >= 0)
            m_tokens.take_first();
        if (!defer_or_check_day(day, typedMonth, m_details.Year))
            return false;
        m_details.DayMonth = day;
        m_details.Month = typedMonth;
        return true;
    }
    if (n > kYearAbove) {
        // The day and month are written again because they were normalised in the old year: "29
        // Feb 2012" read in 2023 stood at 1 March until the year arrived.
        if (m_pendingCounter == 1) {
            if (!check_day(m_pendingDay, m_pendingMonth, n))
                return false;
            m_details.DayMonth = m_pendingDay;
            m_details.Month = m_pendingMonth;
        }
        m_details.Year = n;
        return true;
    }
    // A small number with nothing to explain it, such as a lone "25", makes the text unreadable.
    return false;
}

bool DateParse::offset_part()
{
    if (!m_tokens.take_char(kStepMark))
        return false;
    // A step back is written with both signs, "+-3 days"; a part that starts with a bare minus is
    // refused above.
    const int sign = m_tokens.take_char('-') ? -1 : 1;
    int number = 0;
    if (!take_number(number))
        return false;
    const long long amount = static_cast<long long>(sign) * number;
    const std::string unit = m_tokens.take_first();
    // A colon after the number makes the step a time: "+2:30" adds 2 hours and 30 minutes, and
    // "+-2:30" takes both away.
    if (unit == ":") {
        if (!add_to(m_details.Hour, amount))
            return false;
        if (next_is_number()) {
            if (!take_number(number) || !add_to(m_details.Minute, sign * number))
                return false;
            if (m_tokens.take_char(':') &&
                (!take_number(number) || !add_to(m_details.Second, sign * number)))
                return false;
        }
        return true;
    }
    int OvDateDetails::*detail = nullptr;
    int factor = 1;
    switch (step_unit(unit, detail, factor)) {
    case StepUnit::Detail:
        return add_to(m_details.*detail, amount * factor);
    case StepUnit::Workdays:
        return add_workdays(amount);
    // An unknown unit moves nothing, yet the text remains readable.
    default:
        return true;
    }
}

bool DateParse::take_number(int& value)
{
    if (!next_is_number())
        return false;
    // The length is checked before the conversion, as nine digits always fit an int. On failure
    // the value is untouched, but a number that is too long has already been taken from the list.
    const std::string digits = m_tokens.take_first();
    if (digits.empty() || digits.size() > kMaxDigits)
        return false;
    value = ov_text_to_int(digits);
    return true;
}

bool DateParse::next_is_number()
{
    m_tokens.skip_space();
    return m_tokens.count() > 0 && !m_tokens.first().empty() && m_tokens.first_is_number();
}

bool DateParse::next_is_alpha()
{
    m_tokens.skip_space();
    return m_tokens.count() > 0 && !m_tokens.first().empty() && m_tokens.first_is_alpha();
}

bool DateParse::year_follows()
{
    // Looks ahead without taking the number, dropping only the space before it. In "25 Dec 10:30"
    // the 10 is no year, so the day is checked in the current one.
    return next_is_number() && m_tokens.first().size() <= kMaxDigits &&
           ov_text_to_int(m_tokens.first()) > kYearAbove;
}

// A day typed with its month must exist in that month: in the year that the next part gives
// ("29 Feb 2012"), or else in the current one.
bool DateParse::defer_or_check_day(int day, int month, int year)
{
    if (!year_follows())
        return check_day(day, month, year);
    m_pendingDay = day;
    m_pendingMonth = month;
    m_pendingCounter = 2; // counted down once before the year is read
    return true;
}

bool DateParse::step_to_workday(int direction, const std::string& calendar, bool atLeastOneStep)
{
    for (int steps = 0;; ++steps) {
        // The first test is skipped when a step is required, so a current day that is a workday
        // does not end the search. Normalising after each step gives the test a real date with its
        // weekday, also across month ends.
        if ((steps > 0 || !atLeastOneStep) && ov_is_workday(m_test, m_details, calendar))
            return true;
        if (steps == kMaxDaySteps)
            return false;
        m_details.DayMonth += direction;
        m_details.normalise();
    }
}

bool DateParse::add_workdays(long long amount)
{
    const int direction = amount < 0 ? -1 : 1;
    long long remaining = amount < 0 ? -amount : amount;
    // Only workdays lower the count, but each day passed uses up a step: with weekends off, two
    // workdays from a Friday pass Saturday and Sunday and end on Tuesday after four steps. An
    // amount of 0 leaves the date alone, and more than 10000 workdays always fails.
    for (int steps = 0; remaining > 0; ++steps) {
        if (steps == kMaxDaySteps)
            return false;
        m_details.DayMonth += direction;
        m_details.normalise();
        if (ov_is_workday(m_test, m_details, std::string()))
            --remaining;
    }
    return true;
}

bool DateParse::check_day(int day, int month, int year) const
{
    // The day counts from 0, so 29 February is day 28 and passes only when the month has 29 days.
    return day >= 0 && day < ov_days_in_month(month, year);
}

} // namespace

bool OvDateStep::read(const std::string& text)
{
    // Cleared first, so that after a failed read the method after gives the invalid date instead
    // of repeating an earlier step.
    m_detail = nullptr;
    // The mark is put in front so that the text reads like a step within a date: "-2 weeks"
    // becomes "+-2 weeks".
    std::string cleaned = kStepMark + text;
    ov_clean_whitespace(cleaned, true, true, true, true);
    OvTokenSet tokens;
    ov_date_tokenise(tokens, cleaned);
    if (!tokens.take_char(kStepMark))
        return false;
    const int sign = tokens.take_char('-') ? -1 : 1;
    tokens.skip_space();
    if (tokens.count() == 0 || tokens.first().empty() || !tokens.first_is_number())
        return false;
    const std::string digits = tokens.take_first();
    tokens.skip_space();
    if (digits.size() > kMaxDigits || tokens.count() == 0 || !tokens.first_is_alpha())
        return false;
    int OvDateDetails::*detail = nullptr;
    int factor = 1;
    // Workday steps are refused, because the step is kept as one field and one amount and has no
    // workday test to count with.
    if (step_unit(tokens.take_first(), detail, factor) != StepUnit::Detail)
        return false;
    tokens.skip_space();
    if (tokens.count() > 0)
        return false;
    m_detail = detail;
    // The factor is multiplied in here, so "-2 weeks" is kept as -14 on DayMonth.
    m_amount = static_cast<long long>(sign) * ov_text_to_int(digits) * factor;
    return true;
}

OvDate OvDateStep::after(const OvDate& date) const
{
    OvDateDetails details;
    details.set_from_date(date, OvZone_Keep);
    // The step moves a calendar field in the date's own zone, not a fixed number of seconds. One
    // month from 31 January is day 31 of February, which normalise carries to 3 March, or 2 March
    // in a leap year.
    if (!m_detail || !add_to(details.*m_detail, m_amount))
        return OvDate::invalid_date();
    details.normalise();
    if (!in_years(details))
        return OvDate::invalid_date();
    return finished_date(details, false);
}

OvDate OvDateParser::parse(const std::string& text, const OvWorkdayTest* test,
                           const OvDate* relativeTo)
{
    std::string cleaned = text;
    ov_clean_whitespace(cleaned, true, true, true, true);
    // Without this test an empty text would pass as one with no parts and give the starting date,
    // today at noon or the reference date.
    if (cleaned.empty())
        return OvDate::max_date();
    return DateParse(test).run(cleaned, relativeTo);
}

std::ostream& OvDateParser::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDateParser", out, indent);
    return dump.flush();
}

std::ostream& operator<<(std::ostream& out, const OvDateParser& parser)
{
    return parser.dump(out, 0);
}

void ov_date_tokenise(OvTokenSet& tokens, const std::string& text)
{
    const int length = static_cast<int>(text.size());
    int pos = 0;
    // A token ends where the kind of character changes, so "25Dec" splits into a number and a
    // word, and "3RD" into 3 and its ending. Characters of no other kind become tokens of their
    // own, which lets the parser test for signs and separators one at a time.
    while (pos < length) {
        const char c = text[size_t(pos)];
        if (ov_date_is_digit(c))
            pos = tokens.add_number(text, pos, 0);
        else if (ov_date_is_letter(c))
            pos = tokens.add_word(text, pos, true, 0);
        else if (c == ' ' || c == '\t' || c == '\n')
            pos = tokens.add_space(text, pos);
        else {
            tokens.add_char(c, 0);
            ++pos;
        }
    }
}

bool ov_date_take_am_pm(OvTokenSet& tokens, int hour, OvDateDetails& details)
{
    if (tokens.take_text("AM")) {
        // 12 AM is hour 0 and 12 PM stays 12, while 5 PM becomes 17. An hour already above 12 is
        // kept with PM, so "15:00 PM" is still 15:00. Minutes and seconds are left to the caller.
        details.Hour = hour == kHoursOnClock ? 0 : hour;
        return true;
    }
    if (tokens.take_text("PM")) {
        details.Hour = hour < kHoursOnClock ? hour + kHoursOnClock : hour;
        return true;
    }
    return false;
}

} // namespace Orvalin
