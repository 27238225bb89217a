#pragma once

#include "ovduration.h"
#include "ovtimezone.h"

#include <ctime>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Orvalin {

// A point in time: the UTC year, day of the year and seconds since midnight, and the zone in
// which it is shown. Three marker values stand apart, recognised by year, day and seconds alone:
// the null date (year 0, no date), the maximum date (year 9999, an open end) and the invalid date
// (year 9998, a text that could not be read).
class OvWorkdayTest;

class OvDate
{
public:
    // Where the current time comes from; tests give a fixed one.
    using Clock = std::time_t (*)();

    static constexpr int kMinYear = 0;        // the null date's year, the earliest one read
    static constexpr int kMaxYear = 9999;     // the maximum date's year
    static constexpr int kInvalidYear = 9998; // the invalid date's year

    OvDate() = default;
    // Local time in the zone; month from 0, day of the month from 0, no range checks: every part
    // carries into the next.
    OvDate(int year, int month, int day, int hour, int minute, int second, int zone);
    // A free-text date (see OvDateParser); the invalid date when it cannot be read.
    explicit OvDate(const std::string& text, const OvWorkdayTest* test = nullptr,
                    const OvDate* relativeTo = nullptr);
    OvDate(const OvDate& other) = default;
    OvDate& operator=(const OvDate& other) = default;
    ~OvDate() = default;

    // The marker dates, made without a call: every new record holds several.
    static constexpr OvDate null_date() { return OvDate(); }
    static constexpr OvDate max_date() { return OvDate(Fields{kMaxYear, 0, 0, 0}); }
    static constexpr OvDate invalid_date() { return OvDate(Fields{kInvalidYear, 0, 0, 0}); }
    static OvDate from_text(const std::string& text);
    // The current time in the default zone; one shared date, rebuilt when the second changes.
    static OvDate now();
    // A null clock restores the system's.
    static void set_clock(Clock clock);

    int get_year() const { return m_year; }
    int get_day_of_year() const { return m_day; }
    int get_seconds() const { return m_seconds; }
    int get_zone() const { return m_zone; }
    void set_zone(int zone);

    void set_null();
    void set_max();
    void set_invalid();
    bool is_null() const;
    bool is_max() const;
    bool is_invalid() const;
    bool is_valid() const;
    // Whether the UTC year lies from kMinYear to kMaxYear: the dates that the parser gives and
    // that the fixed text form is read back in.
    bool in_year_range() const;

    void set(int year, int month, int day, int hour, int minute, int second, int zone);
    void normalise();

    // Order by the instant alone; equality also needs the same zone.
    bool operator<(const OvDate& other) const;
    bool operator<=(const OvDate& other) const;
    bool operator>(const OvDate& other) const;
    bool operator>=(const OvDate& other) const;
    bool operator==(const OvDate& other) const;
    bool operator!=(const OvDate& other) const;

    // Arithmetic stays within the years of the fixed text form: a result outside kMinYear to
    // kMaxYear raises OvErrC_InvalidValue (an error) and leaves the date as it was, so no date
    // becomes one that cannot be written and read back.
    OvDate& operator+=(const OvDuration& duration);
    OvDate& operator-=(const OvDuration& duration);
    OvDate operator+(const OvDuration& duration) const;
    OvDate operator-(const OvDuration& duration) const;
    // Whether the arithmetic above takes the duration (negative to go back) without refusing.
    bool can_move(const OvDuration& duration) const;
    // The time since 1 January of year 0.
    OvDuration to_duration() const;

    // Seconds since 1970-01-01 00:00:00 UTC; 0 for the marker dates.
    std::time_t to_time_t() const;
    void set_time_t(std::time_t seconds, int zone);

    // strftime-like conversions in the date's own zone; an empty format is the settings' date
    // format; the maximum and the invalid date give an empty text.
    std::string format(const std::string& format) const;
    // False exactly when the text could not be read (an empty text gives the maximum date).
    bool parse(const std::string& text, const OvWorkdayTest* test, const OvDate* relativeTo);

    std::ostream& dump(std::ostream& out, int indent) const;

private:
    // The members as they are, for the marker dates and the reading of the fixed text form.
    struct Fields {
        int year;
        int day;
        int seconds;
        int zone;
    };
    constexpr explicit OvDate(Fields fields)
        : m_year(fields.year), m_day(fields.day), m_seconds(fields.seconds), m_zone(fields.zone)
    {
    }
    // The fixed text form exactly as the writer puts it, 21 digits with a time within its day
    // and a real zone, read as the general reading reads it; false, the date unchanged, for any
    // other text, which that reading then judges.
    static bool read_written_form(std::string_view text, OvDate& date);
    friend int ov_srl_parse(std::string_view text, OvDate& date);

    void set_normalised(long long day, long long seconds);
    // The date moved by the duration, whatever its year.
    OvDate moved(const OvDuration& duration) const;

    int m_year = 0;
    int m_day = 0;
    int m_seconds = 0;
    int m_zone = 0;
};

// The duration from b to a.
OvDuration operator-(const OvDate& a, const OvDate& b);

// The fixed text form, "%02d%02d%02d%02d%02d%05d%06d" of the UTC second, minute, hour, day of the
// month, month, year and the zone code; reading also takes the older form of seconds since 1970.
// Reading refuses (sets the fail state and keeps the date) a text longer than the form, a field
// that is not a whole number and a date outside the year range.
std::ostream& operator<<(std::ostream& out, const OvDate& date);
std::istream& operator>>(std::istream& in, OvDate& date);
// The same on the text of one stored value, without a stream, for the value binding of the
// serialisation: parsing answers OvErrC_okEndOfFile where reading would fail.
void ov_srl_format(std::string& text, const OvDate& date);
int ov_srl_parse(std::string_view text, OvDate& date);

} // namespace Orvalin
