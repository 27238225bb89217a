/*
 * Checks that a query text holding a NUL byte or a carriage return is refused wherever it is used:
 * when parsed, when prompt values are put in and when exported as a definition. One table of bad
 * texts drives most of the tests, each entry carrying the message and the line expected for it.
 * Storing is the exception: the block keeps the text as it stands, and the refusal comes again
 * when the text that was read back is parsed.
 */
#include "ovquery.h"
#include "ovqueryfield.h"
#include "ovqueryprompt.h"
#include "ovtesterror.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

using namespace Orvalin;

// A query text holds only what its stored block and a definition file give back as it is: a
// NUL byte and a carriage return would be dropped on the way, so such a text is refused.

namespace {

// The return value shared by the refusals of parse, expand_prompts and write_definition, which
// differ only in their messages.
const int kMessageValue = ov_test_err_value(kTestSeverityMessage, OvErrC_FileLineInvalid);

// Texts with a NUL byte, which a literal would end at.
std::string with_nul(const std::string& before, const std::string& after)
{
    return before + '\0' + after;
}

// The name "Q" matters, since the messages begin with it unless a file location is set.
OvQuery make_query(const std::string& text)
{
    OvQuery q;
    q.set_name("Q");
    q.set_text(text);
    return q;
}

// The line counts from 1 within the text. The message is the one parse leaves; the export test
// keeps only the line and the kind of character from it.
struct UnwritableCase {
    const char* name;
    std::string text;
    std::string message;
    int line;
};

const UnwritableCase kUnwritableCases[] = {
    {"NUL in a value", with_nul("Condition: From=A, ID=", "-12;"),
     "Q:1: error  A query text cannot hold a NUL byte", 1},
    {"NUL in a quoted value",
     with_nul("Field: Title=a, From=T, Value=x;\nField: Title=\"a", "b\", From=T, Value=x;"),
     "Q:2: error  A query text cannot hold a NUL byte", 2},
    {"NUL in a comment", with_nul("Field: Title=a, From=T, Value=x;\n\n# a", "b\n"),
     "Q:3: error  A query text cannot hold a NUL byte", 3},
    {"carriage return in a value",
     "Field: Title=a, From=T, Value=x;\nCondition: From=A, Value=x, Text=a\rb;",
     "Q:2: error  A query text cannot hold a carriage return", 2},
    {"line ended by a carriage return and a line feed", "Field: Title=a, From=T, Value=x;\r\n",
     "Q:1: error  A query text cannot hold a carriage return", 1},
};

} // namespace

class QueryText : public OvErrorFixture
{
};

TEST_F(QueryText, NulAndCarriageReturnAreRefusedNamingTheLine)
{
    for (const UnwritableCase& c : kUnwritableCases) {
        SCOPED_TRACE(c.name);
        OvQuery q = make_query(c.text);
        // This field is there before parse is called, so a count of 0 afterwards shows that a
        // refusal also empties what the query held.
        q.add_field(new OvQueryField("old", "T", "x"));
        int line = 0;
        EXPECT_EQ(kMessageValue, q.parse(false, &line));
        EXPECT_EQ(c.message, ov_err_get_message());
        EXPECT_EQ(c.line, line);
        // Refused whole: nothing of the text is read into the query.
        EXPECT_EQ(0, q.get_field_count());
        EXPECT_EQ(0, q.get_condition_count());
        EXPECT_EQ(0, q.get_prompt_count());
    }
}

TEST_F(QueryText, RefusalOfAFileDefinitionNamesTheFileLine)
{
    OvQuery q = make_query("Field: Title=a, From=T, Value=x;\n\nField: Title=b\r, From=T;");
    // The message adds the location to the line within the text, 10 + 3 = 13, whereas the line
    // handed back through the pointer stays 3.
    q.set_file_location("F", 10);
    int line = 0;
    EXPECT_EQ(kMessageValue, q.parse(false, &line));
    EXPECT_EQ("F:13: error  A query text cannot hold a carriage return", ov_err_get_message());
    EXPECT_EQ(3, line);
}

// The text itself parses, and set_prompt_values accepts the value; the check comes once the value
// stands in the text. The line named is 2, where $<Year> is used, not 1, where the prompt is
// defined. The prompt survives the refusal.
TEST_F(QueryText, SuppliedValueWithANulIsRefusedWhenExpanded)
{
    OvQuery q = make_query("Prompt: Title=Year, Value=2013;\nField: Title=$<Year>, From=T, "
                           "Value=x;");
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    ASSERT_EQ(OvErrC_ok, q.set_prompt_values({with_nul("20", "14")}));
    EXPECT_EQ(kMessageValue, q.expand_prompts());
    EXPECT_EQ("Q:2: error  A query text cannot hold a NUL byte", ov_err_get_message());
    EXPECT_EQ(0, q.get_field_count());
    EXPECT_EQ(1, q.get_prompt_count());
}

TEST_F(QueryText, DefinitionBlockRefusesWhatTheFileWouldNotGiveBack)
{
    for (const UnwritableCase& c : kUnwritableCases) {
        SCOPED_TRACE(c.name);
        const OvQuery q = make_query(c.text);
        std::ostringstream out;
        EXPECT_EQ(kMessageValue, q.write_definition(out));
        const char* what =
            c.message.find("NUL") != std::string::npos ? "NUL byte" : "carriage return";
        EXPECT_EQ("Cannot export the query \"Q\": its line " + std::to_string(c.line) +
                      " holds a " + what + ".",
                  ov_err_get_message());
        // Nothing may reach the stream before the refusal, or the file would hold half a
        // definition.
        EXPECT_EQ("", out.str());
    }
}

TEST_F(QueryText, RefusedTextIsStoredAsItselfAndRefusedAgain)
{
    for (const UnwritableCase& c : kUnwritableCases) {
        SCOPED_TRACE(c.name);
        OvQuery q = make_query(c.text);
        // Writing still yields a block, although it leaves the message of the refusal behind.
        const std::string block = ov_test_written(q);
        EXPECT_EQ(c.message, ov_err_get_message());

        const std::unique_ptr<OvObject> read = ov_test_read_back(block);
        auto* back = dynamic_cast<OvQuery*>(read.get());
        ASSERT_NE(nullptr, back);
        EXPECT_EQ(c.text, back->get_text());
        EXPECT_EQ(0, back->get_condition_count());
        EXPECT_EQ(0, back->get_field_count());
        // Writing the copy again must give the same block, so repeated saving does not alter a
        // refused text.
        EXPECT_EQ(block, ov_test_written(*back));
        int line = 0;
        EXPECT_EQ(kMessageValue, back->parse(false, &line));
        EXPECT_EQ(c.line, line);
    }
}
