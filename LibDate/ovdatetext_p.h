#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace Orvalin {

// Date texts are English and ASCII whatever the user's locale: a byte outside ASCII is never a
// letter here, so a tokenizer cannot stall on a character its word reader refuses.
inline bool ov_date_is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool ov_date_is_digit(char c)
{
    return c >= '0' && c <= '9';
}

inline char ov_date_upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

inline std::string ov_date_upper(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = ov_date_upper(c);
    return out;
}

// One field of a fixed text form: at most width characters from start, read as a decimal number
// (a field past the end of the text is 0). False when the field holds anything else, so that no
// character of a stored value is dropped unseen.
inline bool ov_date_read_field(std::string_view text, size_t start, size_t width, long long& value)
{
    value = 0;
    if (start >= text.size())
        return true;
    const char* first = text.data() + start;
    const char* last = first + std::min(width, text.size() - start);
    // A field of few plain digits, as the writer puts them, is summed here; any other goes
    // through the standard reading, which also knows a sign and an overflow.
    constexpr std::ptrdiff_t kPlainDigitsMax = 18; // fits a long long whatever the digits
    if (last - first <= kPlainDigitsMax && std::all_of(first, last, ov_date_is_digit)) {
        constexpr int kDecimal = 10;
        for (const char* at = first; at < last; ++at)
            value = value * kDecimal + (*at - '0');
        return first < last;
    }
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() && read.ptr == last;
}

} // namespace Orvalin
