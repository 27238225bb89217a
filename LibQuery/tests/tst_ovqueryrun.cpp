/*
 * Runs queries over a small database of accounts and transactions and checks the rows, cells,
 * column periods and error messages they leave in an OvQueryResult. The QueryRun fixture fills the
 * database, tests put conditions and fields on a query and run it, and row_ids and cell_texts turn
 * the table into plain vectors to compare. Derived queries look inside a run by overriding
 * compute_value: one records the period and format in force, one gives a number apart from its
 * text, and one offers copies for computing at once. A run computes the conditions first and then
 * the cells row by row, and tests index the recorded computations by that order. A second fixture
 * adds enough rows and period columns to compare a run in ranges with a run on one thread.
 */
#include "ovdatetestsupport.h"
#include "ovdbaheadthreads.h"
#include "ovquery.h"
#include "ovquerycell.h"
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryresult.h"
#include "ovtestdatabase.h"
#include "ovtesterror.h"
#include "ovtestquery.h"
#include "ovvariable.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kUtc = 0;
// Shows a date to the second, whatever the settings' format.
const char* const kSecondsFormat = "%d-%b-%Y %H:%M:%S";

// Month and day of the month from 1, in UTC.
OvDate utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    // OvDate counts months and days from 0, so 31 January 2013 is passed as (2013, 0, 30).
    return OvDate(year, month - 1, day - 1, hour, minute, second, kUtc);
}

// A date at midnight UTC, in the settings' format.
std::string utc_text(int year, int month, int day)
{
    return utc(year, month, day).format("");
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// A database with accounts ("A") and transactions ("T") at the top level.
class RunDatabase : public OvDatabase
{
public:
    // OvDBObject is a virtual base, so this class, as the most derived one, constructs it, and not
    // OvDatabase.
    RunDatabase() : OvDBObject(), OvDatabase("TestApp")
    {
        // The containers are members, so they are already constructed when the body hands out
        // their addresses.
        add_container(&m_accounts);
        add_container(&m_transactions);
    }

private:
    // "A" and "T" are the type names that add(), the conditions and the fields must use to reach
    // these objects.
    OvDBContainer<OvDBObject> m_accounts{"A"};
    OvDBContainer<OvDBObject> m_transactions{"T"};
};

// The rows as their ids, and the cells row by row, as a reader of the table sees them.
std::vector<std::vector<int>> row_ids(const OvQueryResult& result)
{
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < result.get_row_count(); ++r) {
        // Started before the ids are read, so a row without ids stays as an empty inner vector and
        // differs from a table without rows.
        rows.emplace_back();
        for (int i = 0; i < result.get_row(r)->get_count(); ++i)
            rows.back().push_back(result.get_row(r)->get_id(i));
    }
    return rows;
}

// Walks by field count and not by the cells present, so a row cut short by a failed run still gets
// one entry per column. "<missing>" marks a cell the table does not have, as distinct from a cell
// whose text is empty.
std::vector<std::vector<std::string>> cell_texts(const OvQueryResult& result)
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < result.get_row_count(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < result.get_field_count(); ++c) {
            const OvQueryCell* cell = result.get_cell(c, r);
            rows.back().push_back(cell ? cell->get_value() : "<missing>");
        }
    }
    return rows;
}

// What a derived query saw while computing: each field name with its period and format.
struct Seen {
    std::string field;
    // Held by value, because the query's own period changes as the run goes from one condition or
    // column to the next.
    OvDateSlot range;
    std::string format;
};

// Computes "Double" (twice the Amount) as a derived query class adds its own values, and
// records what apply_qualifiers left for every computation.
class RecordingQuery : public OvQuery
{
public:
    explicit RecordingQuery(const OvQuery& query) : OvQuery(query) {}

    // What a computation outside a run would read.
    void set_state(const OvDateSlot& range, const std::string& format)
    {
        m_dateRange = range;
        m_format = format;
    }
    const OvDateSlot& get_date_range() const { return m_dateRange; }
    const std::string& get_format() const { return m_format; }

    int compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                      std::string& value) override
    {
        // The base is asked first. OvErrC_okFailed is its answer for a value it does not supply;
        // success or a real error is passed on unchanged below.
        const int rc = OvQuery::compute_value(database, objects, item, value);
        // Recorded before any return, so there is one entry per call whatever the outcome. Tests
        // that check m_seen.size() rely on this.
        m_seen.push_back({item.get_field(), m_dateRange, m_format});
        if (rc != OvErrC_okFailed)
            return rc;
        if (item.get_field() == "Double" && objects.length() > 0) {
            // Only the first object is read, and an object without an Amount counts as 0. An
            // Amount of "3" gives "6".
            const OvVariable* amount = objects[0]->find_variable("Amount", false);
            value = std::to_string(2 * std::stoi(amount ? amount->get_value() : "0"));
        }
        // A name that neither the base nor this class knows also ends as a success, with value as
        // the base left it.
        return OvErrC_ok;
    }

    // In the order of computation: conditions object by object, then cells row by row. With one
    // condition on "T", the three transactions fill entries 0 to 2 and the first cell is entry 3.
    std::vector<Seen> m_seen;
};

} // namespace

// The tests expect rows in the order SetUp adds the objects: Cash before Bank, and bread (3),
// salary (900), rent (500). Changing that order, the amounts or the kinds changes the expected
// tables throughout.
class QueryRun : public OvDateFixture
{
protected:
    void SetUp() override
    {
        OvDateFixture::SetUp();
        // A fatal failure here leaves SetUp and skips the test body, so nothing runs on a database
        // that did not open.
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db));
        // The specification is in place before the first object is added; tests expect the objects
        // below to report "Default" as theirs.
        m_default = new OvObjectSpec(OvDB_DefaultSpec);
        ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(m_default));
        m_cash = add("A", {{"Name", "Cash"}});
        m_bank = add("A", {{"Name", "Bank"}});
        m_bread = add("T", {{"Kind", "E"}, {"Amount", "3"}, {"Account", "Cash"}});
        m_salary = add("T", {{"Kind", "I"}, {"Amount", "900"}, {"Account", "Bank"}});
        m_rent = add("T", {{"Kind", "E"}, {"Amount", "500"}, {"Account", "Bank"}});
    }

    // Adds a node with the given variables and returns its id. Without a parent the node goes to
    // the top level under type; with one it goes under that parent as TestNode::kChildTag, and
    // type is ignored.
    int add(const std::string& type, const Variables& variables, OvDBObject* parent = nullptr)
    {
        auto* node = new TestNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : type;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // function that returns an int. A failure is reported and the helper goes on.
        EXPECT_EQ(OvErrC_ok,
                  m_db.add_object(node, holder, tag, "", OvDBObject::kNoId, std::string()));
        for (const auto& [name, value] : variables)
            EXPECT_EQ(OvErrC_ok, node->set_variable(name, value, false));
        return node->get_id();
    }

    // Runs into the shared m_result, so a second run in the same test replaces the table of the
    // first. Tests that need two tables side by side use a result of their own.
    int run(OvQuery& query) { return query.run(&m_db, m_result); }

    RunDatabase m_db;
    OvObjectSpec* m_default = nullptr;
    OvQueryResult m_result;
    OvQuery m_query;
    // The ids stay -1 until SetUp has added the objects.
    int m_cash = -1;
    int m_bank = -1;
    int m_bread = -1;
    int m_salary = -1;
    int m_rent = -1;
};

TEST_F(QueryRun, ConditionSelectsRowsAndFieldsGiveTheirCells)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    m_query.add_field(new OvQueryField("Id", "T", "ID"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    m_query.add_field(new OvQueryField("Spec", "T", "ObjectSpec"));
    // A bound object that lacks the variable gives a cell with empty text, and the run still
    // succeeds.
    m_query.add_field(new OvQueryField("Missing", "T", "NoSuchVariable"));
    ASSERT_EQ(OvErrC_ok, run(m_query));

    ASSERT_EQ(4, m_result.get_field_count());
    EXPECT_EQ("Amount", m_result.get_field(1)->get_title());
    EXPECT_EQ((std::vector<std::vector<int>>{{m_bread}, {m_rent}}), row_ids(m_result));
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(m_bread), "3", "Default", ""},
        {std::to_string(m_rent), "500", "Default", ""},
    };
    EXPECT_EQ(expected, cell_texts(m_result));
    // Two rows of four fields; the cells with empty text are counted too.
    EXPECT_EQ(8, m_result.get_cell_count());
}

TEST_F(QueryRun, JoinGivesEveryPassingPairFirstTypeSlowest)
{
    // Any account passes, while the next condition drops bread with its 3. Two accounts times two
    // transactions give four rows, and the type of the first condition changes slowest: both
    // transactions for Cash, then both for Bank.
    m_query.add_condition(new OvQueryCondNum("A", "ID", "", OvQueryCondNum::AnyValue));
    m_query.add_condition(new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, 100));
    m_query.add_field(new OvQueryField("Account", "A", "Name"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{
                  {m_cash, m_salary}, {m_cash, m_rent}, {m_bank, m_salary}, {m_bank, m_rent}}),
              row_ids(m_result));
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  {"Cash", "900"}, {"Cash", "500"}, {"Bank", "900"}, {"Bank", "500"}}),
              cell_texts(m_result));
}

TEST_F(QueryRun, ConditionsOnOneTypeTestTheSameObject)
{
    // Bread passes only the Kind condition and salary only the Amount condition. Were each
    // condition bound to an object of its own, there would be more rows than the one for rent.
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    m_query.add_condition(new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, 100));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_rent}}), row_ids(m_result));
}

TEST_F(QueryRun, DeletedObjectsNeverFormRows)
{
    // Bread would match the condition, so its deletion is the only thing that keeps it out of the
    // rows.
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(m_bread, ""));
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_rent}}), row_ids(m_result));
}

// A database of more objects than one walk takes is searched for a type's objects in ranges at
// once: the rows are the live objects of the type in the database's order, from ranges far apart.
TEST_F(QueryRun, ObjectsOfATypeAmongManyFormRowsInTheirOrder)
{
    // The fixture's two accounts were added first, so they lead the expected rows.
    std::vector<std::vector<int>> expected{{m_cash}, {m_bank}};
    // More than three times the least length of a range, so that the walk over the database has
    // enough objects to be split.
    const int count = 3 * kDBWalkMinRangeLength + 5;
    for (int i = 0; i < count; ++i) {
        // Accounts stand second, in the middle and in the last two places, with transactions
        // everywhere else. The middle one is deleted as soon as it is added, which leaves five
        // rows: Cash, Bank and those added at i = 1, count - 2 and count - 1.
        if (i != 1 && i != count / 2 && i < count - 2) {
            add("T", {});
            continue;
        }
        const int id = add("A", {});
        if (i == count / 2)
            ASSERT_EQ(OvErrC_ok, m_db.delete_object(id, ""));
        else
            expected.push_back({id});
    }
    m_query.add_condition(new OvQueryCondNum("A", "ID", "", OvQueryCondNum::AnyValue));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ(expected, row_ids(m_result));
}

TEST_F(QueryRun, DatabaseObjectIsBoundOnlyThroughItsType)
{
    // No id is given, so the condition tests the type alone, and the database itself is the one
    // object of type "DB".
    m_query.add_condition(new OvQueryCondId("DB"));
    m_query.add_field(new OvQueryField("Id", "DB", "ID"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_db.get_id()}}), row_ids(m_result));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{std::to_string(m_db.get_id())}}),
              cell_texts(m_result));
}

TEST_F(QueryRun, QueryWithoutConditionsGivesOneRowWithoutIds)
{
    // With no condition nothing is bound, yet there is one row, and a field with an empty type
    // reads as empty text instead of failing.
    m_query.add_field(new OvQueryField("Nothing", "", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{}}), row_ids(m_result));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{""}}), cell_texts(m_result));
}

TEST_F(QueryRun, FieldOfATypeNoConditionBindsFailsWithMessage)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    // No condition names "A", so this field has no object to read. The fault shows only when its
    // cell is computed, after the row was formed and the Amount cell made.
    m_query.add_field(new OvQueryField("Account", "A", "Name"));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_MissingObjectType), run(m_query));
    EXPECT_EQ("Object type A used in Account field is missing from the query.",
              ov_err_get_message());
    // The table keeps what the run made before it failed.
    EXPECT_EQ(1, m_result.get_row_count());
    EXPECT_EQ(1, m_result.get_cell_count());
    // The row ends after its first cell, so column 1 has none.
    EXPECT_EQ(nullptr, m_result.get_cell(1, 0));
}

TEST_F(QueryRun, SpecValueWithoutObjectsIsAMessage)
{
    // An ordinary variable without a type gives empty text, but the specification of no object is
    // an error with its own message.
    m_query.add_field(new OvQueryField("Spec", "", "ObjectSpec"));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_MissingObjectType), run(m_query));
    EXPECT_EQ("Spec conditions need an Entry", ov_err_get_message());
}

TEST_F(QueryRun, VanishedSpecificationGivesEmptyValueAndMessage)
{
    OvDBObject& rent = *m_db.get_object(m_rent);
    // Points rent at a specification id that the database does not hold.
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(rent, 9999));
    // Reading the block replaced the variables too.
    ASSERT_EQ(OvErrC_ok, rent.set_variable("Amount", "500", false));
    m_query.add_condition(new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, 100));
    m_query.add_field(new OvQueryField("Spec", "T", "ObjectSpec"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    // Salary (900) and rent (500) both pass. Only rent has lost its specification, so its cell is
    // empty while the run as a whole succeeds.
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"Default"}, {""}}), cell_texts(m_result));
    EXPECT_EQ("Could not find object spec for object " + std::to_string(m_rent),
              ov_err_get_message());
    // The loss is reported at message severity, which does not turn the result of the run into an
    // error.
    EXPECT_EQ(kTestSeverityMessage, m_error->get_severity());
}

TEST_F(QueryRun, SpecConditionTestsTheObjectsSpecification)
{
    // Tests the specification and not a variable, so both accounts pass.
    m_query.add_condition(new OvQueryCondSpec("A", OvDB_DefaultSpec));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_cash}, {m_bank}}), row_ids(m_result));
}

TEST_F(QueryRun, AllVariablesValueEndsEachValueWithABlank)
{
    const int twoVars = add("T", {{"x", "left"}, {"y", "right"}});
    // Given an id, the condition binds that one object, which keeps the fixture's transactions out
    // of the table.
    m_query.add_condition(new OvQueryCondId("T", twoVars));
    m_query.add_field(new OvQueryField("All", "T", "*"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"left right "}}), cell_texts(m_result));
}

TEST_F(QueryRun, VariableOnlyTheParentHasGivesAnEmptyCell)
{
    OvDBObject* cash = m_db.get_object(m_cash);
    // The type is left empty because add() ignores it when there is a parent.
    const int child = add("", {{"Memo", "m"}}, cash);
    m_query.add_condition(new OvQueryCondId(TestNode::kChildTag, child));
    m_query.add_field(new OvQueryField("Memo", TestNode::kChildTag, "Memo"));
    // Cash has a Name and its child has none. Cells do not look the variable up in the parent, so
    // the cell is empty and not "Cash".
    m_query.add_field(new OvQueryField("Name", TestNode::kChildTag, "Name"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"m", ""}}), cell_texts(m_result));
}

TEST_F(QueryRun, RunReplacesWhatTheTableHeld)
{
    // Gives the table a column, a row and a cell of its own, so anything the run failed to clear
    // would show in the counts and texts below.
    const OvQueryField old("Old");
    m_result.add_column(&old);
    m_result.add_row(new OvQueryId);
    m_result.add_cell(new OvQueryCell("old"));
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    ASSERT_EQ(1, m_result.get_field_count());
    EXPECT_EQ("Amount", m_result.get_field(0)->get_title());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"900"}}), cell_texts(m_result));
}

TEST_F(QueryRun, DerivedQueryComputesItsOwnValuesForConditionsAndCells)
{
    // The doubled amounts are 6, 1800 and 1000. The condition sees them through the override just
    // as the cells do, and since AtLeast includes its limit, rent passes with exactly 1000.
    m_query.add_condition(new OvQueryCondNum("T", "Double", "", OvQueryCondNum::AtLeast, 1000));
    m_query.add_field(new OvQueryField("Double", "T", "Double"));
    RecordingQuery query(m_query);
    ASSERT_EQ(OvErrC_ok, run(query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1800"}, {"1000"}}), cell_texts(m_result));
}

TEST_F(QueryRun, QualifiersDescribeWhatIsBeingComputed)
{
    const std::string early = utc_text(2013, 1, 1);
    const std::string late = utc_text(2013, 1, 31);
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I", "Format=%.1f"));
    // The start is later than the end on purpose: the checks below expect the two to be put in
    // order, from 1 to 31 January.
    m_query.add_field(new OvQueryField("Reversed", "T", "Amount",
                                       "Start=" + late + ",End=" + early + ",Format=%.2f"));
    m_query.add_field(new OvQueryField("StartOnly", "T", "Amount", "Start=" + early));
    RecordingQuery query(m_query);
    ASSERT_EQ(OvErrC_ok, run(query));

    // The condition once per transaction, then the two cells of the one row.
    ASSERT_EQ(5u, query.m_seen.size());
    const Seen& condition = query.m_seen[0];
    EXPECT_EQ("Kind", condition.field);
    EXPECT_EQ("%.1f", condition.format);
    EXPECT_TRUE(condition.range.get_start().is_max());
    // Entries 0 to 2 are the condition on the three transactions, so the first cell of the salary
    // row is entry 3.
    const Seen& reversed = query.m_seen[3];
    EXPECT_EQ("%.2f", reversed.format);
    EXPECT_TRUE(reversed.range.get_start() == OvDate(early));
    EXPECT_TRUE(reversed.range.get_end() == OvDate(late));
    // A field without a format does not inherit the previous one.
    const Seen& startOnly = query.m_seen[4];
    EXPECT_EQ("", startOnly.format);
    // A Start without an End sets no period at all: both ends stay at the maximum that stands for
    // all time.
    EXPECT_TRUE(startOnly.range.get_start().is_max());
    EXPECT_TRUE(startOnly.range.get_end().is_max());
}

TEST_F(QueryRun, PeriodColumnsHandTheirPeriodsToTheComputation)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    // The range ends on 15 March, within the third month, so it gives three columns: January,
    // February and March. Each takes its title from its own period through "%b".
    m_query.add_field(new OvQueryField("%b", "T", "Double", "", OvQueryField::DateRange,
                                       utc_text(2013, 1, 1), utc_text(2013, 3, 15), "1 month"));
    RecordingQuery query(m_query);
    ASSERT_EQ(OvErrC_ok, run(query));
    ASSERT_EQ(3, m_result.get_field_count());
    EXPECT_EQ("Mar", m_result.get_field(2)->get_title());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1800", "1800", "1800"}}),
              cell_texts(m_result));
    ASSERT_EQ(6u, query.m_seen.size()); // three conditions, then one per period column
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // Skips the three condition entries; the single row then has one entry for each column, in
        // column order.
        EXPECT_TRUE(query.m_seen[static_cast<size_t>(c) + 3].range ==
                    m_result.get_field(c)->get_date_range());
    }
}

// Runs the same query under two date formats and checks the period and format at each cell
// computation down to the second.
TEST_F(QueryRun, EachPeriodColumnIsComputedOverItsExactPeriod)
{
    struct Expected {
        const char* field;
        // When set, the computation must see no period, and start and end below are not compared.
        bool allTime;
        OvDate start;
        OvDate end;
        const char* format;
    };
    const OvDate none;
    // One entry for each cell of the single row. February ends on the 29th because 2012 is a leap
    // year, and March runs to the 31st although the range stops on the 15th, since periods are not
    // cut at the end of the range.
    const Expected expected[] = {
        {"Kind", true, none, none, "%.1f"},
        {"Double", false, utc(2012, 1, 1), utc(2012, 1, 31, 23, 59, 59), "%.2f"},
        {"Double", false, utc(2012, 2, 1), utc(2012, 2, 29, 23, 59, 59), "%.2f"},
        {"Double", false, utc(2012, 3, 1), utc(2012, 3, 31, 23, 59, 59), "%.2f"},
        {"Amount", true, none, none, ""},
    };
    // Written with the time of day, so they read the same under either format below.
    const std::string rangeStart = utc_text(2012, 1, 1);
    const std::string rangeEnd = utc_text(2012, 3, 15);
    // The settings' date format writes the period columns' "Start" and "End"; one without the
    // time of day must not cut the last day off each period.
    for (const char* dateFormat : {"", "%d-%b-%Y"}) {
        SCOPED_TRACE(dateFormat);
        // The first pass keeps the format the settings already have; the empty string only marks
        // that pass.
        if (*dateFormat)
            settings()->set_date_format(dateFormat);
        OvQuery plain;
        plain.add_condition(new OvQueryCondText("T", "Kind", "I"));
        plain.add_field(new OvQueryField("Kind", "T", "Kind", "Format=%.1f"));
        plain.add_field(new OvQueryField("%b", "T", "Double", "Format=%.2f",
                                         OvQueryField::DateRange, rangeStart, rangeEnd, "1 month"));
        plain.add_field(new OvQueryField("Amount", "T", "Amount"));
        RecordingQuery query(plain);
        ASSERT_EQ(OvErrC_ok, run(query));

        // The conditions come first, once per transaction.
        constexpr size_t kConditions = 3;
        ASSERT_EQ(kConditions + std::size(expected), query.m_seen.size());
        for (size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = expected[i];
            const Seen& seen = query.m_seen[kConditions + i];
            EXPECT_EQ(e.field, seen.field);
            EXPECT_EQ(e.format, seen.format);
            if (e.allTime) {
                EXPECT_TRUE(seen.range.get_start().is_max());
                EXPECT_TRUE(seen.range.get_end().is_max());
                continue;
            }
            // The texts are compared first so that a failure shows both dates; the equality checks
            // after them compare the dates themselves.
            EXPECT_EQ(e.start.format(kSecondsFormat),
                      seen.range.get_start().format(kSecondsFormat));
            EXPECT_EQ(e.end.format(kSecondsFormat), seen.range.get_end().format(kSecondsFormat));
            EXPECT_TRUE(seen.range.get_start() == e.start);
            EXPECT_TRUE(seen.range.get_end() == e.end);
        }
    }
}

TEST_F(QueryRun, RunLeavesPeriodAndFormatAsItFoundThem)
{
    // A period unlike those in the qualifiers, so a value left over from the run cannot pass for
    // the restored one.
    const OvDateSlot before(utc(2000, 1, 1), utc(2000, 12, 31, 23, 59, 59));
    struct Case {
        const char* name;
        const char* fieldType; // the object type the field reads; unbound types fail the run
        bool ok;
    };
    const Case cases[] = {{"run that succeeds", "T", true}, {"run that fails", "A", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the condition and the field carry this period, so the run has to change the query's
        // state in either case.
        const std::string january =
            "Start=" + utc_text(2013, 1, 1) + ",End=" + utc_text(2013, 1, 31);
        OvQuery plain;
        plain.add_condition(new OvQueryCondText("T", "Kind", "I", january + ",Format=%.1f"));
        plain.add_field(new OvQueryField("Jan", c.fieldType, "Amount", january));
        RecordingQuery query(plain);
        query.set_state(before, "%.3f");
        // With type "A" the field has no bound object, so the run fails while computing a cell,
        // after the conditions have already changed the period and format.
        EXPECT_EQ(c.ok, run(query) == OvErrC_ok);
        // The computations saw the condition's period and format.
        ASSERT_FALSE(query.m_seen.empty());
        EXPECT_EQ("%.1f", query.m_seen.front().format);
        EXPECT_TRUE(query.m_seen.front().range.get_start() == utc(2013, 1, 1));
        // The state from set_state must be back on both ways out, the failing one included.
        EXPECT_TRUE(query.get_date_range() == before);
        EXPECT_EQ("%.3f", query.get_format());
    }
}

TEST_F(QueryRun, PeriodColumnsPastTheCapAreDroppedAndTheRunGoesOn)
{
    // Fifty years of days: more periods than a field may have.
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    m_query.add_field(new OvQueryField("Kind", "T", "Kind"));
    m_query.add_field(new OvQueryField("%d-%b-%Y", "T", "Amount", "", OvQueryField::DateRange,
                                       utc_text(1990, 1, 1), utc_text(2040, 1, 1), "1 day"));
    ASSERT_EQ(OvErrC_ok, run(m_query));

    // The Kind column comes first, so the period columns have the indices 1 to kMaxPeriodColumns.
    ASSERT_EQ(1 + OvQueryField::kMaxPeriodColumns, m_result.get_field_count());
    EXPECT_EQ("01-Jan-1990", m_result.get_field(1)->get_title());
    // The first period is 1 January 1990, so the 15000th starts 14999 days later: 14610 days reach
    // 1 January 2030, 365 more reach 2031, and the last 24 reach 25 January.
    const OvQueryField& last = *m_result.get_field(OvQueryField::kMaxPeriodColumns);
    // The 15000th day from the first.
    EXPECT_EQ(utc_text(2031, 1, 25), last.get_date_range().get_start().format(""));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_salary}}), row_ids(m_result));
    // There is only the salary row, so the table has as many cells as columns.
    EXPECT_EQ(1 + OvQueryField::kMaxPeriodColumns, m_result.get_cell_count());
    EXPECT_EQ("900", m_result.get_cell(OvQueryField::kMaxPeriodColumns, 0)->get_value());

    const std::string message = "The field \"%d-%b-%Y\" has more than 15000 periods of \"1 day\"; "
                                "only the first 15000 are used.";
    EXPECT_EQ(message, ov_err_get_message());
    EXPECT_EQ(kTestSeverityMessage, m_error->get_severity());
    // Reported once, for the field, not once per column or row.
    EXPECT_EQ(1, m_error->get_error_count());
}

TEST_F(QueryRun, NullDatabaseIsRefused)
{
    return_on_all();
    EXPECT_TRUE(ov_err_is_serious(m_query.run(nullptr, m_result)));
    OvPtrArray<OvDBObject> tuple(false);
    EXPECT_TRUE(ov_err_is_serious(m_query.enumerate_tuples(nullptr, m_result, 0, tuple)));
    // Gives fill_cells a row to work on, so the cell count of 0 shows that it stopped before
    // making a cell.
    m_result.add_row(new OvQueryId);
    EXPECT_TRUE(ov_err_is_serious(m_query.fill_cells(nullptr, m_result)));
    EXPECT_EQ(0, m_result.get_cell_count());
}

namespace {

// Gives the cell of "Given" a number of its own, unlike its text, so that a test sees which one
// the cell carries; every other value is the base's.
class NumberQuery : public OvQuery
{
public:
    explicit NumberQuery(const OvQuery& query) : OvQuery(query) {}

    static constexpr double kGiven = 42.5;

    int compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                      std::string& value) override
    {
        const int rc = OvQuery::compute_value(database, objects, item, value);
        // No object has a variable "Given", so the base answers OvErrC_okFailed for it and this
        // class supplies the value. Other names, and other results, stay the base's.
        if (rc != OvErrC_okFailed || item.get_field() != "Given")
            return rc;
        value = "1";
        // Handed over beside the text, for the cell now being computed. The text reads as 1, so a
        // cell that shows 42.5 can only have it from here.
        give_number(kGiven);
        return OvErrC_ok;
    }
};

} // namespace

TEST_F(QueryRun, NumberGivenForAValueTravelsWithItsCellAlone)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    m_query.add_field(new OvQueryField("Given", "T", "Given"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    NumberQuery query(m_query);
    ASSERT_EQ(OvErrC_ok, query.run(&m_db, m_result));
    ASSERT_EQ(2, m_result.get_row_count());
    // The rows are bread and rent. Checking both also shows that the number is given anew after a
    // cell that had none.
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ("1", m_result.get_cell(0, r)->get_value());
        EXPECT_EQ(NumberQuery::kGiven, m_result.get_cell(0, r)->get_number());
        // The next value gave none: its cell reads its text.
        EXPECT_EQ(ov_text_to_double(m_result.get_cell(1, r)->get_value()),
                  m_result.get_cell(1, r)->get_number());
    }
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1", "3"}, {"1", "500"}}),
              cell_texts(m_result));
}

TEST_F(QueryRun, EveryRowSeesEachColumnsOwnQualifiers)
{
    const std::string early = utc_text(2013, 1, 1);
    const std::string late = utc_text(2013, 1, 31);
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E", "Format=%.3f"));
    m_query.add_field(new OvQueryField("Plain", "T", "Amount"));
    // Stands between a column without qualifiers and the period columns, so a period or format
    // that leaked from one column to the next, or from the end of one row to the start of the
    // next, would show.
    m_query.add_field(new OvQueryField("Ranged", "T", "Amount",
                                       "Start=" + early + ",End=" + late + ",Format=%.1f"));
    m_query.add_field(new OvQueryField("%b", "T", "Double", "Format=%.2f", OvQueryField::DateRange,
                                       utc_text(2013, 1, 1), utc_text(2013, 2, 15), "1 month"));
    RecordingQuery query(m_query);
    ASSERT_EQ(OvErrC_ok, run(query));
    const int columns = m_result.get_field_count();
    ASSERT_EQ(4, columns);
    ASSERT_EQ(2, m_result.get_row_count());
    // Each computation as apply_qualifiers alone gives it for the column.
    std::vector<Seen> expected;
    for (int c = 0; c < columns; ++c) {
        const OvQueryField& field = *m_result.get_field(c);
        // Called after the run, because it changes the query's period and format. It makes no
        // computation, so m_seen keeps only the entries of the run.
        ASSERT_EQ(OvErrC_ok, query.apply_qualifiers(field));
        expected.push_back({field.get_field(), query.get_date_range(), query.get_format()});
    }
    EXPECT_EQ("%.1f", expected[1].format);
    EXPECT_EQ("%.2f", expected[3].format);
    EXPECT_TRUE(expected[3].range == m_result.get_field(3)->get_date_range());
    // The conditions (three transactions, each testing Kind) come first, then the cells.
    ASSERT_EQ(3u + 2u * static_cast<size_t>(columns), query.m_seen.size());
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ("%.3f", query.m_seen[i].format);
    for (size_t i = 3; i < query.m_seen.size(); ++i) {
        SCOPED_TRACE(i);
        // Takes off the condition entries and wraps at the row's end: entry 7 is (7 - 3) % 4 = 0,
        // the Plain column of the second row.
        const Seen& want = expected[(i - 3) % static_cast<size_t>(columns)];
        EXPECT_EQ(want.field, query.m_seen[i].field);
        EXPECT_EQ(want.format, query.m_seen[i].format);
        EXPECT_TRUE(want.range == query.m_seen[i].range);
    }
}

namespace {

// Computes "Dated", the object's Amount times a thousand plus the day of the year its column's
// period starts on, and fails on an object with a "Fail" variable. It offers concurrent copies
// when asked to, counting them.
class PeriodQuery : public OvQuery
{
public:
    // Makes a query without conditions or fields. The copies need none, as they only compute
    // values for columns handed to them.
    PeriodQuery(bool concurrent, int* copies) : m_concurrent(concurrent), m_copies(copies) {}
    PeriodQuery(const OvQuery& query, bool concurrent, int* copies)
        : OvQuery(query), m_concurrent(concurrent), m_copies(copies)
    {
    }

    int compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                      std::string& value) override
    {
        const int rc = OvQuery::compute_value(database, objects, item, value);
        // With no object bound there is nothing to compute from, so the base's answer stands.
        if (rc != OvErrC_okFailed || item.get_field() != "Dated" || objects.length() == 0)
            return rc;
        const OvDBObject& object = *objects[0];
        // An object with "Fail" must have a Name too, as the message reads it without a check.
        if (object.find_variable("Fail", false))
            return ov_err_message(OvErrC_InvalidValue, OV_HERE, "Cannot compute %s",
                                  object.find_variable("Name", false)->get_value().c_str());
        const OvVariable* amount = object.find_variable("Amount", false);
        // The day of the year counts from 0, so an Amount of 5 gives 5000 on 1 January and 5001 on
        // the 2nd. Days stay below 1000, so no two pairs of object and day within a year share a
        // value, and a cell put in the wrong row or column shows.
        const int number = 1000 * std::stoi(amount ? amount->get_value() : "0") +
                           m_dateRange.get_start().get_day_of_year();
        value = std::to_string(number);
        give_number(number);
        return OvErrC_ok;
    }

    std::unique_ptr<OvQuery> concurrent_copy(const OvDatabase& /*database*/) const override
    {
        // A null result tells the run that there are no copies, and the cells are then computed on
        // one thread.
        if (!m_concurrent)
            return nullptr;
        ++*m_copies;
        // The copy shares the counter, so copies made from a copy would be counted as well.
        return std::make_unique<PeriodQuery>(true, m_copies);
    }

private:
    bool m_concurrent;
    // Not owned. The query and its copies write to the same int, which must outlive them.
    int* m_copies;
};

// Numbers of the cells, row by row.
std::vector<double> cell_numbers(const OvQueryResult& result)
{
    std::vector<double> numbers;
    // Cells are stored row by row, so a flat walk keeps their order, and two tables with equal
    // columns can be compared directly.
    for (int i = 0; i < result.get_cell_count(); ++i)
        numbers.push_back(result.get_cell_at(i)->get_number());
    return numbers;
}

} // namespace

// Enough rows of enough period columns that the cells are computed in ranges of rows at once.
class QueryRunAtOnce : public QueryRun
{
protected:
    static constexpr int kRows = 64;

    void SetUp() override
    {
        QueryRun::SetUp();
        // The name and the Amount both carry the index, so a text or number shows which row it
        // came from. Cash and Bank have no Amount and count as 0 in "Dated".
        for (int i = 0; i < kRows; ++i)
            m_rows.push_back(
                add("A", {{"Name", "A" + std::to_string(i)}, {"Amount", std::to_string(i)}}));
        m_query.add_condition(new OvQueryCondNum("A", "ID", "", OvQueryCondNum::AnyValue));
        m_query.add_field(new OvQueryField("Name", "A", "Name"));
        // Gives 1003 daily columns, from 1 January 2013 to 30 September 2015. The range ends at
        // midnight on 1 October, and no period starts there.
        m_query.add_field(new OvQueryField("%d %b %Y", "A", "Dated", "", OvQueryField::DateRange,
                                           utc_text(2013, 1, 1), utc_text(2015, 10, 1), "1 day"));
    }

    // Whether this machine has a further thread for a range.
    static bool has_threads() { return ov_exec_workers(kDBWalkMaxThreads) > 0; }

    // The ids of the added accounts only. In the table they follow Cash and Bank, so m_rows[i] is
    // row i + 2.
    std::vector<int> m_rows;
};

TEST_F(QueryRunAtOnce, CellsComputedInRangesAreThoseOfOneThread)
{
    int copies = 0;
    PeriodQuery atOnce(m_query, true, &copies);
    ASSERT_EQ(OvErrC_ok, atOnce.run(&m_db, m_result));
    int none = 0;
    // The same query without copies serves as the reference, with a table of its own so that both
    // can be compared whole.
    PeriodQuery oneByOne(m_query, false, &none);
    OvQueryResult expected;
    ASSERT_EQ(OvErrC_ok, oneByOne.run(&m_db, expected));

    // One Name column and 1003 days, over 66 rows, make 66264 cells.
    const int columns = m_result.get_field_count();
    ASSERT_EQ(1 + 1003, columns);
    ASSERT_EQ(2 + kRows, m_result.get_row_count());
    EXPECT_EQ(row_ids(expected), row_ids(m_result));
    EXPECT_EQ(cell_texts(expected), cell_texts(m_result));
    EXPECT_EQ(cell_numbers(expected), cell_numbers(m_result));
    // The last row's last period starts on 30 September 2015, day 272 of the year.
    EXPECT_EQ(std::to_string(1000 * (kRows - 1) + 272),
              m_result.get_cell(columns - 1, m_result.get_row_count() - 1)->get_value());
    // Copies are made exactly when a further thread exists. On a machine without one the tables
    // must still be equal, but the run makes no copy.
    EXPECT_EQ(has_threads(), copies > 0);
}

TEST_F(QueryRunAtOnce, ACellThatFailsIsReportedOnceAsOneThreadReportsIt)
{
    // Far from both ends, so there are rows before and after the failure and other ranges may have
    // work of their own.
    constexpr int kFailing = 40;
    OvDBObject* failing = m_db.get_object(m_rows[kFailing]);
    ASSERT_EQ(OvErrC_ok, failing->set_variable("Fail", "yes", false));
    struct Way {
        const char* name;
        bool concurrent;
    };
    // Both ways must meet the same checks, which is how the test shows that computing at once does
    // not change what a failure leaves behind.
    for (const Way& way : {Way{"at once", true}, Way{"one by one", false}}) {
        SCOPED_TRACE(way.name);
        // Clears what the pass before left, so the details checked below come from this run.
        OvError::instance()->clear();
        int copies = 0;
        PeriodQuery query(m_query, way.concurrent, &copies);
        OvReportCounter counter;
        OvQueryResult result;
        EXPECT_TRUE(ov_err_is_error(query.run(&m_db, result)));
        EXPECT_EQ(1, counter.reports());
        // Only the first 18 characters are compared, the length of "Cannot compute A40"; what may
        // follow is left open.
        EXPECT_EQ("Cannot compute A40", ov_err_get_details().substr(0, 18));
        // The rows before the failing one, and its name.
        EXPECT_EQ((2 + kFailing) * result.get_field_count() + 1, result.get_cell_count());
        EXPECT_EQ(way.concurrent && has_threads(), copies > 0);
    }
    // The failures were expected, so the shared error object is left empty when the test ends.
    OvError::instance()->clear();
}
