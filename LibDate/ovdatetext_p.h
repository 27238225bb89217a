#pragma once

#include <string>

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

} // namespace Orvalin
