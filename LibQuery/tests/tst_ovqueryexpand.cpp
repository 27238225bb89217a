/*
 * Checks how a query replaces the markers $<Title> in its text with the values of its prompts and
 * parses the result into fields and conditions. The order matters: parse creates the prompts,
 * set_prompt_values hands them values, and expand_prompts builds the expanded text and parses
 * that, leaving the original text as it was. A fixture parses one small query for the tests to
 * share, and tests that need another text make their own. The refusals check the error code, and
 * what the query still holds afterwards.
 */
#include "ovquery.h"
#include "ovquerycondnum.h"
#include "ovqueryfield.h"
#include "ovqueryprompt.h"
#include "ovtesterror.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// Year is used in two sections and Kind in one, and both prompts have a default. The Field section
// stands on the third line, which the test of a failing expansion expects in its message.
const char* const kYearQuery = "Prompt: Title=Year, Value=2013;\n"
                               "Prompt: Title=Kind, Value=Amount;\n"
                               "Field: Title=$<Year>, From=T, Value=$<Kind>;\n"
                               "Condition: From=T, Value=Year, Equal=$<Year>;\n";

// Starts each test with the query parsed, since there are no prompts to fill before that. The name
// "Q" shows up in the error messages that the tests compare.
class QueryExpand : public OvErrorFixture
{
protected:
    void SetUp() override
    {
        OvErrorFixture::SetUp();
        m_query.set_name("Q");
        m_query.set_text(kYearQuery);
        ASSERT_EQ(OvErrC_ok, m_query.parse(false, nullptr));
    }

    OvQuery m_query;
};

// Casting a reference throws std::bad_cast if the condition is of another kind, so a wrong kind
// cannot pass unnoticed. The query needs at least one condition.
const OvQueryCondNum& condition_of(const OvQuery& q)
{
    return dynamic_cast<const OvQueryCondNum&>(*q.get_condition(0));
}

} // namespace

TEST_F(QueryExpand, SuppliedValuesReplaceEveryMarkerAndPromptsStay)
{
    ASSERT_EQ(OvErrC_ok, m_query.set_prompt_values({"2014", "Balance"}));
    ASSERT_EQ(OvErrC_ok, m_query.expand_prompts());
    EXPECT_EQ("Prompt: Title=Year, Value=2013;\n"
              "Prompt: Title=Kind, Value=Amount;\n"
              "Field: Title=2014, From=T, Value=Balance;\n"
              "Condition: From=T, Value=Year, Equal=2014;\n",
              m_query.get_expanded_text());
    // The text with its markers is kept apart from the expanded text, so the query can be expanded
    // again with other values.
    EXPECT_EQ(kYearQuery, m_query.get_text());
    ASSERT_EQ(1, m_query.get_field_count());
    EXPECT_EQ("2014", m_query.get_field(0)->get_title());
    EXPECT_EQ("Balance", m_query.get_field(0)->get_field());
    EXPECT_EQ(2014, condition_of(m_query).get_minimum());
    // The Prompt sections were skipped, so the supplied values are still there.
    ASSERT_EQ(2, m_query.get_prompt_count());
    EXPECT_EQ("2014", m_query.get_prompt(0)->get_value());
    EXPECT_TRUE(m_query.get_prompt(0)->take_supplied());
}

TEST_F(QueryExpand, DefaultsExpandWhenNothingIsSupplied)
{
    ASSERT_EQ(OvErrC_ok, m_query.expand_prompts());
    EXPECT_EQ("2013", m_query.get_field(0)->get_title());
    EXPECT_EQ("Amount", m_query.get_field(0)->get_field());
}

// The opposite of an expansion: an ordinary parse reads the Prompt sections again, so Year goes
// back from 2014 to its default 2013 and no longer counts as supplied.
TEST_F(QueryExpand, NormalParseAfterwardsDropsSuppliedValues)
{
    ASSERT_EQ(OvErrC_ok, m_query.set_prompt_values({"2014"}));
    ASSERT_EQ(OvErrC_ok, m_query.expand_prompts());
    ASSERT_EQ(OvErrC_ok, m_query.parse(false, nullptr));
    EXPECT_EQ("2013", m_query.get_prompt(0)->get_value());
    EXPECT_FALSE(m_query.get_prompt(0)->take_supplied());
}

// Values go to prompts by position. Surplus values are ignored, and a prompt beyond the end of the
// list keeps its default and is not marked as supplied.
TEST_F(QueryExpand, SetPromptValuesFillsPromptsInOrder)
{
    ASSERT_EQ(OvErrC_ok, m_query.set_prompt_values({"2014", "Balance", "ignored"}));
    EXPECT_EQ("2014", m_query.get_prompt(0)->get_value());
    EXPECT_EQ("Balance", m_query.get_prompt(1)->get_value());

    OvQuery other;
    other.set_text(kYearQuery);
    ASSERT_EQ(OvErrC_ok, other.parse(false, nullptr));
    ASSERT_EQ(OvErrC_ok, other.set_prompt_values({"2015"}));
    EXPECT_TRUE(other.get_prompt(0)->take_supplied());
    EXPECT_EQ("Amount", other.get_prompt(1)->get_value());
    EXPECT_FALSE(other.get_prompt(1)->take_supplied());
}

// The bad value comes second, after a good "2016", to show that the whole list is checked before a
// prompt is changed: Year still holds 2013 after the refusal. The message names the prompt whose
// value was refused.
TEST_F(QueryExpand, RefusesValuesThatWouldChangeTheStructure)
{
    for (const char* bad : {"20\"14", "20,14", "20;14", "20#14", "20\n14", "20\r14"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue),
                  m_query.set_prompt_values({"2016", bad}));
        EXPECT_NE(std::string::npos, ov_err_get_message().find("\"Kind\""));
        // Nothing of the list was supplied.
        EXPECT_EQ("2013", m_query.get_prompt(0)->get_value());
        EXPECT_FALSE(m_query.get_prompt(0)->take_supplied());
        EXPECT_EQ("Amount", m_query.get_prompt(1)->get_value());
    }
    // A value beyond the prompts is never used, so it is not checked.
    EXPECT_EQ(OvErrC_ok, m_query.set_prompt_values({"2016", "Balance", "a;b"}));
}

// Prompts are worked through in order, and each replaces its marker in one pass over the text.
// With A as "x$<B>" and B as "y", the title $<A> first becomes x$<B> and then xy.
TEST_F(QueryExpand, MarkersMatchExactlyAndValuesAreInsertedOnce)
{
    struct Case {
        const char* text;
        std::vector<std::string> values;
        const char* expanded;
    };
    const Case kCases[] = {
        // The title is matched with case.
        {"Prompt: Title=Year; Field: Title=$<year>, From=T, Value=x;",
         {"2014"},
         "Prompt: Title=Year; Field: Title=$<year>, From=T, Value=x;"},
        // A value holding its own marker is not expanded again.
        {"Prompt: Title=Year; Field: Title=$<Year>$<Year>, From=T, Value=x;",
         {"<$<Year>>"},
         "Prompt: Title=Year; Field: Title=<$<Year>><$<Year>>, From=T, Value=x;"},
        // A later prompt also replaces its marker in values inserted before.
        {"Prompt: Title=A; Prompt: Title=B; Field: Title=$<A>, From=T, Value=x;",
         {"x$<B>", "y"},
         "Prompt: Title=A; Prompt: Title=B; Field: Title=xy, From=T, Value=x;"},
        // An empty value removes the marker; an unknown marker stays.
        {"Prompt: Title=A; Field: Title=a$<A>b$<Z>, From=T, Value=x;",
         {""},
         "Prompt: Title=A; Field: Title=ab$<Z>, From=T, Value=x;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        OvQuery q;
        q.set_text(c.text);
        ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
        ASSERT_EQ(OvErrC_ok, q.set_prompt_values(c.values));
        ASSERT_EQ(OvErrC_ok, q.expand_prompts());
        EXPECT_EQ(c.expanded, q.get_expanded_text());
    }
}

TEST_F(QueryExpand, QueryWithoutPromptsIsLeftAsItIs)
{
    OvQuery q;
    q.set_text("Field: Title=a, From=T, Value=x;");
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    // This field exists only in the object, not in the text. Parsing again would drop it, so the
    // count of 2 at the end proves that a query without prompts is not parsed anew.
    q.add_field(new OvQueryField("b", "T", "y"));
    const std::string before = q.get_expanded_text();
    EXPECT_EQ(OvErrC_ok, q.expand_prompts());
    EXPECT_EQ(before, q.get_expanded_text());
    EXPECT_EQ(2, q.get_field_count());
}

// An empty value is accepted for a prompt, but it turns Value=$<Kind> into an empty Value, which
// the parser refuses. By then the old fields are gone, while the prompts remain because their
// sections are skipped.
TEST_F(QueryExpand, ParseFailureOfTheExpansionIsPassedUp)
{
    ASSERT_EQ(OvErrC_ok, m_query.set_prompt_values({"2014", ""}));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_FileLineInvalid),
              m_query.expand_prompts());
    EXPECT_EQ("Q:3: error  Missing Value for Field", ov_err_get_message());
    EXPECT_EQ(0, m_query.get_field_count());
    EXPECT_EQ(2, m_query.get_prompt_count());
}

TEST_F(QueryExpand, ValuesThatMultiplyTheTextAreRefused)
{
    // Each value repeats the next prompt's marker: the text would grow sixteen-fold per prompt.
    constexpr int kPrompts = 6;
    // Six prompts with sixteen repeats each would turn the one marker in the title into 16^6 =
    // 16777216 copies of $<P7>, about 84 million characters. The refusal has to leave the text and
    // the field as they were.
    constexpr int kRepeats = 16;
    std::string text;
    std::vector<std::string> values;
    for (int i = 1; i <= kPrompts; ++i) {
        text += "Prompt: Title=P" + std::to_string(i) + ";\n";
        std::string value;
        for (int r = 0; r < kRepeats; ++r)
            value += "$<P" + std::to_string(i + 1) + ">";
        values.push_back(value);
    }
    text += "Field: Title=$<P1>, From=T, Value=x;\n";
    OvQuery q;
    q.set_name("Q");
    q.set_text(text);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    ASSERT_EQ(OvErrC_ok, q.set_prompt_values(values));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue), q.expand_prompts());
    EXPECT_EQ(text, q.get_expanded_text());
    EXPECT_EQ(1, q.get_field_count());
    EXPECT_EQ("$<P1>", q.get_field(0)->get_title());
}

TEST_F(QueryExpand, PromptsOverALongTextAreBoundedInWhatTheyProduce)
{
    // Every prompt rewrites the whole text, so thousands of prompts over a long text cost their
    // product even when no value makes the text grow.
    constexpr size_t kTextSize = 64 * 1024;
    struct Case {
        std::string unit;
        std::string message; // how the message begins
    };
    // The first unit has 28 characters, so 2340 of them fit into 65536. Rewriting 65520 characters
    // 2340 times comes to about 153 million, although the length stays the same. The second unit
    // has 32 characters and fits 2048 times. No values are supplied, so the defaults alone cause
    // both refusals.
    const Case cases[] = {
        // The text keeps its length, but each of the prompts rewrites it.
        {"Prompt: Title=A, Value=$<A>;",
         "Expanding the 2340 prompts of the query Q would rewrite more than " +
             std::to_string(OvQuery::kMaxExpansionWork) + " characters."},
        // The text doubles its markers with every prompt.
        {"Prompt: Title=A, Value=$<A>$<A>;",
         "The prompt values of the query Q make its text longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        std::string text;
        while (text.size() + c.unit.size() <= kTextSize)
            text += c.unit;
        OvQuery q;
        q.set_name("Q");
        q.set_text(text);
        ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
        EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue), q.expand_prompts());
        EXPECT_EQ(c.message, ov_err_get_message().substr(0, c.message.size()));
        EXPECT_EQ(text, q.get_expanded_text());
    }
}
