#pragma once

#include "overrfunctions.h"
#include "ovsrl.h"

#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvalin {

// How one value becomes text and back. Stream insertion and extraction by default; a value that
// does not parse leaves the member as it was.
template <class T> void ov_srl_insert(std::ostream& out, const T& value)
{
    out << value;
}

// The text of one value without a stream: what ov_srl_insert writes. A double is written as the
// shortest text that reads back to the same double, so amounts survive any number of saves.
template <class T> void ov_srl_format(std::string& text, const T& value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    text = out.str();
}
void ov_srl_format(std::string& text, int value);
void ov_srl_format(std::string& text, bool value);
void ov_srl_format(std::string& text, char value);
void ov_srl_format(std::string& text, double value);

inline void ov_srl_insert(std::ostream& out, double value)
{
    std::string text;
    ov_srl_format(text, value);
    out << text;
}

// Raises OvErrC_FileLineInvalid naming the whole text of the value stream in, or the text.
int ov_srl_out_of_range(std::istream& in);
int ov_srl_out_of_range(std::string_view text);

// Answers OvErrC_ok when the text held a value, OvErrC_okEndOfFile when it held none (value is
// then unchanged). A number that the type cannot hold is refused: taken as none, the member's
// old value would be written back in its place.
template <class T> int ov_srl_extract(std::istream& in, T& value)
{
    T read{};
    if (in >> read) {
        value = read;
        return OvErrC_ok;
    }
    // On an overflow the extraction stores the type's limit; on text that is no number, zero.
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
        if (read == std::numeric_limits<T>::max() || read == std::numeric_limits<T>::lowest())
            return ov_srl_out_of_range(in);
    return OvErrC_okEndOfFile;
}

// A double is read as ov_srl_parse reads the rest of the stream, infinity and NaN refused.
int ov_srl_extract(std::istream& in, double& value);

// Whether a value can be written so that it reads back as itself: a double that is not finite
// is refused with OvErrC_InvalidValue, since no reader takes the text it would give.
template <class T> int ov_srl_writable(const T&)
{
    return OvErrC_ok;
}
int ov_srl_writable(double value);

// A character is the first one of its text, blanks and line breaks included.
inline int ov_srl_extract(std::istream& in, char& value)
{
    const std::istream::int_type c = in.get();
    if (c == std::istream::traits_type::eof())
        return OvErrC_okEndOfFile;
    value = std::istream::traits_type::to_char_type(c);
    return OvErrC_ok;
}

// What ov_srl_extract answers for a stream holding the text, without making the stream: numbers,
// flags and characters are read directly, other types through a stream in the "C" locale. A type
// of another module may add an overload beside its own declaration.
template <class T> int ov_srl_parse(std::string_view text, T& value)
{
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    return ov_srl_extract(in, value);
}
int ov_srl_parse(std::string_view text, int& value);
// A whole number as the writer writes it, an optional '-' and at most nine digits, which no int
// overflows: read as ov_srl_parse reads it. False for any other text, with nothing raised and the
// value unchanged, so that the reading that judges every text can take it.
// Inline: a block of the known form holds a dozen.
inline bool ov_srl_parse_known(std::string_view text, int& value)
{
    constexpr size_t kSafeDigits = 9; // below 10^9, inside every int
    constexpr int kDecimalBase = 10;
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > kSafeDigits)
        return false;
    int read = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return false;
        read = read * kDecimalBase + (c - '0');
    }
    value = negative ? -read : read;
    return true;
}
int ov_srl_parse(std::string_view text, bool& value);
int ov_srl_parse(std::string_view text, char& value);
int ov_srl_parse(std::string_view text, double& value);

// The binding of one value member (number, flag, character, date, period).
template <class T> class OvSrlValue : public OvSrl
{
public:
    // A precision above 0 writes fixed notation with that many digits after the point.
    explicit OvSrlValue(T& value, int precision = -1) : m_value(&value), m_precision(precision) {}

    void print(FILE* file, int indent) const override
    {
        print_title(file, indent, "OvSrlValue");
        print_base(file, indent);
    }

    int read(std::istream& in) override
    {
        if (ov_err_is_error(ov_srl_extract(in, *m_value)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }

    int write(std::ostream& out, int) override
    {
        if (ov_err_is_error(ov_srl_writable(*m_value)))
            return ov_err_pass(OV_HERE, nullptr);
        if (m_precision > 0) {
            out.precision(m_precision);
            out.setf(std::ios::fixed, std::ios::floatfield);
            out << *m_value;
        } else {
            ov_srl_insert(out, *m_value);
        }
        return OvErrC_ok;
    }

    // OvErrC_okEndOfFile when the text held no value the member takes: it kept its own.
    int read_from_text(std::string_view text) override
    {
        const int rc = ov_srl_parse(text, *m_value);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        return rc;
    }

    int write_to_text(std::string& text, int index) override
    {
        if (ov_err_is_error(ov_srl_writable(*m_value)))
            return ov_err_pass(OV_HERE, nullptr);
        if (m_precision > 0)
            return OvSrl::write_to_text(text, index);
        ov_srl_format(text, *m_value);
        return OvErrC_ok;
    }

private:
    T* m_value;
    int m_precision;
};

} // namespace Orvalin
