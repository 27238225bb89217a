/*
 * Checks the part that query conditions have in common: an object path split at '+', a field name
 * and a list of Key=Value qualifiers. Most tests build a condition from three texts and look at
 * the pieces, or at the texts put together again from them. Others copy, compare, store and dump
 * it. The base condition has no test of its own, so it matches no value.
 */
#include "ovquerycond.h"
#include "ovqueryprompt.h"
#include "ovtesterror.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

// Collects the path through the count and index calls, so that empty elements, which the joined
// text shows only as extra plus signs, can be compared.
std::vector<std::string> objects_of(const OvQueryCond& condition)
{
    std::vector<std::string> objects;
    for (int i = 0; i < condition.get_object_count(); ++i)
        objects.push_back(condition.get_object(i));
    return objects;
}

struct PathCase {
    const char* text;
    std::vector<std::string> objects;
    const char* backAsText;
};

// A '+' ends an element, and nothing is added for an empty rest after the last one. "A+" is
// therefore one element and "A++" two, "A" and an empty one, while a leading '+' does give an
// empty first element.
const PathCase kPathCases[] = {
    {"", {}, ""},
    {"T", {"T"}, "T"},
    {"A+T", {"A", "T"}, "A+T"},
    {"A++T", {"A", "", "T"}, "A++T"},
    {"+T", {"", "T"}, "+T"},
    {"A+", {"A"}, "A"},
    {"A++", {"A", ""}, "A+"},
};

struct QualifierCase {
    const char* text;
    const char* backAsText;
};

// An entry needs a key and a '='; empty entries, NoEquals and =1 are skipped without an error. The
// first '=' divides key from value, so Format=a=b has the value "a=b". An empty value is kept.
const QualifierCase kQualifierCases[] = {
    {"", ""},
    {"Exact=1,Format=%.2f", "Exact=1,Format=%.2f"},
    {",,NoEquals,=1", ""},
    {"a=1,b=2,a=3", "b=2,a=3"},
    {"Format=", "Format="},
    {"Format=a=b", "Format=a=b"},
    {"Start=1-Jan-2013,End=31-Jan-2013", "Start=1-Jan-2013,End=31-Jan-2013"},
};

} // namespace

TEST(QueryCond, SplitsObjectPathAtPlus)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.text);
        const OvQueryCond condition(c.text, "Amount", "");
        EXPECT_EQ(c.objects, objects_of(condition));
        EXPECT_EQ(c.backAsText, condition.get_object_text());
    }
}

TEST(QueryCond, ReadsQualifiersAsKeyedElements)
{
    for (const QualifierCase& c : kQualifierCases) {
        SCOPED_TRACE(c.text);
        const OvQueryCond condition("T", "Amount", c.text);
        EXPECT_EQ(c.backAsText, condition.get_qualifier_text());
    }
}

// A repeated key is removed and added again rather than changed in place, so a=1,b=2,a=3 leaves b
// at index 0 and a at index 1.
TEST(QueryCond, RepeatedKeyKeepsLastValueAtEnd)
{
    const OvQueryCond condition("T", "Amount", "a=1,b=2,a=3");
    ASSERT_EQ(2, condition.get_qualifier_count());
    EXPECT_EQ("2", condition.get_qualifier_value(0));
    EXPECT_EQ("3", condition.get_qualifier_value(1));
    EXPECT_EQ("3", condition.get_qualifier("a"));
}

// Missing keys, keys with an empty value and indexes out of range answer alike, so a caller who
// must tell them apart needs the count or the text.
TEST(QueryCond, AbsentEntriesReadAsEmptyWithoutError)
{
    OvQueryCond condition("A+T", "Amount", "Format=,Exact=1");
    EXPECT_EQ("", condition.get_object(-1));
    EXPECT_EQ("", condition.get_object(2));
    EXPECT_EQ("", condition.get_qualifier_value(2));
    EXPECT_EQ("", condition.get_qualifier_value(-1));
    EXPECT_EQ("", condition.get_qualifier("Missing"));
    EXPECT_EQ("", condition.get_qualifier("Format"));
    EXPECT_EQ("1", condition.get_qualifier("Exact"));

    condition.clear_qualifiers();
    condition.clear_objects();
    // Adding after a clear starts a new path; a leftover element would show as "A+T+DB".
    condition.add_object("DB");
    condition.set_field("ID");
    EXPECT_EQ(0, condition.get_qualifier_count());
    EXPECT_EQ("DB", condition.get_object_text());
    EXPECT_EQ("ID", condition.get_field());
}

// Derived classes supply the matching. The null second argument is accepted here.
TEST(QueryCond, PlainConditionMatchesNothing)
{
    const OvQueryCond condition("T", "Amount", "");
    for (const char* value : {"", "0", "1", "anything"})
        EXPECT_FALSE(condition.match(value, nullptr)) << value;
}

// Order in the path counts, and so do qualifier values: Start=1 differs from Start=2 as well as
// from End=1.
TEST(QueryCond, EqualityComparesPathFieldAndQualifierKeys)
{
    const OvQueryCond base("A+T", "Amount", "Start=1");
    EXPECT_TRUE(base == OvQueryCond("A+T", "Amount", "Start=1"));
    EXPECT_FALSE(base == OvQueryCond("A+T", "Amount", "End=1"));
    EXPECT_FALSE(base == OvQueryCond("A+T", "Amount", "Start=2"));
    EXPECT_FALSE(base == OvQueryCond("T+A", "Amount", "Start=1"));
    EXPECT_FALSE(base == OvQueryCond("A+T", "Value", "Start=1"));
    EXPECT_FALSE(base == OvQueryCond("A+T", "Amount", "Start=1,End=2"));
}

TEST(QueryCond, CopiesAreDeepAndEqual)
{
    OvQueryCond original("A+T", "Amount", "Format=%.2f,Exact=1");
    OvQueryCond copy(original);
    EXPECT_TRUE(copy == original);
    // Changes the original after the copy was made; the copy still answers %.2f, so the qualifiers
    // are not shared. The replaced key also moves behind Exact, as the last check shows.
    original.add_qualifier("Format=%.0f");
    EXPECT_EQ("%.2f", copy.get_qualifier("Format"));
    OvQueryCond assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ("Exact=1,Format=%.0f", assigned.get_qualifier_text());
}

// Path elements are written one entry each, in path order, since reading rebuilds the path from
// that order.
TEST(QueryCond, WritesEntriesInOrderAndReadsThemBack)
{
    const OvQueryCond original("A+T", "X", "Format=%.2f");
    const std::string text = ov_test_written(original);
    const size_t objectA = text.find("object!A");
    const size_t objectT = text.find("object!T");
    const size_t field = text.find("field!X");
    const size_t qualifier = text.find("qualifier!Format=%.2f");
    // The first offset must be real before the chain of comparisons starts from it. The last is
    // checked for npos further down, because npos would pass as larger than any other.
    ASSERT_NE(std::string::npos, objectA) << text;
    EXPECT_LT(objectA, objectT);
    EXPECT_LT(objectT, field);
    EXPECT_LT(field, qualifier);
    EXPECT_NE(std::string::npos, qualifier);

    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    const auto* condition = dynamic_cast<const OvQueryCond*>(read.get());
    ASSERT_NE(nullptr, condition);
    EXPECT_TRUE(*condition == original);
}

TEST(QueryCond, DumpNamesMembersAndBase)
{
    std::ostringstream out;
    out << OvQueryCond("A+T", "X", "Format=%.2f");
    const std::string dump = out.str();
    for (const char* part : {"OvQueryCond", "object[0]", "object[1]", "field", "X", "qualifier[0]",
                             "Format=%.2f", "Base Class"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
}

// Brings in the error fixture for the one test here that raises an error.
class QueryCondErrors : public OvErrorFixture
{
};

TEST_F(QueryCondErrors, CreateRefusesAnotherClass)
{
    // Set before create, so that its error arrives as the return code compared below.
    return_on_all();
    const OvQueryPrompt prompt("Year", "2013");
    OvObject* made = nullptr;
    const int rc = OvQueryCond::create(&made, &prompt);
    EXPECT_EQ(ov_test_err_value(kTestSeverityError, OvErrC_DynamicCast), rc);
    // A refused source must leave the caller's pointer null, with no object to release.
    EXPECT_EQ(nullptr, made);
    EXPECT_NE(std::string::npos, m_echo.str().find("Dynamic cast to OvQueryCond failed."));
}
