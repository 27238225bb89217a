/*
 * Drives queries from definition text through parse to the conditions, fields and prompts it
 * builds, and on through copying, comparing, storing and dumping. Small helpers flatten each part
 * into one line of text, so a whole parse result is compared as a list in one check and a failure
 * prints readably. Tables pair a text with the line it must build or the message it must raise,
 * and a loop runs each row on a fresh query. Parts exist only after a parse, which a test calls
 * itself or leaves to the writing of the query. Tests that expect an error use fixtures derived
 * from OvErrorFixture.
 */
#include "ovquery.h"
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondregex.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryprompt.h"
#include "ovtesterror.h"
#include "ovtestquery.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// What parse returns for a text it refuses: one severity joined with one code. Unknown symbols,
// missing tags and numbers that are not finite all give this same value, so the tests tell them
// apart by message.
const int kMessageValue = ov_test_err_value(kTestSeverityMessage, OvErrC_FileLineInvalid);

// A condition as one line: its class, path, field, kind parameters and qualifiers.
std::string describe(const OvQueryCond& c)
{
    // Stays empty when none of the casts below holds, so a condition that lost its derived class
    // in a copy prints "[]" and the comparison fails.
    std::string kind;
    // The type number comes first: in the tables below 1 goes with GreaterThan alone, 2 with
    // LessThan, 3 with both, 4 with Equal and 5 with NotEqual. GreaterThan=1, LessThan=5 therefore
    // prints as "3 1 5". The bound a type does not use prints as 0. %g keeps six significant
    // digits, so close numbers can print alike.
    if (auto* num = dynamic_cast<const OvQueryCondNum*>(&c))
        kind = ov_format("%d %g %g", num->get_condition_type(), num->get_minimum(),
                         num->get_maximum());
    else if (auto* id = dynamic_cast<const OvQueryCondId*>(&c))
        kind = std::to_string(id->get_id());
    else if (auto* spec = dynamic_cast<const OvQueryCondSpec*>(&c))
        kind = spec->get_spec();
    else if (auto* text = dynamic_cast<const OvQueryCondText*>(&c))
        kind = text->get_text();
    else if (auto* regex = dynamic_cast<const OvQueryCondRegex*>(&c))
        kind = regex->get_text();
    // Brackets and braces are written even around nothing, so an empty kind cannot be mistaken for
    // an empty qualifier list.
    return c.class_name() + " " + c.get_object_text() + " " + c.get_field() + " [" + kind + "] {" +
           c.get_qualifier_text() + "}";
}

// A field as one line: title, path, field, qualifiers, type and range texts.
std::string describe(const OvQueryField& f)
{
    // Empty parts keep their bars. A plain field such as "Account|A|AccountName||0|||" thus shows
    // no qualifiers, type 0 and three empty range texts.
    return f.get_title() + "|" + f.get_object_text() + "|" + f.get_field() + "|" +
           f.get_qualifier_text() + "|" + std::to_string(f.get_field_type()) + "|" +
           f.get_exp_start() + "|" + f.get_exp_end() + "|" + f.get_exp_division();
}

// Index order is kept, so comparing two of these lists also checks the order in which the sections
// were built.
std::vector<std::string> conditions_of(const OvQuery& q)
{
    std::vector<std::string> out;
    for (int i = 0; i < q.get_condition_count(); ++i)
        out.push_back(describe(*q.get_condition(i)));
    return out;
}

std::vector<std::string> fields_of(const OvQuery& q)
{
    std::vector<std::string> out;
    for (int i = 0; i < q.get_field_count(); ++i)
        out.push_back(describe(*q.get_field(i)));
    return out;
}

// Takes the value the prompt answers at the moment of the call, so a value supplied after the
// parse shows up here too.
std::vector<std::string> prompts_of(const OvQuery& q)
{
    std::vector<std::string> out;
    for (int i = 0; i < q.get_prompt_count(); ++i)
        out.push_back(q.get_prompt(i)->get_title() + "=" + q.get_prompt(i)->get_value());
    return out;
}

// Sets name and text without asking for a parse. The name matters: it opens the error messages, as
// in "Q:1: error", unless a file location is set.
OvQuery make_query(const std::string& name, const std::string& text)
{
    OvQuery q;
    q.set_name(name);
    q.set_text(text);
    return q;
}

const char* const kSummary = "# Monthly spending\n"
                             "Field: Title=Account, Value=AccountName, From=A;\n"
                             "Field: Title=\"%b\", From=A, Value=Amount, Format=%.2f,\n"
                             "       RangeType=Date, RangeStart=\"12:00AM 1st\",\n"
                             "       RangeEnd=\"now 12:00AM +1d\", RangeDiv=1 month;\n"
                             "Condition: ID=12, From=A; Condition: From=T, Value=Amount,\n"
                             "    GreaterThan=1, LessThan=5;\n"
                             "Prompt: Title=Year, Value=2013;  # trailing note\n";

} // namespace

// Adds nothing to the base; it groups the tests and gives them the base's m_error and m_echo.
class Query : public OvErrorFixture
{
};

// The full path for a text with every kind of section: line count, parts, expanded text and
// silence on the echo stream.
TEST_F(Query, ParsesSectionsIntoFieldsConditionsAndPrompts)
{
    OvQuery q = make_query("Spending", kSummary);
    int line = 0;
    ASSERT_EQ(OvErrC_ok, q.parse(false, &line));
    EXPECT_EQ(8, line); // the last section or comment begun
    // RangeType=Date shows as type 2 and the range texts lose their quotes. Format has no slot of
    // its own in a field, so it stays behind as a qualifier.
    EXPECT_EQ((std::vector<std::string>{
                  "Account|A|AccountName||0|||",
                  "%b|A|Amount|Format=%.2f|2|12:00AM 1st|now 12:00AM +1d|1 month",
              }),
              fields_of(q));
    // The first condition names no Value, yet its field reads ID: the ID tag sets the field by
    // itself.
    EXPECT_EQ((std::vector<std::string>{
                  "OvQueryCondId A ID [12] {}",
                  "OvQueryCondNum T Amount [3 1 5] {}",
              }),
              conditions_of(q));
    EXPECT_EQ((std::vector<std::string>{"Year=2013"}), prompts_of(q));
    // The expansion leaves this text byte for byte as it was, comments, quotes and line breaks
    // included.
    EXPECT_EQ(kSummary, q.get_expanded_text());
    EXPECT_TRUE(m_echo.str().empty());
}

// A row must build exactly one part, because the tests compare the result with a list of one
// element.
struct SectionCase {
    const char* text;
    const char* built; // the one condition or field built
};

// Losing kind tags vanish: ID=7, Text=x leaves empty braces, while a second From or an unknown tag
// such as Owner is kept as a qualifier. Spec replaces the field by ObjectSpec even where
// Value=Name is given. Numbers are read leniently: ID=abc gives 0, Equal=many gives 0, and an ID
// too large for an int stops at 2147483647.
const SectionCase kConditionCases[] = {
    {"Condition: From=A, Value=Name, Spec=Account;", "OvQueryCondSpec A ObjectSpec [Account] {}"},
    {"Condition: From=A, ID=abc;", "OvQueryCondId A ID [0] {}"},
    {"Condition: From=A, ID=-12;", "OvQueryCondId A ID [-12] {}"},
    {"Condition: From=A, ID=99999999999999999999;", "OvQueryCondId A ID [2147483647] {}"},
    {"Condition: From=A, ID=7, Text=x;", "OvQueryCondId A ID [7] {}"},
    {"Condition: From=T, Value=Details, Text=Rent, Regex=R.*;",
     "OvQueryCondText T Details [Rent] {}"},
    {"Condition: From=T, Value=Details, Regex=R.*, LessThan=3;",
     "OvQueryCondRegex T Details [R.*] {}"},
    {"Condition: From=T, Value=Amount, LessThan=10, Equal=5;",
     "OvQueryCondNum T Amount [2 0 10] {}"},
    {"Condition: From=T, Value=Amount, GreaterThan=1, LessThan=5;",
     "OvQueryCondNum T Amount [3 1 5] {}"},
    {"Condition: From=T, Value=Amount, GreaterThan=2.5, NotEqual=9;",
     "OvQueryCondNum T Amount [1 2.5 0] {}"},
    {"Condition: From=T, Value=Amount, Equal=4, NotEqual=9;", "OvQueryCondNum T Amount [4 4 0] {}"},
    {"Condition: From=T, Value=Amount, NotEqual=3;", "OvQueryCondNum T Amount [5 3 0] {}"},
    {"Condition: From=T, Value=Amount, Equal=many;", "OvQueryCondNum T Amount [4 0 0] {}"},
    {"Condition: From=A+T, Value=Amount, Equal=1, From=B, Owner=me;",
     "OvQueryCondNum A+T Amount [4 1 0] {From=B,Owner=me}"},
};

// One tag decides the class when several are present: ID over Text, Text over Regex, Regex over
// LessThan, LessThan over Equal. In these rows the deciding tag also stands first in the text.
TEST_F(Query, ConditionKindIsTheFirstKindTagWithAValue)
{
    for (const SectionCase& c : kConditionCases) {
        // Puts the row's text into any failure message, which would otherwise show only the line
        // of the loop body.
        SCOPED_TRACE(c.text);
        OvQuery q = make_query("Q", c.text);
        // The line argument may be null when the caller does not want it. A row that fails here
        // ends the test, so later rows are not tried.
        ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
        EXPECT_EQ(std::vector<std::string>{c.built}, conditions_of(q));
    }
}

// Date and Number both give type 2. Month gives type 0 but still keeps its range texts, whereas
// without a RangeType a RangeStart is dropped and does not turn into a qualifier. Start and End
// are ordinary qualifiers. Of two Titles the first names the field and the second remains as
// "Title=b".
const SectionCase kFieldCases[] = {
    {"Field: Title=Jan, From=T, Value=Amount, Format=%.2f;", "Jan|T|Amount|Format=%.2f|0|||"},
    {"Field: Title=Jan, From=T, Value=Amount, Start=1-Jan-2013, End=31-Jan-2013;",
     "Jan|T|Amount|Start=1-Jan-2013,End=31-Jan-2013|0|||"},
    {"Field: Title=Jan, From=T, Value=Amount, RangeStart=1st;", "Jan|T|Amount||0|||"},
    {"Field: Title=%b, From=T, Value=Amount, RangeType=Date, RangeStart=1st, RangeEnd=now, "
     "RangeDiv=1 month;",
     "%b|T|Amount||2|1st|now|1 month"},
    {"Field: Title=%b, From=T, Value=Amount, RangeType=Number, RangeDiv=1 day;",
     "%b|T|Amount||2|||1 day"},
    {"Field: Title=%b, From=T, Value=Amount, RangeType=Month, RangeStart=1st, RangeEnd=now, "
     "RangeDiv=1 month;",
     "%b|T|Amount||0|1st|now|1 month"},
    {"Field: Title=a, Title=b, From=T, Value=x;", "a|T|x|Title=b|0|||"},
};

// Because the whole line is compared, a tag that was used for the field and also left among the
// qualifiers would fail the row.
TEST_F(Query, FieldTakesItsTagsAndKeepsTheRestAsQualifiers)
{
    for (const SectionCase& c : kFieldCases) {
        SCOPED_TRACE(c.text);
        OvQuery q = make_query("Q", c.text);
        ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
        EXPECT_EQ(std::vector<std::string>{c.built}, fields_of(q));
    }
}

TEST_F(Query, EmptyTextAndCommentsBuildNothing)
{
    OvQuery q = make_query("Q", "");
    int line = 0;
    EXPECT_EQ(OvErrC_ok, q.parse(false, &line));
    // With no section and no comment begun, parse overwrites the 0 set above with -1.
    EXPECT_EQ(-1, line);
    q.set_text("  # one\n\n#two\n# three");
    EXPECT_EQ(OvErrC_ok, q.parse(false, &line));
    EXPECT_EQ(4, line);
    EXPECT_EQ(0, q.get_field_count());
    EXPECT_EQ(0, q.get_condition_count());
    EXPECT_EQ(0, q.get_prompt_count());
}

// The expected failure of one text; line counts from 1 at the start of the text.
struct ErrorCase {
    const char* text;
    const char* message;
    int line;
    int fields; // built before the failing section
};

const ErrorCase kErrorCases[] = {
    {"field: Title=a;", "Q:1: error  Unknown symbol \"field\"", 1, 0},
    {"Fields: Title=a;", "Q:1: error  Unknown symbol \"Fields\"", 1, 0},
    {"Field: Title=a, From=T, Value=x;\n\n  Bogus", "Q:3: error  Unknown symbol \"Bogus\"", 3, 1},
    {"Field: From=T, Value=x;", "Q:1: error  Missing Title for Field", 1, 0},
    {"Field: Title=a, Value=x;", "Q:1: error  Missing From for Field", 1, 0},
    {"Field: Title=a, From=T, Value=;", "Q:1: error  Missing Value for Field", 1, 0},
    {"Condition: Value=x, Equal=1;", "Q:1: error  Missing From for Field", 1, 0},
    {"Condition: From=T, Equal=1;", "Q:1: error  Missing Value for Field", 1, 0},
    {"Condition: From=T, Value=x;", "Q:1: error  Unknown condition type", 1, 0},
    {"Prompt: Value=2013;", "Q:1: error  Missing Title for Prompt", 1, 0},
    {"Field: Title=a, From=T, Value=x;\nField: Title=b, From=T, Value=y;\n"
     "Condition: From=T,\n   # a note\n Value=x;",
     "Q:3: error  Unknown '#' - Should be a new tag - "
     "Condition should be defined as Condition: Tag=Value,Tag=\"Value\";",
     3, 2},
};

// Parsing stops at the first error and does not roll back, so callers can find parts in a query
// whose parse failed.
TEST_F(Query, ErrorsNameTheQueryAndLineAndKeepEarlierSections)
{
    for (const ErrorCase& c : kErrorCases) {
        SCOPED_TRACE(c.text);
        OvQuery q = make_query("Q", c.text);
        int line = 0;
        EXPECT_EQ(kMessageValue, q.parse(false, &line));
        // The error is not cleared between rows, so each failing parse must replace the message of
        // the row before.
        EXPECT_EQ(c.message, ov_err_get_message());
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.fields, q.get_field_count());
    }
}

// Exactly one of built and refused is set in a row, and built being null is what sends the row to
// the refusal checks.
struct BoundCase {
    const char* tags;    // of a condition on T's Amount
    const char* built;   // the condition built; null when the text is refused
    const char* refused; // the number and the tag the message names
};

// Only finite numbers can be written, so a condition that holds another could never be saved.
const BoundCase kBoundCases[] = {
    {"GreaterThan=inf", nullptr, "\"inf\" of GreaterThan"},
    {"LessThan=-inf", nullptr, "\"-inf\" of LessThan"},
    {"LessThan=nan", nullptr, "\"nan\" of LessThan"},
    {"Equal=NaN", nullptr, "\"NaN\" of Equal"},
    {"NotEqual=infinity", nullptr, "\"infinity\" of NotEqual"},
    {"Equal=inf", nullptr, "\"inf\" of Equal"},
    {"GreaterThan=1e999, LessThan=5", nullptr, "\"1e999\" of GreaterThan"},
    {"GreaterThan=1, LessThan=-1e999", nullptr, "\"-1e999\" of LessThan"},
    {"GreaterThan=\"INF\"", nullptr, "\"INF\" of GreaterThan"},
    // The C library reads the start of a text that goes on with other letters.
    {"Equal=info", nullptr, "\"info\" of Equal"},
    {"GreaterThan=-1e308, LessThan=1.7e308", "OvQueryCondNum T Amount [3 -1e+308 1.7e+308] {}",
     nullptr},
    {"Equal=4.9e-324", "OvQueryCondNum T Amount [4 4.94066e-324 0] {}", nullptr},
    {"NotEqual=-0", "OvQueryCondNum T Amount [5 -0 0] {}", nullptr},
    {"Equal=many", "OvQueryCondNum T Amount [4 0 0] {}", nullptr},
    // A tag the kind does not read is not refused either.
    {"LessThan=10, Equal=inf", "OvQueryCondNum T Amount [2 0 10] {}", nullptr},
    {"Regex=R.*, LessThan=nan", "OvQueryCondRegex T Amount [R.*] {}", nullptr},
};

// The test is on the number read, not on the spelling. 1e999 is above the largest double, about
// 1.8e308, so it reads as infinity and is refused, while 1.7e308 passes. At the small end 4.9e-324
// is still finite and is kept, and -0 keeps its sign. A text such as "many" reads as 0 and is
// accepted.
TEST_F(Query, NumberThatIsNotFiniteIsRefusedAndNamed)
{
    for (const BoundCase& c : kBoundCases) {
        SCOPED_TRACE(c.tags);
        // Drops the error of the row before, so that the message checked below belongs to this
        // row.
        m_error->clear();
        OvQuery q = make_query("Q", "Field: Title=a, From=T, Value=x;\n"
                                    "Condition: From=T, Value=Amount, " +
                                        std::string(c.tags) + ";");
        int line = 0;
        if (c.built) {
            ASSERT_EQ(OvErrC_ok, q.parse(false, &line));
            EXPECT_EQ(std::vector<std::string>{c.built}, conditions_of(q));
        } else {
            EXPECT_EQ(kMessageValue, q.parse(false, &line));
            EXPECT_EQ(std::string("Q:2: error  The number ") + c.refused + " is not finite",
                      ov_err_get_message());
            EXPECT_EQ(2, line);
            // The refused condition is not left behind with a default or half its bounds.
            EXPECT_EQ(0, q.get_condition_count());
            EXPECT_EQ(1, q.get_field_count());
        }
        // Either way the query can be written, as a query with an error in its text is.
        std::string written;
        EXPECT_EQ(OvErrC_ok, q.to_string(written));
    }
}

// A query that comes from a file reports the file's name in place of its own, and the file's line
// in the message.
TEST_F(Query, ErrorsOfAFileDefinitionNameTheFileLine)
{
    OvQuery q = make_query("Q", "Field: Title=a, From=T, Value=x;\n\nField: Title=b;");
    q.set_file_location("F", 10);
    int line = 0;
    EXPECT_EQ(kMessageValue, q.parse(false, &line));
    EXPECT_EQ("F:13: error  Missing From for Field", ov_err_get_message());
    EXPECT_EQ(3, line);
    EXPECT_EQ(1, q.get_field_count());
}

// Guards against a second parse adding to the first: without a clearing step there would be more
// than two fields and two conditions.
TEST_F(Query, NormalParseRebuildsEverythingFromTheText)
{
    OvQuery q = make_query("Q", kSummary);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    // Neither this value nor the field added next has a source in the text, so the second parse
    // must undo both: three fields become two and the year goes back to 2013.
    q.get_prompt(0)->supply_value("2020");
    q.add_field(new OvQueryField("extra", "A", "Name"));
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    EXPECT_EQ(2, q.get_field_count());
    EXPECT_EQ(2, q.get_condition_count());
    EXPECT_EQ((std::vector<std::string>{"Year=2013"}), prompts_of(q));
}

// Titles may repeat and are compared with their case. A title that is not found, and an index
// outside 0 to count - 1, answer null, so callers must check before they use the pointer.
TEST(QueryPrompts, FindPromptAnswersTheFirstOfATitle)
{
    OvQuery q = make_query("Q", "Prompt: Title=Year, Value=1; Prompt: Title=Year, Value=2;");
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    ASSERT_EQ(2, q.get_prompt_count());
    EXPECT_EQ(q.get_prompt(0), q.find_prompt("Year"));
    EXPECT_EQ(nullptr, q.find_prompt("year"));
    EXPECT_EQ(nullptr, q.get_prompt(2));
    EXPECT_EQ(nullptr, q.get_prompt(-1));
    // Reads through a const reference, so that the lookup has to work on a constant query as well.
    const OvQuery& constant = q;
    EXPECT_EQ("2", constant.get_prompt(1)->get_value());
}

// The list is changed in place: each call removes the pair it answers, so a repeated tag comes out
// in order, "a" then "b". Afterwards the answer is an empty string, which a caller cannot tell
// from a tag written with an empty value. Other tags keep their places.
TEST(QueryTagList, TakeTagValueTakesTheFirstPairOfTheTag)
{
    OvQueryTagList list{{"Title", "a"}, {"From", "T"}, {"Title", "b"}};
    EXPECT_EQ("a", OvQuery::take_tag_value("Title", list));
    EXPECT_EQ("b", OvQuery::take_tag_value("Title", list));
    EXPECT_EQ("", OvQuery::take_tag_value("Title", list));
    EXPECT_EQ("", OvQuery::take_tag_value("from", list));
    EXPECT_EQ((OvQueryTagList{{"From", "T"}}), list);
}

// The values tried lie on both sides of what the conditions ask: 12 is the ID wanted and 13 is
// not, 3 lies between 1 and 5 and 7 does not.
TEST(QueryCopy, CopyKeepsConditionKindsAndComparesEqual)
{
    OvQuery q = make_query("Spending", kSummary);
    q.set_file_location("spec.ovo", 4);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    const OvQuery copy(q);
    EXPECT_TRUE(copy == q);
    // describe casts to the derived classes, so a copy cut down to the base condition would print
    // without its kind and fail here.
    EXPECT_EQ(conditions_of(q), conditions_of(copy));
    EXPECT_EQ(fields_of(q), fields_of(copy));
    // Equal content must sit in separate objects; with shared ones, changing or destroying one
    // query would reach into the other.
    EXPECT_NE(q.get_condition(0), copy.get_condition(0));
    // The copies test values as the originals do.
    for (const char* value : {"12", "13", "3", "7"})
        for (int i = 0; i < q.get_condition_count(); ++i)
            EXPECT_EQ(q.get_condition(i)->match(value, nullptr),
                      copy.get_condition(i)->match(value, nullptr));

    OvQuery assigned;
    assigned = q;
    EXPECT_TRUE(assigned == q);
    // Assigning a query to itself must keep its parts; an assignment that cleared the target
    // before copying would lose them.
    assigned = assigned;
    EXPECT_TRUE(assigned == q);
    EXPECT_EQ(OvQuery::kName, assigned.class_name());
}

// Guards the equality operator against a member that is left out of it. A member newly added to
// the comparison needs a row here.
TEST(QueryCopy, EachMemberTakesPartInTheComparison)
{
    OvQuery q = make_query("Q", kSummary);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    // A plain function pointer is enough, because the lambdas below capture nothing.
    struct Change {
        const char* what;
        void (*apply)(OvQuery&);
    };
    // Each row alters one thing and leaves its neighbours at their defaults: the file row passes
    // line -1, the line row an empty file name. The prompt row supplies the very value the prompt
    // already had, 2013, so a supplied value counts as a difference in itself. The last row
    // changes only the OvDBObject part.
    const Change kChanges[] = {
        {"name", [](OvQuery& c) { c.set_name("R"); }},
        {"text", [](OvQuery& c) { c.set_text(std::string(kSummary) + " "); }},
        {"file", [](OvQuery& c) { c.set_file_location("F", -1); }},
        {"line", [](OvQuery& c) { c.set_file_location("", 3); }},
        {"field", [](OvQuery& c) { c.get_field(0)->set_title("x"); }},
        {"fields", [](OvQuery& c) { c.clear_fields(); }},
        {"condition", [](OvQuery& c) { c.get_condition(1)->set_field("x"); }},
        {"conditions", [](OvQuery& c) { c.add_condition(new OvQueryCondId("A", 3)); }},
        {"prompt", [](OvQuery& c) { c.get_prompt(0)->supply_value("2013"); }},
        {"prompts", [](OvQuery& c) { c.clear_prompts(); }},
        {"stored part", [](OvQuery& c) { c.set_state(OvDBObject::kStateDeleted); }},
    };
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        // A fresh copy for each row keeps an earlier change from causing the difference. The check
        // means something only because an untouched copy compares equal, which the test above
        // establishes.
        OvQuery other(q);
        change.apply(other);
        EXPECT_FALSE(other == q);
    }
}

TEST(QueryCopy, CreateMakesNewOrCopiesAndResetEmpties)
{
    OvQuery q = make_query("Q", kSummary);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    OvObject* made = nullptr;
    ASSERT_EQ(OvErrC_ok, OvQuery::create(&made, nullptr));
    // Takes the first object over before made is used again for the second, which would otherwise
    // leave it without an owner.
    std::unique_ptr<OvObject> fresh(made);
    EXPECT_TRUE(*dynamic_cast<OvQuery*>(fresh.get()) == OvQuery());
    ASSERT_EQ(OvErrC_ok, OvQuery::create(&made, &q));
    std::unique_ptr<OvObject> copy(made);
    EXPECT_TRUE(*dynamic_cast<OvQuery*>(copy.get()) == q);
    EXPECT_FALSE(q.uses_object_specs());

    // Gives reset a location to undo; it must return to no name and line -1, the state of a new
    // query.
    q.set_file_location("F", 2);
    q.reset(true);
    EXPECT_TRUE(q == OvQuery());
    EXPECT_EQ(-1, q.get_file_line());
    EXPECT_EQ(0, q.get_condition_count());
}

// Separate from the tests of successful creation above, which do without the error fixture.
class QueryCreate : public OvErrorFixture
{
};

TEST_F(QueryCreate, RefusesAnotherClass)
{
    // Must come before create, whose error is then compared as its return value.
    return_on_all();
    // Any other OvObject class will do: it converts to the source argument but is no OvQuery.
    const OvQueryPrompt prompt("Year");
    OvObject* made = nullptr;
    EXPECT_EQ(ov_test_err_value(kTestSeverityError, OvErrC_DynamicCast),
              OvQuery::create(&made, &prompt));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ("Dynamic cast to OvQuery failed.", ov_err_get_details());
}

// The order of the entries is fixed here by comparing their offsets: name, text, conditions,
// fields, prompts and last the base part.
TEST(QueryStore, WritesNameTextPartsThenStoredPartAndReadsBack)
{
    OvQuery q = make_query("Spending", kSummary);
    q.set_file_location("spec.ovo", 4);
    const std::string text = ov_test_written(q);
    // Writing parsed the text first.
    EXPECT_EQ(2, q.get_field_count());
    const size_t name = text.find("name!Spending");
    const size_t body = text.find("text!");
    const size_t cond = text.find("{OvQueryCondId");
    const size_t field = text.find("{OvQueryField");
    const size_t prompt = text.find("{OvQueryPrompt");
    const size_t base = text.find("OvDBObject+");
    // The base part is the last offset in the chain. If it were missing, npos would be larger than
    // any offset and the final comparison would pass for nothing.
    ASSERT_NE(std::string::npos, base);
    EXPECT_LT(name, body);
    EXPECT_LT(body, cond);
    EXPECT_LT(cond, field);
    EXPECT_LT(field, prompt);
    EXPECT_LT(prompt, base);
    EXPECT_EQ(0u, text.find("{OvQuery\n"));

    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    auto* back = dynamic_cast<OvQuery*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("Spending", back->get_name());
    EXPECT_EQ(kSummary, back->get_text());
    EXPECT_EQ(conditions_of(q), conditions_of(*back));
    EXPECT_EQ(fields_of(q), fields_of(*back));
    EXPECT_EQ(prompts_of(q), prompts_of(*back));
    // Neither the expanded text nor the file location is stored.
    EXPECT_EQ("", back->get_expanded_text());
    EXPECT_EQ("", back->get_file_name());
    EXPECT_FALSE(*back == q);
    // Setting the same text again and restoring the location is enough for equality. No parse is
    // called, and the parts that were read stay in place, since losing them would make the queries
    // differ.
    back->set_text(back->get_text());
    back->set_file_location("spec.ovo", 4);
    EXPECT_TRUE(*back == q);
    // Writing what was read gives the same bytes, so storing a query repeatedly does not change
    // it.
    EXPECT_EQ(text, ov_test_written(*back));

    std::ostringstream out;
    out << q;
    EXPECT_EQ(text, out.str());
}

// Reading trusts the stored parts and leaves the text alone until someone calls parse.
TEST(QueryStore, ReadingDoesNotParse)
{
    OvQuery q = make_query("Q", "Field: Title=a, From=T, Value=x;");
    std::string text = ov_test_written(q);
    // A stored file holds the parts as they were written, whatever the text says now.
    const std::string oldText = "text!Field: Title=a, From=T, Value=x;";
    const size_t at = text.find(oldText);
    // Stops here if the text is written differently, since replace with npos as its position would
    // throw.
    ASSERT_NE(std::string::npos, at);
    text.replace(at, oldText.size(), "text!Condition: From=A, ID=3;");
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    auto* back = dynamic_cast<OvQuery*>(read.get());
    ASSERT_NE(nullptr, back);
    // Still the stored field, although the text now describes only a condition. The parse below
    // swaps the counts from 1 and 0 to 0 and 1.
    EXPECT_EQ(1, back->get_field_count());
    EXPECT_EQ(0, back->get_condition_count());
    ASSERT_EQ(OvErrC_ok, back->parse(false, nullptr));
    EXPECT_EQ(0, back->get_field_count());
    EXPECT_EQ(1, back->get_condition_count());
}

class QueryStoreErrors : public OvErrorFixture
{
};

// An error in the text must not cost the user the query: it is written with its text intact.
TEST_F(QueryStoreErrors, QueryWithAnErrorIsWrittenAndReadBackUnchanged)
{
    const std::string bad = "Field: Title=a, From=T, Value=x;\nCondition: From=T, Value=x;\n"
                            "Field: Title=b, From=T, Value=y;";
    OvQuery q = make_query("Broken", bad);
    const std::string text = ov_test_written(q);
    // The parse stopped at the condition; what it built is written.
    EXPECT_EQ("Broken:2: error  Unknown condition type", ov_err_get_message());
    EXPECT_EQ(1, q.get_field_count());

    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    auto* back = dynamic_cast<OvQuery*>(read.get());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(bad, back->get_text());
    EXPECT_EQ(fields_of(q), fields_of(*back));
    EXPECT_EQ(0, back->get_condition_count());
    EXPECT_EQ(text, ov_test_written(*back));
    // A later parse reports the same error again.
    int line = 0;
    // The error itself is not stored; it comes back because the text that causes it was kept.
    EXPECT_EQ(kMessageValue, back->parse(false, &line));
    EXPECT_EQ(2, line);
}

TEST(QueryDefinition, WritesTheBlockOfASpecificationFile)
{
    const std::string rule(72, '#');
    struct Case {
        const char* text;
        std::string block;
    };
    // A line break is added only when the text does not end in one, so the second and third rows
    // give the same block, and an empty text leaves a blank line. The queries are not parsed
    // first: a field without From would be refused by parse but is written here without an error.
    const Case kCases[] = {
        {"", rule + "\n<Q\n\n>\n"},
        {"Field: Title=a;", rule + "\n<Q\nField: Title=a;\n>\n"},
        {"Field: Title=a;\n", rule + "\n<Q\nField: Title=a;\n>\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const OvQuery q = make_query("Q", c.text);
        std::ostringstream out;
        EXPECT_EQ(OvErrC_ok, q.write_definition(out));
        EXPECT_EQ(c.block, out.str());
    }
}

TEST(QueryDump, ListsMembersAndElements)
{
    OvQuery q = make_query("Spending", kSummary);
    ASSERT_EQ(OvErrC_ok, q.parse(false, nullptr));
    std::ostringstream out;
    q.dump(out, 0);
    const std::string dump = out.str();
    EXPECT_EQ(0u, dump.find("OvQuery\n"));
    // Index 1 is the last condition and the last field of kSummary, so finding it shows that the
    // dump goes past the first element.
    for (const char* part : {"name", "expanded", "condition[1]", "field[1]", "prompt[0]",
                             "fileLine", "Base Class", "OvDBObject"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part;
}
