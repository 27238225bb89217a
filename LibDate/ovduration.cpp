/*
 * Represents a length of time as days and seconds, and converts it to and from typed text and a
 * fixed text form. Construction, arithmetic and parsing all end in set, which gives both parts the
 * same sign and keeps the seconds below one day; the comparisons depend on that. Typed text is cut
 * into tokens, gathered into fields and then summed to seconds, where a typed day counts as a
 * working day from the date settings. Elsewhere a day is 24 hours, so to_text shows days as hours.
 */
#include "ovduration.h"

#include "ovcalendar.h"
#include "ovdatesettings.h"
#include "ovdatetext_p.h"
#include "ovdump.h"
#include "textutils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kHalfHour = 1800;        // as_hours rounds to the nearest hour
constexpr size_t kFieldWidth = 8;      // characters per part of the fixed text form
constexpr size_t kFormLength = 16;     // the days and the seconds, before the end mark
constexpr char kFormEnd = '@';         // ends the fixed text form
constexpr double kMaxFieldValue = 1e9; // larger typed values are typos, not durations
constexpr char kSingleCharTokens[] = "#+-/:";

// The fields of a typed duration in the order that numbers without a unit fill them.
enum Field { Hours, Minutes, Seconds, Days, FieldCount };

// Collects the numbers of one typed text. The given flags are kept apart from the values so that a
// typed 0 still occupies its field when later numbers without a unit look for a free one.
struct TypedFields {
    bool given[FieldCount] = {};
    long long value[FieldCount] = {};

    // A second value for the same field replaces the first; they are not added.
    void store(Field field, long long amount)
    {
        given[field] = true;
        value[field] = amount;
    }

    // Hours and minutes hand their fraction on to the next smaller field, days theirs to
    // seconds of a working day; rounding to whole seconds keeps 1.7h from losing a second.
    void store_value(Field field, double amount, int workSecondsPerDay)
    {
        switch (field) {
        case Hours:
        case Minutes: {
            const int unit = field == Hours ? kOvSecondsPerHour : kOvSecondsPerMinute;
            // Splitting whole seconds avoids fractions: 1.7 hours is 6120 seconds, giving 1 hour
            // and a rest of 2520, which is 42 minutes.
            const long long seconds = std::llround(amount * unit);
            store(field, seconds / unit);
            const long long rest = seconds % unit;
            if (rest > 0) {
                if (field == Hours) {
                    store(Minutes, rest / kOvSecondsPerMinute);
                    // Seconds are marked as given only when there are some, which leaves the field
                    // free for a next number. "1.5 20" becomes 1 hour, 30 minutes and 20 seconds.
                    if (rest % kOvSecondsPerMinute > 0)
                        store(Seconds, rest % kOvSecondsPerMinute);
                } else {
                    store(Seconds, rest);
                }
            }
            break;
        }
        case Seconds:
            // A fraction of a second is dropped, as there is no smaller field to take it.
            store(Seconds, static_cast<long long>(amount));
            break;
        case Days: {
            const double whole = std::trunc(amount);
            store(Days, static_cast<long long>(whole));
            // With a working day of 8 hours, 1.5 days stores 1 day and 0.5 * 28800 = 14400
            // seconds, 12 hours in all.
            if (amount > whole)
                store(Seconds, std::llround((amount - whole) * workSecondsPerDay));
            break;
        }
        case FieldCount:
            break;
        }
    }
};

bool starts_number(const std::string& token)
{
    return !token.empty() && (ov_date_is_digit(token[0]) || token[0] == '.');
}

bool all_digits(const std::string& token)
{
    return !token.empty() && std::all_of(token.begin(), token.end(), ov_date_is_digit);
}

// Whether the tokens from first on are what to_text writes: hours and minutes, perhaps seconds,
// each in digits, with ':' between.
bool is_clock_form(const OvPtrArray<std::string>& tokens, int first)
{
    constexpr int kHoursMinutes = 3;        // "1" ":" "30"
    constexpr int kHoursMinutesSeconds = 5; // "1" ":" "30" ":" "15"
    const int count = tokens.length() - first;
    if (count != kHoursMinutes && count != kHoursMinutesSeconds)
        return false;
    for (int i = 0; i < count; ++i) {
        const std::string& token = *tokens[first + i];
        // Separators stand at the odd positions, counted from first.
        const bool separator = i % 2 == 1;
        if (separator ? token != ":" : !all_digits(token))
            return false;
    }
    return true;
}

// Whether a normalised duration of so many days has a text form in every writer.
bool days_in_range(long long days)
{
    // Applied before a result is accepted, by parse to the summed seconds and by the stream reader
    // to the normalised days.
    return days >= -OvDuration::kMaxDays && days <= OvDuration::kMaxDays;
}

} // namespace

OvDuration::OvDuration(long long seconds, long long days)
{
    set(seconds, days);
}

// Brings any mix of days and seconds to the one stored form, in which equal lengths have equal
// fields. The resulting days must fit an int.
void OvDuration::set(long long seconds, long long days)
{
    if (seconds <= -kOvSecondsPerDay || seconds >= kOvSecondsPerDay) {
        // Division truncates towards zero and the remainder keeps the sign, so 90000 seconds
        // become 1 day and 3600 seconds, and -90000 become -1 day and -3600.
        days += seconds / kOvSecondsPerDay;
        seconds %= kOvSecondsPerDay;
    }
    // Mixed signs are settled by moving one day across: 1 day and -3600 seconds become 0 days and
    // 82800 seconds. Once is enough, because the seconds are already less than a day.
    if (days < 0 && seconds > 0) {
        seconds -= kOvSecondsPerDay;
        days += 1;
    } else if (days > 0 && seconds < 0) {
        seconds += kOvSecondsPerDay;
        days -= 1;
    }
    m_seconds = static_cast<int>(seconds);
    m_days = static_cast<int>(days);
}

long long OvDuration::total_seconds() const
{
    // Widened before multiplying, since the seconds of about 24856 days no longer fit a 32-bit
    // int.
    return static_cast<long long>(m_days) * kOvSecondsPerDay + m_seconds;
}

double OvDuration::as_days() const
{
    return m_days + m_seconds / double(kOvSecondsPerDay);
}

long long OvDuration::as_hours() const
{
    return static_cast<long long>(m_days) * kOvHoursPerDay +
           (m_seconds + kHalfHour) / kOvSecondsPerHour;
}

bool OvDuration::operator<(const OvDuration& other) const
{
    // Comparing field by field is correct only because set leaves one form for each length.
    return m_days < other.m_days || (m_days == other.m_days && m_seconds < other.m_seconds);
}

bool OvDuration::operator<=(const OvDuration& other) const
{
    return !(other < *this);
}

bool OvDuration::operator>(const OvDuration& other) const
{
    return other < *this;
}

bool OvDuration::operator>=(const OvDuration& other) const
{
    return !(*this < other);
}

bool OvDuration::operator==(const OvDuration& other) const
{
    return m_days == other.m_days && m_seconds == other.m_seconds;
}

bool OvDuration::operator!=(const OvDuration& other) const
{
    return !(*this == other);
}

OvDuration OvDuration::operator+(const OvDuration& other) const
{
    // The sums are formed in long long so that they cannot overflow before set carries the seconds
    // into days.
    return OvDuration(static_cast<long long>(m_seconds) + other.m_seconds,
                      static_cast<long long>(m_days) + other.m_days);
}

OvDuration OvDuration::operator-(const OvDuration& other) const
{
    return OvDuration(static_cast<long long>(m_seconds) - other.m_seconds,
                      static_cast<long long>(m_days) - other.m_days);
}

OvDuration& OvDuration::operator+=(const OvDuration& other)
{
    return *this = *this + other;
}

OvDuration& OvDuration::operator-=(const OvDuration& other)
{
    return *this = *this - other;
}

OvDuration OvDuration::operator*(double factor) const
{
    // The fraction of the days turns into seconds; rounding is to the nearest second in both
    // directions, so that scaling by a negative factor mirrors scaling by a positive one.
    const double days = factor * m_days;
    // Half of 3 days is 1.5: 1 whole day, with 43200 seconds for the rest. Truncation goes towards
    // zero, so -1.5 gives -1 day and -43200 seconds.
    const double wholeDays = std::trunc(days);
    const long long seconds =
        std::llround(factor * m_seconds) + std::llround((days - wholeDays) * kOvSecondsPerDay);
    return OvDuration(seconds, static_cast<long long>(wholeDays));
}

double OvDuration::operator/(const OvDuration& other) const
{
    const double divisor = other.as_days();
    // Dividing by a zero length gives 0 instead of an infinity or NaN.
    return divisor == 0.0 ? 0.0 : as_days() / divisor;
}

std::string OvDuration::to_text(bool withSeconds) const
{
    // A negative length shows its sign once, in front of the hours.
    const bool negative = total_seconds() < 0;
    // Working on the magnitude keeps a minus sign out of the minutes and seconds: -5400 seconds
    // print as "-01:30". The hours are not limited to 24, so a day and a half is "36:00".
    const long long magnitude = negative ? -total_seconds() : total_seconds();
    const long long hours = magnitude / kOvSecondsPerHour;
    const int rest = static_cast<int>(magnitude % kOvSecondsPerHour);
    char buffer[64];
    // Seconds that are not zero are shown even when not asked for, so the text does not lose them.
    if (withSeconds || rest % kOvSecondsPerMinute != 0)
        std::snprintf(buffer, sizeof buffer, "%s%02lld:%02d:%02d", negative ? "-" : "", hours,
                      rest / kOvSecondsPerMinute, rest % kOvSecondsPerMinute);
    else
        std::snprintf(buffer, sizeof buffer, "%s%02lld:%02d", negative ? "-" : "", hours,
                      rest / kOvSecondsPerMinute);
    return buffer;
}

// Sets the duration in every case: to the default with true for blank text, to the default with
// false for text it refuses, and otherwise to the sum of the fields.
bool OvDuration::parse(const std::string& text, int defaultSeconds)
{
    OvPtrArray<std::string> tokens;
    ov_duration_tokenise(tokens, text);
    bool blank = true;
    // Tested on the text itself, because the tokeniser drops characters it does not know. A lone
    // "?" yields no token, yet it must be refused and not taken as blank.
    for (char c : text)
        blank = blank && (c == ' ' || c == '\t' || c == '\n' || c == '\r');

    const double workHours = OvDateSettings::instance()->get_work_hours();
    const int workSecondsPerDay = static_cast<int>(workHours * kOvSecondsPerHour);
    // The sign that to_text writes before the hours; any other minus sign is a typo.
    const bool negative = tokens.length() > 0 && *tokens[0] == "-" && is_clock_form(tokens, 1);
    TypedFields fields;
    bool refused = false;
    bool anyNumber = false;
    for (int i = negative ? 1 : 0; i < tokens.length(); ++i) {
        const std::string& token = *tokens[i];
        // A leading sign that was accepted is skipped by the loop's start index, so a minus seen
        // here refuses the text.
        if (token == "-")
            refused = true;
        if (!starts_number(token))
            continue;
        double amount = 0.0;
        const auto read = std::from_chars(token.data(), token.data() + token.size(), amount);
        // A token such as a lone "." is not a number and is passed over; it does not count towards
        // anyNumber.
        if (read.ec != std::errc())
            continue;
        // The limit also keeps the conversions to long long and the final sum well within range.
        if (amount > kMaxFieldValue) {
            refused = true;
            continue;
        }
        anyNumber = true;
        const std::string* next = i + 1 < tokens.length() ? tokens[i + 1] : nullptr;
        // A word right after the number is its unit, and only its first letter counts, already in
        // upper case from the tokeniser: "3h" and "3 hours" are the same. Other first letters
        // refuse the whole text.
        if (next && !next->empty() && ov_date_is_letter((*next)[0])) {
            switch ((*next)[0]) {
            case 'D':
                fields.store_value(Days, amount, workSecondsPerDay);
                break;
            case 'H':
                fields.store_value(Hours, amount, workSecondsPerDay);
                break;
            case 'M':
                fields.store_value(Minutes, amount, workSecondsPerDay);
                break;
            case 'S':
                fields.store_value(Seconds, amount, workSecondsPerDay);
                break;
            default:
                refused = true;
                break;
            }
            continue;
        }
        // Without a unit the number takes the first free field in enum order. "1:30" fills hours
        // and then minutes, the colon being skipped as a token, while in "2d 3" the 3 becomes
        // hours.
        for (int field = Hours; field < FieldCount; ++field) {
            if (!fields.given[field]) {
                fields.store_value(static_cast<Field>(field), amount, workSecondsPerDay);
                break;
            }
        }
    }

    if (blank) {
        set(defaultSeconds, 0);
        return true;
    }
    // Days are multiplied by the working hours: with 8 hours a day, "2d 3h" is 57600 + 10800 =
    // 68400 seconds, which to_text shows as "19:00".
    const long long magnitude =
        std::llround(fields.value[Days] * double(kOvSecondsPerHour) * workHours) +
        fields.value[Hours] * kOvSecondsPerHour + fields.value[Minutes] * kOvSecondsPerMinute +
        fields.value[Seconds];
    // The range is checked on the long long sum, before set narrows the days to int.
    if (refused || !anyNumber || !days_in_range(magnitude / kOvSecondsPerDay)) {
        set(defaultSeconds, 0);
        return false;
    }
    set(negative ? -magnitude : magnitude, 0);
    return true;
}

std::ostream& OvDuration::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDuration", out, indent);
    dump.entry("m_seconds", ov_int_to_text(m_seconds));
    dump.entry("m_days", ov_int_to_text(m_days));
    return dump.flush();
}

void ov_duration_tokenise(OvPtrArray<std::string>& tokens, const std::string& text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // end is past pos from the start, so every pass moves on, even over a character that gives
        // no token.
        size_t end = pos + 1;
        // Digits and points form one token and letters another, so "1h30m" splits into 1, H, 30
        // and M without needing blanks.
        if (ov_date_is_digit(c) || c == '.') {
            while (end < text.size() && (ov_date_is_digit(text[end]) || text[end] == '.'))
                ++end;
            tokens.add(new std::string(text, pos, end - pos));
        } else if (ov_date_is_letter(c)) {
            while (end < text.size() && ov_date_is_letter(text[end]))
                ++end;
            tokens.add(new std::string(ov_date_upper(text.substr(pos, end - pos))));
        } else if (std::string(kSingleCharTokens).find(c) != std::string::npos) {
            tokens.add(new std::string(1, c));
        }
        pos = end;
    }
}

std::ostream& operator<<(std::ostream& out, const OvDuration& duration)
{
    char buffer[64];
    // The width includes a minus sign, so -1 day is written as "-0000001". One day and one hour
    // give "0000000100003600@".
    std::snprintf(buffer, sizeof buffer, "%08d%08d%c", duration.get_days(), duration.get_seconds(),
                  kFormEnd);
    return out << buffer;
}

std::istream& operator>>(std::istream& in, OvDuration& duration)
{
    std::string text;
    while (true) {
        // Peeking leaves a character that does not belong to the form in the stream for whoever
        // reads next; only the end mark is taken along.
        const int c = in.peek();
        if (c == std::char_traits<char>::eof())
            break;
        if (c == kFormEnd) {
            in.get();
            break;
        }
        if (!ov_date_is_digit(char(c)) && c != '-')
            break;
        text += char(in.get());
    }
    long long days = 0;
    long long seconds = 0;
    // A part missing at the end counts as 0, so "00000002@" is two days. Text longer than both
    // parts is refused rather than cut off.
    const bool whole = text.size() <= kFormLength &&
                       ov_date_read_field(text, 0, kFieldWidth, days) &&
                       ov_date_read_field(text, kFieldWidth, kFieldWidth, seconds);
    const OvDuration read(seconds, days);
    // Checked after normalising, since surplus seconds may have carried into the days. On failure
    // the caller's duration keeps its old value.
    if (!whole || !days_in_range(read.get_days())) {
        in.setstate(std::ios::failbit);
        return in;
    }
    duration = read;
    return in;
}

} // namespace Orvalin
