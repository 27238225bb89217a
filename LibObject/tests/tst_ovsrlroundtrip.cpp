#include "ovobject.h"
#include "ovtesterror.h"
#include "ovtestobjects.h"

#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;
using namespace std::string_literals;

namespace {

class SrlRoundTrip : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        return_on_all();
    }
};

std::string text_of(const OvObject& object)
{
    std::string text;
    object.to_string(text);
    return text;
}

std::string block_of(const std::string& body)
{
    return "{TstItem\n" + body + "\n}\n";
}

} // namespace

// What a read accepts is written so that it reads back as the same value: a file that opens can
// be saved, and the save's check that the written file reads back as the objects holds.
TEST_F(SrlRoundTrip, EveryAcceptedValueWritesBackAsItself)
{
    struct Case {
        const char* what;
        std::string body;    // lines of a TstItem block as a file holds them
        std::string written; // a line of the block the read object writes
    };
    const Case kCases[] = {
        {"NUL in a value", "!name!a\0b"s, "!name!a\\0b"},
        {"NUL in a plain line", "p\0q"s, "p\\0q"},
        {"NUL in an unknown tag", "!x\0y!1"s, "!x\\0y!1"},
        {"NUL as a character", "!k!\0"s, "!k!\\0"},
        {"escaped return and NUL", "!name!a\\rb\\0c", "!name!a\\rb\\0c"},
        {"raw return dropped on reading", "!name!a\rb", "!name!ab"},
        {"backslash in an object entry's tag", "@a\\\\b\n{TstOther\n}", "@a\\\\b"},
        {"line feed in an object entry's tag", "@a\\nb\n{TstOther\n}", "@a\\nb"},
        {"final backslash of a value", "!name!a\\", "!name!a\\\\"},
        {"backslash of a plain line", "\\\\", "\\\\\\"},
        {"NUL in a nested block", "@child\n{TstOther\n!name!a\0b\n}"s, "!name!a\\0b"},
        {"number with trailing text", "!n!12abc", "!n!12"},
        {"largest int", "!n!2147483647", "!n!2147483647"},
        {"smallest int", "!n!-2147483648", "!n!-2147483648"},
        {"double below the smallest", "!amt!1e-400", "!amt!0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TstItem read;
        ASSERT_EQ(OvErrC_ok, read.read_from_string(block_of(c.body))) << ov_err_get_details();
        const std::string written = text_of(read);
        EXPECT_NE(std::string::npos, written.find("\n" + c.written + "\n")) << written;
        TstItem again;
        ASSERT_EQ(OvErrC_ok, again.read_from_string(written)) << ov_err_get_details();
        EXPECT_TRUE(again == read);
        EXPECT_EQ(written, text_of(again));
    }
}

TEST_F(SrlRoundTrip, NumbersBeyondTheirTypeAreRefusedNamingTheText)
{
    struct Case {
        const char* tag;
        const char* value;
    };
    const Case kCases[] = {
        {"n", "2147483648"}, {"n", "-2147483649"}, {"n", "99999999999x"},
        {"amt", "1e400"},    {"amt", "-1e400"},    {"i", "99999999999"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        TstItem read;
        const std::string line = "!"s + c.tag + "!" + c.value;
        EXPECT_TRUE(ov_err_is_error(read.read_from_string(block_of(line))));
        EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
        EXPECT_EQ(0u, ov_err_get_details().find("The number "s + c.value + " is out of range."));
        EXPECT_NE(std::string::npos, ov_err_get_details().find("while reading "s + c.tag));
    }
}

// Infinity and NaN have no text that reads back as them: a text naming one is refused as a
// number out of range is, and a member holding one is refused on writing, so no file is written
// that reads back as something else.
TEST_F(SrlRoundTrip, NonFiniteDoublesAreRefusedOnReadingAndOnWriting)
{
    const char* const kTexts[] = {"inf", "-inf", "+INF",   "infinity",
                                  "nan", "-nan", "NaN(1)", " inf"};
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        TstItem read;
        read.m_amount = 2.5;
        EXPECT_TRUE(ov_err_is_error(read.read_from_string(block_of("!amt!"s + text))));
        EXPECT_EQ(OvErrC_FileLineInvalid, m_error->get_code());
        EXPECT_EQ(0u, ov_err_get_details().find("The number "s + text + " is out of range."));
        EXPECT_NE(std::string::npos, ov_err_get_details().find("while reading amt"));
        EXPECT_EQ(2.5, read.m_amount);
        std::vector<double> values;
        OvSrlValueVector<double> elements(values);
        EXPECT_TRUE(ov_err_is_error(elements.read_from_text(text)));
        EXPECT_TRUE(values.empty());
    }

    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    const Case kCases[] = {
        {kInfinity, "inf"},
        {-kInfinity, "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const std::string refusal =
            "The number "s + c.text + " is not finite and cannot be written.";
        TstItem item;
        item.m_amount = c.value;
        std::string written;
        EXPECT_TRUE(ov_err_is_error(item.to_string(written)));
        EXPECT_EQ(OvErrC_InvalidValue, m_error->get_code());
        EXPECT_EQ(0u, ov_err_get_details().find(refusal)) << ov_err_get_details();
        EXPECT_NE(std::string::npos, ov_err_get_details().find("while writing amt"));
        double value = c.value;
        std::ostringstream out;
        EXPECT_TRUE(ov_err_is_error(OvSrlValue<double>(value, 2).write(out, 0)));
        std::vector<double> values{1.5, c.value};
        OvSrlValueVector<double> elements(values);
        EXPECT_EQ(OvErrC_ok, elements.write(out, 0));
        EXPECT_TRUE(ov_err_is_error(elements.write(out, 1)));
        EXPECT_EQ("1.5", out.str());
    }
}

// A value a member refuses keeps the member's value and the reading goes on; the first one
// since a reader last asked is noted for it, with its tag.
TEST_F(SrlRoundTrip, ARefusedValueIsNotedForTheReaderToAsk)
{
    std::string tag;
    std::string text;
    OvObject::take_refused_value(tag, text); // one an earlier test left
    TstItem read;
    read.m_count = 4;
    ASSERT_EQ(OvErrC_ok, read.read_from_string(block_of("!n!12\n!f!1\n!amt!2.5")));
    EXPECT_FALSE(OvObject::take_refused_value(tag, text));
    ASSERT_EQ(OvErrC_ok, read.read_from_string(block_of("!n!four\n!f!2")));
    EXPECT_EQ(12, read.m_count);
    EXPECT_TRUE(read.m_flag);
    ASSERT_TRUE(OvObject::take_refused_value(tag, text));
    EXPECT_EQ("n", tag);
    EXPECT_EQ("four", text);
    EXPECT_FALSE(OvObject::take_refused_value(tag, text));
    TstDerived derived;
    ASSERT_EQ(OvErrC_ok, derived.read_from_string("{TstDerived\n!B+f!yes\n}\n"));
    ASSERT_TRUE(OvObject::take_refused_value(tag, text));
    EXPECT_EQ("B+f", tag);
    EXPECT_EQ("yes", text);
}

// Reading takes each member's entries out of the block: a block of many entries reads in one
// pass over them, and those no member takes keep their order.
TEST_F(SrlRoundTrip, ABlockOfManyEntriesKeepsTakenAndUnknownOnesInOrder)
{
    constexpr int kEntries = 100000; // a read costing their square would not end in a test run
    std::string body;
    for (int i = 0; i < kEntries / 2; ++i)
        body += "!w!" + std::to_string(i) + "\n!unknown!" + std::to_string(i) + "\n";
    TstItem read;
    ASSERT_EQ(OvErrC_ok, read.read_from_string("{TstItem\n" + body + "}\n"));
    ASSERT_EQ(static_cast<size_t>(kEntries / 2), read.m_words.size());
    ASSERT_EQ(kEntries / 2, read.read_entry_count());
    for (int i = 0; i < kEntries / 2; ++i) {
        ASSERT_EQ(std::to_string(i), read.m_words[static_cast<size_t>(i)]);
        ASSERT_EQ(std::to_string(i), read.read_entry(i)->get_value());
    }
    const std::string written = text_of(read);
    TstItem again;
    ASSERT_EQ(OvErrC_ok, again.read_from_string(written));
    EXPECT_TRUE(again == read);
    EXPECT_EQ(written, text_of(again));
}
