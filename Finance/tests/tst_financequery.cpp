/*
 * Checks how a finance query turns field names into text, and how the query class is stored,
 * copied and dumped. The first fixture fills a small database whose sums can be worked out by
 * hand. Its tests ask for single values through value_of, or parse and run a whole query text and
 * read the result table. The second fixture only builds a named query and needs no records. In
 * both, a refused call is checked by its return code or by the latest message.
 */
#include "financequery.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryresult.h"
#include "ovtestsummary.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace Orvalin {

// Accounts Bank and Cash and the budget Food. In January 2013 Bank pays 15 from Food, receives
// 7.50 into Food and moves 5 to Cash: Bank's January is -12.50, the file's -7.50. In February
// Bank receives 100 into Food.
class FinanceQueryFields : public FinanceSummaryFixture
{
protected:
    void SetUp() override
    {
        FinanceSummaryFixture::SetUp();
        bank = add_account("Bank");
        cash = add_account("Cash");
        food = add_budget("Food");
        // Months count from 0, so date(2013, 0, 10) is 10 January. The 'A' transfer takes an
        // account as its second side, not a budget. For January, Bank gives -15 + 7.50 - 5 =
        // -12.50 and Food -15 + 7.50 = -7.50.
        add_transaction('E', 15, bank->get_id(), food->get_id(), date(2013, 0, 10));
        add_transaction('I', 7.5, bank->get_id(), food->get_id(), date(2013, 0, 20));
        add_transaction('A', 5, bank->get_id(), cash->get_id(), date(2013, 0, 25));
        add_transaction('I', 100, bank->get_id(), food->get_id(), date(2013, 1, 5));
        // The helpers above may fail without returning from here. A fatal failure in SetUp makes
        // gtest skip the test body, so no test goes on with a null account or budget.
        ASSERT_FALSE(HasFailure()) << m_echo.str();
    }

    // The value of the field for a row whose objects are the given ones (none: an empty list)
    // over the qualifiers' period; value starts as "kept" so that a failure shows it untouched.
    int value_of(const std::string& field, OvDBObject* object, const std::string& qualifiers,
                 std::string& value, OvDatabase* db = nullptr)
    {
        const OvQueryField item("Cell", "A", field, qualifiers);
        // The list is made with false because it must not own what it holds: the objects belong to
        // the database, and one of them may be m_db itself.
        OvQuery::ObjectList objects(false);
        if (object)
            objects.add(object);
        value = "kept";
        // Only the plain database test passes a db of its own; the other calls compute over the
        // fixture's m_db.
        return m_query.compute_value(db ? db : &m_db, objects, item, value);
    }

    static constexpr const char* kJanuary = "Start=1-Jan-2013 12:00AM,End=31-Jan-2013 11:59PM";
    static constexpr const char* kFebruary = "Start=1-Feb-2013 12:00AM,End=28-Feb-2013 11:59PM";
    static constexpr const char* kAllTime = "";

    FinanceQuery m_query;
    Account* bank = nullptr;
    Account* cash = nullptr;
    Budget* food = nullptr;
};

TEST_F(FinanceQueryFields, GiveNamesAndBalancesWithTwoDecimals)
{
    // Expense and Income come from the net total of the period, not from separate sums of what
    // went out and came in. Bank's January nets -12.50, so its expense is 12.50 and its income
    // 0.00, although 7.50 was received. Food over all time nets -15 + 7.50 + 100 = 92.50, all of
    // it income.
    struct Case {
        const char* field;
        OvDBObject* object;
        const char* period;
        const char* value;
    } cases[] = {
        {"AccountName", bank, kJanuary, "Bank"},
        {"AccountTotal", bank, kJanuary, "-12.50"},
        {"AccountExpense", bank, kJanuary, "12.50"},
        {"AccountIncome", bank, kJanuary, "0.00"},
        {"AccountTotal", bank, kFebruary, "100.00"},
        {"AccountExpense", bank, kFebruary, "0.00"},
        {"AccountIncome", bank, kFebruary, "100.00"},
        // No Start and End: every transaction, whatever its date.
        {"AccountTotal", bank, kAllTime, "87.50"},
        {"AccountTotal", cash, kJanuary, "5.00"},
        // No transaction in the period.
        {"AccountTotal", cash, kFebruary, "0.00"},
        {"AccountExpense", cash, kFebruary, "0.00"},
        {"AccountIncome", cash, kFebruary, "0.00"},
        {"BudgetName", food, kJanuary, "Food"},
        {"BudgetTotal", food, kJanuary, "-7.50"},
        {"BudgetExpense", food, kJanuary, "7.50"},
        {"BudgetIncome", food, kAllTime, "92.50"},
        // The database object's row is the whole file: transfers do not count.
        {"BudgetName", &m_db, kJanuary, "TOTAL"},
        {"AccountName", &m_db, kJanuary, "TOTAL"},
        {"BudgetTotal", &m_db, kJanuary, "-7.50"},
        {"AccountTotal", &m_db, kAllTime, "92.50"},
        // So is a row without objects.
        {"AccountName", nullptr, kJanuary, "TOTAL"},
        {"AccountTotal", nullptr, kAllTime, "92.50"},
        {"BudgetTotal", nullptr, kFebruary, "100.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.period);
        std::string value;
        EXPECT_EQ(OvErrC_ok, value_of(c.field, c.object, c.period, value)) << m_echo.str();
        EXPECT_EQ(c.value, value);
    }
}

TEST_F(FinanceQueryFields, FieldOfAnotherKindIsAnUnknownValue)
{
    // An account refuses budget fields and a budget refuses account fields. The whole file has
    // names and totals, but BudgetExpense and AccountIncome are unknown for it. Names are matched
    // by case, so "accounttotal" is unknown too.
    struct Case {
        const char* field;
        OvDBObject* object;
    } cases[] = {
        {"AccountTotal", food},     {"BudgetName", bank},   {"BudgetExpense", &m_db},
        {"AccountIncome", nullptr}, {"accounttotal", bank}, {"Balance", food},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string value;
        const int rc = value_of(c.field, c.object, kJanuary, value);
        // The return code packs the severity and the error number into one int. The severity here
        // is Message, whereas a database of the wrong class gives Error.
        EXPECT_EQ(kOvErrSeverityFactor * OvErrSeverity_Message + OvErrC_MissingObjectType, rc);
        EXPECT_EQ(std::string("Unknown value ") + c.field, latest_message());
        EXPECT_EQ("kept", value);
    }
}

TEST_F(FinanceQueryFields, VariableNamedLikeAFieldWins)
{
    // The variable hides only the field of exactly its name: AccountExpense is still computed from
    // the transactions, giving 12.50 and not a value derived from 42.
    ASSERT_EQ(OvErrC_ok, bank->set_variable("AccountTotal", "42", false));
    std::string value;
    EXPECT_EQ(OvErrC_ok, value_of("AccountTotal", bank, kJanuary, value));
    EXPECT_EQ("42", value);
    EXPECT_EQ(OvErrC_ok, value_of("AccountExpense", bank, kJanuary, value));
    EXPECT_EQ("12.50", value);
}

TEST_F(FinanceQueryFields, PlainDatabaseIsRefused)
{
    OvDatabase plain("Plain");
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(plain));
    std::string value;
    EXPECT_EQ(kOvErrSeverityFactor * OvErrSeverity_Error + OvErrC_DynamicCast,
              value_of("AccountTotal", nullptr, kJanuary, value, &plain));
    EXPECT_EQ("Dynamic cast to FinanceDB failed.", latest_message());
    EXPECT_EQ("kept", value);

    // A run binds the database object, so the first value it computes is refused.
    FinanceQuery query;
    // Parsing does not look at the database, so this text parses without error and the refusal
    // comes only from run.
    query.set_text("Field: Title=Total, Value=AccountTotal, From=DB;\n"
                   "Condition: ID=-1, From=DB;\n");
    ASSERT_EQ(OvErrC_ok, query.parse(false, nullptr)) << m_echo.str();
    OvQueryResult result;
    EXPECT_TRUE(ov_err_is_error(query.run(&plain, result)));
    EXPECT_EQ("Dynamic cast to FinanceDB failed.", latest_message());
}

TEST_F(FinanceQueryFields, QueryRunGivesARowPerRecordAndAColumnPerPeriod)
{
    FinanceQuery query;
    // The range from 1 January to 1 March, divided by one month, turns the second field into two
    // columns. Each takes its title from its own period through "%b", so with the account name
    // there are three columns. ID=-1 on accounts selects both of them, one row each.
    query.set_text("Field: Title=Account, Value=AccountName, From=A;\n"
                   "Field: Title=\"%b\", Value=AccountTotal, From=A, RangeType=Date,\n"
                   "       RangeStart=\"1-Jan-2013 12:00AM\", RangeEnd=\"1-Mar-2013 12:00AM\",\n"
                   "       RangeDiv=\"1 month\";\n"
                   "Condition: ID=-1, From=A;\n");
    ASSERT_EQ(OvErrC_ok, query.parse(false, nullptr)) << m_echo.str();
    OvQueryResult result;
    ASSERT_EQ(OvErrC_ok, query.run(&m_db, result)) << m_echo.str();
    // The counts are asserted before the loops index by them. Column 2 is February, after the name
    // and January.
    ASSERT_EQ(3, result.get_field_count());
    EXPECT_EQ("Feb", result.get_field(2)->get_title());
    ASSERT_EQ(2, result.get_row_count());
    // Rows are accounts here, but get_cell takes the column first, then the row.
    const char* const expected[2][3] = {{"Bank", "-12.50", "100.00"}, {"Cash", "5.00", "0.00"}};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(expected[row][column], result.get_cell(column, row)->get_value())
                << row << " " << column;
}

class FinanceQueryClass : public FinanceSummaryFixture
{
protected:
    // The text is only stored and compared by these tests, never parsed or run.
    static FinanceQuery sample()
    {
        FinanceQuery query;
        query.set_name("Summary");
        query.set_text("Field: Title=Account, Value=AccountName, From=A;\n");
        return query;
    }
};

TEST_F(FinanceQueryClass, IsRegisteredAndStoredAsItsQueryPartOnly)
{
    const FinanceQuery query = sample();
    std::string text;
    ASSERT_EQ(OvErrC_ok, query.to_string(text)) << m_echo.str();
    EXPECT_NE(std::string::npos, text.find(FinanceQuery::kName)) << text;
    EXPECT_NE(std::string::npos, text.find("OvQuery+name")) << text;
    EXPECT_NE(std::string::npos, text.find("OvQuery+text")) << text;

    OvObject* read = nullptr;
    // The object is made from the text alone, so this works only if the class name in it is
    // registered. The cast below proves that a FinanceQuery came back and not just its base.
    ASSERT_EQ(OvErrC_ok, OvObject::create_from_string(text, &read)) << m_echo.str();
    // Takes ownership before the next assertion, which would leave the test early and leak the
    // object.
    const std::unique_ptr<OvObject> owned(read);
    const auto* back = dynamic_cast<const FinanceQuery*>(read);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("Summary", back->get_name());
    EXPECT_EQ(query.get_text(), back->get_text());
    std::string again;
    ASSERT_EQ(OvErrC_ok, back->to_string(again));
    EXPECT_EQ(text, again);
}

TEST_F(FinanceQueryClass, CopiesAndCreatesOnlyFromFinanceQueries)
{
    const FinanceQuery query = sample();
    const FinanceQuery copy(query);
    EXPECT_TRUE(copy == query);
    EXPECT_EQ(FinanceQuery::kName, copy.class_name());
    FinanceQuery assigned;
    // Shows that the two differ beforehand, so the equality after the assignment is not true by
    // default.
    EXPECT_FALSE(assigned == query);
    assigned = query;
    EXPECT_TRUE(assigned == query);

    OvObject* made = nullptr;
    ASSERT_EQ(OvErrC_ok, FinanceQuery::create(&made, &query));
    const std::unique_ptr<OvObject> owned(made);
    ASSERT_NE(nullptr, dynamic_cast<FinanceQuery*>(made));
    EXPECT_TRUE(*dynamic_cast<FinanceQuery*>(made) == query);

    const OvQuery plain;
    // The pointer still holds the object that owned deletes. Cleared, it shows that the refused
    // create hands nothing out.
    made = nullptr;
    EXPECT_TRUE(ov_err_is_error(FinanceQuery::create(&made, &plain)));
    EXPECT_EQ(nullptr, made);
    EXPECT_EQ("Dynamic cast to FinanceQuery failed.", latest_message());
}

TEST_F(FinanceQueryClass, DumpShowsTheQueryAsItsBase)
{
    const FinanceQuery query = sample();
    std::ostringstream out;
    out << query;
    const std::string dump = out.str();
    EXPECT_EQ(0u, dump.find("FinanceQuery\n")) << dump;
    // The searches below start at this position, so the class name and "Summary" must appear in
    // the base's part of the dump, not merely somewhere in it.
    const size_t base = dump.find("Base Class");
    ASSERT_NE(std::string::npos, base) << dump;
    EXPECT_NE(std::string::npos, dump.find(OvQuery::kName, base)) << dump;
    EXPECT_NE(std::string::npos, dump.find("Summary", base)) << dump;
}

} // namespace Orvalin
