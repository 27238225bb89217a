/*
 * Checks how the five kinds of query condition (number, id, regular expression, text and
 * specification) decide whether a value matches, and how they are created, compared, dumped,
 * written and read back. The number, id, regex and text kinds run over tables of values with the
 * expected result, and need no database. A specification condition has to know which specification
 * is based on which, so a fake lookup supplies that, either passed straight to match_specs or
 * reached by match through an installed resolver. That resolver is shared state, so the test that
 * installs it takes it out again before it ends.
 */
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondregex.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryprompt.h"
#include "ovqueryspeclookup.h"
#include "ovregexp.h"
#include "ovtestquery.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>

using namespace Orvalin;

namespace {

// One row for a number condition: its type, its two bounds, the value as text and the expected
// result. The type is an int, so a row can also give a bare number such as 6.
struct NumCase {
    int type;
    double minimum;
    double maximum;
    const char* value;
    bool matches;
};

// The rows fix how the text is read: leading blanks are skipped and trailing letters ignored, so "
// 7.5xyz" counts as 7.5 and reaches the minimum of 5. Both ends of Between belong to the range. A
// nan fails AtLeast, AtMost, Between and Equal, but passes NotEqual because it is not within the
// tolerance of anything. Type 6 accepts what its bounds would exclude: -100 lies outside 1 to 2
// and still matches.
const NumCase kNumCases[] = {
    {OvQueryCondNum::AtLeast, 5, 0, "5", true},
    {OvQueryCondNum::AtLeast, 5, 0, "4", false},
    {OvQueryCondNum::AtLeast, 5, 0, "abc", false},
    {OvQueryCondNum::AtLeast, 5, 0, "  7.5xyz", true},
    {OvQueryCondNum::AtLeast, 5, 0, "inf", true},
    {OvQueryCondNum::AtLeast, 5, 0, "nan", false},
    {OvQueryCondNum::AtMost, 0, 5, "5", true},
    {OvQueryCondNum::AtMost, 0, 5, "5.1", false},
    {OvQueryCondNum::AtMost, 0, 5, "-inf", true},
    {OvQueryCondNum::AtMost, 0, 5, "nan", false},
    {OvQueryCondNum::Between, 1, 2, "1", true},
    {OvQueryCondNum::Between, 1, 2, "1.5", true},
    {OvQueryCondNum::Between, 1, 2, "2", true},
    {OvQueryCondNum::Between, 1, 2, "0.5", false},
    {OvQueryCondNum::Between, 1, 2, "2.5", false},
    {OvQueryCondNum::Between, 1, 2, "nan", false},
    {OvQueryCondNum::Equal, 0.5, 0, "0.5", true},
    {OvQueryCondNum::Equal, 0.5, 0, "0.6", false},
    {OvQueryCondNum::Equal, 0.5, 99, "0.5", true}, // the maximum plays no part
    {OvQueryCondNum::Equal, 0, 0, "", true},       // an empty value reads as 0
    {OvQueryCondNum::Equal, 0.5, 0, "nan", false},
    {OvQueryCondNum::NotEqual, 0.5, 0, "0.6", true},
    {OvQueryCondNum::NotEqual, 0.5, 0, "0.5", false},
    {OvQueryCondNum::NotEqual, 0.5, 0, "nan", true},
    {OvQueryCondNum::AnyValue, 0, 0, "abc", true},
    {OvQueryCondNum::AnyValue, 0, 0, "nan", true},
    {6, 1, 2, "-100", true},
    {6, 1, 2, "nan", true},
};

struct IdCase {
    int id;
    const char* value;
    bool matches;
};

// The integer at the front of the value decides, read as decimal: "012" is 12, where octal would
// give 10. A value with no leading number reads as 0, so "" and "abc" match the id 0. The id -1
// accepts all values tried here. 4294967303 is 2^32 + 7, which cut to 32 bits would leave 7 and
// give a false match.
const IdCase kIdCases[] = {
    {12, "12", true},         {12, "012", true}, {12, " 12", true},      {12, "12abc", true},
    {12, "13", false},        {12, "+12", true}, {12, "-12", false},     {0, "", true},
    {0, "abc", true},         {0, "1", false},   {-1, "anything", true}, {-1, "", true},
    {7, "4294967303", false}, // beyond int: no wrap-around onto 7
};

// Shared by two tables: the pattern is a regular expression in one and the exact text to equal in
// the other.
struct TextCase {
    const char* pattern;
    const char* value;
    bool matches;
};

// The expression has to cover the value from its first character to its last. "Rent.*" therefore
// refuses "MyRental", and "[0-9]+" refuses "2013a" although its first four characters fit. An
// empty pattern accepts just the empty value.
const TextCase kRegexCases[] = {
    {"Rent.*", "Rental", true},
    {"Rent.*", "rental", false},
    {"Rent.*", "MyRental", false},
    {"", "", true},
    {"", "x", false},
    {"Caf.", "Caf\xc3\xa9", true},    // one character in UTF-8
    {"Caf\xc3\xa9", "Caf\xe9", true}, // a Latin-1 value reads as the same character
    {"[0-9]+", "2013", true},
    {"[0-9]+", "2013a", false},
};

// The value is neither trimmed nor folded: a trailing blank or a small first letter is enough to
// make it differ.
const TextCase kTextCases[] = {
    {"Rent", "Rent", true}, {"Rent", "rent", false}, {"Rent", "Rent ", false},
    {"", "", true},         {"", "x", false},
};

// Specifications by name and the names each one lists as its bases.
class FakeSpecs : public OvQuerySpecLookup
{
public:
    // Bases are stored by name, so a base need not have been added before the specification that
    // lists it. The bases have to be complete, since nothing here adds the bases of a base.
    void add(int id, const std::string& name, std::set<std::string> bases)
    {
        m_ids[name] = id;
        m_names[id] = name;
        m_bases[id] = std::move(bases);
    }

    // An unknown name gives -1, so -1 must not be used as an id in add.
    int find_object_spec_id(const std::string& name) const override
    {
        ++m_lookups;
        auto it = m_ids.find(name);
        return it == m_ids.end() ? -1 : it->second;
    }

    // A single look into the set of listed names, with no walk up a chain. For base 1 and
    // specification 3 of resolved_specs, the name of 1 is "Account", which "Savings" lists itself,
    // so the answer is true. A known specification counts as based on itself. Both ids are checked
    // first because at() throws on a missing key.
    bool is_spec_based_on(int baseSpecId, int specId) const override
    {
        ++m_lookups;
        if (!m_names.count(baseSpecId) || !m_names.count(specId))
            return false;
        return baseSpecId == specId || m_bases.at(specId).count(m_names.at(baseSpecId)) > 0;
    }

    // Counts the calls of both lookups; mutable because they are const. The test of the Exact
    // qualifier reads it to show that no lookup took place.
    mutable int m_lookups = 0;

private:
    std::map<std::string, int> m_ids;
    std::map<int, std::string> m_names;
    std::map<int, std::set<std::string>> m_bases;
};

// Resolved specifications: Savings lists Bank and Account (its base's base) among its bases.
FakeSpecs resolved_specs()
{
    FakeSpecs specs;
    specs.add(1, "Account", {});
    specs.add(2, "Bank", {"Account"});
    specs.add(3, "Savings", {"Bank", "Account"});
    specs.add(4, "Budget", {});
    return specs;
}

// Runs a create function through its out parameter and takes ownership of the result. The cast
// gives null when nothing was made or the object is not a condition, so callers have to test the
// pointer before using it.
std::unique_ptr<OvQueryCond> made_by(OvCreateFunction create, const OvObject* from)
{
    OvObject* made = nullptr;
    create(&made, from);
    return std::unique_ptr<OvQueryCond>(dynamic_cast<OvQueryCond*>(made));
}

} // namespace

TEST(QueryCondNum, MatchesTableOfValues)
{
    for (const NumCase& c : kNumCases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.value);
        const OvQueryCondNum condition("T", "Amount", "", c.type, c.minimum, c.maximum);
        EXPECT_EQ(c.matches, condition.match(c.value, nullptr));
    }
}

// The constructor used here takes no tolerance, so the test changes it in the stored text: a
// condition equal to 1 is written, its epsilon replaced by 0.25, and the text read back. 1.25 is
// then exactly 0.25 away and matches, while 1.3 is 0.3 away and does not. The numbers 1, 0.25 and
// 1.25 have exact binary forms, so rounding cannot blur the border case.
TEST(QueryCondNum, StoredEpsilonIsTheTolerance)
{
    const OvQueryCondNum equal("T", "Amount", "", OvQueryCondNum::Equal, 1, 0);
    std::string text = ov_test_written(equal);
    const std::string stored = "epsilon!1e-10";
    const size_t at = text.find(stored);
    // Stops the test here if the text is absent, because replace would throw when given npos as
    // its position.
    ASSERT_NE(std::string::npos, at) << text;
    text.replace(at, stored.size(), "epsilon!0.25");
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    auto* wide = dynamic_cast<OvQueryCondNum*>(read.get());
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(0.25, wide->get_epsilon());
    EXPECT_TRUE(wide->match("1.25", nullptr));
    EXPECT_FALSE(wide->match("1.3", nullptr));
    // Exactly the tolerance away both equals and differs.
    EXPECT_TRUE(wide->set_not_equal(1).match("1.25", nullptr));
    // The condition was switched to NotEqual in place and kept its tolerance, so 1.1, only 0.1
    // away from 1, does not count as different.
    EXPECT_FALSE(wide->match("1.1", nullptr));
}

TEST(QueryCondNum, SettersSetBoundsAndType)
{
    OvQueryCondNum condition;
    EXPECT_EQ(OvQueryCondNum::AnyValue, condition.get_condition_type());
    EXPECT_EQ(OvQueryCondNum::kDefaultEpsilon, condition.get_epsilon());
    condition.set_between(1, 2);
    EXPECT_EQ(OvQueryCondNum::Between, condition.get_condition_type());
    EXPECT_EQ(1, condition.get_minimum());
    EXPECT_EQ(2, condition.get_maximum());
    // Setting an equal value writes it into both bounds, which replaces the 1 and 2 left by
    // set_between.
    condition.set_equal(3);
    EXPECT_EQ(OvQueryCondNum::Equal, condition.get_condition_type());
    EXPECT_EQ(3, condition.get_minimum());
    EXPECT_EQ(3, condition.get_maximum());
    // The setters give back the condition, so the type can be read in the same expression. After
    // set_at_most(5) the value 6 is over the maximum and fails.
    EXPECT_EQ(OvQueryCondNum::AtLeast, condition.set_at_least(4).get_condition_type());
    EXPECT_EQ(OvQueryCondNum::AtMost, condition.set_at_most(5).get_condition_type());
    EXPECT_EQ(5, condition.get_maximum());
    EXPECT_FALSE(condition.match("6", nullptr));
}

TEST(QueryCondId, MatchesLeadingInteger)
{
    for (const IdCase& c : kIdCases) {
        SCOPED_TRACE(std::to_string(c.id) + " '" + c.value + "'");
        const OvQueryCondId condition("T", c.id, "");
        // The constructor is given no field name; the condition sets "ID" by itself.
        EXPECT_EQ("ID", condition.get_field());
        EXPECT_EQ(c.matches, condition.match(c.value, nullptr));
    }
}

TEST(QueryCondRegex, WholeValueMustMatchCaseSensitive)
{
    for (const TextCase& c : kRegexCases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.value);
        const OvQueryCondRegex condition("T", "Details", c.pattern, "");
        EXPECT_EQ(c.matches, condition.match(c.value, nullptr));
    }
}

// The last argument of match turns case folding on when true, whereas match_wildcard compares with
// case. A wildcard has to cover the whole name, so "*.txt" does not accept "notes.txt.bak". One
// level of dump indentation is four blanks.
TEST(OvRegExpMatch, WildcardsAndCase)
{
    EXPECT_TRUE(OvRegExp::match("*.TXT", "notes.txt", true));
    EXPECT_FALSE(OvRegExp::match("*.TXT", "notes.txt", false));
    EXPECT_FALSE(OvRegExp::match_wildcard("*.TXT", "notes.txt"));
    EXPECT_TRUE(OvRegExp::match_wildcard("*.txt", "notes.txt"));
    EXPECT_FALSE(OvRegExp::match_wildcard("*.txt", "notes.txt.bak"));
    EXPECT_TRUE(OvRegExp() == OvRegExp());
    std::ostringstream out;
    OvRegExp().dump(out, 1);
    EXPECT_EQ("    OvRegExp\n", out.str());
}

TEST(QueryCondText, ValueMustEqualByteForByte)
{
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.value);
        const OvQueryCondText condition("T", "Details", c.pattern, "");
        EXPECT_EQ(c.matches, condition.match(c.value, nullptr));
    }
}

// The relation runs one way: a condition on Account accepts Bank and Savings, which are based on
// it, but a condition on Savings refuses its own base Bank.
TEST(QueryCondSpec, MatchesSpecAndEveryDerivedSpec)
{
    const FakeSpecs specs = resolved_specs();
    const OvQueryCondSpec account("A", "Account", "");
    EXPECT_EQ("ObjectSpec", account.get_field());
    EXPECT_TRUE(account.match_specs("Account", &specs));
    EXPECT_TRUE(account.match_specs("Bank", &specs));
    EXPECT_TRUE(account.match_specs("Savings", &specs));
    EXPECT_FALSE(account.match_specs("Budget", &specs));
    EXPECT_FALSE(account.match_specs("Unknown", &specs));
    EXPECT_FALSE(OvQueryCondSpec("A", "Savings", "").match_specs("Bank", &specs));
}

// Equal names are not enough without the Exact qualifier: "Account" fails against "Account" when
// the lookup does not know it, and equally when there is no lookup or no database to ask.
TEST(QueryCondSpec, UnknownSpecMatchesNothing)
{
    FakeSpecs specs;
    specs.add(4, "Budget", {});
    const OvQueryCondSpec account("A", "Account", "");
    EXPECT_FALSE(account.match_specs("Account", &specs));
    EXPECT_FALSE(account.match_specs("Budget", &specs));
    EXPECT_FALSE(account.match_specs("Account", nullptr));
    EXPECT_FALSE(account.match("Account", nullptr));
}

// The presence of a non-empty Exact counts, not its value, so "Exact=0" acts like "Exact=1". Since
// names alone are compared, match also works without a database.
TEST(QueryCondSpec, ExactQualifierComparesNamesOnly)
{
    const FakeSpecs specs = resolved_specs();
    for (const char* exact : {"Exact=1", "Exact=0"}) {
        SCOPED_TRACE(exact);
        const OvQueryCondSpec account("A", "Account", exact);
        EXPECT_TRUE(account.match_specs("Account", &specs));
        EXPECT_FALSE(account.match_specs("Bank", &specs));
        EXPECT_TRUE(account.match("Account", nullptr));
    }
    // Has to be read before the next check, which does ask the lookup and raises the count.
    EXPECT_EQ(0, specs.m_lookups);
    // An empty Exact acts as if it were absent.
    EXPECT_TRUE(OvQueryCondSpec("A", "Account", "Exact=").match_specs("Bank", &specs));
}

// The lookup and the token are static because the resolver is a lambda without captures, which can
// refer to variables of the test only if they have static storage.
TEST(QueryCondSpec, MatchAsksTheDatabaseThroughTheInstalledResolver)
{
    static const FakeSpecs specs = resolved_specs();
    // A stand-in database: the resolver only compares its address.
    static int databaseToken = 0;
    OvDatabase* database = reinterpret_cast<OvDatabase*>(&databaseToken);
    OvQuerySpecLookup::set_resolver([](OvDatabase* db) -> const OvQuerySpecLookup* {
        return db == reinterpret_cast<OvDatabase*>(&databaseToken) ? &specs : nullptr;
    });
    const OvQueryCondSpec account("A", "Account", "");
    EXPECT_TRUE(account.match("Savings", database));
    EXPECT_FALSE(account.match("Budget", database));
    EXPECT_FALSE(account.match("Savings", nullptr));
    // Removes the shared resolver so that later tests do not inherit it, and shows that the same
    // database then no longer leads to a match.
    OvQuerySpecLookup::set_resolver(nullptr);
    EXPECT_FALSE(account.match("Savings", database));
}

// A default number or id condition accepts all four values, even "abc". Default regex and text
// conditions hold an empty pattern, so they accept the empty value and refuse the rest.
TEST(CondKinds, DefaultObjectsOfCreate)
{
    const auto num = made_by(&OvQueryCondNum::create, nullptr);
    const auto id = made_by(&OvQueryCondId::create, nullptr);
    const auto regex = made_by(&OvQueryCondRegex::create, nullptr);
    const auto text = made_by(&OvQueryCondText::create, nullptr);
    const auto spec = made_by(&OvQueryCondSpec::create, nullptr);
    ASSERT_TRUE(num && id && regex && text && spec);
    for (const char* value : {"", "0", "abc", "nan"}) {
        SCOPED_TRACE(value);
        EXPECT_TRUE(num->match(value, nullptr));
        EXPECT_TRUE(id->match(value, nullptr));
        EXPECT_EQ(std::string(value).empty(), regex->match(value, nullptr));
        EXPECT_EQ(std::string(value).empty(), text->match(value, nullptr));
    }
    EXPECT_EQ(0, num->get_object_count());
    EXPECT_EQ("ObjectSpec", spec->get_field());
    EXPECT_EQ("ID", id->get_field());
}

TEST(CondKinds, WrittenAndReadBackKeepKindAndMembers)
{
    OvQueryCondNum withEpsilon("A+T", "Amount", "Format=%.2f", OvQueryCondNum::Between, -2.5,
                               1234.5678);
    // Held through the base class, so what is compared below is the written text, which shows
    // differences in the members of the derived kinds too. Some members contain commas, semicolons
    // and equal signs, to show that these survive the stored form.
    const std::unique_ptr<OvQueryCond> originals[] = {
        std::make_unique<OvQueryCondNum>(withEpsilon),
        std::make_unique<OvQueryCondId>("T", 12, "Exact=1"),
        std::make_unique<OvQueryCondRegex>("T", "Details", "Rent.*", ""),
        std::make_unique<OvQueryCondSpec>("A", "Account", "Exact=1"),
        std::make_unique<OvQueryCondText>("B+T", "Details", "Rent, a; b", "x=1,y=2"),
    };
    for (const auto& original : originals) {
        SCOPED_TRACE(original->class_name());
        const std::unique_ptr<OvObject> read = ov_test_read_back(ov_test_written(*original));
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(original->class_name(), read->class_name());
        EXPECT_EQ(ov_test_written(*original), ov_test_written(*read));
    }
    // Amounts come back exactly: the value binding writes the shortest exact form.
    const std::unique_ptr<OvObject> read = ov_test_read_back(ov_test_written(withEpsilon));
    const auto* num = dynamic_cast<const OvQueryCondNum*>(read.get());
    ASSERT_NE(nullptr, num);
    EXPECT_TRUE(*num == withEpsilon);
    EXPECT_EQ(1234.5678, num->get_maximum());
}

// The positions of object and field need no assertion of their own: npos is the largest size_t, so
// if either were missing, the comparison with the entry after it would fail.
TEST(CondKinds, OwnEntryComesBeforeTheBaseEntries)
{
    const std::string text = ov_test_written(OvQueryCondText("A+T", "X", "Rent", "Exact=1"));
    const size_t own = text.find("!text!Rent");
    const size_t object = text.find("OvQueryCond+object!A");
    const size_t field = text.find("OvQueryCond+field!X");
    const size_t qualifier = text.find("OvQueryCond+qualifier!Exact=1");
    ASSERT_NE(std::string::npos, own) << text;
    ASSERT_NE(std::string::npos, qualifier) << text;
    EXPECT_LT(own, object);
    EXPECT_LT(object, field);
    EXPECT_LT(field, qualifier);
}

// Most pairs differ in one member of the kind itself, but the regex pair differs in the field,
// which the base class writes, so equality covers that as well. For numbers, another maximum or
// another type is enough, even with the other members equal.
TEST(CondKinds, EqualityComparesOwnMembers)
{
    EXPECT_TRUE(OvQueryCondId("T", 3, "") == OvQueryCondId("T", 3, ""));
    EXPECT_FALSE(OvQueryCondId("T", 3, "") == OvQueryCondId("T", 4, ""));
    EXPECT_FALSE(OvQueryCondText("T", "X", "a", "") == OvQueryCondText("T", "X", "b", ""));
    EXPECT_FALSE(OvQueryCondRegex("T", "X", "a", "") == OvQueryCondRegex("T", "Y", "a", ""));
    EXPECT_FALSE(OvQueryCondSpec("A", "Bank", "") == OvQueryCondSpec("A", "Account", ""));
    const OvQueryCondNum num("T", "X", "", OvQueryCondNum::Between, 1, 2);
    EXPECT_TRUE(num == OvQueryCondNum(num));
    EXPECT_FALSE(num == OvQueryCondNum("T", "X", "", OvQueryCondNum::Between, 1, 3));
    EXPECT_FALSE(num == OvQueryCondNum("T", "X", "", OvQueryCondNum::AtLeast, 1, 2));
}

TEST(CondKinds, DumpsNameOwnMemberAndBase)
{
    std::ostringstream out;
    out << OvQueryCondSpec("A", "Account", "") << OvQueryCondId("T", 12, "")
        << OvQueryCondRegex("T", "X", "Rent.*", "") << OvQueryCondText("T", "X", "Rent", "");
    // The number condition is dumped by a direct call because its stream operator writes the
    // stored block instead, as the last test of this group checks.
    OvQueryCondNum("T", "X", "", OvQueryCondNum::AtLeast, 5, 0).dump(out, 0);
    const std::string dump = out.str();
    for (const char* part : {"OvQueryCondSpec", "spec", "Account", "OvQueryCondId", "id", "12",
                             "OvQueryCondRegex", "Rent.*", "OvQueryCondText", "OvQueryCondNum",
                             "conditionType", "epsilon", "1e-10", "Base Class"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part << "\n" << dump;
}

TEST(CondKinds, NumStreamsItsStoredBlock)
{
    std::ostringstream out;
    const OvQueryCondNum num("T", "X", "", OvQueryCondNum::AtLeast, 5, 0);
    out << num;
    EXPECT_EQ(ov_test_written(num), out.str());
}
