/*
 * Checks how one section of query text, such as "Field: Title=a;", becomes a list of tag and value
 * pairs. The text is tokenised, the section's keyword is taken off, and read_tag_list then
 * consumes the rest up to the semicolon. The token that follows shows where the parser stopped,
 * after a good list as well as after a bad one. Failures are compared by return value, by message
 * and by the pairs read before the error.
 */
#include "ovqueryparser.h"
#include "ovtesterror.h"
#include "ovtestparser.h"
#include "ovtestquery.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

// A section that reads without error. The pairs are compared in text order, and a tag given twice
// stays in the list twice.
struct ListCase {
    const char* text;
    OvQueryTagList pairs;
    const char* left; // the first token after the list
};

// Unquoted values lose their leading blanks, and each further run of blanks, tabs or line breaks
// becomes one space, even before the semicolon: "   a  \t b   " gives "a b ". Quotes keep commas,
// semicolons and blanks as they are, and neighbouring quoted pieces join, so "a" "b" gives ab.
// Without a comma the value runs on: Title=a From=T is one pair with the value "a From=T".
const ListCase kListCases[] = {
    {"Field: Title=Account, Value=AccountName, From=A;",
     {{"Title", "Account"}, {"Value", "AccountName"}, {"From", "A"}},
     ""},
    {"Condition: ID=12, From=A;", {{"ID", "12"}, {"From", "A"}}, ""},
    {"Prompt: Title=Year, Value=2013; Field:", {{"Title", "Year"}, {"Value", "2013"}}, "Field"},
    {"Field: Title=a b;", {{"Title", "a b"}}, ""},
    {"Field: Title=   a  \t b   ;", {{"Title", "a b "}}, ""},
    {"Field: Title=\"a, b; c\";", {{"Title", "a, b; c"}}, ""},
    {"Field: Title=\"\";", {{"Title", ""}}, ""},
    {"Field: Title=\" \";", {{"Title", " "}}, ""},
    {"Field: Title=\"a\" \"b\";", {{"Title", "ab"}}, ""},
    {"Field: Title=;", {{"Title", ""}}, ""},
    {"Field: Title=a, Title=b;", {{"Title", "a"}, {"Title", "b"}}, ""},
    {"Field :Title=a;", {{"Title", "a"}}, ""},
    {"Field:\n  Title=a,\n  From=T\n  ;\n", {{"Title", "a"}, {"From", "T "}}, ""},
    {"Field: Format=%.2f, RangeStart=\"12:00AM 1st\", RangeDiv=1 month;",
     {{"Format", "%.2f"}, {"RangeStart", "12:00AM 1st"}, {"RangeDiv", "1 month"}},
     ""},
    {"Field: Title=a From=T;", {{"Title", "a From=T"}}, ""},
};

// A section that fails. The message is a format whose %s takes the help text. Of the two blanks
// after "error", one ends the prefix and the other is added by read_tag_list.
struct BadCase {
    const char* text;
    const char* message;  // after the prefix
    OvQueryTagList pairs; // read before the failure
    const char* left;     // the offending token, left in place
};

const char* const kFieldHelp = "Field should be defined as Field: Tag=Value,Tag=\"Value\";";

const BadCase kBadCases[] = {
    {"Field Title=a;", "Q:1: error  Missing ':' - %s", {}, "Title"},
    {"Field:;", "Q:1: error  Unknown ';' - Should be a new tag - %s", {}, ";"},
    {"Field: Title=a,;",
     "Q:1: error  Unknown ';' - Should be a new tag - %s",
     {{"Title", "a"}},
     ";"},
    {"Field:", "Q:1: error  Unknown '' - Should be a new tag - %s", {}, ""},
    {"Field: Title2=a;", "Q:1: error  Unknown 'Title2' - Should be a new tag - %s", {}, "Title2"},
    {"Field: _x=1;", "Q:1: error  Unknown '_x' - Should be a new tag - %s", {}, "_x"},
    {"Field: Title a;", "Q:1: error  Unknown 'a' - Should be '=' sign - %s", {}, "a"},
    {"Field: Title=\"abc", "Q:1: error  Missing quote after 'abc' - %s", {}, ""},
    {"Field: Title=a", "Q:1: error  Unknown '' - Should be ';' or ',' - %s", {{"Title", "a"}}, ""},
    {"Field: Title=\"a\" b;",
     "Q:1: error  Unknown 'b' - Should be ';' or ',' - %s",
     {{"Title", "a"}},
     "b"},
    {"Field: Title=a, # note\n From=T;",
     "Q:1: error  Unknown '#' - Should be a new tag - %s",
     {{"Title", "a"}},
     "#"},
    {"\n\nField: Title", "Q:3: error  Unknown '' - Should be '=' sign - %s", {}, ""},
    {"Field: Title=a,\n\n  2=b;",
     "Q:1: error  Unknown '2' - Should be a new tag - %s",
     {{"Title", "a"}},
     "2"},
};

// The prefix as the query makes it: the name and the line of the section's keyword.
std::string prefix_at(OvQueryParser& parser)
{
    // Call this before the list is read, because the current line moves on with the tokens. After
    // two line breaks and then Field it gives "Q:3: error ".
    return ov_format("%s:%d: error ", "Q", parser.current_line());
}

} // namespace

TEST(QueryParser, ReadsSectionsIntoTaggedValues)
{
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.text);
        OvQueryParser parser;
        parser.tokenise(c.text);
        const std::string keyword = parser.take_first();
        OvQueryTagList list;
        EXPECT_EQ(OvErrC_ok, parser.read_tag_list(list, prefix_at(parser), keyword));
        EXPECT_EQ(c.pairs, list);
        // At the end of the text take_first gives an empty string, which is what the cases with an
        // empty left expect.
        EXPECT_EQ(c.left, parser.take_first());
    }
}

// These tests read the last error through the ov_err functions, so they run on the error fixture.
class QueryParserErrors : public OvErrorFixture
{
};

TEST_F(QueryParserErrors, BadListsGiveLineNumberedMessages)
{
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.text);
        OvQueryParser parser;
        parser.tokenise(c.text);
        // Taken while the keyword is still the next token, so the prefix carries the keyword's
        // line.
        const std::string prefix = prefix_at(parser);
        // Without the keyword out of the way, read_tag_list would meet Field where it looks for
        // the colon.
        ASSERT_TRUE(parser.take_text(OvQueryParser::field_section));
        OvQueryTagList list;
        const int rc = parser.read_tag_list(list, prefix, OvQueryParser::field_section);
        // The expected return value combines the severity with the error code, so both are checked
        // at once.
        EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_FileLineInvalid), rc);
        const std::string expected = ov_format(c.message, kFieldHelp);
        EXPECT_EQ(expected, ov_err_get_details());
        EXPECT_EQ(expected, ov_err_get_message());
        EXPECT_EQ(c.pairs, list);
        // The offending token must not be consumed, so that a caller can go on from it.
        EXPECT_EQ(c.left, parser.take_first());
    }
}

TEST_F(QueryParserErrors, HelpNamesTheSection)
{
    OvQueryParser parser;
    parser.tokenise("Prompt Title=Year;");
    parser.take_first();
    OvQueryTagList list;
    // The section name in the help comes from the keyword passed here. The Prompt token itself was
    // already taken off the parser above.
    parser.read_tag_list(list, "Q:1: error ", OvQueryParser::prompt_section);
    EXPECT_EQ("Q:1: error  Missing ':' - Prompt should be defined as Prompt: "
              "Tag=Value,Tag=\"Value\";",
              ov_err_get_details());
}

TEST(QueryParser, KeywordsAreTheQueryTextWords)
{
    EXPECT_EQ("<", OvQueryParser::block_open);
    EXPECT_EQ(">", OvQueryParser::block_close);
    // These words are the syntax of stored query text, so changing one would stop existing queries
    // from being read. Joining them lets a single comparison check every spelling, and a failure
    // shows the whole list.
    const std::string words[] = {
        OvQueryParser::field_section,  OvQueryParser::condition_section,
        OvQueryParser::prompt_section, OvQueryParser::tag_title,
        OvQueryParser::tag_from,       OvQueryParser::tag_value,
        OvQueryParser::tag_range_type, OvQueryParser::tag_range_start,
        OvQueryParser::tag_range_end,  OvQueryParser::tag_range_div,
        OvQueryParser::tag_less_than,  OvQueryParser::tag_greater_than,
        OvQueryParser::tag_equal,      OvQueryParser::tag_not_equal,
        OvQueryParser::tag_regex,      OvQueryParser::tag_id,
        OvQueryParser::tag_spec,       OvQueryParser::tag_text,
    };
    std::string joined;
    for (const std::string& word : words)
        joined += word + " ";
    EXPECT_EQ("Field Condition Prompt Title From Value RangeType RangeStart RangeEnd RangeDiv "
              "LessThan GreaterThan Equal NotEqual Regex ID Spec Text ",
              joined);
}

TEST(QueryParser, CopiesCompareByTokens)
{
    // The helper does the copying and comparing and hands back a parser, whose dump must start
    // with its own class name and include that of its base.
    const OvQueryParser parser = ov_test_tokens_copy_and_compare<OvQueryParser>("Field: Title=a;");
    std::ostringstream out;
    out << parser;
    EXPECT_EQ(0u, out.str().find("OvQueryParser\n"));
    EXPECT_NE(std::string::npos, out.str().find("Base Class"));
    EXPECT_NE(std::string::npos, out.str().find("OvDBParser"));
}
