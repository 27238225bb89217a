/*
 * Finds a character or a text from a given position, and copies out the part before it. Each
 * function has a form for C strings and one for std::string. The result is the index of the match,
 * or the string's length when there is none, so it can serve directly as the end of the piece. A
 * bad argument raises an error and gives 0, which is also a valid index, so 0 alone does not tell
 * a failure.
 */
#include "overrfunctions.h"
#include "textutils.h"

#include <algorithm>
#include <cstring>

namespace Orvalin {

namespace {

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

// start may equal length: a search can begin at the very end and find nothing.
bool within(int start, size_t length)
{
    return start >= 0 && static_cast<size_t>(start) <= length;
}

// Copies source[start, end) into target, cut to what target holds.
void copy_cut(const char* source, int start, int end, char* target, int targetSize)
{
    // There is no room even for the terminating NUL.
    if (targetSize <= 0)
        return;
    // One byte is kept for the NUL: "key" into a target of 3 gives n = min(3, 2) = 2, so "ke". The
    // callers still return the uncut end, 3.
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

int ov_find_char(const char* source, char c, int start)
{
    if (!source)
        return assert_failed(OV_HERE, "source");
    const size_t length = std::strlen(source);
    if (!within(start, length))
        return out_of_bounds(OV_HERE);
    // The terminating NUL lies outside the searched range, so looking for '\0' gives length.
    const void* hit = std::memchr(source + start, c, length - static_cast<size_t>(start));
    return hit ? static_cast<int>(static_cast<const char*>(hit) - source)
               : static_cast<int>(length);
}

int ov_find_char(const std::string& source, char c, int start)
{
    // Stricter than the C string form: start equal to the size is an error here, so an empty
    // source is too.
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
    // An empty match counts as not found and gives length, whereas strstr would report it at
    // start.
    const char* hit = *match ? std::strstr(source + start, match) : nullptr;
    return hit ? static_cast<int>(hit - source) : static_cast<int>(length);
}

int ov_find_text(const std::string& source, const std::string& match, int start)
{
    if (!within(start, source.size()))
        return text_out_of_bounds(OV_HERE);
    // Here an empty match is found at start: in "abc" from 1 the result is 1, where the C string
    // form gives 3.
    const size_t pos = source.find(match, static_cast<size_t>(start));
    return static_cast<int>(pos == std::string::npos ? source.size() : pos);
}

int ov_extract_to_char(const char* source, char* target, int targetSize, char c, int start)
{
    if (!target)
        return assert_failed(OV_HERE, "target");
    // Done before the other checks, so the target holds an empty string after their failures.
    empty_target(target, targetSize);
    if (!source)
        return assert_failed(OV_HERE, "source");
    // Checked before the search, whose error result 0 would otherwise be taken as an end before
    // start and make the copy length negative.
    if (!within(start, std::strlen(source)))
        return out_of_bounds(OV_HERE);
    const int end = ov_find_char(source, c, start);
    copy_cut(source, start, end, target, targetSize);
    return end;
}

int ov_extract_to_char(const std::string& source, std::string& out, char c, int start)
{
    out.clear();
    if (!within(start, source.size())) {
        ov_err_error(OvErrC_StringBounds, OV_HERE, "Position %d out of bounds in \"%s\".", start,
                     source.c_str());
        return 0;
    }
    // Searched directly, since ov_find_char rejects a start equal to the size; here that gives an
    // empty out and returns the size.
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
    // The start has passed the same check as in ov_find_text, so end is at least start. An empty
    // match leaves out empty.
    const int end = ov_find_text(source, match, start);
    out = source.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
    return end;
}

} // namespace Orvalin
