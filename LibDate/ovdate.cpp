#include "ovdate.h"

#include "ovcalendar.h"
#include "ovdatedetails.h"
#include "ovdateparser.h"
#include "ovdatesettings.h"
#include "ovdatetext_p.h"
#include "overrcodes.h"
#include "overrfunctions.h"
#include "ovindent.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

namespace Orvalin {

namespace {

constexpr int kHoursOnClock = 12;        // the 12-hour clock of %I, %l, %p and %P
constexpr int kCenturyYears = 100;       // %y shows the year within its century
constexpr size_t kOldFormMaxLength = 11; // texts up to this length are seconds since 1970
constexpr size_t kFieldWidths[] = {2, 2, 2, 2, 2, 5, 6}; // s, min, h, day, month, year, zone
constexpr size_t kFormLength = 21;                       // the sum of the field widths
// The codes of the sequences a format's text is searched for, in the order they are replaced;
// the zone's "%z" and "%Z" come last.
const char* const kSequenceOrder = "aAbdeHIjklmMnpPsSuwWyY";
// The date a refused move names, whatever the settings' format shows.
const char* const kArithmeticFormat = "%d-%b-%Y %H:%M:%S";

long long floor_div(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

struct NowCache {
    bool built = false;
    std::time_t second = 0;
    OvDate date;
};

NowCache& now_cache()
{
    static NowCache cache;
    return cache;
}

OvDate::Clock g_clock = nullptr;

long long epoch_days()
{
    return ov_days_since_year_zero(kOvEpochYear, 0);
}

void replace_all(std::string& text, const std::string& sequence, const std::string& value)
{
    size_t pos = text.find(sequence);
    while (pos != std::string::npos) {
        text.replace(pos, sequence.size(), value);
        pos = text.find(sequence, pos + value.size());
    }
}

// The value in at least width characters, as printf's "%0*lld" (fill '0') or "%*lld" (fill ' ')
// writes it: a summary writes three dates for each of thousands of columns.
void append_number(std::string& text, long long value, int width, char fill)
{
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const char* begin = digits;
    const int padding = width - static_cast<int>(end - digits);
    if (fill == '0' && value < 0)
        text += *begin++; // the zeros go between the sign and the digits
    if (padding > 0)
        text.append(static_cast<size_t>(padding), fill);
    text.append(begin, end);
}

// Where each field of the form begins.
constexpr std::array<size_t, std::size(kFieldWidths)> kFieldStarts = [] {
    std::array<size_t, std::size(kFieldWidths)> starts{};
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] = starts[i - 1] + kFieldWidths[i - 1];
    return starts;
}();

// The digits of a field; each width is a constant, so the sum is unrolled.
inline long long field_digits(const char* at, size_t width)
{
    constexpr int kDecimal = 10;
    long long value = 0;
    for (size_t i = 0; i < width; ++i)
        value = value * kDecimal + (at[i] - '0');
    return value;
}

template <size_t... Field>
void add_up_fields(const char* text, long long (&fields)[std::size(kFieldWidths)],
                   std::index_sequence<Field...>)
{
    ((fields[Field] = field_digits(text + kFieldStarts[Field], kFieldWidths[Field])), ...);
}

// The whole form in plain digits, as the writer puts it, each field as ov_date_read_field would
// read it; false for any other text.
bool plain_fields(std::string_view text, long long (&fields)[std::size(kFieldWidths)])
{
    constexpr unsigned char kDigits = 10;
    if (text.size() != kFormLength)
        return false;
    unsigned char notDigit = 0;
    for (size_t i = 0; i < kFormLength; ++i)
        notDigit |= static_cast<unsigned char>(text[i] - '0') >= kDigits;
    if (notDigit)
        return false;
    add_up_fields(text.data(), fields, std::make_index_sequence<std::size(kFieldWidths)>());
    return true;
}

// The current form: the fields by their widths, in UTC, then the zone code.
bool read_form(std::string_view text, OvDate& date)
{
    if (text.size() > kFormLength)
        return false;
    long long fields[std::size(kFieldWidths)] = {};
    if (!plain_fields(text, fields)) {
        size_t pos = 0;
        for (size_t i = 0; i < std::size(kFieldWidths); ++i) {
            if (!ov_date_read_field(text, pos, kFieldWidths[i], fields[i]))
                return false;
            pos += kFieldWidths[i];
        }
    }
    date.set(int(fields[5]), int(fields[4]), int(fields[3]), int(fields[2]), int(fields[1]),
             int(fields[0]), 0);
    date.set_zone(int(fields[6]));
    return true;
}

// The older form: seconds since 1970, shown in the default zone with the daylight-saving bit
// that the system's rule gives that local day.
bool read_old_form(std::string_view text, OvDate& date)
{
    long long seconds = 0;
    if (!ov_date_read_field(text, 0, text.size(), seconds))
        return false;
    date.set_time_t(static_cast<std::time_t>(seconds), OvZone_Default);
    const OvDateDetails local(date, OvZone_Keep);
    date.set_zone(
        ov_zone_with_dst(date.get_zone(), ov_is_dst(local.DayMonth, local.Month, local.Year)));
    return true;
}

} // namespace

OvDate::OvDate(int year, int month, int day, int hour, int minute, int second, int zone)
{
    set(year, month, day, hour, minute, second, zone);
}

OvDate::OvDate(const std::string& text, const OvWorkdayTest* test, const OvDate* relativeTo)
{
    parse(text, test, relativeTo);
}

OvDate OvDate::from_text(const std::string& text)
{
    return OvDateParser::parse(text, nullptr, nullptr);
}

OvDate OvDate::now()
{
    const std::time_t second = g_clock ? g_clock() : std::time(nullptr);
    NowCache& cache = now_cache();
    if (!cache.built || cache.second != second) {
        cache.date.set_time_t(second, OvZone_Default);
        cache.second = second;
        cache.built = true;
    }
    return cache.date;
}

void OvDate::set_clock(Clock clock)
{
    g_clock = clock;
    now_cache().built = false;
}

void OvDate::set_zone(int zone)
{
    m_zone = ov_resolve_zone(zone, *this);
}

void OvDate::set_null()
{
    m_year = 0;
    m_day = 0;
    m_seconds = 0;
}

void OvDate::set_max()
{
    m_year = kMaxYear;
    m_day = 0;
    m_seconds = 0;
}

void OvDate::set_invalid()
{
    m_year = kInvalidYear;
    m_day = 0;
    m_seconds = 0;
}

bool OvDate::is_null() const
{
    return m_year == 0 && m_day == 0 && m_seconds == 0;
}

bool OvDate::is_max() const
{
    return m_year == kMaxYear && m_day == 0 && m_seconds == 0;
}

bool OvDate::is_invalid() const
{
    return m_year == kInvalidYear && m_day == 0 && m_seconds == 0;
}

bool OvDate::is_valid() const
{
    return !is_null() && !is_max() && !is_invalid();
}

bool OvDate::in_year_range() const
{
    return m_year >= kMinYear && m_year <= kMaxYear;
}

void OvDate::set(int year, int month, int day, int hour, int minute, int second, int zone)
{
    long long seconds = static_cast<long long>(hour) * kOvSecondsPerHour +
                        static_cast<long long>(minute) * kOvSecondsPerMinute + second;
    ov_date_to_day_of_year(year, month, day, m_year, m_day);
    // The zone is resolved against the local day, so the local zone takes that day's rule.
    set_zone(zone);
    seconds -= ov_zone_offset(m_zone, true);
    set_normalised(m_day, seconds);
}

void OvDate::normalise()
{
    set_normalised(m_day, m_seconds);
}

void OvDate::set_normalised(long long day, long long seconds)
{
    // Already within its day and its year, as most are: nothing carries.
    if (seconds >= 0 && seconds < kOvSecondsPerDay && day >= 0 && day < ov_days_in_year(m_year)) {
        m_day = static_cast<int>(day);
        m_seconds = static_cast<int>(seconds);
        return;
    }
    day += floor_div(seconds, kOvSecondsPerDay);
    m_seconds = static_cast<int>(seconds - floor_div(seconds, kOvSecondsPerDay) * kOvSecondsPerDay);
    ov_year_and_day(ov_days_since_year_zero(m_year, day), m_year, m_day);
}

bool OvDate::operator<(const OvDate& other) const
{
    if (m_year != other.m_year)
        return m_year < other.m_year;
    if (m_day != other.m_day)
        return m_day < other.m_day;
    return m_seconds < other.m_seconds;
}

bool OvDate::operator<=(const OvDate& other) const
{
    return !(other < *this);
}

bool OvDate::operator>(const OvDate& other) const
{
    return other < *this;
}

bool OvDate::operator>=(const OvDate& other) const
{
    return !(*this < other);
}

bool OvDate::operator==(const OvDate& other) const
{
    return m_year == other.m_year && m_day == other.m_day && m_seconds == other.m_seconds &&
           m_zone == other.m_zone;
}

bool OvDate::operator!=(const OvDate& other) const
{
    return !(*this == other);
}

OvDate OvDate::moved(const OvDuration& duration) const
{
    OvDate date(*this);
    date.set_normalised(static_cast<long long>(m_day) + duration.get_days(),
                        static_cast<long long>(m_seconds) + duration.get_seconds());
    return date;
}

bool OvDate::can_move(const OvDuration& duration) const
{
    return moved(duration).in_year_range();
}

OvDate& OvDate::operator+=(const OvDuration& duration)
{
    const OvDate date = moved(duration);
    if (!date.in_year_range()) {
        // The marker dates format as no text; their fixed form names them.
        std::string shown = format(kArithmeticFormat);
        if (shown.empty())
            ov_srl_format(shown, *this);
        ov_err_error(OvErrC_InvalidValue, OV_HERE,
                     "The date %s moved by %s falls outside the years %d to %d.", shown.c_str(),
                     duration.to_text(true).c_str(), kMinYear, kMaxYear);
        return *this;
    }
    *this = date;
    return *this;
}

OvDate& OvDate::operator-=(const OvDuration& duration)
{
    return *this += OvDuration(-duration.total_seconds());
}

OvDate OvDate::operator+(const OvDuration& duration) const
{
    OvDate date(*this);
    return date += duration;
}

OvDate OvDate::operator-(const OvDuration& duration) const
{
    OvDate date(*this);
    return date -= duration;
}

OvDuration OvDate::to_duration() const
{
    return OvDuration(m_seconds, ov_days_since_year_zero(m_year, m_day));
}

OvDuration operator-(const OvDate& a, const OvDate& b)
{
    const long long days = ov_days_since_year_zero(a.get_year(), a.get_day_of_year()) -
                           ov_days_since_year_zero(b.get_year(), b.get_day_of_year());
    return OvDuration(static_cast<long long>(a.get_seconds()) - b.get_seconds(), days);
}

std::time_t OvDate::to_time_t() const
{
    if (!is_valid())
        return 0;
    const long long days = ov_days_since_year_zero(m_year, m_day) - epoch_days();
    return static_cast<std::time_t>(days * kOvSecondsPerDay + m_seconds);
}

void OvDate::set_time_t(std::time_t seconds, int zone)
{
    m_year = kOvEpochYear;
    set_normalised(0, seconds);
    set_zone(zone);
}

std::string OvDate::format(const std::string& format) const
{
    if (is_max() || is_invalid())
        return std::string();
    const std::string& pattern =
        format.empty() ? OvDateSettings::instance()->get_date_format() : format;
    const OvDateDetails local(*this, OvZone_Keep);
    const int hour12 = local.Hour % kHoursOnClock == 0 ? kHoursOnClock : local.Hour % kHoursOnClock;
    const bool morning = local.Hour < kHoursOnClock;
    const int isoWeekday = (local.DayWeek + kOvDaysPerWeek - 1) % kOvDaysPerWeek + 1;
    // The text of one sequence "%" code, but for the zone's; false for a code of none.
    const auto value = [&](char code, std::string& text) {
        switch (code) {
        case 'a':
            text += ov_weekday_name(local.DayWeek, true);
            break;
        case 'A':
            text += ov_weekday_name(local.DayWeek, false);
            break;
        case 'b':
            text += ov_month_name(local.Month, true);
            break;
        case 'd':
            append_number(text, local.DayMonth + 1, 2, '0');
            break;
        case 'e':
            append_number(text, local.DayMonth + 1, 2, ' ');
            break;
        case 'H':
            append_number(text, local.Hour, 2, '0');
            break;
        case 'I':
            append_number(text, hour12, 2, '0');
            break;
        case 'j':
            append_number(text, local.DayYear + 1, 3, '0');
            break;
        case 'k':
            append_number(text, local.Hour, 2, '0');
            break;
        case 'l':
            append_number(text, hour12, 2, ' ');
            break;
        case 'm':
            append_number(text, local.Month + 1, 2, '0');
            break;
        case 'M':
            append_number(text, local.Minute, 2, '0');
            break;
        case 'n':
            text += '\n';
            break;
        case 'p':
            text += morning ? "AM" : "PM";
            break;
        case 'P':
            text += morning ? "am" : "pm";
            break;
        case 's':
            append_number(text, static_cast<long long>(to_time_t()), 0, '0');
            break;
        case 'S':
            append_number(text, local.Second, 2, '0');
            break;
        case 'u':
            append_number(text, isoWeekday, 0, '0');
            break;
        case 'w':
            append_number(text, local.DayWeek, 0, '0');
            break;
        case 'W':
            append_number(text, local.WeekYear, 3, '0');
            break;
        case 'y':
            append_number(text, local.Year % kCenturyYears, 2, '0');
            break;
        case 'Y':
            append_number(text, local.Year, 4, '0');
            break;
        default:
            return false;
        }
        return true;
    };
    // Dates in the machine's own zone show no zone in "%z".
    const bool ownZone =
        ov_zone_same_offset(m_zone, OvDateSettings::instance()->get_local_time_zone());
    std::string text;
    if (pattern.find("%%") == std::string::npos) {
        // No value holds a '%', so without "%%" one pass gives what replacing each sequence
        // everywhere in turn gives, a title or a period written per column at a fraction.
        text.reserve(pattern.size() + pattern.size() / 2);
        for (size_t i = 0; i < pattern.size(); ++i) {
            const char code = i + 1 < pattern.size() && pattern[i] == '%' ? pattern[i + 1] : 0;
            if (code == 'z' || code == 'Z') {
                if (code == 'Z' || !ownZone)
                    text += ov_zone_name(m_zone, OvZone_Keep);
                else if (!text.empty() && text.back() == ' ')
                    text.pop_back();
                ++i;
            } else if (code != 0 && value(code, text)) {
                ++i;
            } else {
                text += pattern[i];
            }
        }
        return text;
    }
    text = pattern;
    for (const char code : std::string_view(kSequenceOrder)) {
        const char sequence[] = {'%', code, 0};
        if (text.find(sequence) == std::string::npos)
            continue;
        std::string shown;
        value(code, shown);
        replace_all(text, sequence, shown);
    }
    if (ownZone) {
        replace_all(text, " %z", "");
        replace_all(text, "%z", "");
    } else {
        replace_all(text, "%z", ov_zone_name(m_zone, OvZone_Keep));
    }
    replace_all(text, "%Z", ov_zone_name(m_zone, OvZone_Keep));
    return text;
}

bool OvDate::parse(const std::string& text, const OvWorkdayTest* test, const OvDate* relativeTo)
{
    *this = OvDateParser::parse(text, test, relativeTo);
    return !is_invalid();
}

std::ostream& OvDate::dump(std::ostream& out, int indent) const
{
    const std::string margin = ov_indent_text(indent);
    out << margin << "OvDate\n";
    out << margin << " Date: " << format(std::string()) << "\n";
    out << margin << " Zone: " << m_zone << "\n";
    return out;
}

namespace {

// The stored form of a date, field by field.
void format_stored(std::string& text, const OvDate& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    ov_day_of_year_to_date(date.get_day_of_year(), date.get_year(), year, month, day);
    const int seconds = date.get_seconds();
    const int fields[] = {seconds % kOvSecondsPerMinute,
                          seconds / kOvSecondsPerMinute % kOvMinutesPerHour,
                          seconds / kOvSecondsPerHour,
                          day,
                          month,
                          year,
                          date.get_zone()};
    static_assert(std::size(fields) == std::size(kFieldWidths));
    // Each field zero-padded to its width, as "%02d%02d%02d%02d%02d%05d%06d" writes them; a
    // save writes millions of dates, so only a field that does not fit goes through printf.
    text.assign(kFormLength, '0');
    size_t end = 0;
    for (size_t i = 0; i < std::size(fields); ++i) {
        end += kFieldWidths[i];
        char digits[kFormLength];
        char* last = std::to_chars(digits, digits + sizeof digits, fields[i]).ptr;
        const size_t count = static_cast<size_t>(last - digits);
        if (fields[i] < 0 || count > kFieldWidths[i]) {
            char buffer[96];
            const int length =
                std::snprintf(buffer, sizeof buffer, "%02d%02d%02d%02d%02d%05d%06d", fields[0],
                              fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]);
            text.assign(buffer, static_cast<size_t>(std::clamp(length, 0, int(sizeof buffer) - 1)));
            return;
        }
        std::copy(digits, last, text.begin() + static_cast<std::ptrdiff_t>(end - count));
    }
}

// Most stored dates of a file say "never": that text is made once, by the writer, for the
// writing and the reading alike.
const std::string& never_text()
{
    static const std::string kText = [] {
        std::string made;
        format_stored(made, OvDate::max_date());
        return made;
    }();
    return kText;
}

} // namespace

void ov_srl_format(std::string& text, const OvDate& date)
{
    if (date.is_max() && date.get_zone() == OvDate::max_date().get_zone()) {
        text = never_text();
        return;
    }
    format_stored(text, date);
}

std::ostream& operator<<(std::ostream& out, const OvDate& date)
{
    std::string text;
    ov_srl_format(text, date);
    return out << text;
}

namespace {

// Nothing to read is a failed read; the date keeps its value rather than becoming 1970. So is a
// date that would not be written back as itself.
bool read_stored(std::string_view text, OvDate& date)
{
    OvDate read;
    const bool whole =
        !text.empty() &&
        (text.size() > kOldFormMaxLength ? read_form(text, read) : read_old_form(text, read));
    if (!whole || !read.in_year_range())
        return false;
    date = read;
    return true;
}

bool is_stored_date_char(char c)
{
    return ov_date_is_digit(c) || c == '-';
}

} // namespace

std::istream& operator>>(std::istream& in, OvDate& date)
{
    std::string text;
    for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
        if (!is_stored_date_char(char(c)))
            break;
        text += char(in.get());
    }
    if (!read_stored(text, date))
        in.setstate(std::ios::failbit);
    return in;
}

bool OvDate::read_written_form(std::string_view text, OvDate& date)
{
    if (text == never_text()) {
        date = max_date();
        return true;
    }
    long long fields[std::size(kFieldWidths)] = {};
    if (!plain_fields(text, fields))
        return false;
    enum { kSecond, kMinute, kHour, kDayOfMonth, kMonth, kYear, kZone };
    // The whole form's fields are below 10^6, so the time of day cannot overflow.
    const long long seconds =
        fields[kHour] * kOvSecondsPerHour + fields[kMinute] * kOvSecondsPerMinute + fields[kSecond];
    // A time past its day and a zone code that is not a real one ask for set's carrying and the
    // zone's resolving; such texts go the general way. With a real zone of its own and the date
    // set in UTC, set does no more than find the day of the year.
    if (seconds >= kOvSecondsPerDay || fields[kZone] > kOvZoneCodeLimit)
        return false;
    int year = 0;
    int day = 0;
    ov_date_to_day_of_year(int(fields[kYear]), int(fields[kMonth]), int(fields[kDayOfMonth]), year,
                           day);
    const OvDate read(Fields{year, day, int(seconds), int(fields[kZone])});
    if (!read.in_year_range())
        return false;
    date = read;
    return true;
}

int ov_srl_parse(std::string_view text, OvDate& date)
{
    // Nearly every stored date is in the form as written, "never" included: read straight.
    if (OvDate::read_written_form(text, date))
        return OvErrC_ok;
    const auto end =
        std::find_if_not(text.begin(), text.end(), [](char c) { return is_stored_date_char(c); });
    return read_stored(text.substr(0, static_cast<size_t>(end - text.begin())), date)
               ? OvErrC_ok
               : OvErrC_okEndOfFile;
}

} // namespace Orvalin
