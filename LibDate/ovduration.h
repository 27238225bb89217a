#pragma once

#include "ptrarray/ovptrarray.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// A signed length of time in whole days and remaining seconds. Always normalised: the seconds
// stay below one day and, when there are days, share their sign.
class OvDuration
{
public:
    // The longest duration either way that every text form holds: the fixed form gives the days
    // eight characters, a minus sign among them. Both readers refuse longer ones.
    static constexpr int kMaxDays = 9999999;

    explicit OvDuration(long long seconds = 0, long long days = 0);
    OvDuration(const OvDuration& other) = default;
    OvDuration& operator=(const OvDuration& other) = default;
    virtual ~OvDuration() = default;

    void set(long long seconds, long long days);
    int get_seconds() const { return m_seconds; }
    int get_days() const { return m_days; }
    void clear() { set(0, 0); }

    long long total_seconds() const;
    double as_days() const;
    long long as_hours() const; // whole hours, half an hour rounding up

    bool operator<(const OvDuration& other) const;
    bool operator<=(const OvDuration& other) const;
    bool operator>(const OvDuration& other) const;
    bool operator>=(const OvDuration& other) const;
    bool operator==(const OvDuration& other) const;
    bool operator!=(const OvDuration& other) const;
    bool operator<(int seconds) const { return *this < OvDuration(seconds); }
    bool operator>(int seconds) const { return *this > OvDuration(seconds); }
    bool operator==(int seconds) const { return *this == OvDuration(seconds); }

    OvDuration operator+(const OvDuration& other) const;
    OvDuration operator-(const OvDuration& other) const;
    OvDuration& operator+=(const OvDuration& other);
    OvDuration& operator-=(const OvDuration& other);
    OvDuration operator*(double factor) const;
    double operator/(const OvDuration& other) const; // 0 for a zero divisor

    // "hh:mm", or "hh:mm:ss" when asked or when seconds remain; days count 24 hours each.
    std::string to_text(bool withSeconds) const;
    // Reads what a user types ("1.5h", "1:30", "2d"; a day is one working day) and what to_text
    // writes ("-01:30"). An empty text gives the default and true; a text without a usable
    // number, with an unknown unit, with a minus sign other than the one to_text writes before
    // its hours, or longer than kMaxDays gives the default and false.
    bool parse(const std::string& text, int defaultSeconds);

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    int m_seconds = 0;
    int m_days = 0;
};

// The tokens of a duration text: numbers (digits and '.'), upper-cased words, and each of
// '#', '+', '-', '/' and ':'; everything else is dropped.
void ov_duration_tokenise(OvPtrArray<std::string>& tokens, const std::string& text);

// The fixed text form, days then seconds in eight characters each and '@': 0000000100003600@.
// Reading refuses (sets the fail state and keeps the duration) a text longer than the form, a
// part that is not a whole number and a duration longer than kMaxDays.
std::ostream& operator<<(std::ostream& out, const OvDuration& duration);
std::istream& operator>>(std::istream& in, OvDuration& duration);

} // namespace Orvalin
