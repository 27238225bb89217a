/*
 * Skips and strips whitespace in C strings and std::strings. Each public pair of overloads hands a
 * pointer and a length to one shared helper, so both kinds of text follow the same rules. The
 * helpers never write a terminator or resize anything: cleaning works in place and returns the new
 * length, which the calling overload must then apply to its own text.
 */
#include "overrfunctions.h"
#include "textutils.h"

#include <algorithm>
#include <cstring>

namespace Orvalin {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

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
    if (tabsToBlanks)
        std::replace(text, end, '\t', ' ');
    // Runs before the trims so that blanks behind a leading carriage return are reached: "\r\n  a"
    // becomes "a" with both flags, but stays whole with trimStart alone.
    if (removeLineBreaks)
        end = std::remove_if(text, end, [](char c) { return c == '\r' || c == '\n'; });
    if (trimStart) {
        // A carriage return at the start stays: only blanks, tabs and line feeds go.
        const char* first =
            std::find_if(text, end, [](char c) { return c != ' ' && c != '\t' && c != '\n'; });
        end = std::copy(first, static_cast<const char*>(end), text);
    }
    *answer = 0;
    if (trimEnd) {
        // Testing end > text first keeps end[-1] inside the text when everything is trimmed; the
        // answer is then 0 - 1 = -1, while "ab \n" ends at length 2 and answers 1.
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
    // Cleaning never lengthens the text, so the terminator always fits the caller's buffer.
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

} // namespace Orvalin
