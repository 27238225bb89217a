#include "financemoney.h"
#include "overrfunctions.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Orvalin {

namespace {

constexpr int kCentDigits = 2;      // an amount is kept to whole cents
constexpr char kRoundUpDigit = '5'; // the first digit after the cents that rounds away from zero
constexpr long long kDecimalBase = 10;
constexpr double kCentsPerUnit = 100.0;
// Whole units of at most this many digits keep their cents below 2^53, exact as a double.
constexpr size_t kExactWholeDigits = 13;
constexpr long long kCentsPerUnitWhole = 100;
// The sign, the whole units of a kept amount, the point and the cents.
constexpr size_t kCentsTextMax = 24;

bool is_digit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Adds one to a text of decimal digits, carrying into a new leading digit where needed.
void increment_digits(std::string& digits)
{
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The digits from pos on, moving pos past them.
size_t skip_digits(const std::string& text, size_t& pos)
{
    const size_t start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    return pos - start;
}

// The whole cents that "%.2f" writes for the amount, found without writing its decimal
// expansion: the nearest whole number to amount * 100, with the product's rounding error taken
// back by a fused multiply-add. False where that cannot decide: beyond the kept amounts, and at
// a remainder of exactly one half (a tie, or so near one that the remainder rounded to it), which
// the exact writing then settles.
bool whole_cents(double amount, long long& cents)
{
    constexpr double kHalf = 0.5;
    if (!(std::fabs(amount) < kOvMoneyLimit))
        return false;
    double nearest = std::nearbyint(amount * kCentsPerUnit);
    const double rest = std::fma(amount, kCentsPerUnit, -nearest);
    if (std::fabs(rest) == kHalf)
        return false;
    if (rest > kHalf)
        nearest += 1;
    else if (rest < -kHalf)
        nearest -= 1;
    cents = static_cast<long long>(nearest);
    return true;
}

// The amount as "%.2f" writes it in the "C" locale, from its exact decimal expansion, without
// the format's parsing.
std::string written_exactly(double amount)
{
    // The largest double has 309 whole digits; then the sign, the point and the cents.
    constexpr size_t kWidest = (std::numeric_limits<double>::max_exponent10 + 1) + 2 + kCentDigits;
    char text[kWidest];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof text, amount, std::chars_format::fixed, kCentDigits);
    const std::string_view shown(text, static_cast<size_t>(written.ptr - text));
    if (shown == "-0.00")
        return "0.00";
    return std::string(shown);
}

} // namespace

std::string ov_money_to_text(double amount)
{
    double shown = 0.0;
    return ov_money_to_text(amount, shown);
}

std::string ov_money_to_text(double amount, double& shown)
{
    long long cents = 0;
    if (!whole_cents(amount, cents)) {
        std::string text = written_exactly(amount);
        shown = ov_text_to_double(text);
        return text;
    }
    // A summary writes one per cell, hundreds of thousands of them: the cents are written
    // themselves. Their number over a hundred: the division rounds the exact quotient to the
    // nearest double, as the reading of the text does.
    shown = static_cast<double>(cents) / kCentsPerUnit;
    const long long magnitude = cents < 0 ? -cents : cents;
    char text[kCentsTextMax];
    char* end = text;
    if (cents < 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, magnitude / kCentsPerUnitWhole).ptr;
    *end++ = '.';
    const long long part = magnitude % kCentsPerUnitWhole;
    *end++ = static_cast<char>('0' + part / kDecimalBase);
    *end++ = static_cast<char>('0' + part % kDecimalBase);
    return std::string(text, end);
}

double ov_money_from_text(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    const size_t wholeBegin = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    const std::string_view whole = text.substr(wholeBegin, pos - wholeBegin);
    std::string_view fraction;
    if (pos < text.size() && text[pos] == '.') {
        const size_t fractionBegin = ++pos;
        while (pos < text.size() && is_digit(text[pos]))
            ++pos;
        fraction = text.substr(fractionBegin, pos - fractionBegin);
    }
    if (whole.empty() && fraction.empty())
        return 0.0;

    const bool roundUp = fraction.size() > kCentDigits && fraction[kCentDigits] >= kRoundUpDigit;
    if (whole.size() <= kExactWholeDigits) {
        // Whole cents below 2^53 are exact doubles, and one division rounds to the double
        // nearest the cents, as reading their decimal text does.
        long long cents = 0;
        for (const char c : whole)
            cents = cents * kDecimalBase + (c - '0');
        for (size_t i = 0; i < kCentDigits; ++i)
            cents = cents * kDecimalBase + (i < fraction.size() ? fraction[i] - '0' : 0);
        if (roundUp)
            ++cents;
        if (cents == 0)
            return 0.0; // no negative zero
        const double amount = static_cast<double>(cents) / kCentsPerUnit;
        return negative ? -amount : amount;
    }
    std::string cents = std::string(whole) + std::string(fraction.substr(0, kCentDigits));
    cents.resize(whole.size() + kCentDigits, '0');
    if (roundUp)
        increment_digits(cents);
    if (cents.find_first_not_of('0') == std::string::npos)
        return 0.0; // no negative zero
    const size_t point = cents.size() - kCentDigits;
    const std::string rounded =
        (negative ? "-" : "") + cents.substr(0, point) + "." + cents.substr(point);
    return ov_text_to_double(rounded);
}

bool ov_money_is_kept(double amount)
{
    return std::isfinite(amount) && std::fabs(amount) < kOvMoneyLimit;
}

int ov_money_read(std::string_view text, std::string_view tag, double& amount)
{
    const double read = ov_money_from_text(text);
    if (!ov_money_is_kept(read)) {
        ov_srl_out_of_range(text);
        return ov_err_pass(OV_HERE, "while reading %s", std::string(tag).c_str());
    }
    amount = read;
    return OvErrC_ok;
}

bool ov_money_is_amount(const std::string& text)
{
    constexpr size_t kGroupDigits = 3; // digits between thousands commas
    size_t pos = 0;
    const auto take = [&](char c) {
        if (pos >= text.size() || text[pos] != c)
            return false;
        ++pos;
        return true;
    };
    const auto take_sign = [&] { return take('-') || take('+'); };
    if (take('$'))
        take_sign();
    else if (take_sign())
        take('$');
    const size_t whole = skip_digits(text, pos);
    if (pos < text.size() && text[pos] == ',') {
        if (whole == 0 || whole > kGroupDigits)
            return false;
        while (take(','))
            if (skip_digits(text, pos) != kGroupDigits)
                return false;
    }
    const size_t fraction = take('.') ? skip_digits(text, pos) : 0;
    if (pos != text.size() || whole + fraction == 0)
        return false;
    std::string number;
    for (char c : text)
        if (c != '$' && c != ',')
            number += c;
    return ov_money_is_kept(ov_money_from_text(number));
}

} // namespace Orvalin

namespace Orvalin {

void OvMoneySum::add(double amount)
{
    const double sum = m_sum + amount;
    if (std::fabs(m_sum) >= std::fabs(amount))
        m_compensation += (m_sum - sum) + amount;
    else
        m_compensation += (amount - sum) + m_sum;
    m_sum = sum;
}

} // namespace Orvalin
