/*
 * Checks the text helpers, mostly by tables of input and expected answer. Helpers that answer
 * through references or change their argument are wrapped in small functions that return one
 * string, so that they fit the same table. Tests on the error fixture look at which error a bad
 * argument raises and what the call answers when the raise returns instead of throwing. The number
 * tests compare with the C library and also run under a locale with a decimal comma, since stored
 * texts must read the same for every user.
 */
#include "overrfunctions.h"
#include "ovtesterror.h"
#include "ovtestlocale.h"
#include "textutils.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// Pieces joined with '|' so that a list of texts compares as one.
std::string joined(const std::vector<std::string>& pieces)
{
    // No piece and one empty piece both give [], so where that difference matters the number of
    // fields has to be tested apart.
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i ? "|" : "") + pieces[i];
    return "[" + text + "]";
}

std::string split_commas(const std::string& s)
{
    // The piece already there has to survive: ov_split appends to the list.
    std::vector<std::string> out{"kept"};
    ov_split(s, ',', out);
    return joined(out);
}

std::string split_csv(const std::string& s)
{
    // This piece must not show up in the answer: unlike ov_split, ov_split_csv empties the list
    // first.
    std::vector<std::string> out{"dropped"};
    ov_split_csv(s, out);
    return joined(out);
}

std::string split_at_equals(const std::string& s)
{
    // Both start filled, so a side the call leaves unset would show. Without a delimiter the first
    // becomes empty and the second takes the whole text.
    std::string before = "x", after = "y";
    ov_split_at_char(s, '=', before, after);
    return joined({before, after});
}

// Adds the call's own answer after an @. With the end trimmed it is the index of the last
// character kept, 7 for twowords, or -1 if nothing is left; the case that trims only the start
// gets 0.
std::string clean(const std::string& s, bool tabs, bool breaks, bool start, bool end)
{
    std::string text = s;
    const int last = ov_clean_whitespace(text, tabs, breaks, start, end);
    return text + "@" + std::to_string(last);
}

// A line is broken before its last blank that fits, and that blank stays at the start of the new
// line. At width 10 the rest " cccc dddd" is broken again although it is just 10 characters long.
// The indent counts the blanks of the new line in all, plus the leading blanks of the text if
// asked for: 2 and 1 give 3. An indent of 9 at width 8 is held to 4.
std::string wrap(const std::string& s, int width, int indent, bool leading)
{
    std::string text = s;
    ov_wrap_text(text, width, indent, leading);
    return text;
}

// Cases with a fixed argument leave input empty and ignore it. The texts are std::string, not char
// pointers, because some contain a NUL.
struct TextCase {
    const char* what;
    std::function<std::string(const std::string&)> op;
    std::string input;
    std::string expected;
};

// A trailing empty piece is dropped by both splits, but a quoted one counts as a field. Unescaping
// reads from the left in pairs: a doubled backslash followed by 0 gives a backslash and a 0, not a
// NUL, and an unknown pair such as backslash x loses its backslash. This is why escaping must
// double the backslashes too, or a text with a backslash before an n would come back with a line
// feed. Cleaning removes line breaks without leaving a blank, so two and words grow together.
const TextCase kTextCases[] = {
    {"split keeps inner empty pieces", split_commas, "a,,b", "[kept|a||b]"},
    {"split drops a trailing empty piece", split_commas, "a,b,", "[kept|a|b]"},
    {"split of an empty text adds nothing", split_commas, "", "[kept]"},
    {"split of one comma gives one empty piece", split_commas, ",", "[kept|]"},
    {"split at char: first delimiter only", split_at_equals, "a=b=c", "[a|b=c]"},
    {"split at char: no delimiter goes after", split_at_equals, "abc", "[|abc]"},
    {"split at char: delimiter at the end", split_at_equals, "abc=", "[abc|]"},
    {"csv quoted field keeps its comma", split_csv, "a,\"b,c\",d", "[a|b,c|d]"},
    {"csv doubled quote is one quote", split_csv, "\"say \"\"hi\"\"\",x", "[say \"hi\"|x]"},
    {"csv drops a trailing empty field", split_csv, "a,b,", "[a|b]"},
    {"csv keeps inner empty fields", split_csv, "a,,b", "[a||b]"},
    {"csv of an empty line", split_csv, "", "[]"},
    {"csv keeps a quoted empty last field", split_csv, "\"a\",\"\"", "[a|]"},
    {"csv quotes inside a field", split_csv, "ab\"c,d\"e", "[abc,de]"},
    {"quote doubles quotes", ov_quote_text, "say \"hi\"", "\"say \"\"hi\"\"\""},
    {"quote of empty", ov_quote_text, "", "\"\""},
    {"escape line feed, return, backslash", ov_escape_text, "a\nb\rc\\d", "a\\nb\\rc\\\\d"},
    {"escape writes NUL as backslash zero", ov_escape_text, std::string("a\0b", 3), "a\\0b"},
    {"unescape", ov_unescape_text, "a\\nbc\\\\d\\x", "a\nbc\\dx"},
    {"unescape of return and NUL", ov_unescape_text, "a\\rb\\0c\\\\0",
     std::string("a\rb\0c\\0", 7)},
    {"unescape keeps a final backslash", ov_unescape_text, "ab\\", "ab\\"},
    {"unescape of escape round-trips",
     [](const std::string& s) { return ov_unescape_text(ov_escape_text(s)); },
     "line 1\nC:\\dir\\\n\\n", "line 1\nC:\\dir\\\n\\n"},
    {"unescape of escape keeps returns and NULs",
     [](const std::string& s) { return ov_unescape_text(ov_escape_text(s)); },
     std::string("\r\n\0\\0\\r", 7), std::string("\r\n\0\\0\\r", 7)},
    {"clean: tabs, breaks and both ends",
     [](const std::string& s) { return clean(s, true, true, true, true); }, " \t two\r\nwords\t \n",
     "twowords@7"},
    {"clean: start keeps a carriage return",
     [](const std::string& s) { return clean(s, false, false, true, false); }, " \n\rx ", "\rx @0"},
    {"clean: end trims returns too",
     [](const std::string& s) { return clean(s, false, false, false, true); }, "x\t\r\n ", "x@0"},
    {"clean: all gone answers -1",
     [](const std::string& s) { return clean(s, true, true, true, true); }, " \t\r\n", "@-1"},
    {"wrap at the last blank", [](const std::string& s) { return wrap(s, 10, 0, false); },
     "aaaa bbbb cccc dddd", "aaaa bbbb\n cccc\n dddd"},
    {"wrap indents the new line", [](const std::string& s) { return wrap(s, 10, 3, false); },
     "aaaa bbbb cccc dddd", "aaaa bbbb\n   cccc\n   dddd"},
    {"wrap adds the leading blanks", [](const std::string& s) { return wrap(s, 12, 1, true); },
     "  aaa bbb ccc ddd", "  aaa bbb\n   ccc ddd"},
    {"wrap limits the indentation", [](const std::string& s) { return wrap(s, 8, 9, false); },
     "aaa bbb ccc", "aaa bbb\n    ccc"},
    {"wrap leaves a line without blanks", [](const std::string& s) { return wrap(s, 4, 0, false); },
     "abcdefgh", "abcdefgh"},
    {"wrap restarts at line feeds", [](const std::string& s) { return wrap(s, 6, 0, false); },
     "ab cd\nef gh", "ab cd\nef gh"},
    {"wrap does not break at leading blanks",
     [](const std::string& s) { return wrap(s, 4, 0, false); }, "   abcdefgh", "   abcdefgh"},
    {"int with a format", [](const std::string&) { return ov_int_to_text(5, "%03d"); }, "", "005"},
    {"int default format", [](const std::string&) { return ov_int_to_text(-42, ""); }, "", "-42"},
    {"int with text around", [](const std::string&) { return ov_int_to_text(7, "#%d%%"); }, "",
     "#7%"},
    {"double default format", [](const std::string&) { return ov_double_to_text(2.5, ""); }, "",
     "2.500000"},
    {"double with precision", [](const std::string&) { return ov_double_to_text(3.14159, "%.2f"); },
     "", "3.14"},
    {"huge width is cut, not overflowed",
     [](const std::string&) { return std::to_string(ov_int_to_text(1, "%500d").size()); }, "",
     "99"},
    {"text to int: leading digits",
     [](const std::string& s) { return std::to_string(ov_text_to_int(s, 7)); }, "42abc", "42"},
    {"text to int: empty gives the fallback",
     [](const std::string& s) { return std::to_string(ov_text_to_int(s, 7)); }, "", "7"},
    {"text to int: not a number is 0",
     [](const std::string& s) { return std::to_string(ov_text_to_int(s, 7)); }, "abc", "0"},
    {"text to int: clamped to int",
     [](const std::string& s) { return std::to_string(ov_text_to_int(s, 7)); }, "99999999999",
     "2147483647"},
    {"bool round trip",
     [](const std::string& s) {
         // The 12 reads as true and is written as 1; the second call adds the 0.
         return ov_bool_to_text(ov_text_to_bool(s, false)) + ov_bool_to_text(false);
     },
     "12", "10"},
    {"text to bool: empty gives the fallback",
     [](const std::string& s) { return ov_bool_to_text(ov_text_to_bool(s, true)); }, "", "1"},
    {"format longer than the first buffer",
     [](const std::string& s) {
         // Two characters, the hyphen and 10000 more make 10003, so a text that outgrows a fixed
         // buffer is neither cut nor lost.
         return std::to_string(
             ov_format("%s-%s", s.c_str(), std::string(10000, 'x').c_str()).size());
     },
     "ab", "10003"},
    {"find no case", [](const std::string& s) { return std::to_string(ov_find_no_case("CD", s)); },
     "abcd", "2"},
    {"find no case: missing",
     [](const std::string& s) { return std::to_string(ov_find_no_case("x", s)); }, "abcd", "-1"},
    {"equal no case",
     [](const std::string& s) {
         // Gives 1 for the match in another case and 0 for hell, which is only the beginning of
         // the word.
         return ov_bool_to_text(ov_equal_no_case(s, "HeLLo")) +
                ov_bool_to_text(ov_equal_no_case(s, "hell"));
     },
     "hello", "10"},
};

} // namespace

TEST(TextHelpers, AnswerEveryCase)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, c.op(c.input));
    }
}

class TextHelpersRaise : public OvErrorFixture
{
};

TEST_F(TextHelpersRaise, FormatFromStoredDataNeedsOneConversionOfTheRightType)
{
    // printf takes its arguments as the format says, so a wrong type or one conversion too many is
    // undefined behaviour. The star would take a second int for the width, %ld reads a long, and
    // %n writes through a pointer.
    const char* refused[] = {"%s", "%d %d", "%*d", "%ld", "%n", "no conversion", "%f", "%"};
    for (const char* format : refused) {
        SCOPED_TRACE(format);
        // Without this an error left by the format before could pass for this one's.
        m_error->clear();
        // A refused format raises severity 2, and the number is still written, in the default
        // format.
        EXPECT_EQ("12", ov_int_to_text(12, format));
        EXPECT_EQ(OvErrC_StringFormat, m_error->get_code());
        EXPECT_EQ(2, m_error->get_severity());
    }
    m_error->clear();
    EXPECT_EQ("1.500000", ov_double_to_text(1.5, "%d"));
    EXPECT_EQ(OvErrC_StringFormat, m_error->get_code());
    m_error->clear();
    // Flags, width and precision are allowed: 31 is 0x1f, filled up with two blanks to 6
    // characters.
    EXPECT_EQ("  0x1f", ov_int_to_text(31, "%#6x"));
    EXPECT_EQ("1.5e+00", ov_double_to_text(1.5, "%.1e"));
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(TextHelpersRaise, PositionsAnswerAndCheckTheirStart)
{
    // Not found is answered with the length of the text, here 3, and not with -1 as
    // ov_find_no_case does. In a C string the start may also be the position of the final NUL.
    EXPECT_EQ(3, ov_find_char("abc", 'x', 0));
    EXPECT_EQ(3, ov_find_char("abc", 'x', 3));
    EXPECT_EQ(1, ov_find_char(std::string("abc"), 'b', 0));
    // An empty text to look for counts as not found, so the answer is the length and not the
    // start.
    EXPECT_EQ(3, ov_find_text("abc", "", 1));
    EXPECT_EQ(1, ov_find_text(std::string("abc"), std::string(), 1));
    EXPECT_EQ(4, ov_find_text(std::string("abcabc"), std::string("bc"), 2));
    EXPECT_EQ(2, ov_skip_blanks(" \tx", 0));
    EXPECT_EQ(4, ov_skip_blanks(std::string("a \t "), 1));

    const std::string text = "key=value";
    std::string out;
    // The answer is the position of the delimiter itself, so the next piece starts one further on,
    // at 4. Without another delimiter the piece is the rest and the answer the length, 9.
    EXPECT_EQ(3, ov_extract_to_char(text, out, '=', 0));
    EXPECT_EQ("key", out);
    EXPECT_EQ(9, ov_extract_to_char(text, out, '=', 4));
    EXPECT_EQ("value", out);
    // Room for three characters and the final NUL. The answer below is still 9: it tells the place
    // in the source, not how much was stored.
    char target[4];
    EXPECT_EQ(9, ov_extract_to_char(text.c_str(), target, sizeof target, ';', 0));
    EXPECT_STREQ("key", target); // cut to the target's size
    // The match starts at 3, so the colon before it belongs to the piece.
    EXPECT_EQ(3, ov_extract_to_text(std::string("a := b"), out, std::string("= "), 0));
    EXPECT_EQ("a :", out);
    EXPECT_EQ(2, ov_extract_to_text("a := b", target, sizeof target, ":=", 1));
    EXPECT_STREQ(" ", target);

    // In this test nothing makes raises return, so the error arrives as an exception. The same
    // start of 3 was accepted for the C string above.
    try {
        ov_find_char(std::string("abc"), 'x', 3);
        FAIL() << "a start at the end of a std::string is outside it";
    } catch (OvErrDetails& e) {
        EXPECT_EQ(OvErrC_StringBounds, e.get_code());
        EXPECT_EQ("Position out of bounds.", e.get_details(OvErrAspect_Details));
        // The location begins with the source of the helpers, so the raise names the place of the
        // check and not the caller.
        EXPECT_EQ(0u, e.get_location().find("textutils.cpp:"));
    }
}

TEST_F(TextHelpersRaise, BadArgumentsRaiseAndAnswerZeroWhenTheActionReturns)
{
    // From here a raise returns to the helper, which then has to leave with 0 itself rather than
    // go on with the bad argument.
    return_on_all();
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
        const char* message;
    };
    // Both targets start filled so that the checks after the loop can see them emptied by the
    // failed extracts.
    std::string out = "old";
    char target[8] = "old";
    // Where a helper takes both a C string and a std::string, the cast makes the null pointer
    // choose the C string one.
    const Case cases[] = {
        {"null source", [] { return ov_find_char(nullptr, 'a', 0); }, OvErrC_Assert,
         "Assertion Failed: (source != NULL)"},
        {"null match", [] { return ov_find_text("a", nullptr, 0); }, OvErrC_Assert,
         "Assertion Failed: (match != NULL)"},
        {"null target", [] { return ov_extract_to_char("a", nullptr, 3, 'a', 0); }, OvErrC_Assert,
         "Assertion Failed: (target != NULL)"},
        {"null text", [] { return ov_skip_blanks(static_cast<const char*>(nullptr), 0); },
         OvErrC_Assert, "Assertion Failed: (strng != NULL)"},
        {"null to clean", [] { return ov_clean_whitespace(nullptr, true, true, true, true); },
         OvErrC_Assert, "Assertion Failed: (strng != NULL)"},
        {"C find past the end", [] { return ov_find_char("abc", 'a', 4); }, OvErrC_StringBounds,
         "Position out of bounds."},
        {"find text before the start", [] { return ov_find_text("abc", "b", -1); },
         OvErrC_StringBounds, "String position out of bounds."},
        {"extract past the end", [&] { return ov_extract_to_char("abc", out, ',', 5); },
         OvErrC_StringBounds, "Position 5 out of bounds in \"abc\"."},
        {"C extract past the end",
         [&] { return ov_extract_to_text("abc", target, sizeof target, ",", 5); },
         OvErrC_StringBounds, "Position out of bounds."},
        {"skip blanks past the end", [] { return ov_skip_blanks(std::string("ab"), 3); },
         OvErrC_StringBounds, "Start position 3 out of bounds in ab."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must raise its own error, not show the one before.
        m_error->clear();
        EXPECT_EQ(0, c.call());
        EXPECT_EQ(c.code, m_error->get_code());
        EXPECT_EQ(3, m_error->get_severity());
        EXPECT_EQ(c.message, ov_err_get_details());
    }
    // Emptied by the extracts that started at 5 in a text of 3, so a caller who ignores the 0 does
    // not go on with old text.
    EXPECT_EQ("", out);
    EXPECT_STREQ("", target);
}

TEST(TextHelpers, StringCopyReplacesTheSlot)
{
    char* slot = ov_string_copy("old");
    char* copy = ov_string_copy("new", &slot, true);
    // The answer and the slot are the same pointer, so the one delete[] below frees it; the caller
    // owns the copy.
    EXPECT_EQ(copy, slot);
    EXPECT_STREQ("new", slot);
    delete[] slot;
    // Null gives an allocated empty text, which needs its delete[] like any other.
    char* empty = ov_string_copy(nullptr);
    EXPECT_STREQ("", empty);
    delete[] empty;
}

TEST(TextHelpers, EightBitTextIsUtf8ElseLatin1)
{
    struct Case {
        std::string bytes;
        QString text;
    };
    // One bad sequence makes the whole text read as Latin-1, a character for each byte. The bytes
    // c3 a9 are one é in UTF-8, while a lone e9 or c3 is no complete sequence. The overlong form
    // c0 af is refused as well and gives two characters, not a slash. The last text has its length
    // written out because of the NUL.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"caf\xe9", QString(QLatin1String("caf")) + QChar(0xe9)},     // Latin-1 é
        {"\xc3", QString(QChar(0xc3))},                               // cut sequence
        {"\xc0\xaf", QString(QChar(0xc0)) + QChar(0xaf)},             // overlong slash
        {"\xef\xbb\xbfx", QString(QChar(0xfeff)) + QLatin1Char('x')}, // a BOM is kept
        {std::string("a\0b", 3), QString(QLatin1String("a\0b", 3))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.text, ov_to_qstring(c.bytes));
    }
    EXPECT_EQ("caf\xc3\xa9", ov_from_qstring(QString::fromUtf8("caf\xc3\xa9")));
    // Text that came in as Latin-1 goes out as UTF-8, so its 4 bytes become 5.
    EXPECT_EQ("caf\xc3\xa9", ov_from_qstring(ov_to_qstring("caf\xe9")));
}

TEST(TextHelpers, CsvCountsEveryQuotedFieldEvenWhenEmpty)
{
    struct Case {
        const char* line;
        size_t fields;
    };
    // An empty last field counts only if it is quoted: the line a, has one field and a,"" has two.
    // A single comma gives one empty field, the one before it.
    const Case kCases[] = {
        {"", 0}, {"\"\"", 1}, {"\"a\",\"\"", 2}, {"a,\"\"", 2}, {"a,", 1}, {",", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> fields;
        ov_split_csv(c.line, fields);
        EXPECT_EQ(c.fields, fields.size());
    }
}

TEST(TextHelpers, NumbersAreFormattedAndReadInTheCLocaleWhateverTheUsers)
{
    // A decimal comma is needed to tell the difference, and name is null on a machine that has no
    // such locale; the test is skipped there.
    OvTestCommaLocale comma;
    if (!comma.name())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ("1234.50", ov_double_to_text(1234.5, "%.2f"));
    EXPECT_EQ("x=0.25;", ov_format("x=%.2f;", 0.25));
    bool ok = false;
    EXPECT_DOUBLE_EQ(2.75, ov_text_to_double("2.75", 0.0, &ok));
    EXPECT_TRUE(ok);
    // The comma is not part of a number in the C locale, so reading stops after the 2.
    EXPECT_DOUBLE_EQ(2.0, ov_text_to_double("2,75"));
    // The switch is the call's own: the process keeps the user's locale.
    EXPECT_STREQ(comma.name(), setlocale(LC_NUMERIC, nullptr));
}

// Whatever path a text takes, it reads as the C library's reading in the "C" locale reads it.
TEST(TextHelpers, TextToDoubleReadsAsTheStandardReading)
{
    // Covers what a quick reading could get wrong: overflow to infinity at 1e309, numbers near the
    // smallest double, hexadecimal, an exponent without digits, and more digits than a double
    // holds. The last one is 2 to the power of 53 plus 1, halfway between two doubles, so it has
    // to be rounded as the library does.
    const char* const kTexts[] = {"1000.00",
                                  "-12.5",
                                  "0.1",
                                  "2.675",
                                  "1e308",
                                  "1e309",
                                  "-1e-320",
                                  "4.9e-324",
                                  "0x1A",
                                  "0X10p1",
                                  "  3",
                                  "+7",
                                  "inf",
                                  "-infinity",
                                  "nan",
                                  "1e",
                                  "1.5.5",
                                  "00012.50",
                                  "-0",
                                  ".5",
                                  "5.",
                                  "123456789012345678901234567890",
                                  "9007199254740993"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        char* end = nullptr;
        // strtod follows the locale of the process, so this comparison needs one with a decimal
        // point. If nothing was read, end stays at the start of the text.
        const double expected = std::strtod(text, &end);
        bool ok = false;
        const double value = ov_text_to_double(text, 9.0, &ok);
        EXPECT_EQ(end != text, ok);
        // NaN is unequal even to itself, so it cannot go through EXPECT_EQ.
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(expected, value);
        // Zero and minus zero compare equal; only the sign bit shows that "-0" kept its sign.
        EXPECT_EQ(std::signbit(expected), std::signbit(value));
    }
}

TEST(TextHelpers, TextToDoubleTellsWhetherANumberWasRead)
{
    struct Case {
        const char* text;
        double value;
        bool ok;
    };
    // An empty text gives the fallback, 9, but a text that is no number gives 0; ok is false for
    // both, so only ok tells a real 0 from a failed reading.
    const Case kCases[] = {
        {"", 9.0, false},        {"abc", 0.0, false}, {" 1.5x", 1.5, true},
        {"-2e3", -2000.0, true}, {".5", 0.5, true},   {"+7", 7.0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of what is expected, so a call that leaves it unset fails the
        // test.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(c.value, ov_text_to_double(c.text, 9.0, &ok));
        EXPECT_EQ(c.ok, ok);
    }
}

TEST(TextHelpers, FixedFormatsWriteWhatPrintfWrites)
{
    // Mostly values where rounding is delicate. 2.675 is stored slightly below its decimal value,
    // so two places give 2.67, though multiplying by 100 and rounding would give 2.68. 0.125 is an
    // exact tie and goes to the even digit, 0.12. Minus zero has to keep its sign.
    const double kValues[] = {0.0,   -0.0,   0.125,  -0.125, 2.675,   1.005,     0.5,
                              1.5,   2.5,    -2.5,   1e-7,   123.456, 0.1 + 0.2, 9999999999999.99,
                              1e300, -1e300, 5e-324, 1e22};
    const char* kFormats[] = {"%.0f", "%.1f", "%.2f", "%.3f", "%.9f"};
    for (const char* format : kFormats)
        for (const double value : kValues) {
            // 1e300 with nine places takes 311 characters. snprintf cuts what does not fit this
            // buffer, and ov_double_to_text has to cut at the same length.
            char expected[kOvNumberTextMax + 1];
            std::snprintf(expected, sizeof expected, format, value);
            SCOPED_TRACE(std::string(format) + " " + expected);
            EXPECT_EQ(expected, ov_double_to_text(value, format));
        }
    // Not finite, and formats beside the fixed ones, as before.
    EXPECT_EQ("inf", ov_double_to_text(std::numeric_limits<double>::infinity(), "%.2f"));
    EXPECT_EQ("-inf", ov_double_to_text(-std::numeric_limits<double>::infinity(), "%.2f"));
    EXPECT_EQ("nan", ov_double_to_text(std::numeric_limits<double>::quiet_NaN(), "%.2f"));
    // Eleven places and a width are not among the formats listed above, but have to come out the
    // way printf writes them too.
    EXPECT_EQ("0.12500000000", ov_double_to_text(0.125, "%.11f"));
    EXPECT_EQ("  1.50", ov_double_to_text(1.5, "%6.2f"));
}
