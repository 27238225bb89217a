/*
 * Tests how OvObject and the OvSrl bindings turn members into the text entries of an object block
 * and back. Reading takes two steps: read_entries collects the lines of a block up to its closing
 * brace, then a serialise call with a non-null input stream takes the entries of its tag out of
 * that collection. The same call with an output stream writes instead, so one binding serves both
 * directions. Taken entries are gone afterwards, so the order of calls matters and the tests count
 * what remains. The last tests compare the text parsers with stream extraction and with one
 * another.
 */
#include "ovobject.h"
#include "ovsrlobjectarray.h"
#include "ovsrlstringmaparray.h"
#include "ovsrlvalue.h"
#include "ovsrlvaluevector.h"
#include "ovtesterror.h"
#include "ovtestobjects.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

using namespace Orvalin;

namespace {

// Here m_object plays the block being read: a test calls load first, then serialise calls that
// pass &m_in and no output stream. Some tests load several times into the same object and rely on
// the later load replacing what the earlier one left.
class SrlMemberTest : public OvErrorFixture
{
protected:
    // An object holding the entries of a block body, as the object reader leaves them.
    void load(const std::string& body)
    {
        // The closing brace ends the block for read_entries, so bodies are given without it. A
        // failed assertion here returns from load alone; the calling test carries on.
        std::istringstream in(body + "}\n");
        ASSERT_EQ(OvErrC_ok, m_object.read_entries(in));
    }

    std::istringstream m_in; // only marks read mode; the entries are already collected
    OvObject m_object;
};

// The text a binding writes for one element, through the member operation.
std::string written(OvSrl& binding, const std::string& tag = "t")
{
    // A fresh object is enough for writing, as the value comes from the binding. The null input
    // stream with a non-null output stream selects writing, and the empty prefix leaves the tag
    // bare, as in "!t!5".
    OvObject object;
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, object.serialise_value(nullptr, &out, "", tag, binding));
    return out.str();
}

// Reads one value entry "!t!<text>" into the binding.
int read_text(OvSrl& binding, const std::string& text)
{
    // The entry line is built by the library's own writer, then collected and read as a block of
    // one entry. The code returned is that of serialise_value alone, so callers see how the
    // binding answered the text.
    std::ostringstream line;
    ov_srl_write_value("t", text, line);
    OvObject object;
    std::istringstream entries(line.str() + "}\n");
    object.read_entries(entries);
    std::istringstream marker;
    return object.serialise_value(&marker, nullptr, "", "t", binding);
}

template <class Print> std::string printed(Print print)
{
    // open_memstream sets buffer and size when the stream is flushed or closed, so fclose has to
    // come before the string is built. The buffer is malloc memory that the caller must free.
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    print(file);
    fclose(file);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

} // namespace

// A missing tag means "unchanged" for a single value, reported as okEndOfFile, but "no elements"
// for a list, reported as ok. The unrelated entry must survive all six reads.
TEST_F(SrlMemberTest, AbsentTagKeepsSingleValuesAndEmptiesLists)
{
    load("!other!1\n");
    int count = 7;
    std::string name = "kept";
    OvSrlValue<int> countBinding(count);
    EXPECT_EQ(OvErrC_okEndOfFile, m_object.serialise_value(&m_in, nullptr, "", "n", countBinding));
    EXPECT_EQ(OvErrC_okEndOfFile, m_object.serialise_string(&m_in, nullptr, "", "name", name));
    EXPECT_EQ(7, count);
    EXPECT_EQ("kept", name);

    // Each list starts with one old element, so that a read which merely leaves the list alone
    // would be noticed.
    OvPtrArray<std::string> notes;
    notes.add(new std::string("old"));
    std::vector<std::string> words = {"old"};
    OvStringMap map;
    map.add(new std::string("v"), "k");
    std::vector<int> ids = {1};
    OvSrlValueVector<int> idBinding(ids);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_string_array(&m_in, nullptr, "", "note", notes));
    EXPECT_EQ(OvErrC_ok, m_object.serialise_string_vector(&m_in, nullptr, "", "w", words));
    EXPECT_EQ(OvErrC_ok, m_object.serialise_string_map(&m_in, nullptr, "", "q", map, true));
    EXPECT_EQ(OvErrC_ok, m_object.serialise_value(&m_in, nullptr, "", "i", idBinding));
    EXPECT_EQ(0, notes.length());
    EXPECT_TRUE(words.empty());
    EXPECT_EQ(0, map.length());
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(1, m_object.read_entry_count());
}

TEST_F(SrlMemberTest, SingleMembersTakeTheFirstEntryOfTheirTag)
{
    // Prefix "P" and tag "n" look for "P+n". The first match, 1, is taken out; "n" with 2 and the
    // second "P+n" with 3 stay, in their order.
    load("!P+n!1\n!n!2\n!P+n!3\n");
    int value = 0;
    OvSrlValue<int> binding(value);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_value(&m_in, nullptr, "P", "n", binding));
    EXPECT_EQ(1, value);
    ASSERT_EQ(2, m_object.read_entry_count());
    EXPECT_EQ("n", m_object.read_entry(0)->get_tag());
    EXPECT_EQ("P+n", m_object.read_entry(1)->get_tag());
    std::string text;
    // The string is found here, yet the answer is okEndOfFile, the same code an absent tag gives.
    // For serialise_string the code does not tell the two cases apart; the text does.
    EXPECT_EQ(OvErrC_okEndOfFile, m_object.serialise_string(&m_in, nullptr, "", "n", text));
    EXPECT_EQ("2", text);
}

TEST_F(SrlMemberTest, ValueAndObjectEntriesOfOneTag)
{
    // The object entry comes first, but a single string passes over it and takes the value entry,
    // leaving the object entry in the block.
    load("@s\n{TstOther\n}\n!s!value\n");
    std::string single;
    EXPECT_EQ(OvErrC_okEndOfFile, m_object.serialise_string(&m_in, nullptr, "", "s", single));
    EXPECT_EQ("value", single);
    EXPECT_EQ(1, m_object.read_entry_count());

    // One entry is still left from the first load. Had read_entries appended to it, the vector
    // below would get three elements instead of two. Unlike a single string, a string vector also
    // takes object entries, each as the text of its block.
    load("@s\n{TstOther\n}\n!s!value\n");
    std::vector<std::string> all;
    EXPECT_EQ(OvErrC_ok, m_object.serialise_string_vector(&m_in, nullptr, "", "s", all));
    ASSERT_EQ(2u, all.size());
    EXPECT_EQ("{TstOther\n}\n", all[0]);
    EXPECT_EQ("value", all[1]);
    EXPECT_EQ(0, m_object.read_entry_count());
}

TEST_F(SrlMemberTest, PlainLinesAreTakenFromAnywhereInTheBlock)
{
    // A leading backslash marks a line as plain, and the rest is then unescaped: \!two gives !two,
    // and \\\three gives \three. An empty line counts as a line, while the value entry between
    // them is left in place. Writing puts the marks back where the text needs them.
    load("one\n!t!x\n\\!two\n\n\\\\\\three\n");
    OvPtrArray<std::string> lines;
    EXPECT_EQ(OvErrC_ok, m_object.serialise_plain_lines(&m_in, nullptr, lines));
    ASSERT_EQ(4, lines.length());
    EXPECT_EQ("one", *lines[0]);
    EXPECT_EQ("!two", *lines[1]);
    EXPECT_EQ("", *lines[2]);
    EXPECT_EQ("\\three", *lines[3]);
    EXPECT_EQ(1, m_object.read_entry_count());
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, m_object.serialise_plain_lines(nullptr, &out, lines));
    EXPECT_EQ("one\n\\!two\n\n\\\\\\three\n", out.str());
}

// With both streams null the call succeeds without touching the value or taking the entry out of
// the block.
TEST_F(SrlMemberTest, NeitherStreamDoesNothing)
{
    load("!n!5\n");
    int value = 1;
    OvSrlValue<int> binding(value);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_value(nullptr, nullptr, "", "n", binding));
    EXPECT_EQ(1, value);
    EXPECT_EQ(1, m_object.read_entry_count());
}

TEST_F(SrlMemberTest, DoublesKeepEveryDigitAcrossSaves)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {12345.67, "12345.67"},
        {0.1, "0.1"},
        {1e-10, "1e-10"},
        {0.5, "0.5"},
        {-1234.5678, "-1234.5678"},
        {123456789012.34, "123456789012.34"},
        {1e300, "1e+300"},
        {2.0 / 3.0, "0.6666666666666666"},
        {0.0, "0"},
    };
    // Each value read back is the one written in the next round, so a small loss per save would
    // add up over the five rounds and show. The expected texts are short forms that still read
    // back exactly: 0.1 is written as 0.1, not with its trailing binary digits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = c.value;
        for (int save = 0; save < 5; ++save) {
            OvSrlValue<double> binding(value);
            const std::string text = written(binding);
            EXPECT_EQ(std::string("!t!") + c.text + "\n", text);
            // No case holds -99, so a read that stores nothing cannot pass as a correct one.
            double back = -99.0;
            OvSrlValue<double> reader(back);
            // Cuts off the three characters of "!t!" and the final line feed: "!t!0.5\n" has 7
            // characters, so 3 are kept from position 3, giving "0.5".
            EXPECT_EQ(OvErrC_ok, read_text(reader, text.substr(3, text.size() - 4)));
            EXPECT_EQ(c.value, back);
            value = back;
        }
    }
    // A second constructor argument fixes the number of decimals, so this form gives up exactness:
    // 3.14159 with 2 is written as 3.14.
    double pi = 3.14159;
    OvSrlValue<double> fixed(pi, 2);
    EXPECT_EQ("!t!3.14\n", written(fixed));
}

// Unreadable text is no error to the caller: the answer is ok and the member keeps its value. A
// number followed by other text does count, so "12abc" stores 12.
TEST_F(SrlMemberTest, TextThatDoesNotParseKeepsTheOldValue)
{
    int number = 7;
    OvSrlValue<int> numberBinding(number);
    EXPECT_EQ(OvErrC_ok, read_text(numberBinding, "abc"));
    EXPECT_EQ(7, number);
    EXPECT_EQ(OvErrC_ok, read_text(numberBinding, ""));
    EXPECT_EQ(7, number);
    EXPECT_EQ(OvErrC_ok, read_text(numberBinding, "12abc"));
    EXPECT_EQ(12, number);
    EXPECT_EQ(OvErrC_ok, read_text(numberBinding, "-3"));
    EXPECT_EQ(-3, number);

    double amount = 2.5;
    OvSrlValue<double> amountBinding(amount);
    EXPECT_EQ(OvErrC_ok, read_text(amountBinding, "x1"));
    EXPECT_EQ(2.5, amount);

    bool flag = true;
    OvSrlValue<bool> flagBinding(flag);
    EXPECT_EQ(OvErrC_ok, read_text(flagBinding, "yes"));
    EXPECT_TRUE(flag);
    EXPECT_EQ(OvErrC_ok, read_text(flagBinding, "0"));
    EXPECT_FALSE(flag);
    EXPECT_EQ("!t!0\n", written(flagBinding));
}

TEST_F(SrlMemberTest, CharactersReadBackAsWrittenBlanksIncluded)
{
    for (char c : {' ', '\\', '!', '\n', '\t', 'z'}) {
        SCOPED_TRACE(static_cast<int>(c));
        char value = c;
        OvSrlValue<char> binding(value);
        const std::string text = written(binding);
        // The written text is already a complete entry line, so it is collected directly;
        // read_text would wrap it in a second entry.
        std::istringstream in(text + "}\n");
        OvObject object;
        ASSERT_EQ(OvErrC_ok, object.read_entries(in));
        char back = '?';
        OvSrlValue<char> reader(back);
        std::istringstream marker;
        EXPECT_EQ(OvErrC_ok, object.serialise_value(&marker, nullptr, "", "t", reader));
        EXPECT_EQ(c, back);
    }
    char kept = 'k';
    OvSrlValue<char> binding(kept);
    EXPECT_EQ(OvErrC_ok, read_text(binding, ""));
    EXPECT_EQ('k', kept);
}

TEST_F(SrlMemberTest, IntegerVectorsSkipEmptyElements)
{
    // Of the four entries, the empty one and "x" give no element, so the vector becomes 4, -2 and
    // the old 9 is gone. Positions in the vector therefore need not match positions in the block.
    load("!i!4\n!i!\n!i!-2\n!i!x\n");
    std::vector<int> ids = {9};
    OvSrlValueVector<int> binding(ids);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_value(&m_in, nullptr, "", "i", binding));
    EXPECT_EQ((std::vector<int>{4, -2}), ids);
    EXPECT_EQ("!i!4\n!i!-2\n", written(binding, "i"));

    // From here a raised error comes back to the caller as 300000 plus its code. With two elements
    // the valid indexes are 0 and 1, so 2 is the first one refused.
    return_on_all();
    std::ostringstream out;
    EXPECT_EQ(300000 + OvErrC_ArrayBounds, binding.write(out, 2));
    EXPECT_EQ("Index 2 out of range 2", ov_err_get_details());
}

TEST_F(SrlMemberTest, KeyedListsRoundTripInArrayOrder)
{
    // The keys are added out of alphabetical order to show that the writer follows the array
    // rather than sorting. An element splits at its first '=', so "a=x=y" is key a with value
    // "x=y".
    OvStringMap map;
    map.add(new std::string("2"), "b");
    map.add(new std::string("x=y"), "a");
    map.add(new std::string("multi\nline"), "m");
    OvObject writer;
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, writer.serialise_string_map(nullptr, &out, "P", "q", map, true));
    EXPECT_EQ("!P+q!b=2\n!P+q!a=x=y\n!P+q!m=multi\\nline\n", out.str());

    // Five entries give four elements: "bare" has no '=' and becomes a key with an empty value,
    // and the second b takes the place of the first.
    load(out.str() + "!P+q!bare\n!P+q!b=3\n");
    OvStringMap back;
    EXPECT_EQ(OvErrC_ok, m_object.serialise_string_map(&m_in, nullptr, "P", "q", back, true));
    ASSERT_EQ(4, back.length());
    EXPECT_EQ("x=y", *back.find("a"));
    EXPECT_EQ("multi\nline", *back.find("m"));
    EXPECT_EQ("", *back.find("bare"));
    EXPECT_EQ("3", *back.find("b")); // forceUnique: the later element replaced the first
    // The repeated key was removed and added again at the end, not overwritten where it stood:
    // index 0 now holds the value of a. Overwriting would have left "3" there.
    EXPECT_EQ("x=y", *back[0]);

    // The binding driven by serialise_value reads the same way.
    load(out.str() + "!P+q!bare\n");
    OvStringMap viaBinding;
    OvSrlStringMapArray binding(viaBinding, true);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_value(&m_in, nullptr, "P", "q", binding));
    ASSERT_EQ(4, viaBinding.length());
    EXPECT_EQ("multi\nline", *viaBinding.find("m"));
    EXPECT_EQ("", *viaBinding.find("bare"));

    return_on_all();
    std::ostringstream bad;
    EXPECT_EQ(300000 + OvErrC_ArrayBounds, binding.write(bad, 4));
    EXPECT_EQ("Array index 4 out of bounds 4.", ov_err_get_details());
}

// The array is declared for TstItem, yet the second element must come back as a TstDerived with
// its extra member, so the class to create is taken from the entry and not from the array's type.
TEST_F(SrlMemberTest, ObjectArraysReadEachElementAsItsOwnClass)
{
    OvPtrArray<TstItem> items;
    auto* derived = new TstDerived;
    derived->m_extra = "d";
    items.add(new TstItem);
    items.add(derived);
    OvSrlObjectArray<TstItem> binding(items);
    OvObject writer;
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, writer.serialise_objects(nullptr, &out, "", "c", binding));

    load(out.str());
    OvPtrArray<TstItem> back;
    OvSrlObjectArray<TstItem> reader(back);
    EXPECT_EQ(OvErrC_ok, m_object.serialise_objects(&m_in, nullptr, "", "c", reader));
    ASSERT_EQ(2, back.length());
    ASSERT_NE(nullptr, dynamic_cast<TstDerived*>(back[1]));
    EXPECT_EQ("d", dynamic_cast<TstDerived*>(back[1])->m_extra);

    // An empty array writes nothing at all, not even a mark that it was there.
    OvPtrArray<TstItem> none;
    OvSrlObjectArray<TstItem> empty(none);
    std::ostringstream nothing;
    EXPECT_EQ(OvErrC_ok, writer.serialise_objects(nullptr, &nothing, "", "c", empty));
    EXPECT_EQ("", nothing.str());
}

TEST_F(SrlMemberTest, ObjectArraysRefuseOtherClassesAndBadIndexes)
{
    // A TstOther is no TstItem, so reading it fails with a cast error. The failed element is not
    // added, and its entry remains in the block.
    return_on_all();
    load("@c\n{TstOther\n}\n");
    OvPtrArray<TstItem> items;
    OvSrlObjectArray<TstItem> binding(items);
    EXPECT_EQ(300000 + OvErrC_DynamicCast,
              m_object.serialise_objects(&m_in, nullptr, "", "c", binding));
    EXPECT_EQ(0u, ov_err_get_details().find("Object read failed."));
    EXPECT_EQ(0, items.length());
    EXPECT_EQ(1, m_object.read_entry_count()); // the entry being read stays

    std::ostringstream out;
    EXPECT_EQ(300000 + OvErrC_ArrayBounds, binding.write(out, 0));
    EXPECT_EQ("Array index 0 out of bounds 0", ov_err_get_details());
}

TEST_F(SrlMemberTest, BindingsPrintTheirClassAndBase)
{
    // The base class is printed one level deeper than the binding, at four spaces a level: level 0
    // puts OvSrl at four spaces, level 1 at eight.
    int value = 0;
    EXPECT_EQ("OvSrlValue Object:\n Base Class\n    OvSrl Object:\n",
              printed([&](FILE* f) { OvSrlValue<int>(value).print(f, 0); }));
    OvStringMap map;
    EXPECT_EQ("    OvSrlStringMapArray Object:\n     ForceUnique 1\n     Base Class\n"
              "        OvSrl Object:\n",
              printed([&](FILE* f) { OvSrlStringMapArray(map, true).print(f, 1); }));
}

// What a value binding reads from an entry's text without a stream is what the extraction from a
// stream holding the text gives: the same answer, the same value, the same refusal.
template <class T> void expect_parsed_as_extracted(const char* text, T start)
{
    SCOPED_TRACE(text);
    std::istringstream in(text);
    // The classic locale fixes '.' as the decimal point, whatever the global locale is.
    in.imbue(std::locale::classic());
    // Both readings begin with the same value, so a refused text must also leave the same value
    // behind in both.
    T extracted = start;
    const int extractRc = ov_srl_extract(in, extracted);
    T parsed = start;
    EXPECT_EQ(extractRc, ov_srl_parse(std::string_view(text), parsed));
    // -0.0 equals 0.0, so the comparison below would miss a lost sign on "-0"; the sign bit is
    // checked on its own.
    if constexpr (std::is_floating_point_v<T>) {
        EXPECT_EQ(std::signbit(extracted), std::signbit(parsed));
    }
    EXPECT_EQ(extracted, parsed);
}

TEST_F(SrlMemberTest, ValuesParseAsTheStreamExtractionReadsThem)
{
    return_on_all();
    // Several texts sit right at a limit: 2147483647 is the largest int and 2147483648 one too
    // many, 1e400 exceeds a double, and 4.9e-324 is the smallest one above zero.
    const char* const numbers[] = {
        "",
        " ",
        "0",
        "7",
        "-7",
        "+7",
        "  12",
        "\t\n12",
        "12abc",
        "abc",
        "-",
        "+",
        "--1",
        "007",
        "0x10",
        "1.5",
        "2147483647",
        "2147483648",
        "-2147483648",
        "-2147483649",
        "99999999999",
        "9999999999999999999999",
        "-0",
        " -3 ",
        "1e3",
        ".5",
        "1.",
        ".",
        "1e",
        "1e+",
        "1e-2",
        "1.5e3x",
        "1e400",
        "-1e400",
        "1e-400",
        "inf",
        "nan",
        "1,5",
        "1.2.3",
        "1e2e3",
        "1.5e-3.2",
        "0.1",
        "123456789012.34",
        "2.0e+300",
        "-.5e-2",
        "4.9e-324",
    };
    // Bool is tried from both starting values, because a refused text such as "abc" must keep
    // either; with one start, a parser that wrongly stored that same value would go unnoticed.
    for (const char* text : numbers) {
        expect_parsed_as_extracted<int>(text, 42);
        expect_parsed_as_extracted<double>(text, 4.2);
        expect_parsed_as_extracted<bool>(text, true);
        expect_parsed_as_extracted<bool>(text, false);
        expect_parsed_as_extracted<char>(text, 'k');
    }
}

// A whole number in the writer's form reads as the general reading reads it; any other text is
// left to that reading, with nothing raised.
TEST_F(SrlMemberTest, KnownWholeNumbersReadAsTheGeneralReading)
{
    struct Case {
        const char* text;
        bool known;
    };
    // Nine digits are accepted and ten are not, even for 1234567890, which an int can hold. No
    // number of nine digits can overflow a 32-bit int, so the length alone rules it out.
    const Case kCases[] = {
        {"0", true},           {"7", true},         {"-1", true},         {"-0", true},
        {"007", true},         {"123456789", true}, {"-999999999", true}, {"1234567890", false},
        {"2147483647", false}, {"", false},         {"-", false},         {"+5", false},
        {" 5", false},         {"5 ", false},       {"12a", false},       {"1.5", false},
        {"--1", false},        {"0x10", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        int known = 42;
        EXPECT_EQ(c.known, ov_srl_parse_known(c.text, known));
        EXPECT_EQ("", m_echo.str());
        // A text the quick reading declines must leave the target at 42, ready for the general
        // reading.
        if (!c.known) {
            EXPECT_EQ(42, known);
            continue;
        }
        int general = 42;
        EXPECT_EQ(OvErrC_ok, ov_srl_parse(std::string_view(c.text), general));
        EXPECT_EQ(general, known);
    }
}
