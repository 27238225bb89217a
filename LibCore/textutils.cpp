/*
 * Finds, extracts, cleans, splits, converts, formats and wraps text, for C strings as well as
 * std::string. The searches that take a start position report a bad one through ov_err_error and
 * return 0, while a search without a hit returns the text's length, so its result can serve
 * directly as the end of a piece. Formatting numbers and reading doubles go by the "C" locale,
 * whatever locale the calling thread uses. Quoting and escaping each have a counterpart here that
 * reads their output back. No state is kept between calls except the locale object and the UTF-8
 * codec, both made on first use.
 */
#include "textutils.h"
#include "overrfunctions.h"

#include <QTextCodec>

#include <algorithm>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>

namespace Orvalin {

// --- Searching and extracting by position ------------------------------------------------

namespace {

// The 0 lets a caller report and leave in one statement. As 0 is also a valid position, a caller
// cannot tell a failure from a hit at the start by the result alone.
int assert_failed(const std::string& location, const char* argument)
{
    ov_err_error(OvErrC_Assert, location, "Assertion Failed: (%s != NULL)", argument);
    return 0;
}

int out_of_bounds(const std::string& location)
{
    ov_err_error(OvErrC_StringBounds, location, "Position out of bounds.");
    return 0;
}

int text_out_of_bounds(const std::string& location)
{
    ov_err_error(OvErrC_StringBounds, location, "String position out of bounds.");
    return 0;
}

// A start equal to length is accepted: it names the empty rest behind the last character. With
// length 3, the positions 0 to 3 pass, and -1 and 4 fail.
bool within(int start, size_t length)
{
    return start >= 0 && static_cast<size_t>(start) <= length;
}

// Copies source[start, end) into target, cut to what target holds.
void copy_cut(const char* source, int start, int end, char* target, int targetSize)
{
    if (targetSize <= 0)
        return;
    // One byte is kept back for the terminator. With "key=value", start 0, end 3 and targetSize 3,
    // n is min(3, 2) = 2 and target becomes "ke". Callers must pass start <= end, or n turns
    // negative and the cast makes it huge.
    const int n = std::min(end - start, targetSize - 1);
    std::memcpy(target, source + start, static_cast<size_t>(n));
    target[n] = '\0';
}

void empty_target(char* target, int targetSize)
{
    if (targetSize > 0)
        target[0] = '\0';
}

} // namespace

// Searching from the very end is allowed here and gives the length, as does a character that does
// not occur. In "a=b", '=' gives 1 and ';' gives 3.
int ov_find_char(const char* source, char c, int start)
{
    if (!source)
        return assert_failed(OV_HERE, "source");
    const size_t length = std::strlen(source);
    if (!within(start, length))
        return out_of_bounds(OV_HERE);
    const void* hit = std::memchr(source + start, c, length - static_cast<size_t>(start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - source)
               : static_cast<int>(length);
}

// Stricter than the C string overload: a start equal to the size is out of bounds, so an empty
// source reports an error for every start.
int ov_find_char(const std::string& source, char c, int start)
{
    if (start < 0 || static_cast<size_t>(start) >= source.size())
        return out_of_bounds(OV_HERE);
    const size_t pos = source.find(c, static_cast<size_t>(start));
    return static_cast<int>(pos == std::string::npos ? source.size() : pos);
}

int ov_find_text(const char* source, const char* match, int start)
{
    if (!source)
        return assert_failed(OV_HERE, "source");
    if (!match)
        return assert_failed(OV_HERE, "match");
    const size_t length = std::strlen(source);
    if (!within(start, length))
        return text_out_of_bounds(OV_HERE);
    // An empty match counts as not found and gives the length. The std::string overload differs:
    // find answers start for an empty match.
    const char* hit = *match ? std::strstr(source + start, match) : nullptr;
    return hit ? static_cast<int>(hit - source) : static_cast<int>(length);
}

int ov_find_text(const std::string& source, const std::string& match, int start)
{
    if (!within(start, source.size()))
        return text_out_of_bounds(OV_HERE);
    const size_t pos = source.find(match, static_cast<size_t>(start));
    return static_cast<int>(pos == std::string::npos ? source.size() : pos);
}

// Returns the position of c in source, or the source length, even when target was too small for
// the whole piece. The character c itself is not copied, so a caller that reads piece by piece
// goes on at the result plus one, after checking that the end is not reached.
int ov_extract_to_char(const char* source, char* target, int targetSize, char c, int start)
{
    if (!target)
        return assert_failed(OV_HERE, "target");
    // Emptied before the other checks, so that target holds a valid empty string when one of them
    // fails.
    empty_target(target, targetSize);
    if (!source)
        return assert_failed(OV_HERE, "source");
    if (!within(start, std::strlen(source)))
        return out_of_bounds(OV_HERE);
    const int end = ov_find_char(source, c, start);
    copy_cut(source, start, end, target, targetSize);
    return end;
}

int ov_extract_to_char(const std::string& source, std::string& out, char c, int start)
{
    // out must be a different string from source, because it is cleared before source is read.
    out.clear();
    if (!within(start, source.size())) {
        ov_err_error(OvErrC_StringBounds, OV_HERE, "Position %d out of bounds in \"%s\".", start,
                     source.c_str());
        return 0;
    }
    // Searches directly instead of through ov_find_char, whose std::string overload rejects a
    // start equal to the size. Here that start is valid and extracts an empty text.
    size_t end = source.find(c, static_cast<size_t>(start));
    if (end == std::string::npos)
        end = source.size();
    out = source.substr(static_cast<size_t>(start), end - static_cast<size_t>(start));
    return static_cast<int>(end);
}

int ov_extract_to_text(const char* source, char* target, int targetSize, const char* match,
                       int start)
{
    if (!target)
        return assert_failed(OV_HERE, "target");
    empty_target(target, targetSize);
    if (!source)
        return assert_failed(OV_HERE, "source");
    if (!match)
        return assert_failed(OV_HERE, "match");
    if (!within(start, std::strlen(source)))
        return out_of_bounds(OV_HERE);
    // The search repeats the checks made above, but they have already passed here, so end is at
    // least start and copy_cut gets a valid range. An empty match extracts the whole rest.
    const int end = ov_find_text(source, match, start);
    copy_cut(source, start, end, target, targetSize);
    return end;
}

int ov_extract_to_text(const std::string& source, std::string& out, const std::string& match,
                       int start)
{
    out.clear();
    if (!within(start, source.size()))
        return out_of_bounds(OV_HERE);
    // An empty match is found at start itself, so out stays empty and start is returned, unlike in
    // the C string overload. As there, match is not part of out.
    const int end = ov_find_text(source, match, start);
    out = source.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return end;
}

// --- Whitespace --------------------------------------------------------------------------

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Stops at the first character that is neither blank nor tab, line breaks included. If only blanks
// follow, the result is length, so a caller must check for the end before reading a character
// there from a std::string's contents.
int skip_blanks(const char* text, size_t length, int start)
{
    if (start < 0 || static_cast<size_t>(start) > length) {
        ov_err_error(OvErrC_StringBounds, OV_HERE, "Start position %d out of bounds in %s.", start,
                     text);
        return 0;
    }
    const char* end = text + length;
    return static_cast<int>(std::find_if_not(text + start, end, is_blank) - text);
}

// Cleans text[0, length) in place; answers the new length and sets the caller's answer.
size_t clean(char* text, size_t length, bool tabsToBlanks, bool removeLineBreaks, bool trimStart,
             bool trimEnd, int* answer)
{
    char* end = text + length;
    // The order of the steps matters: line breaks are taken out before trimming, so blanks that
    // stood behind a leading break are then at the start and get trimmed too. Each step keeps or
    // shortens the text, which is why it can work in place.
    if (tabsToBlanks)
        std::replace(text, end, '\t', ' ');
    if (removeLineBreaks)
        end = std::remove_if(text, end, [](char c) { return c == '\r' || c == '\n'; });
    if (trimStart) {
        // A carriage return at the start stays: only blanks, tabs and line feeds go.
        const char* first =
            std::find_if(text, end, [](char c) { return c != ' ' && c != '\t' && c != '\n'; });
        end = std::copy(first, static_cast<const char*>(end), text);
    }
    *answer = 0;
    // Only trimming the end sets an answer other than 0: the index of the last character kept, or
    // -1 when nothing is left. For " a b \n" trimmed at both ends the text becomes "a b", the new
    // length is 3 and the answer is 2.
    if (trimEnd) {
        while (end > text && (is_blank(end[-1]) || end[-1] == '\n' || end[-1] == '\r'))
            --end;
        *answer = static_cast<int>(end - text) - 1;
    }
    return static_cast<size_t>(end - text);
}

} // namespace

int ov_skip_blanks(const char* text, int start)
{
    if (!text) {
        ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: (strng != NULL)");
        return 0;
    }
    return skip_blanks(text, std::strlen(text), start);
}

int ov_skip_blanks(const std::string& text, int start)
{
    return skip_blanks(text.c_str(), text.size(), start);
}

int ov_clean_whitespace(char* text, bool tabsToBlanks, bool removeLineBreaks, bool trimStart,
                        bool trimEnd)
{
    if (!text) {
        ov_err_error(OvErrC_Assert, OV_HERE, "Assertion Failed: (strng != NULL)");
        return 0;
    }
    int answer = 0;
    const size_t length =
        clean(text, std::strlen(text), tabsToBlanks, removeLineBreaks, trimStart, trimEnd, &answer);
    // The new length is at most the old one, so the terminator fits into the caller's buffer.
    text[length] = '\0';
    return answer;
}

int ov_clean_whitespace(std::string& text, bool tabsToBlanks, bool removeLineBreaks, bool trimStart,
                        bool trimEnd)
{
    int answer = 0;
    text.resize(clean(text.data(), text.size(), tabsToBlanks, removeLineBreaks, trimStart, trimEnd,
                      &answer));
    return answer;
}

// --- Splitting, quoting, conversions and copies ------------------------------------------

namespace {

constexpr size_t kFormatStartSize = 8192; // most formatted texts fit at the first try
constexpr int kUtf8Mib = 106;             // the IANA number of UTF-8

// The "C" locale, made once; formatting and reading select it for the calling thread only, so
// numbers in files never depend on the user's locale and no other thread sees a switch.
locale_t c_locale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Switches the calling thread to the "C" locale for as long as the object lives and puts the
// former one back on every way out, early returns included. Scopes may be nested, since each
// restores what it found. Copying is forbidden because a copy would restore the locale a second
// time, at the wrong moment.
class CLocaleScope
{
public:
    CLocaleScope() : m_previous(uselocale(c_locale())) {}
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

const std::ctype<char>& c_ctype()
{
    return std::use_facet<std::ctype<char>>(std::locale::classic());
}

char upper(char c)
{
    return c_ctype().toupper(c);
}

// Compares byte by byte by the classic locale, which pairs only the ASCII letters: 'a' equals 'A',
// but the UTF-8 forms of an umlaut in upper and lower case stay different.
bool equal_no_case(char a, char b)
{
    return upper(a) == upper(b);
}

// True when format holds exactly one conversion and its letter is one of types; flags, a width
// and a precision are allowed, '*' and length modifiers are not (they would read other arguments
// or another type than the one passed).
bool is_single_conversion(const std::string& format, const char* types)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // A "%%" prints a percent sign and takes no argument, so it is not counted.
        if (++i < format.size() && format[i] == '%')
            continue;
        // Steps over flags, width and precision in the order printf expects them. Once a search
        // runs off the end, i is npos and the following searches keep it there, so one test below
        // covers a format that breaks off. "%5.1f kg" passes for doubles; "%ld" stops at 'l' and
        // "%*d" at '*', and both fail.
        i = format.find_first_not_of("-+ #0'", i);
        i = format.find_first_not_of("0123456789", i);
        if (i != std::string::npos && format[i] == '.')
            i = format.find_first_not_of("0123456789", i + 1);
        if (i == std::string::npos || !std::strchr(types, format[i]))
            return false;
        ++conversions;
    }
    return conversions == 1;
}

// Both types and fallback must suit T: the format check relies on types to keep printf from
// reading the value as something else. A rejected format only gives a warning, and the value is
// still written, with fallback.
template <class T>
std::string number_to_text(T value, const std::string& format, const char* types,
                           const char* fallback)
{
    const char* fmt = fallback;
    if (!format.empty()) {
        if (is_single_conversion(format, types))
            fmt = format.c_str();
        else
            ov_err_warning(OvErrC_StringFormat, OV_HERE, "Invalid number format \"%s\".",
                           format.c_str());
    }
    char buffer[kOvNumberTextMax + 1];
    const CLocaleScope scope;
    // Checked above: fmt converts exactly one value of this type.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, fmt, value);
#pragma GCC diagnostic pop
    // A text longer than the buffer is cut by snprintf to kOvNumberTextMax characters; n then
    // exceeds the buffer size, so only a negative n counts as failure.
    return n < 0 ? std::string() : std::string(buffer);
}

// "%.2f" and its like, one digit of precision: the form of every money column, which a summary
// writes once per cell. printf and the standard library's fixed notation write the same text.
constexpr int kMaxFixedPrecision = 9;

bool is_fixed_format(const std::string& format, int& precision)
{
    constexpr size_t kLength = 4; // '%', '.', the digit, 'f'
    // The length is tested first, so that the index accesses after it stay within the format.
    // "%.2f" gives precision 2, while "%8.2f" is too long and goes the general way through printf.
    if (format.size() != kLength || format[0] != '%' || format[1] != '.' || format[3] != 'f' ||
        format[2] < '0' || format[2] > '0' + kMaxFixedPrecision)
        return false;
    precision = format[2] - '0';
    return true;
}

} // namespace

// Splits at the first c only: "a=b=c" at '=' gives "a" and "b=c". Without a c the whole text goes
// to after, not to before. Neither output may be the source string, as both are cleared first.
int ov_split_at_char(const std::string& source, char c, std::string& before, std::string& after)
{
    before.clear();
    after.clear();
    const size_t pos = source.find(c);
    if (pos == std::string::npos) {
        after = source;
    } else {
        before = source.substr(0, pos);
        after = source.substr(pos + 1);
    }
    return OvErrC_ok;
}

// Appends to out without clearing it, so pieces can be gathered over several calls. Empty pieces
// between separators are kept, but none is added after a last separator: "a,,b," gives "a", "" and
// "b".
void ov_split(const std::string& source, char c, std::vector<std::string>& out)
{
    size_t start = 0;
    for (size_t pos = source.find(c); pos != std::string::npos; pos = source.find(c, start)) {
        out.push_back(source.substr(start, pos - start));
        start = pos + 1;
    }
    if (start < source.size())
        out.push_back(source.substr(start));
}

// Walks the line once, with quoted telling whether a comma separates or belongs to the field.
// Quotes may open anywhere in a field and are dropped, while a doubled quote inside them stands
// for one: a,"b ""x"", c" gives the fields a and b "x", c. Blanks around fields are kept.
void ov_split_csv(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    std::string field;
    bool quoted = false;
    // A last field written as "" is a field a writer meant; only a bare trailing comma adds none.
    bool fieldWasQuoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
                field += line[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
            fieldWasQuoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            field.clear();
            fieldWasQuoted = false;
        } else {
            field += c;
        }
    }
    if (!field.empty() || fieldWasQuoted)
        fields.push_back(field);
}

// Doubles each inner quote, the form ov_split_csv reads back: say "hi" becomes "say ""hi""".
std::string ov_quote_text(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string ov_int_to_text(int value, const std::string& format)
{
    return number_to_text(value, format, "diouxXc", "%d");
}

std::string ov_double_to_text(double value, const std::string& format)
{
    int precision = 0;
    // Only finite values take the fast way, because the buffer size below is worked out from their
    // digits. std::to_chars ignores the locale, so no switch is needed here.
    if (std::isfinite(value) && is_fixed_format(format, precision)) {
        // The largest double has 309 whole digits; then the sign, the point and the decimals.
        constexpr size_t kWidest =
            std::numeric_limits<double>::max_exponent10 + 1 + 2 + kMaxFixedPrecision;
        char text[kWidest];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
        // The buffer holds 309 + 2 + 9 = 320 characters, enough for the longest result, so written
        // needs no error check. The cut to kOvNumberTextMax matches the one in number_to_text.
        const size_t length = static_cast<size_t>(written.ptr - text);
        return std::string(text, std::min<size_t>(length, kOvNumberTextMax));
    }
    return number_to_text(value, format, "fFeEgGaA", "%f");
}

// The fallback is used for an empty text only; a text without a leading number gives 0, and
// "12abc" gives 12.
int ov_text_to_int(const std::string& text, int fallback)
{
    if (text.empty())
        return fallback;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Values beyond int stop at its limits instead of wrapping: "3000000000" gives 2147483647 for
    // a 32-bit int.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

double ov_text_to_double(const std::string& text, double fallback, bool* ok)
{
    // A text that is one decimal number and nothing else reads as the standard reading reads it,
    // without its locale and its forms; summaries read hundreds of thousands of cells back.
    double whole = 0;
    const std::from_chars_result read =
        std::from_chars(text.data(), text.data() + text.size(), whole);
    if (!text.empty() && read.ec == std::errc() && read.ptr == text.data() + text.size()) {
        if (ok)
            *ok = true;
        return whole;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    // Reached by texts the strict reading refuses, such as ones with leading blanks, a plus sign
    // or trailing characters. "1.5 kg" gives 1.5 and sets ok to true, since some characters were
    // read. A text without a number gives 0, not the fallback, so ok is what tells it from a real
    // zero; an empty text gives the fallback with ok false.
    const double value = text.empty() ? fallback : strtod_l(begin, &end, c_locale());
    if (ok)
        *ok = !text.empty() && end != begin;
    return value;
}

std::string ov_bool_to_text(bool value)
{
    return value ? "1" : "0";
}

// Goes by the number at the start of the text: "1" and "-2" are true, while "0" and also words
// such as "true" are false.
bool ov_text_to_bool(const std::string& text, bool fallback)
{
    return text.empty() ? fallback : std::strtol(text.c_str(), nullptr, 10) != 0;
}

std::string ov_format_args(const char* fmt, va_list args)
{
    if (!fmt)
        return std::string();
    const CLocaleScope scope;
    std::string buffer(kFormatStartSize, '\0');
    va_list copy;
    // vsnprintf uses up the list it is given, so each run gets its own copy. args itself stays
    // unread and is still the caller's to end.
    va_copy(copy, args);
    // The size passed is one more than the string's, because the terminator may go where the
    // string keeps its own. A text of exactly 8192 characters therefore fits at the first try.
    int n = std::vsnprintf(buffer.data(), buffer.size() + 1, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) > buffer.size()) {
        // The first run returned the length needed, so the second run has room for the whole text.
        buffer.assign(static_cast<size_t>(n), '\0');
        va_copy(copy, args);
        n = std::vsnprintf(buffer.data(), buffer.size() + 1, fmt, copy);
        va_end(copy);
        if (n < 0)
            return std::string();
    }
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

std::string ov_format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = ov_format_args(fmt, args);
    va_end(args);
    return text;
}

bool ov_equal_no_case(const std::string& a, const std::string& b)
{
    // The sizes must be compared first: std::equal reads as many characters of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), equal_no_case);
}

// The needle comes first and the haystack second. Unlike the position searches above, no hit gives
// -1, not the length; an empty needle is found at 0, even in an empty haystack.
int ov_find_no_case(const std::string& needle, const std::string& haystack)
{
    const auto hit =
        std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), equal_no_case);
    return hit == haystack.end() && !needle.empty() ? -1 : static_cast<int>(hit - haystack.begin());
}

// Doubling the backslash is what makes the text readable back: without it, a backslash followed by
// an n in the source would return from ov_unescape_text as a line break.
std::string ov_escape_text(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\0')
            escaped += "\\0";
        else if (c == '\\')
            escaped += "\\\\";
        else
            escaped += c;
    }
    return escaped;
}

std::string ov_unescape_text(const std::string& text)
{
    std::string plain;
    plain.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            plain += text[i];
            continue;
        }
        const char next = text[++i];
        // Any character other than n, r and 0 stands for itself, which covers the doubled
        // backslash; an unknown pair such as \q loses its backslash.
        plain += next == 'n' ? '\n' : next == 'r' ? '\r' : next == '0' ? '\0' : next;
    }
    return plain;
}

// Breaks lines at blanks so that they stay shorter than width where a blank allows it. A word too
// long for the line is not split; the break comes at the next blank. Columns count bytes, so a
// UTF-8 character of several bytes takes several columns.
void ov_wrap_text(std::string& text, int width, int indent, bool addLeadingBlanks)
{
    constexpr int kNarrowWidth = 20; // up to this width a new line may be indented by half
    // Limits the indent so that room for text remains: a width of 60 allows up to 40, a width of
    // 20 up to 10.
    const int maxIndent = width <= kNarrowWidth ? width / 2 : width - kNarrowWidth;
    const int leading = static_cast<int>(std::min(text.find_first_not_of(' '), text.size()));
    const int level =
        std::clamp(indent + (addLeadingBlanks ? leading : 0), 0, std::max(maxIndent, 0));
    // One blank fewer than level, because the blank at which the line breaks is kept and follows
    // these. A level of 3 adds two blanks and shows three; levels 0 and 1 both show one.
    const std::string lineStart =
        "\n" + std::string(static_cast<size_t>(std::max(level - 1, 0)), ' ');

    int column = 0;
    size_t lastBlank = std::string::npos;
    // Blanks before the first word of a line are no break points: breaking there only makes an
    // empty line.
    bool lineHasText = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            column = 0;
            lastBlank = std::string::npos;
            lineHasText = false;
            continue;
        }
        ++column;
        if (c != ' ')
            lineHasText = true;
        else if (lineHasText)
            lastBlank = i;
        if (column < width || lastBlank == std::string::npos)
            continue;
        text.insert(lastBlank, lineStart);
        // Moves i along with the character it stood on, so the loop goes on behind it. For "aaa
        // bbb ccc" with width 8 and no indent, the blank at 7 reaches column 8; the line feed goes
        // in at 7, i becomes 8 and column restarts at 1 for the kept blank.
        i += lineStart.size();
        const size_t oldBlank = lastBlank + lineStart.size();
        column = static_cast<int>(i - lastBlank);
        lineHasText = i > oldBlank;
        lastBlank = std::string::npos;
    }
}

// The caller owns the copy and must release it with delete[]. With a slot, the result and *slot
// are the same block, to be released once. A null text gives an empty string. With freeOld, *slot
// must be null or come from new[].
char* ov_string_copy(const char* text, char** slot, bool freeOld)
{
    const char* source = text ? text : "";
    const size_t size = std::strlen(source) + 1;
    char* copy = new char[size];
    std::memcpy(copy, source, size);
    if (slot) {
        // The old block goes only after the copy is made, so text may point into it.
        if (freeOld)
            delete[] * slot;
        *slot = copy;
    }
    return copy;
}

QString ov_to_qstring(const std::string& text)
{
    // ASCII reads alike either way, and most texts shown are: numbers, dates, names.
    constexpr unsigned char kFirstNonAscii = 0x80;
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < kFirstNonAscii; }))
        return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
    static QTextCodec* const utf8 = QTextCodec::codecForMib(kUtf8Mib);
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString decoded = utf8->toUnicode(text.data(), static_cast<int>(text.size()), &state);
    // Bytes that are invalid or break off as UTF-8 make the whole text read as Latin-1 instead: a
    // lone byte 0xE9 becomes é. Mixed texts are therefore not decoded in part.
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return decoded;
    return QString::fromLatin1(text.data(), static_cast<int>(text.size()));
}

// Writes UTF-8 in every case, so a text that ov_to_qstring read as Latin-1 does not come back with
// its former bytes.
std::string ov_from_qstring(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace Orvalin
