#pragma once

#include <QString>

#include <cstdarg>
#include <string>
#include <vector>

namespace Orvalin {

// Searching and extracting by position. Positions count from 0. A null pointer
// raises OvErrC_Assert and a start out of range OvErrC_StringBounds, both at severity 3; when that
// severity's action returns, the answer is 0 and any output is emptied.

// First c at or after start (0 to length); the length when there is none.
int ov_find_char(const char* source, char c, int start);
// The same; here start must lie inside the text (0 to length - 1).
int ov_find_char(const std::string& source, char c, int start);
// First match at or after start (0 to length); the length when there is none. An empty match is
// never found in a C string, and found at start in a std::string.
int ov_find_text(const char* source, const char* match, int start);
int ov_find_text(const std::string& source, const std::string& match, int start);
// Copies the text from start up to the next c (or the end) into target, at most targetSize - 1
// characters and a NUL; answers the position of that c, or the length.
int ov_extract_to_char(const char* source, char* target, int targetSize, char c, int start);
int ov_extract_to_char(const std::string& source, std::string& out, char c, int start);
// The same with a text as the delimiter.
int ov_extract_to_text(const char* source, char* target, int targetSize, const char* match,
                       int start);
int ov_extract_to_text(const std::string& source, std::string& out, const std::string& match,
                       int start);

// Whitespace.

// The first position at or after start holding neither a blank nor a tab; the length when none.
int ov_skip_blanks(const char* text, int start);
int ov_skip_blanks(const std::string& text, int start);
// In this order: tabs to blanks, carriage returns and line feeds removed, blanks, tabs and line
// feeds trimmed at the start, blanks, tabs, line feeds and carriage returns trimmed at the end.
// With trimEnd answers the position of the last character kept (-1 when none is left), else 0.
int ov_clean_whitespace(char* text, bool tabsToBlanks, bool removeLineBreaks, bool trimStart,
                        bool trimEnd);
int ov_clean_whitespace(std::string& text, bool tabsToBlanks, bool removeLineBreaks, bool trimStart,
                        bool trimEnd);

// Splitting, quoting, conversions and copies.

// At the first c: before and after it; without a c the whole text goes to after.
int ov_split_at_char(const std::string& source, char c, std::string& before, std::string& after);
// Appends the pieces between the delimiters to out; a trailing empty piece is dropped.
void ov_split(const std::string& source, char c, std::vector<std::string>& out);
// One line of comma-separated values with double-quoted fields ("" inside quotes is one quote);
// a trailing comma adds no empty field, a trailing "" does.
void ov_split_csv(const std::string& line, std::vector<std::string>& fields);
// The text between double quotes, its own double quotes doubled.
std::string ov_quote_text(const std::string& text);

// Numbers and text meet here, in the "C" locale whatever the process's (a decimal point, never a
// comma): every formatting and reading helper of this header is locale-free, ov_format included.
// None of them switches the process locale; each selects "C" for its own call only.

// A number as text with a printf format ("%d" and "%f" when empty). The format may come from
// stored data, so one that does not hold exactly one conversion of the value's type is refused
// with a warning and the default is used; the text is cut at kOvNumberTextMax characters.
constexpr int kOvNumberTextMax = 99; // a number's text always fits a 100-character field
std::string ov_int_to_text(int value, const std::string& format = std::string());
std::string ov_double_to_text(double value, const std::string& format = std::string());
// Base 10 with leading digits as far as they go (0 for none); the fallback for an empty text.
// Values beyond the range of int are clamped to it.
int ov_text_to_int(const std::string& text, int fallback = 0);
// strtod in the "C" locale: leading blanks skipped, digits as far as they go, 0 for none; the
// fallback for an empty text. ok, when given, tells whether any number was read.
double ov_text_to_double(const std::string& text, double fallback = 0.0, bool* ok = nullptr);
std::string ov_bool_to_text(bool value);
bool ov_text_to_bool(const std::string& text, bool fallback = false);
// printf-style formatting of any length; a format the C library cannot apply gives "".
std::string ov_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string ov_format_args(const char* fmt, va_list args);

// Letter case, in the "C" locale whatever the user's.
bool ov_equal_no_case(const std::string& a, const std::string& b);
// Position of needle in haystack ignoring case; -1 when it is not there.
int ov_find_no_case(const std::string& needle, const std::string& haystack);

// Line feeds, carriage returns and NULs as a backslash and n, r or 0, backslashes doubled, so
// that every text reads back whole. The text serialisation format writes texts through it and
// reads them back through ov_unescape_text.
std::string ov_escape_text(const std::string& text);
std::string ov_unescape_text(const std::string& text);
// Breaks lines longer than width at their last blank, in place; the new line starts with
// indent - 1 blanks (plus the text's leading blanks when addLeadingBlanks) and the old blank.
void ov_wrap_text(std::string& text, int width, int indent, bool addLeadingBlanks);
// A new[] copy of text (empty for null), also stored in *slot when given, whose old content is
// deleted first when freeOld; the caller deletes the copy with delete[].
char* ov_string_copy(const char* text, char** slot = nullptr, bool freeOld = false);

// The one conversion between the program's 8-bit texts and the toolkit's strings: UTF-8, and
// Latin-1 for a text that is not valid UTF-8 (files written by older programs).
QString ov_to_qstring(const std::string& text);
std::string ov_from_qstring(const QString& text);

} // namespace Orvalin
