#include "ovsrl.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovsrlvalue.h"
#include "textutils.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <istream>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>

namespace Orvalin {

OvSrl::~OvSrl() = default;

void OvSrl::print(FILE* file, int indent) const
{
    print_title(file, indent, "OvSrl");
}

bool OvSrl::is_array() const
{
    return false;
}

int OvSrl::element_count() const
{
    return 1;
}

int OvSrl::clear()
{
    return OvErrC_ok;
}

int OvSrl::read(std::istream&)
{
    return OvErrC_ok;
}

int OvSrl::write(std::ostream&, int)
{
    return OvErrC_ok;
}

int OvSrl::read_from_text(std::string_view text)
{
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic());
    return read(in);
}

int OvSrl::write_to_text(std::string& text, int index)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    const int rc = write(out, index);
    text = out.str();
    return rc;
}

void OvSrl::print_title(FILE* file, int indent, const char* className)
{
    fprintf(file, "%s%s Object:\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str(), className);
}

void OvSrl::print_base(FILE* file, int indent) const
{
    fprintf(file, "%s Base Class\n", ov_indent_text(indent, kOvPrintMaxIndent).c_str());
    OvSrl::print(file, indent + 1);
}

int ov_srl_out_of_range(std::istream& in)
{
    in.clear();
    in.seekg(0);
    return ov_srl_out_of_range(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

int ov_srl_out_of_range(std::string_view text)
{
    return ov_err_error(OvErrC_FileLineInvalid, OV_HERE, "The number %s is out of range.",
                        std::string(text).c_str());
}

namespace {

// What a stream extraction skips before a number.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t skip_blanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return i;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

enum class Scanned { None, Value, Overflow };

// A decimal integer as a stream extraction takes it: blanks, a sign, the digits up to the first
// other character.
Scanned scan_integer(std::string_view text, long long& value)
{
    constexpr int kDecimal = 10;
    size_t i = skip_blanks(text);
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const unsigned long long limit =
        negative ? 0ULL - static_cast<unsigned long long>(std::numeric_limits<long long>::min())
                 : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    const size_t first = i;
    unsigned long long magnitude = 0;
    bool overflow = false;
    // So few digits cannot overflow, and most numbers stored are short.
    constexpr size_t kSafeDigits = 18;
    for (; i < text.size() && i - first < kSafeDigits && is_digit(text[i]); ++i)
        magnitude = magnitude * kDecimal + static_cast<unsigned>(text[i] - '0');
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        if (magnitude > (limit - digit) / kDecimal)
            overflow = true;
        else
            magnitude = magnitude * kDecimal + digit;
    }
    if (i == first)
        return Scanned::None;
    if (overflow)
        return Scanned::Overflow;
    value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
    return Scanned::Value;
}

// The characters a stream extraction of a double takes: a sign, digits with one point, and an
// exponent after a digit; whether they make a whole number, as the extraction then asks.
bool scan_double(std::string_view text, std::string& number)
{
    size_t i = skip_blanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        number += text[i++];
    bool point = false;
    bool exponent = false;
    bool mantissa = false;
    bool exponentDigits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (is_digit(c)) {
            number += c;
            (exponent ? exponentDigits : mantissa) = true;
        } else if (c == '.' && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == 'e' || c == 'E') && !exponent && mantissa) {
            number += 'e';
            exponent = true;
            if (i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-'))
                number += text[++i];
        } else {
            break;
        }
    }
    return mantissa && (!exponent || exponentDigits);
}

// Whether the text, past blanks and a sign, names infinity or NaN as the C library reads them.
bool names_non_finite(std::string_view text)
{
    constexpr size_t kNameLength = 3; // "inf", "infinity", "nan", "nan(...)", in any case
    size_t i = skip_blanks(text);
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::string name(text.substr(i, kNameLength));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name == "inf" || name == "nan";
}

} // namespace

int ov_srl_parse(std::string_view text, int& value)
{
    long long read = 0;
    const Scanned scanned = scan_integer(text, read);
    if (scanned == Scanned::None)
        return OvErrC_okEndOfFile;
    if (scanned == Scanned::Overflow || read < std::numeric_limits<int>::min() ||
        read > std::numeric_limits<int>::max())
        return ov_srl_out_of_range(text);
    value = static_cast<int>(read);
    return OvErrC_ok;
}

// A flag is read as a number that must be 0 or 1; any other text leaves it unchanged.
int ov_srl_parse(std::string_view text, bool& value)
{
    long long read = 0;
    if (scan_integer(text, read) != Scanned::Value || (read != 0 && read != 1))
        return OvErrC_okEndOfFile;
    value = read == 1;
    return OvErrC_ok;
}

int ov_srl_parse(std::string_view text, char& value)
{
    if (text.empty())
        return OvErrC_okEndOfFile;
    value = text[0];
    return OvErrC_ok;
}

int ov_srl_parse(std::string_view text, double& value)
{
    std::string number;
    if (!scan_double(text, number))
        return names_non_finite(text) ? ov_srl_out_of_range(text) : OvErrC_okEndOfFile;
    // The quick exact reading for a number in range; the C library's for the rest, where too
    // small a number reads as zero or a denormal and too large a one has no value.
    const size_t sign = number[0] == '+' ? 1 : 0;
    double read = 0;
    const std::from_chars_result quick =
        std::from_chars(number.data() + sign, number.data() + number.size(), read);
    if (quick.ec != std::errc() || quick.ptr != number.data() + number.size())
        read = ov_text_to_double(number);
    if (std::isinf(read))
        return ov_srl_out_of_range(text);
    value = read;
    return OvErrC_ok;
}

int ov_srl_extract(std::istream& in, double& value)
{
    return ov_srl_parse(
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}, value);
}

int ov_srl_writable(double value)
{
    if (std::isfinite(value))
        return OvErrC_ok;
    std::string text;
    ov_srl_format(text, value);
    return ov_err_error(OvErrC_InvalidValue, OV_HERE,
                        "The number %s is not finite and cannot be written.", text.c_str());
}

void ov_srl_format(std::string& text, int value)
{
    text = std::to_string(value);
}

void ov_srl_format(std::string& text, bool value)
{
    text = value ? "1" : "0";
}

void ov_srl_format(std::string& text, char value)
{
    text.assign(1, value);
}

void ov_srl_format(std::string& text, double value)
{
    constexpr int kShortestDoubleMax = 32; // "-1.2345678901234567e-308" and room to spare
    char digits[kShortestDoubleMax];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    text.assign(digits, result.ptr);
}

} // namespace Orvalin
