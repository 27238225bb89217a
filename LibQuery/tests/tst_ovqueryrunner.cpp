/*
 * Runs queries against a small database and checks the table they leave: which objects form the
 * rows, what the cells hold and how failures are reported. SetUp stores two accounts and three
 * transactions. A test then adds conditions and fields to the shared query and hands it to a
 * runner, which enumerates the passing objects as rows and afterwards fills the cells of the
 * shared result. row_ids and cell_texts turn that result into plain vectors for comparison.
 * RecordingRunner overrides the computation of values, to add one of its own and to expose the
 * period and format in force at each call.
 */
#include "ovdatetestsupport.h"
#include "ovquery.h"
#include "ovquerycell.h"
#include "ovquerycondid.h"
#include "ovquerycondnum.h"
#include "ovquerycondspec.h"
#include "ovquerycondtext.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryresult.h"
#include "ovqueryrunner.h"
#include "ovtestdatabase.h"
#include "ovtestquery.h"
#include "ovvariable.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Orvalin;

namespace {

constexpr int kUtc = 0;

// A date (month and day from 1) at midnight UTC, in the settings' format.
std::string utc_text(int year, int month, int day)
{
    // OvDate counts the month and the day from 0, so both lose one here: utc_text(2013, 1, 31)
    // passes month 0 and day 30. The OvDate constructor reads the text back, which the qualifier
    // test relies on.
    return OvDate(year, month - 1, day - 1, 0, 0, 0, kUtc).format("");
}

using Variables = std::vector<std::pair<std::string, std::string>>;

// A database with accounts ("A") and transactions ("T") at the top level.
class RunDatabase : public OvDatabase
{
public:
    // OvDBObject is a virtual base, so this most derived class has to construct it itself. The
    // containers are members and are therefore complete before the body takes their addresses.
    RunDatabase() : OvDBObject(), OvDatabase("TestApp")
    {
        add_container(&m_accounts);
        add_container(&m_transactions);
    }

private:
    OvDBContainer<OvDBObject> m_accounts{"A"};
    OvDBContainer<OvDBObject> m_transactions{"T"};
};

// The rows as their ids, and the cells row by row, as a reader of the table sees them.
std::vector<std::vector<int>> row_ids(const OvQueryResult& result)
{
    std::vector<std::vector<int>> rows;
    for (int r = 0; r < result.get_row_count(); ++r) {
        rows.emplace_back();
        for (int i = 0; i < result.get_row(r)->get_count(); ++i)
            rows.back().push_back(result.get_row(r)->get_id(i));
    }
    return rows;
}

std::vector<std::vector<std::string>> cell_texts(const OvQueryResult& result)
{
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < result.get_row_count(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < result.get_field_count(); ++c) {
            // The column comes first in get_cell. A cell that was not made reads as "<missing>",
            // which keeps it apart from a cell whose value is empty.
            const OvQueryCell* cell = result.get_cell(c, r);
            rows.back().push_back(cell ? cell->get_value() : "<missing>");
        }
    }
    return rows;
}

// What a derived runner saw while computing: each field name with its period and format.
struct Seen {
    std::string field;
    OvDateSlot range;
    std::string format;
};

// Computes "Double" (twice the Amount) as a derived query class adds its own values, and
// records what apply_qualifiers left for every computation.
class RecordingRunner : public OvQueryRunner
{
public:
    using OvQueryRunner::OvQueryRunner;

    // The base class goes first and answers OvErrC_okFailed for a value it cannot supply, such as
    // "Double"; its other codes are passed on unchanged. With no objects, or another unknown name,
    // the value stays as the base class left it and the call still succeeds.
    int compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                      std::string& value) override
    {
        const int rc = OvQueryRunner::compute_value(database, objects, item, value);
        // Recorded before the early return, so calls that the base class answers are counted too.
        // The period and format are copied because the next computation may change them.
        m_seen.push_back({item.get_field(), m_dateRange, m_format});
        if (rc != OvErrC_okFailed)
            return rc;
        if (item.get_field() == "Double" && objects.length() > 0) {
            const OvVariable* amount = objects[0]->find_variable("Amount", false);
            // An object without an Amount counts as 0. std::stoi throws on text that does not
            // start with a number, so an Amount used with this runner has to be numeric.
            value = std::to_string(2 * std::stoi(amount ? amount->get_value() : "0"));
        }
        return OvErrC_ok;
    }

    std::vector<Seen> m_seen;
};

} // namespace

class QueryRun : public OvDateFixture
{
protected:
    void SetUp() override
    {
        OvDateFixture::SetUp();
        ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(m_db));
        // The specification is added before the first object, because the tests expect "Default"
        // as the specification of objects that were added without naming one.
        m_default = new OvObjectSpec(OvDB_DefaultSpec);
        ASSERT_EQ(OvErrC_ok, m_db.add_object_spec(m_default));
        // Rows come back in the order in which the objects were added, and the expected tables
        // rely on it. Only the bread and the rent are of kind E, and only the salary and the rent
        // reach an Amount of 100.
        m_cash = add("A", {{"Name", "Cash"}});
        m_bank = add("A", {{"Name", "Bank"}});
        m_bread = add("T", {{"Kind", "E"}, {"Amount", "3"}, {"Account", "Cash"}});
        m_salary = add("T", {{"Kind", "I"}, {"Amount", "900"}, {"Account", "Bank"}});
        m_rent = add("T", {{"Kind", "E"}, {"Amount", "500"}, {"Account", "Bank"}});
    }

    // The type names the container of a top-level object. It is ignored when a parent is given,
    // since the object is then filed under TestNode::kChildTag.
    int add(const std::string& type, const Variables& variables, OvDBObject* parent = nullptr)
    {
        auto* node = new TestNode;
        OvDBObject* holder = parent ? parent : static_cast<OvDBObject*>(&m_db);
        const std::string tag = parent ? TestNode::kChildTag : type;
        // A fatal ASSERT returns without a value and would not compile in a function that returns
        // an int, hence EXPECT here.
        EXPECT_EQ(OvErrC_ok,
                  m_db.add_object(node, holder, tag, "", OvDBObject::kNoId, std::string()));
        for (const auto& [name, value] : variables)
            EXPECT_EQ(OvErrC_ok, node->set_variable(name, value, false));
        return node->get_id();
    }

    // Takes a runner that the test examines afterwards, such as a RecordingRunner; the overload
    // below makes a plain one that lives for a single run. Both write to m_result.
    int run(OvQueryRunner& runner) { return runner.run(&m_db, m_result); }
    int run(const OvQuery& query)
    {
        OvQueryRunner runner(query);
        return run(runner);
    }

    // Declared before the result and the query, so it is destroyed after both of them.
    RunDatabase m_db;
    OvObjectSpec* m_default = nullptr;
    OvQueryResult m_result;
    OvQuery m_query;
    int m_cash = -1;
    int m_bank = -1;
    int m_bread = -1;
    int m_salary = -1;
    int m_rent = -1;
};

// Two of the three transactions are of kind E, and with four fields that makes 2 * 4 = 8 cells.
// "ID" and "ObjectSpec" are answered from the object itself rather than from a variable, and a
// variable the object lacks gives an empty cell, not an error.
TEST_F(QueryRun, ConditionSelectsRowsAndFieldsGiveTheirCells)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    m_query.add_field(new OvQueryField("Id", "T", "ID"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    m_query.add_field(new OvQueryField("Spec", "T", "ObjectSpec"));
    m_query.add_field(new OvQueryField("Missing", "T", "NoSuchVariable"));
    ASSERT_EQ(OvErrC_ok, run(m_query));

    ASSERT_EQ(4, m_result.get_field_count());
    EXPECT_EQ("Amount", m_result.get_field(1)->get_title());
    // The preprocessor splits macro arguments at commas inside braces, so the braced vector needs
    // its own pair of parentheses.
    EXPECT_EQ((std::vector<std::vector<int>>{{m_bread}, {m_rent}}), row_ids(m_result));
    const std::vector<std::vector<std::string>> expected = {
        {std::to_string(m_bread), "3", "Default", ""},
        {std::to_string(m_rent), "500", "Default", ""},
    };
    EXPECT_EQ(expected, cell_texts(m_result));
    EXPECT_EQ(8, m_result.get_cell_count());
}

// Nothing links the two types, so each account meets each passing transaction: 2 accounts * 2
// transactions = 4 rows, and Cash is paired with the salary although that names Bank. The AnyValue
// condition is there to bring type A into the query.
TEST_F(QueryRun, JoinGivesEveryPassingPairFirstTypeSlowest)
{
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

// The bread passes only the first condition and the salary only the second. Were each condition to
// bind an object of its own, rows of two ids would appear instead of the single rent.
TEST_F(QueryRun, ConditionsOnOneTypeTestTheSameObject)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    m_query.add_condition(new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, 100));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_rent}}), row_ids(m_result));
}

// The bread still matches the condition by its Kind, so its absence can come only from the
// deletion.
TEST_F(QueryRun, DeletedObjectsNeverFormRows)
{
    ASSERT_EQ(OvErrC_ok, m_db.delete_object(m_bread, ""));
    m_query.add_condition(new OvQueryCondText("T", "Kind", "E"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_rent}}), row_ids(m_result));
}

// A condition on type "DB" binds the database itself, which then supplies values like another
// object.
TEST_F(QueryRun, DatabaseObjectIsBoundOnlyThroughItsType)
{
    m_query.add_condition(new OvQueryCondId("DB"));
    m_query.add_field(new OvQueryField("Id", "DB", "ID"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_db.get_id()}}), row_ids(m_result));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{std::to_string(m_db.get_id())}}),
              cell_texts(m_result));
}

// With no types to combine there is exactly one combination, the empty one, so the table has one
// row and not none. The field names no type, and its variable has no object to come from, which
// gives an empty cell.
TEST_F(QueryRun, QueryWithoutConditionsGivesOneRowWithoutIds)
{
    m_query.add_field(new OvQueryField("Nothing", "", "Amount"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{}}), row_ids(m_result));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{""}}), cell_texts(m_result));
}

// Rows are made first and cells afterwards, column by column within the row. The salary's row and
// its Amount cell therefore exist when the Account field fails, and the cell at column 1, row 0 is
// null.
TEST_F(QueryRun, FieldOfATypeNoConditionBindsFailsWithMessage)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    m_query.add_field(new OvQueryField("Amount", "T", "Amount"));
    m_query.add_field(new OvQueryField("Account", "A", "Name"));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_MissingObjectType), run(m_query));
    EXPECT_EQ("Object type A used in Account field is missing from the query.",
              ov_err_get_message());
    // The table keeps what the run made before it failed.
    EXPECT_EQ(1, m_result.get_row_count());
    EXPECT_EQ(1, m_result.get_cell_count());
    EXPECT_EQ(nullptr, m_result.get_cell(1, 0));
}

// Unlike a plain variable, which is just empty when no object is bound, "ObjectSpec" without an
// object ends the run with a message.
TEST_F(QueryRun, SpecValueWithoutObjectsIsAMessage)
{
    m_query.add_field(new OvQueryField("Spec", "", "ObjectSpec"));
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_MissingObjectType), run(m_query));
    EXPECT_EQ("Spec conditions need an Entry", ov_err_get_message());
}

TEST_F(QueryRun, VanishedSpecificationGivesEmptyValueAndMessage)
{
    OvDBObject& rent = *m_db.get_object(m_rent);
    // No specification has the id 9999, so the lookup for the rent must fail while the one for the
    // salary succeeds.
    ASSERT_EQ(OvErrC_ok, ov_test_set_spec_id(rent, 9999));
    // Reading the block replaced the variables too.
    ASSERT_EQ(OvErrC_ok, rent.set_variable("Amount", "500", false));
    m_query.add_condition(new OvQueryCondNum("T", "Amount", "", OvQueryCondNum::AtLeast, 100));
    m_query.add_field(new OvQueryField("Spec", "T", "ObjectSpec"));
    // The run succeeds even though one lookup failed: the cell stays empty, and the message is the
    // only sign of it.
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"Default"}, {""}}), cell_texts(m_result));
    EXPECT_EQ("Could not find object spec for object " + std::to_string(m_rent),
              ov_err_get_message());
    EXPECT_EQ(kTestSeverityMessage, m_error->get_severity());
}

// Without fields the run still makes its rows; the transactions have the same specification but
// are left out because the condition names type A.
TEST_F(QueryRun, SpecConditionTestsTheObjectsSpecification)
{
    m_query.add_condition(new OvQueryCondSpec("A", OvDB_DefaultSpec));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<int>>{{m_cash}, {m_bank}}), row_ids(m_result));
}

// The blank follows the last value as well, so the text is "left right " and not "left right".
TEST_F(QueryRun, AllVariablesValueEndsEachValueWithABlank)
{
    const int twoVars = add("T", {{"x", "left"}, {"y", "right"}});
    m_query.add_condition(new OvQueryCondId("T", twoVars));
    m_query.add_field(new OvQueryField("All", "T", "*"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"left right "}}), cell_texts(m_result));
}

// The Name "Cash" belongs to the parent account. The child's cell must stay empty, so a value is
// not looked up through the parent.
TEST_F(QueryRun, VariableOnlyTheParentHasGivesAnEmptyCell)
{
    OvDBObject* cash = m_db.get_object(m_cash);
    const int child = add("", {{"Memo", "m"}}, cash);
    m_query.add_condition(new OvQueryCondId(TestNode::kChildTag, child));
    m_query.add_field(new OvQueryField("Memo", TestNode::kChildTag, "Memo"));
    m_query.add_field(new OvQueryField("Name", TestNode::kChildTag, "Name"));
    ASSERT_EQ(OvErrC_ok, run(m_query));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"m", ""}}), cell_texts(m_result));
}

// The table starts with a column, a row and a cell of its own; a run that merely appended would
// leave two columns and the cell "old".
TEST_F(QueryRun, RunReplacesWhatTheTableHeld)
{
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

// The doubled amounts are 6, 1800 and 1000. AtLeast includes its limit, so 1000 passes, and the
// condition and the cells both go through the overridden compute_value.
TEST_F(QueryRun, DerivedRunnerComputesItsOwnValuesForConditionsAndCells)
{
    m_query.add_condition(new OvQueryCondNum("T", "Double", "", OvQueryCondNum::AtLeast, 1000));
    m_query.add_field(new OvQueryField("Double", "T", "Double"));
    RecordingRunner runner(m_query);
    ASSERT_EQ(OvErrC_ok, run(runner));
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1800"}, {"1000"}}), cell_texts(m_result));
}

// Period and format belong to one computation at a time. A period given backwards is put in order,
// so the start becomes 1 January and the end 31 January; one with only a start counts as no
// period, which shows as dates for which is_max holds.
TEST_F(QueryRun, QualifiersDescribeWhatIsBeingComputed)
{
    const std::string early = utc_text(2013, 1, 1);
    const std::string late = utc_text(2013, 1, 31);
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I", "Format=%.1f"));
    m_query.add_field(new OvQueryField("Reversed", "T", "Amount",
                                       "Start=" + late + ",End=" + early + ",Format=%.2f"));
    m_query.add_field(new OvQueryField("StartOnly", "T", "Amount", "Start=" + early));
    RecordingRunner runner(m_query);
    ASSERT_EQ(OvErrC_ok, run(runner));

    // The condition once per transaction, then the two cells of the one row.
    ASSERT_EQ(5u, runner.m_seen.size());
    const Seen& condition = runner.m_seen[0];
    EXPECT_EQ("Kind", condition.field);
    EXPECT_EQ("%.1f", condition.format);
    EXPECT_TRUE(condition.range.get_start().is_max());
    const Seen& reversed = runner.m_seen[3];
    EXPECT_EQ("%.2f", reversed.format);
    EXPECT_TRUE(reversed.range.get_start() == OvDate(early));
    EXPECT_TRUE(reversed.range.get_end() == OvDate(late));
    // A field without a format does not inherit the previous one.
    const Seen& startOnly = runner.m_seen[4];
    EXPECT_EQ("", startOnly.format);
    EXPECT_TRUE(startOnly.range.get_start().is_max());
    EXPECT_TRUE(startOnly.range.get_end().is_max());
}

// A DateRange field becomes one column per period: 1 January to 15 March in steps of a month gives
// three, the last titled "Mar". RecordingRunner ignores the period in its own sum, so the three
// cells agree on 2 * 900 = 1800.
TEST_F(QueryRun, PeriodColumnsHandTheirPeriodsToTheComputation)
{
    m_query.add_condition(new OvQueryCondText("T", "Kind", "I"));
    m_query.add_field(new OvQueryField("%b", "T", "Double", "", OvQueryField::DateRange,
                                       utc_text(2013, 1, 1), utc_text(2013, 3, 15), "1 month"));
    RecordingRunner runner(m_query);
    ASSERT_EQ(OvErrC_ok, run(runner));
    ASSERT_EQ(3, m_result.get_field_count());
    EXPECT_EQ("Mar", m_result.get_field(2)->get_title());
    EXPECT_EQ((std::vector<std::vector<std::string>>{{"1800", "1800", "1800"}}),
              cell_texts(m_result));
    ASSERT_EQ(6u, runner.m_seen.size()); // three conditions, then one per period column
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The first three records come from the condition, so column c is found at index c + 3.
        EXPECT_TRUE(runner.m_seen[static_cast<size_t>(c) + 3].range ==
                    m_result.get_field(c)->get_date_range());
    }
}

// run, enumerate_tuples and fill_cells can each be called directly, so each has to refuse a null
// database for itself.
TEST_F(QueryRun, NullDatabaseIsRefused)
{
    return_on_all();
    OvQueryRunner runner(m_query);
    EXPECT_TRUE(ov_err_is_serious(runner.run(nullptr, m_result)));
    OvPtrArray<OvDBObject> tuple(false);
    EXPECT_TRUE(ov_err_is_serious(runner.enumerate_tuples(nullptr, m_result, 0, tuple)));
    m_result.add_row(new OvQueryId);
    EXPECT_TRUE(ov_err_is_serious(runner.fill_cells(nullptr, m_result)));
    EXPECT_EQ(0, m_result.get_cell_count());
}
