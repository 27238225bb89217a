#include "overrfunctions.h"
#include "ovserialisationentry.h"
#include "ovtesterror.h"
#include "ovtestlocale.h"

#include <clocale>
#include <forward_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

class SrlEntryTest : public OvErrorFixture
{
};

struct LineCase {
    const char* line;
    int rc;
    OvSrlEntryType type;
    const char* tag;
    const char* value;
};

const LineCase kLineCases[] = {
    {"!n!5", OvErrC_ok, OvSrlEntry_Value, "n", "5"},
    {"!note!a!b", OvErrC_ok, OvSrlEntry_Value, "note", "a!b"},
    {"!tag", OvErrC_ok, OvSrlEntry_Value, "tag", ""},
    {"!t!line\\nbreak", OvErrC_ok, OvSrlEntry_Value, "t", "line\nbreak"},
    {"!t!back\\\\slash", OvErrC_ok, OvSrlEntry_Value, "t", "back\\slash"},
    {"!t!crlf\r", OvErrC_ok, OvSrlEntry_Value, "t", "crlf"},
    {" !t!x", OvErrC_ok, OvSrlEntry_Plain, "", " !t!x"},
    {"\\{brace", OvErrC_ok, OvSrlEntry_Plain, "", "{brace"},
    {"\\\\\\rest", OvErrC_ok, OvSrlEntry_Plain, "", "\\rest"},
    {"", OvErrC_ok, OvSrlEntry_Plain, "", ""},
    {"{Block", OvErrC_ok, OvSrlEntry_Plain, "", "{Block"},
    {"plain text\t ", OvErrC_ok, OvSrlEntry_Plain, "", "plain text\t "},
    {"}anything", OvErrC_okEndOfRecord, OvSrlEntry_Plain, "", ""},
};

std::string written_value(const std::string& tag, const std::string& value)
{
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, ov_srl_write_value(tag, value, out));
    return out.str();
}

std::string written_plain(const std::string& text)
{
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, ov_srl_write_plain(text, out));
    return out.str();
}

} // namespace

TEST_F(SrlEntryTest, ReadsEachKindOfLine)
{
    for (const LineCase& c : kLineCases) {
        SCOPED_TRACE(c.line);
        std::istringstream in(std::string(c.line) + "\n");
        OvSerialisationEntry entry;
        EXPECT_EQ(c.rc, entry.read(in));
        EXPECT_EQ(c.type, entry.get_type());
        EXPECT_EQ(c.tag, entry.get_tag());
        EXPECT_EQ(c.value, entry.get_value());
    }
}

TEST_F(SrlEntryTest, LastLineWithoutLineFeedStillCounts)
{
    std::istringstream in("!a!1\n!b!2");
    OvSerialisationEntry entry;
    EXPECT_EQ(OvErrC_ok, entry.read(in));
    EXPECT_EQ(OvErrC_ok, entry.read(in));
    EXPECT_EQ("b", entry.get_tag());
    EXPECT_EQ("2", entry.get_value());
    EXPECT_EQ(OvErrC_okEndOfRecord, entry.read(in));
    EXPECT_TRUE(in.fail()); // the end of the stream, not a closing line
}

TEST_F(SrlEntryTest, ObjectEntryKeepsItsNestedBlockAsRead)
{
    std::istringstream in("@child\r\n\n{TstOther\n!name!a\\\\b\n\\{not a block\n@inner\n{X\n}\n"
                          "}\n!after!1\n");
    OvSerialisationEntry entry;
    EXPECT_EQ(OvErrC_ok, entry.read(in));
    EXPECT_EQ(OvSrlEntry_Object, entry.get_type());
    EXPECT_EQ("child", entry.get_tag());
    EXPECT_EQ("\n{TstOther\n!name!a\\\\b\n\\{not a block\n@inner\n{X\n}\n}\n", entry.get_value());
    EXPECT_EQ(OvErrC_ok, entry.read(in));
    EXPECT_EQ("after", entry.get_tag());

    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, OvSerialisationEntry(OvSrlEntry_Object, "child", "{X\n}\n").write(out));
    EXPECT_EQ("@child\n{X\n}\n", out.str());
}

TEST_F(SrlEntryTest, UnclosedOrMissingNestedBlockIsAnError)
{
    return_on_all();
    struct Case {
        const char* text;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"@child\n{TstOther\n!name!x\n", OvErrC_FileTooShort,
         "Could not find the end of the class marker."},
        {"@child\n", OvErrC_FileTooShort, "Could not find the end of the class marker."},
        {"@child\n}\n{TstOther\n}\n", OvErrC_FileInvalid, "Object entry child holds no block."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        OvSerialisationEntry entry;
        EXPECT_EQ(300000 + c.code, entry.read(in));
        EXPECT_EQ(c.message, ov_err_get_details());
    }
}

TEST_F(SrlEntryTest, WritersEscapeWholeLines)
{
    EXPECT_EQ("!t!a\\nb\\\\c\\r\n", written_value("t", std::string("a\nb\\c\r", 6)));
    EXPECT_EQ("!t!\\0\n", written_value("t", std::string("\0", 1)));
    struct Case {
        const char* text;
        const char* line;
    };
    const Case plain[] = {
        {"{x", "\\{x\n"},     {"}x", "\\}x\n"}, {"!x", "\\!x\n"}, {"@x", "\\@x\n"},
        {"\\x", "\\\\\\x\n"}, {"", "\n"},       {"a{b", "a{b\n"}, {"two\nlines", "two\\nlines\n"},
    };
    for (const Case& c : plain) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.line, written_plain(c.text));
    }
    std::ostringstream format;
    EXPECT_EQ(OvErrC_ok, ov_srl_write_format("t", format, "%d-%s", 5, "a\\b"));
    EXPECT_EQ("!t!5-a\\\\b\n", format.str());
}

TEST_F(SrlEntryTest, WrittenTextsReadBackUnchanged)
{
    const std::string texts[] = {"",      "{",
                                 "}",     "\\",
                                 "\\\\n", "!",
                                 "@x",    " lead",
                                 "tab\t", "multi\nline\n",
                                 "x!y!z", "\xe2\x82\xac caf\xc3\xa9",
                                 "\xe9"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::istringstream value(written_value("tag", text));
        OvSerialisationEntry entry;
        EXPECT_EQ(OvErrC_ok, entry.read(value));
        EXPECT_EQ(OvSrlEntry_Value, entry.get_type());
        EXPECT_EQ(text, entry.get_value());
        std::istringstream plain(written_plain(text));
        EXPECT_EQ(OvErrC_ok, entry.read(plain));
        EXPECT_EQ(OvSrlEntry_Plain, entry.get_type());
        EXPECT_EQ(text, entry.get_value());
    }
}

TEST_F(SrlEntryTest, FormattedValueGrowsInsteadOfCutting)
{
    const std::string longText(20000, 'z');
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, ov_srl_write_format("t", out, "%s|", longText.c_str()));
    EXPECT_EQ("!t!" + longText + "|\n", out.str());
}

TEST_F(SrlEntryTest, FormattedNumbersIgnoreTheUserLocale)
{
    OvTestCommaLocale comma;
    if (!comma.name())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    std::ostringstream out;
    ov_srl_write_format("t", out, "%.2f", 1234.5);
    EXPECT_EQ("!t!1234.50\n", out.str());
}

TEST_F(SrlEntryTest, FailedStreamGivesWriteError)
{
    return_on_all();
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_EQ(300000 + OvErrC_FileWrite, ov_srl_write_value("t", "v", out));
    EXPECT_EQ("Write operation failed.", ov_err_get_details());
    EXPECT_EQ(300000 + OvErrC_FileWrite, ov_srl_write_plain("p", out));
    EXPECT_EQ(300000 + OvErrC_FileWrite, OvSerialisationEntry().write(out));
}

TEST_F(SrlEntryTest, EntriesCompareCopyAndDump)
{
    OvSerialisationEntry entry(OvSrlEntry_Value, "tag", "v");
    OvSerialisationEntry copy(entry);
    EXPECT_TRUE(copy == entry);
    copy.set_value("w");
    EXPECT_FALSE(copy == entry);
    EXPECT_TRUE(OvSerialisationEntry() == OvSerialisationEntry(OvSrlEntry_Plain, "", ""));
    std::ostringstream out;
    entry.dump(out, 1);
    EXPECT_EQ("    OvSerialisationEntry\n     entryType: 0\n     tag:       tag\n"
              "     value:     v\n",
              out.str());
}

// Reading a text in memory, where it lies, answers what reading a stream of the same text does:
// every kind of line, nested blocks, CR characters, a missing last line feed, damage.
TEST_F(SrlEntryTest, TextInMemoryReadsAsTheSameTextInAStream)
{
    return_on_all();
    std::vector<std::string> texts;
    for (const LineCase& c : kLineCases)
        texts.push_back(std::string(c.line) + "\n");
    const std::string more[] = {
        "@child\r\n\n{TstOther\n!name!a\\\\b\n\\{not a block\n@inner\n{X\n}\n}\n!after!1\n",
        "@child\n{X\n}",
        "@child\n{X\r\n!a!1\r\n}\r\n",
        "!a!1\n!b!2",
        "@child\n{TstOther\n!name!x\n",
        "@child\n}\n{TstOther\n}\n",
        "\r!t!x\n\r}\n",
    };
    texts.insert(texts.end(), std::begin(more), std::end(more));
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::istringstream stream(text);
        OvSrlText memory(text);
        for (int entry = 0; entry < 4; ++entry) {
            OvSerialisationEntry fromStream;
            OvSerialisationEntry fromText;
            const int streamRc = fromStream.read(stream);
            const std::string streamDetails = ov_err_get_details();
            EXPECT_EQ(streamRc, fromText.read(memory));
            EXPECT_EQ(streamDetails, ov_err_get_details());
            // What a failed read leaves in the entry is no result.
            if (ov_err_is_error(streamRc))
                break;
            EXPECT_TRUE(fromStream == fromText);
            EXPECT_EQ(stream.fail(), memory.failed());
        }
    }
}

// A long text is looked through for CR characters a part at a time: one far from the start, a
// line longer than any part and CRs close together are all found where the stream finds them.
TEST_F(SrlEntryTest, CharactersToCleanAreFoundAnywhereInALongText)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "!n!" + std::to_string(i) + (i % 7000 == 6999 ? "\r\n" : "\n");
    text += "!long!" + std::string(200000, 'x') + "\r\n!a!\r1\r\n!b!2\n";
    std::istringstream stream(text);
    OvSrlText memory(text);
    std::string fromStream;
    std::string_view fromText;
    int lines = 0;
    while (ov_srl_read_line(stream, fromStream)) {
        ASSERT_TRUE(memory.read_line(fromText)) << lines;
        ASSERT_EQ(fromStream, fromText) << lines;
        ++lines;
    }
    EXPECT_FALSE(memory.read_line(fromText));
    EXPECT_EQ(20003, lines);
}

// Backslashes are looked for a part at a time too: an escape far from the start, in a line
// longer than any part, in a tag, and a plain line whose marking backslash is or is not followed
// by an escape are all unescaped where the stream's reading unescapes them, and no other line is.
TEST_F(SrlEntryTest, EscapesAreFoundAnywhereInALongText)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += i % 7000 == 6999 ? "!n!a\\nb\\\\" + std::to_string(i) + "\n"
                                 : "!n!" + std::to_string(i) + "\n";
    text += "!long!" + std::string(200000, 'x') + "\\n\n";
    text += "\\{plain\n\\\\nplain\n\\!x\\ny\n@ta\\ng\n{X\n}\n!t\\!a!v\n!a!1\n!b!2";
    std::istringstream stream(text);
    OvSrlText memory(text);
    int entries = 0;
    for (;; ++entries) {
        OvSerialisationEntry fromStream;
        OvSerialisationEntry fromText;
        const int rc = fromStream.read(stream);
        ASSERT_EQ(rc, fromText.read(memory)) << entries;
        if (rc != OvErrC_ok)
            break;
        ASSERT_TRUE(fromStream == fromText) << entries << ": " << fromStream.get_value();
    }
    EXPECT_EQ(20008, entries);
}

// A nested block that needs no cleaning is handed over where it stands in the text.
TEST_F(SrlEntryTest, NestedBlockOfATextIsNotCopied)
{
    const std::string text = "@child\n{X\n!a!1\n}\n!after!2\n";
    OvSrlText in(text);
    OvSrlEntryView entry;
    std::forward_list<std::string> owned;
    ASSERT_EQ(OvErrC_ok, ov_srl_read_entry(in, entry, owned));
    EXPECT_EQ(OvSrlEntry_Object, entry.m_type);
    EXPECT_EQ("child", entry.m_tag);
    EXPECT_EQ("{X\n!a!1\n}\n", entry.m_value);
    EXPECT_EQ(text.data() + text.find('{'), entry.m_value.data());
    EXPECT_TRUE(owned.empty());
    ASSERT_EQ(OvErrC_ok, ov_srl_read_entry(in, entry, owned));
    EXPECT_EQ("after", entry.m_tag);
    EXPECT_EQ("2", entry.m_value);
}

// A block's lines in the one form asked for are read where they lie; any other form, a line
// that would need cleaning or unescaping, or a block not closed leaves the text where it stood.
namespace {

// A text in a buffer of exactly its size, so that a look past its end is a fault the address
// sanitiser reports.
class ExactText
{
public:
    explicit ExactText(const std::string& text) : m_data(text.begin(), text.end()) {}
    std::string_view view() const { return std::string_view(m_data.data(), m_data.size()); }

private:
    std::vector<char> m_data;
};

} // namespace

// Line ends are found wherever they fall against the characters looked through at once: for
// every length of a value, with a CR or a backslash at every place in it or on the line after the
// block, and with the text ending at the value.
TEST_F(SrlEntryTest, KnownLinesFindEveryEndAndEveryUnplainCharacter)
{
    constexpr size_t kLongest = 40; // several of the words looked through at once
    for (size_t length = 0; length <= kLongest; ++length) {
        for (const char unplain : {'\0', '\r', '\\'}) {
            // The place of the character: within the value, or past the block.
            for (size_t at = 0; at <= (unplain ? length : 0); ++at) {
                std::string value(length, 'v');
                std::string after = "!next!x\n";
                if (unplain && at < length)
                    value[at] = unplain;
                else if (unplain)
                    after[1] = unplain;
                const std::string block = "!n!" + value + "\n}\n";
                SCOPED_TRACE(testing::Message() << length << " " << int(unplain) << " " << at);
                for (const std::string& rest : {std::string(), after}) {
                    const ExactText text(block + rest);
                    OvSrlText in(text.view());
                    OvSrlKnownLines lines(in);
                    std::string_view read;
                    const bool known = lines.value({}, "n", read) && lines.ends_block();
                    const bool inValue = unplain && at < length;
                    EXPECT_EQ(!inValue, known);
                    EXPECT_EQ(known ? block.size() : 0u, in.position());
                    if (known) {
                        EXPECT_EQ(value, read);
                    }
                }
                // Cut at the value's end, or at the closing line's: no line feed ends the line.
                for (const size_t cut : {3 + length, block.size() - 1}) {
                    const ExactText text(block.substr(0, cut));
                    OvSrlText in(text.view());
                    OvSrlKnownLines lines(in);
                    std::string_view read;
                    EXPECT_FALSE(lines.value({}, "n", read) && lines.ends_block());
                    EXPECT_EQ(0u, in.position());
                }
            }
        }
    }
}

// Lines of every length, one after another, read as a stream's lines read, whether or not the last
// has its line feed and wherever a CR stands.
TEST_F(SrlEntryTest, TextLinesOfEveryLengthReadAsStreamLines)
{
    constexpr size_t kLongest = 40;
    for (const bool withCr : {false, true}) {
        for (const bool lastFeed : {false, true}) {
            std::string text;
            for (size_t length = 0; length <= kLongest; ++length) {
                std::string line(length, static_cast<char>('a' + length % 26));
                if (withCr && length > 0)
                    line[length / 2] = '\r';
                text += line;
                if (length < kLongest || lastFeed)
                    text += '\n';
            }
            SCOPED_TRACE(testing::Message() << withCr << lastFeed);
            const ExactText exact(text);
            OvSrlText in(exact.view());
            std::istringstream stream(text);
            std::string expected;
            std::string_view line;
            while (ov_srl_read_line(stream, expected)) {
                ASSERT_TRUE(in.read_line(line));
                EXPECT_EQ(expected, line);
            }
            EXPECT_FALSE(in.read_line(line));
            EXPECT_TRUE(in.failed());
        }
    }
}

TEST_F(SrlEntryTest, KnownLinesReadOnlyTheFormAskedFor)
{
    struct Case {
        const char* what;
        std::string text;
        bool known;
    };
    const Case kCases[] = {
        {"the form", "!n!5\n!D+I!7\n!s!a!b\n}\n!after!1\n", true},
        {"empty values", "!n!\n!D+I!\n!s!\n}\n", true},
        {"another tag", "!m!5\n!D+I!7\n!s!x\n}\n", false},
        {"a longer tag", "!nn!5\n!D+I!7\n!s!x\n}\n", false},
        {"a shorter tag", "!!5\n!D+I!7\n!s!x\n}\n", false},
        {"no value mark", "!n\n!D+I!7\n!s!x\n}\n", false},
        {"no prefix", "!n!5\n!I!7\n!s!x\n}\n", false},
        {"another prefix", "!n!5\n!E+I!7\n!s!x\n}\n", false},
        {"prefix without its mark", "!n!5\n!DxI!7\n!s!x\n}\n", false},
        {"a plain line", "n!5\n!D+I!7\n!s!x\n}\n", false},
        {"an object line", "@n\n!D+I!7\n!s!x\n}\n", false},
        {"a backslash", "!n!5\n!D+I!7\n!s!a\\nb\n}\n", false},
        {"a CR", "!n!5\r\n!D+I!7\n!s!x\n}\n", false},
        {"a CR in the closing line", "!n!5\n!D+I!7\n!s!x\n}\r\n", false},
        {"a closing line with more", "!n!5\n!D+I!7\n!s!x\n}x\n", false},
        {"a line too many", "!n!5\n!D+I!7\n!s!x\n!t!y\n}\n", false},
        {"no closing line", "!n!5\n!D+I!7\n!s!x\n", false},
        {"no line feed at the end", "!n!5\n!D+I!7\n!s!x\n}", false},
        {"cut short", "!n!5\n!D+I", false},
        {"nothing", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        OvSrlText in(c.text);
        OvSrlKnownLines lines(in);
        std::string_view n;
        std::string_view id;
        std::string_view s;
        const bool known = lines.value({}, "n", n) && lines.value("D", "I", id) &&
                           lines.value({}, "s", s) && lines.ends_block();
        EXPECT_EQ(c.known, known);
        if (!known) {
            EXPECT_EQ(0u, in.position());
            continue;
        }
        EXPECT_EQ(c.text.find("}\n") + 2, in.position());
        EXPECT_EQ(c.text.substr(3, n.size()), n);
        EXPECT_EQ(c.text.data() + 3, n.data());
        const bool more = c.text.size() > in.position();
        std::string_view line;
        EXPECT_EQ(more, in.read_line(line));
    }
}
