/*
 * Checks account and budget summaries from two directions: the query text written for them, and
 * the tables built from an index of balances. Fixtures fill a database with transactions on chosen
 * dates, a test asks for a summary, and the result is held against literal sums or against the
 * same query text parsed and run as a plain scan. Later fixtures keep one index alive while
 * transactions change and compare it with a fresh one. The clock stands still on 25-Dec-2013, and
 * time_of counts months and days from zero, so time_of(2013, 11, 24, ...) is that day.
 */
#include "financemoney.h"
#include "financequery.h"
#include "financesummaryindex.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryresult.h"
#include "ovtestsummary.h"
#include "textutils.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

// The range a summary writes for its date-range field.
struct Range {
    // The first three are put between quotes in the text exactly as given, double spaces included,
    // so a case must match the written text to the character. The title is a date pattern from
    // which each column gets its heading.
    const char* start;
    const char* end;
    const char* division;
    const char* title;
};

// The query text of a summary, piece by piece as it is written.
std::string summary_text(const std::string& word, const std::string& tag, const std::string& value,
                         const Range& range, int id)
{
    // One more space precedes the indent in the date-range field's first line, so eight blanks
    // stand between its title and Value, while the continuation lines begin with seven.
    const std::string indent = "       ";
    return "Field: Title=" + word + ", Value=" + word + "Name, From=" + tag + ";\n" +
           "Field: Title=\"" + range.title + "\", " + indent + "Value=" + value + ",\n" + indent +
           "From=" + tag + ",\n" + indent + "RangeType=Date,\n" + indent + "RangeStart=\"" +
           range.start + "\",\n" + indent + "RangeEnd=\"" + range.end + "\",\n" + indent +
           "RangeDiv=\"" + range.division + "\";\n" + "Condition: ID=" + std::to_string(id) +
           ",\n" + indent + "From=" + tag + ";\n";
}

// Column title to cell text of one row, the name column left out.
std::map<std::string, std::string> row_of(const OvQueryResult& result, int row)
{
    // Keyed by title, the cells come out in the order of the heading texts and not of the dates,
    // and two columns with equal headings would leave one entry.
    std::map<std::string, std::string> cells;
    for (int column = 1; column < result.get_field_count(); ++column)
        cells[result.get_field(column)->get_title()] = result.get_cell(column, row)->get_value();
    return cells;
}

} // namespace

// A file whose first transaction is on Tue 03-Jan-2012 at 09:30; now is Wed 25-Dec-2013.
class FinanceSummaryText : public FinanceSummaryFixture
{
protected:
    // The later transaction is added before the earlier one, so the start of a range has to come
    // from the times and not from the order of adding. The third has no date and must not affect
    // the range. The closing assertion turns a failure inside a helper into a fatal one, which
    // keeps the test body from running on a half-filled file.
    void SetUp() override
    {
        FinanceSummaryFixture::SetUp();
        const int bank = add_account("Bank")->get_id();
        const int food = add_budget("Food")->get_id();
        later = add_transaction('E', 5, bank, food, time_of(2013, 5, 9, 10, 0, 0));
        first = add_transaction('I', 9, bank, food, time_of(2012, 0, 2, 9, 30, 0));
        add_transaction('I', 1, bank, food);
        ASSERT_FALSE(HasFailure()) << m_echo.str();
    }

    std::string text_of(bool accounts, int id, const std::string& reportType,
                        const std::string& breakdown)
    {
        // The starting word shows up in a comparison if the call succeeds without writing
        // anything. The check is not a fatal one because the method still has to return a string.
        std::string text = "unchanged";
        EXPECT_EQ(OvErrC_ok, m_db.write_summary_query(accounts, id, reportType, breakdown, text))
            << m_echo.str();
        return text;
    }

    // Tests move these two in time to shift the start of the range. While later is dated, it stays
    // the earliest one as soon as first is moved past 10-Jun-2013.
    Transaction* first = nullptr;
    Transaction* later = nullptr;
};

TEST_F(FinanceSummaryText, DailyTextIsWrittenAsTheEngineReadsIt)
{
    // The one text spelled out in full. The other tests put theirs together with summary_text, so
    // this literal also guards against the helper and the writer sharing a mistake.
    EXPECT_EQ("Field: Title=Account, Value=AccountName, From=A;\n"
              "Field: Title=\"%d-%b-%y\",        Value=AccountTotal,\n"
              "       From=A,\n"
              "       RangeType=Date,\n"
              "       RangeStart=\"03-Jan-2012 12:00AM\",\n"
              "       RangeEnd=\"now 12:00AM +1d\",\n"
              "       RangeDiv=\"1 day\";\n"
              "Condition: ID=-1,\n"
              "       From=A;\n",
              text_of(true, -1, "Total", "Daily"));
}

TEST_F(FinanceSummaryText, EachBreakdownWritesItsRange)
{
    // The number of steps back is the smallest that reaches 03-Jan-2012. From 26-Dec-2013, one
    // year back is 26-Dec-2012, still too late, so two are written; 23 months back is 26-Jan-2012,
    // so it takes 24. From 1-Dec-2013, 23 months reach 1-Jan-2012, and from 1-Jan-2013 one year is
    // enough. The same range serves "Fortnightly" below, a breakdown not known to the writer,
    // which falls back to it.
    const Range yearlyToToday = {"now 12:00AM +1d  +-2 years", "now 12:00AM +1d", "1 year",
                                 "%d-%b-%y"};
    const struct Case {
        const char* breakdown;
        Range range;
    } cases[] = {
        {"Yearly to today", yearlyToToday},
        {"Yearly by year", {"12:00AM 1-Jan  +-1 years", "12:00AM 1-Jan +1 year", "1 year", "%Y"}},
        {"Monthly to today",
         {"now 12:00AM +1d +-24 months", "now 12:00AM +1d", "1 month", "%d-%b-%y"}},
        {"Monthly by month",
         {"12:00AM 1st  +-23 months", "12:00AM +1 Month 1st", "1 month", "%b-%Y"}},
        {"Weekly", {"03-Jan-2012 12:00AM Mon", "25-Dec-2013 Sun", "1 week", "%d-%b-%y"}},
        {"Daily", {"03-Jan-2012 12:00AM", "now 12:00AM +1d", "1 day", "%d-%b-%y"}},
        {"Fortnightly", yearlyToToday},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breakdown);
        EXPECT_EQ(summary_text("Budget", "B", "BudgetIncome", c.range, 7),
                  text_of(false, 7, "Income Only", c.breakdown));
    }
}

TEST_F(FinanceSummaryText, ReportTypeChoosesTheValueField)
{
    // A report type that is not recognised gives the total, as "Savings" does. The match minds
    // upper and lower case: "income only" gives BudgetTotal, where "Income Only" gives the income
    // field.
    const Range daily = {"03-Jan-2012 12:00AM", "now 12:00AM +1d", "1 day", "%d-%b-%y"};
    const struct Case {
        bool accounts;
        const char* reportType;
        const char* word;
        const char* tag;
        const char* value;
    } cases[] = {
        {true, "Total", "Account", "A", "AccountTotal"},
        {true, "Expenses Only", "Account", "A", "AccountExpense"},
        {true, "Income Only", "Account", "A", "AccountIncome"},
        {true, "Savings", "Account", "A", "AccountTotal"},
        {false, "Total", "Budget", "B", "BudgetTotal"},
        {false, "Expenses Only", "Budget", "B", "BudgetExpense"},
        {false, "income only", "Budget", "B", "BudgetTotal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reportType);
        EXPECT_EQ(summary_text(c.word, c.tag, c.value, daily, -1),
                  text_of(c.accounts, -1, c.reportType, "Daily"));
    }
}

TEST_F(FinanceSummaryText, DatabaseIdWritesItsTagEverywhere)
{
    // The database's own id changes the tag from A to DB in the name field, the date field and the
    // condition alike, while the titles and value names keep the word Account.
    const Range daily = {"03-Jan-2012 12:00AM", "now 12:00AM +1d", "1 day", "%d-%b-%y"};
    EXPECT_EQ(summary_text("Account", "DB", "AccountTotal", daily, m_db.get_id()),
              text_of(true, m_db.get_id(), "Total", "Daily"));
}

TEST_F(FinanceSummaryText, FirstTransactionTodayOrLaterStepsBackOnce)
{
    // Taking the date from the later transaction leaves first as the only dated one, so the loop
    // below controls the whole span.
    later->set_time(OvDate::max_date());
    const struct Case {
        const char* breakdown;
        const char* start;
    } cases[] = {
        {"Yearly to today", "now 12:00AM +1d  +-1 years"},
        {"Yearly by year", "12:00AM 1-Jan  +-1 years"},
        {"Monthly to today", "now 12:00AM +1d +-1 months"},
        {"Monthly by month", "12:00AM 1st  +-1 months"},
    };
    // One time is earlier today and the other is 02-Mar-2014, after the fixed clock. For the
    // latter no step back would be needed, and for today's the start of the year or month is early
    // enough already, yet one step is still written, so the range is not empty.
    for (const OvDate& time : {time_of(2013, 11, 24, 3, 0, 0), time_of(2014, 2, 1, 12, 0, 0)}) {
        first->set_time(time);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.breakdown + (" " + time.format("%d-%b-%Y")));
            const std::string range = std::string("RangeStart=\"") + c.start + "\",\n";
            EXPECT_NE(std::string::npos, text_of(true, -1, "Total", c.breakdown).find(range));
        }
    }
    // With every transaction dated today, today's column is still there.
    first->set_time(time_of(2013, 11, 24, 3, 0, 0));
    // The start is midnight today and the end is midnight tomorrow, which leaves exactly one day
    // between them.
    const std::string daily = text_of(true, -1, "Total", "Daily");
    EXPECT_NE(std::string::npos, daily.find("RangeStart=\"25-Dec-2013 12:00AM\",\n"));
    EXPECT_NE(std::string::npos, daily.find("RangeEnd=\"now 12:00AM +1d\",\n"));
}

TEST_F(FinanceSummaryText, NoDatedTransactionWritesNoText)
{
    // OvDate::max_date() marks a transaction as undated. With nothing else in the file there is no
    // span to write, which counts as success: the code is ok and the text is emptied, not left at
    // its old value.
    FinanceDB undated;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(undated));
    add_transaction('I', 3, -1, -1, OvDate::max_date(), "", "", &undated);
    std::string text = "unchanged";
    EXPECT_EQ(OvErrC_ok, undated.write_summary_query(true, -1, "Total", "Daily", text));
    EXPECT_EQ("", text);
}

using FinanceSummarySpan = FinanceSummaryFixture;

TEST_F(FinanceSummarySpan, IsOfValidTimesAndChoosesTheDefaultBreakdown)
{
    // An empty file and a file with undated transactions alone behave alike: the span has no valid
    // times and the breakdown is the one for the shortest span.
    EXPECT_EQ("Daily", m_db.get_default_period());
    EXPECT_FALSE(m_db.get_transaction_span().get_start().is_valid());
    add_transaction('I', 1, -1, -1);
    EXPECT_EQ("Daily", m_db.get_default_period());
    EXPECT_FALSE(m_db.get_transaction_span().get_end().is_valid());

    // The later transaction is again added first, so the span's start has to be searched for.
    // OvDuration takes seconds and then days, so OvDuration(0, 5) is five days.
    const OvDate start = time_of(2010, 2, 1, 8, 0, 0);
    Transaction* last = add_transaction('I', 1, -1, -1, start + OvDuration(0, 5));
    add_transaction('I', 1, -1, -1, start);
    const struct Case {
        int days;
        const char* breakdown;
    } cases[] = {
        {0, "Daily"}, {99, "Daily"}, {100, "Weekly"}, {999, "Weekly"}, {1000, "Monthly to today"}};
    // The cases sit on both sides of each limit: 99 days still give "Daily" and 100 give "Weekly",
    // 999 still give "Weekly" and 1000 give "Monthly to today". At 0 days both transactions have
    // the same time and the span is a single moment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days);
        last->set_time(start + OvDuration(0, c.days));
        EXPECT_EQ(start, m_db.get_transaction_span().get_start());
        EXPECT_EQ(start + OvDuration(0, c.days), m_db.get_transaction_span().get_end());
        EXPECT_EQ(c.breakdown, m_db.get_default_period());
    }
}

// Incomes of Bank (and Food) around the end of November 2013, worth 1, 2, 4, ... so that each
// column's sum tells which landed in it; now is Wed 25-Dec-2013 07:05:09.
class FinanceSummaryColumns : public FinanceSummaryFixture
{
protected:
    // Cash gets no transactions, so its row must appear with zeros. The times sit at the edges of
    // days, weeks and months, where a wrong comparison would move an amount to the neighbouring
    // column.
    void SetUp() override
    {
        FinanceSummaryFixture::SetUp();
        const int bank = add_account("Bank")->get_id();
        add_account("Cash");
        const int food = add_budget("Food")->get_id();
        const OvDate times[] = {
            time_of(2013, 11, 1, 0, 0, 0),     // Monday 02-Dec, midnight: 1
            time_of(2013, 11, 1, 9, 0, 0),     // 2
            time_of(2013, 11, 1, 12, 0, 0),    // 4
            time_of(2013, 11, 1, 23, 59, 59),  // the day's last second: 8
            time_of(2013, 11, 0, 0, 0, 0),     // Sunday 01-Dec, a month's first second: 16
            time_of(2013, 10, 29, 23, 59, 59), // Saturday 30-Nov, November's last second: 32
            time_of(2013, 11, 24, 6, 0, 0),    // today: 64
        };
        // Doubling makes each sum the result of one set of transactions. A column of 48.00 can
        // only be 16 + 32, the Sunday and the Saturday, and all seven together give 127.00.
        double amount = 1;
        for (const OvDate& time : times) {
            add_transaction('I', amount, bank, food, time);
            amount *= 2;
        }
        ASSERT_FALSE(HasFailure()) << m_echo.str();
    }
};

TEST_F(FinanceSummaryColumns, EachTransactionLandsInItsDayWeekAndMonth)
{
    // The column counts follow from the dates: 30-Nov to 25-Dec is 26 days, and the Mondays from
    // 25-Nov to 23-Dec are five. The Sunday belongs to the week begun on 25-Nov but to December,
    // so weekly it joins the 32 and monthly it joins the others: 127 - 32 = 95.
    const struct Case {
        const char* breakdown;
        int columns;
        std::map<std::string, std::string> sums;
    } cases[] = {
        {"Daily",
         26,
         {{"30-Nov-13", "32.00"},
          {"01-Dec-13", "16.00"},
          {"02-Dec-13", "15.00"},
          {"25-Dec-13", "64.00"}}},
        {"Weekly", 5, {{"25-Nov-13", "48.00"}, {"02-Dec-13", "15.00"}, {"23-Dec-13", "64.00"}}},
        {"Monthly by month", 2, {{"Nov-2013", "32.00"}, {"Dec-2013", "95.00"}}},
        {"Monthly to today", 1, {{"26-Nov-13", "127.00"}}},
        // One step back from the first of this year already, so the first column is empty.
        {"Yearly by year", 2, {{"2013", "127.00"}}},
        {"Yearly to today", 1, {{"26-Dec-12", "127.00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breakdown);
        OvQueryResult result;
        ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, -1, "Total", c.breakdown, &result))
            << m_echo.str();
        // Field 0 holds the record's name, hence one more field than there are periods.
        ASSERT_EQ(1 + c.columns, result.get_field_count());
        ASSERT_EQ(2, result.get_row_count());
        EXPECT_EQ("Bank", result.get_cell(0, 0)->get_value());
        // Columns without an entry in the case are expected to read 0.00, so an amount that lands
        // in an unexpected column fails here.
        for (const auto& [title, value] : row_of(result, 0)) {
            const auto expected = c.sums.find(title);
            EXPECT_EQ(expected == c.sums.end() ? "0.00" : expected->second, value) << title;
        }
        for (const auto& [title, value] : row_of(result, 1))
            EXPECT_EQ("0.00", value) << "Cash " << title;
        // The loop over the row visits just the columns that exist. This one goes the other way,
        // so that an expected column missing from the table is noticed.
        for (const auto& [title, value] : c.sums)
            EXPECT_EQ(1u, row_of(result, 0).count(title)) << "no column " << title;
    }
}

TEST_F(FinanceSummaryColumns, WholeFileAndOneRecordGiveOneRow)
{
    // The database's id gives one row named TOTAL instead of a row for each budget. Its cell 2 is
    // December, after the name and November. The same table is then passed again, and the second
    // summary replaces the first.
    OvQueryResult result;
    ASSERT_EQ(OvErrC_ok,
              m_db.build_summary(false, m_db.get_id(), "Total", "Monthly by month", &result))
        << m_echo.str();
    ASSERT_EQ(1, result.get_row_count());
    EXPECT_EQ("TOTAL", result.get_cell(0, 0)->get_value());
    EXPECT_EQ("95.00", result.get_cell(2, 0)->get_value());

    ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, m_db.find_account_id("Cash"), "Income Only",
                                            "Monthly by month", &result))
        << m_echo.str();
    ASSERT_EQ(1, result.get_row_count());
    EXPECT_EQ("Cash", result.get_cell(0, 0)->get_value());
}

// The record the most transactions name, and its series made ahead of its summary: the summary
// after a change reads as one made when asked.
TEST_F(FinanceSummaryColumns, TheLargestRecordsSeriesMadeAheadGivesItsSummary)
{
    // The added transaction names Bank but no budget, which lifts Bank to eight transactions
    // against seven for Food and makes the first place unambiguous.
    const int bank = m_db.find_account_id("Bank");
    const int cash = m_db.find_account_id("Cash");
    add_transaction('I', 128, bank, -1, time_of(2013, 10, 5, 0, 0, 0));
    EXPECT_EQ(std::make_pair(bank, std::size_t{8}), m_db.get_largest_records(1).front());
    for (const int id : {bank, cash, m_db.get_id(), -1})
        m_db.prepare_summary(id);
    EXPECT_TRUE(m_db.is_summary_prepared(bank));
    // A prepared series stands for the file as it was when made. Adding a transaction for Bank
    // ends that state, and preparing again restores it. The sums then include both additions: 32 +
    // 128 = 160 for November and 95 + 256 = 351 for December.
    add_transaction('I', 256, bank, -1, time_of(2013, 11, 5, 0, 0, 0));
    EXPECT_FALSE(m_db.is_summary_prepared(bank));
    m_db.prepare_summary(bank);
    EXPECT_TRUE(m_db.is_summary_prepared(bank));
    OvQueryResult result;
    ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, bank, "Total", "Monthly by month", &result))
        << m_echo.str();
    EXPECT_EQ((std::map<std::string, std::string>{{"Nov-2013", "160.00"}, {"Dec-2013", "351.00"}}),
              row_of(result, 0));
    // A file without transactions has no records to rank, so asking for two gives an empty list
    // and not two places with a count of zero.
    FinanceDB empty;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(empty));
    EXPECT_TRUE(empty.get_largest_records(2).empty());
}

TEST_F(FinanceSummaryColumns, FailuresKeepTheCallersTable)
{
    // The table is filled by a successful call first, and a copy is kept. Each failure below must
    // leave it equal to that copy, so a caller can go on showing the old summary.
    OvQueryResult result;
    ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, -1, "Total", "Weekly", &result));
    const OvQueryResult before(result);

    // The whole file has no expenses field.
    EXPECT_EQ(kOvErrSeverityFactor * OvErrSeverity_Message + OvErrC_MissingObjectType,
              m_db.build_summary(true, m_db.get_id(), "Expenses Only", "Daily", &result));
    EXPECT_EQ("Unknown value AccountExpense", latest_message());
    EXPECT_TRUE(result == before);

    // So do a first transaction out of reach and more columns than a table holds.
    add_transaction('I', 1, -1, -1, time_of(0, 3, 9, 12, 0, 0));
    // The transaction of 10-Apr-0000 breaks the two breakdowns in different ways: the yearly range
    // cannot step back that far, and the daily one would need far more columns than are allowed.
    // The code is tested for being an error without naming which.
    for (const char* breakdown : {"Yearly to today", "Daily"}) {
        SCOPED_TRACE(breakdown);
        EXPECT_TRUE(ov_err_is_error(m_db.build_summary(true, -1, "Total", breakdown, &result)));
        EXPECT_TRUE(result == before);
    }
}

TEST_F(FinanceSummaryColumns, FileWithoutDatedTransactionsEmptiesTheTable)
{
    // The table is filled beforehand so that its emptiness afterwards is the work of the second
    // call. Having nothing to show is a success and clears the table, unlike a failure, which
    // keeps it.
    OvQueryResult result;
    ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, -1, "Total", "Weekly", &result));
    FinanceDB undated;
    ASSERT_EQ(OvErrC_ok, ov_test_open_unnamed(undated));
    add_transaction('I', 3, -1, -1, OvDate::max_date(), "", "", &undated);
    EXPECT_EQ(OvErrC_ok, undated.build_summary(true, -1, "Total", "Weekly", &result));
    EXPECT_EQ(0, result.get_field_count());
    EXPECT_EQ(0, result.get_row_count());
    EXPECT_EQ(0, result.get_cell_count());
}

using FinanceSummaryReach = FinanceSummaryFixture;

TEST_F(FinanceSummaryReach, FirstTransactionNearYearZeroIsOutOfReach)
{
    // The transaction of 10-Apr-2013 shows that one early date is enough to refuse the summary,
    // even with ordinary dates beside it. The code combines a severity of message with the error
    // number, and the text names the date that stood in the way.
    const int bank = add_account("Bank")->get_id();
    add_transaction('I', 1, bank, -1, time_of(0, 3, 9, 12, 0, 0));
    add_transaction('I', 1, bank, -1, time_of(2013, 3, 9, 12, 0, 0));
    for (const char* breakdown : {"Yearly to today", "Yearly by year"}) {
        SCOPED_TRACE(breakdown);
        std::string text = "unchanged";
        EXPECT_EQ(kOvErrSeverityFactor * OvErrSeverity_Message + OvErrC_InvalidValue,
                  m_db.write_summary_query(true, -1, "Total", breakdown, text));
        EXPECT_EQ(std::string("The summary \"") + breakdown +
                      "\" cannot reach back to the first transaction, dated 10-Apr-0000.",
                  latest_message());
    }
}

TEST_F(FinanceSummaryReach, DailySummaryOfMoreThanFortyYearsIsRefused)
{
    // From 01-Jan-1970 to 25-Dec-2013 there are 16065 days, above the limit of 15000 columns. The
    // refusal comes without any fields in the table.
    const int bank = add_account("Bank")->get_id();
    add_transaction('I', 1, bank, -1, time_of(1970, 0, 0, 0, 0, 0));
    add_transaction('I', 1, bank, -1, time_of(2013, 3, 9, 12, 0, 0));
    OvQueryResult result;
    EXPECT_EQ(kOvErrSeverityFactor * OvErrSeverity_Message + OvErrC_InvalidValue,
              m_db.build_summary(true, -1, "Total", "Daily", &result));
    EXPECT_EQ("The summary \"Daily\" would have more than 15000 columns; choose a longer "
              "breakdown.",
              m_error->get_details(OvErrAspect_Message));
    EXPECT_EQ(0, result.get_field_count());

    // The same span by weeks runs from Monday 29-Dec-1969 to Sunday 29-Dec-2013, which is 16072
    // days or 2296 weeks, and passes the limit easily.
    ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, -1, "Total", "Weekly", &result)) << m_echo.str();
    EXPECT_EQ(1 + 2296, result.get_field_count());
}

// Two accounts and two budgets with transactions exactly on the boundaries of every breakdown's
// periods, transfers of both kinds, an undated one, one of today, and (in the sub-cent file)
// amounts that are not whole cents, one of them half a cent alone in its day after a large one.
class FinanceSummaryIndexed : public FinanceSummaryFixture,
                              public ::testing::WithParamInterface<bool>
{
protected:
    // Each row has two amounts, and the test parameter picks one, so both files share their dates
    // and records. The half cent on 02-Dec-2013 follows a sum above a million: a balance taken as
    // the difference of two such running totals can be off by a tiny amount, enough to turn 0.005
    // to the other side when it is rounded to cents. The rows are not in order of time, and two of
    // them share 07:00 today.
    void SetUp() override
    {
        FinanceSummaryFixture::SetUp();
        const int a1 = add_account("A1")->get_id();
        const int a2 = add_account("A2")->get_id();
        const int b1 = add_budget("B1")->get_id();
        const int b2 = add_budget("B2")->get_id();
        const struct Row {
            char type;
            double cents;
            double subCents;
            int first;
            int second;
            OvDate time;
        } rows[] = {
            {'I', 100.00, 1000000.3333, a1, b1, time_of(2012, 11, 30, 23, 59, 59)},
            {'E', 20.00, 20.001, a1, b2, time_of(2013, 0, 0, 0, 0, 0)},
            {'A', 30.00, 30.3333, a1, a2, time_of(2012, 11, 25, 0, 0, 0)},
            {'B', 12.00, 12.0049, b1, b2, time_of(2013, 10, 24, 23, 59, 59)},
            {'E', 7.25, 7.255, a2, b1, time_of(2013, 10, 25, 0, 0, 0)},
            {'I', 3.10, 0.005, a2, b2, time_of(2013, 11, 1, 0, 0, 0)},
            {'E', 1.00, 1.0051, a1, b1, time_of(2013, 11, 0, 23, 59, 59)},
            {'I', 50.00, 50.5, a1, b1, OvDate::max_date()},
            {'I', 9.99, 9.995, a2, b2, time_of(2013, 11, 24, 7, 0, 0)},
            {'E', 0.01, 0.0149, a2, b1, time_of(2013, 11, 24, 7, 0, 0)},
        };
        for (const Row& row : rows)
            add_transaction(row.type, GetParam() ? row.subCents : row.cents, row.first, row.second,
                            row.time);
        ASSERT_FALSE(HasFailure()) << m_echo.str();
    }

    // An id of -1 leaves that side open, so two of them ask for the whole file.
    struct Ids {
        int account;
        int budget;
    };

    // Every balance of the index over every period reads as the database's scan.
    template <size_t IdCount, class Periods>
    void expect_as_scanned(const FinanceSummaryIndex& index, const Ids (&ids)[IdCount],
                           const Periods& periods)
    {
        // The comparison is made on the money texts, since what the user reads must agree, not the
        // last bit of the sum. The trace names the ids and the period because one call goes
        // through many combinations.
        for (const Ids& id : ids)
            for (const OvDateSlot& period : periods) {
                SCOPED_TRACE(std::to_string(id.account) + " " + std::to_string(id.budget) + " " +
                             period.to_text("%d-%b-%Y %H:%M:%S"));
                EXPECT_EQ(ov_money_to_text(m_db.get_balance(id.account, id.budget, 0, 0, period)),
                          ov_money_to_text(index.get_balance(id.account, id.budget, period)));
            }
    }
};

TEST_P(FinanceSummaryIndexed, EveryCellReadsAsThePlainScan)
{
    struct Summary {
        bool accounts;
        int id;
    };
    // These cover many rows of accounts, many rows of budgets, one record alone and the whole
    // file, since each kind of request selects its transactions differently.
    const std::vector<Summary> summaries = {
        {true, -1}, {false, -1}, {true, m_db.find_account_id("A2")}, {false, m_db.get_id()}};
    for (const std::string& breakdown : FinanceDB::summary_breakdowns())
        for (const std::string& reportType : FinanceDB::summary_report_types())
            for (const Summary& s : summaries) {
                // The whole file has no income or expenses field, so those report types would fail
                // before there was a table to compare.
                if (s.id == m_db.get_id() && reportType != "Total")
                    continue;
                SCOPED_TRACE(breakdown + ", " + reportType + ", " + std::to_string(s.id));
                OvQueryResult indexed;
                ASSERT_EQ(OvErrC_ok,
                          m_db.build_summary(s.accounts, s.id, reportType, breakdown, &indexed))
                    << m_echo.str();
                // The written query, parsed and run, gives the reference table by scanning. Both
                // tables come from the same four arguments, so a difference lies in how the cells
                // were computed.
                std::string text;
                ASSERT_EQ(OvErrC_ok,
                          m_db.write_summary_query(s.accounts, s.id, reportType, breakdown, text));
                FinanceQuery scanned;
                scanned.set_text(text);
                ASSERT_EQ(OvErrC_ok, scanned.parse(false, nullptr));
                OvQueryResult plain;
                ASSERT_EQ(OvErrC_ok, scanned.run(&m_db, plain)) << m_echo.str();
                // Two empty tables would be equal too; these two checks make sure there is
                // something to compare.
                ASSERT_GT(plain.get_field_count(), 1);
                ASSERT_GT(plain.get_row_count(), 0);
                EXPECT_TRUE(indexed == plain);
                // The tables were already compared as a whole; going cell by cell names the column
                // that differs. Cells run row after row, so the remainder is the column: with 3
                // fields, cell 7 is in column 1.
                for (int i = 0; i < plain.get_cell_count(); ++i)
                    EXPECT_EQ(plain.get_cell_at(i)->get_value(),
                              indexed.get_cell_at(i)->get_value())
                        << plain.get_field(i % plain.get_field_count())->get_title();
            }
}

TEST_P(FinanceSummaryIndexed, BalancesReadAsTheScanOverAnyPeriod)
{
    // The index is made once from the finished file, and all periods below are asked of it. They
    // begin with a slot made without times, a single moment at the midnight of 02-Dec-2013, and
    // the year 2000, which lies before the first transaction.
    const FinanceSummaryIndex index(m_db);
    EXPECT_EQ(&m_db, &index.get_database());
    std::vector<OvDateSlot> periods = {
        OvDateSlot(), OvDateSlot(time_of(2013, 11, 1, 0, 0, 0), time_of(2013, 11, 1, 0, 0, 0)),
        OvDateSlot(time_of(2000, 0, 0, 0, 0, 0), time_of(2001, 0, 0, 0, 0, 0))};
    // Every day of the span, and every period from one transaction time to another.
    for (OvDate day = time_of(2012, 11, 24, 0, 0, 0); day < time_of(2013, 11, 26, 0, 0, 0);
         day += OvDuration(0, 1))
        periods.emplace_back(day, day + OvDuration(86399, 0));
    // Both loops run over all transactions, so the periods include single moments, where i equals
    // j, periods that start after they end, and some that touch the undated transaction's time.
    // The index has to agree with the scan on these as well.
    for (int i = 0; i < m_db.get_transaction_count(); ++i)
        for (int j = 0; j < m_db.get_transaction_count(); ++j)
            periods.emplace_back(m_db.get_transaction_at(i)->get_time(),
                                 m_db.get_transaction_at(j)->get_time());
    // The last pair names an account and a budget together, a question that a series kept for one
    // record cannot answer by itself.
    const int a1 = m_db.find_account_id("A1");
    const int b2 = m_db.find_budget_id("B2");
    const Ids ids[] = {{a1, -1},
                       {m_db.find_account_id("A2"), -1},
                       {-1, m_db.find_budget_id("B1")},
                       {-1, b2},
                       {-1, -1},
                       {99, -1},
                       {-1, 99},
                       {a1, b2}};
    expect_as_scanned(index, ids, periods);
}

// A transaction whose from and to sides each hold an account and a budget counts twice for the
// file: once from each end, from before to, whether the two ends are two accounts or one.
TEST_P(FinanceSummaryIndexed, BothEndsOfATransactionCountForTheFile)
{
    // The fixture's rows have one side on each end. Here budget transfers get accounts added on
    // both ends, so each of the four is found through two accounts and two budgets.
    const int a1 = m_db.find_account_id("A1");
    const int a2 = m_db.find_account_id("A2");
    const int b1 = m_db.find_budget_id("B1");
    const int b2 = m_db.find_budget_id("B2");
    const OvDate shared = time_of(2013, 11, 24, 7, 0, 0); // a time other transactions have
    const OvDate alone = time_of(2014, 0, 5, 12, 0, 0);
    const struct End {
        int fromAccount;
        int toAccount;
        OvDate time;
    } ends[] = {{a1, a2, shared}, {a1, a1, shared}, {a2, a1, alone}, {a2, a2, alone}};
    for (const End& end : ends) {
        // add_transaction takes two ids, which for this type are the budgets. The accounts have to
        // be set afterwards through the transaction itself.
        Transaction* t = add_transaction(Transaction::BudgetTransfer, GetParam() ? 40.0049 : 40.0,
                                         b1, b2, end.time);
        ASSERT_NE(nullptr, t);
        t->set_from_account(end.fromAccount);
        t->set_to_account(end.toAccount);
    }
    const FinanceSummaryIndex index(m_db);
    // The fourth period ends one second before the shared time, so it must not pick up the
    // transfers at 07:00. The fifth is the whole day of 06-Jan-2014 around the two later ones.
    const OvDateSlot periods[] = {
        OvDateSlot(), OvDateSlot(shared, shared), OvDateSlot(alone, alone),
        OvDateSlot(time_of(2013, 11, 24, 0, 0, 0), time_of(2013, 11, 24, 6, 59, 59)),
        OvDateSlot(time_of(2014, 0, 5, 0, 0, 0), time_of(2014, 0, 5, 23, 59, 59))};
    const Ids ids[] = {{-1, -1}, {a1, -1}, {a2, -1}, {-1, b1}, {-1, b2}};
    expect_as_scanned(index, ids, periods);
    // The day of the later two holds nothing else: each end takes back what the other gave.
    EXPECT_EQ("0.00", ov_money_to_text(index.get_balance(-1, -1, periods[4])));
}

// Each test of the fixture runs twice: false takes the amounts in whole cents, true those with
// fractions of a cent.
INSTANTIATE_TEST_SUITE_P(WholeAndSubCents, FinanceSummaryIndexed, ::testing::Bool());

// A file of one main account with most transactions, times shared by several and undated ones,
// saved so that changes can be undone; amounts of whole cents, or of fractions of a cent.
class FinanceSummaryFollowed : public FinanceSummaryFixture,
                               public ::testing::WithParamInterface<bool>
{
protected:
    // The transactions go to a database created on a file, not to the fixture's usual m_db. The
    // commit at the end closes the setup as one change of its own, so the steps of the test are
    // undone one at a time without touching it. Multiples of 13 are left undated, 26 among them,
    // which a later step gives a date.
    void SetUp() override
    {
        FinanceSummaryFixture::SetUp();
        ASSERT_EQ(OvErrC_ok, m_file_db.create(m_file, false, std::string(), false)) << m_echo.str();
        main = add_account("Main", false, &m_file_db)->get_id();
        other = add_account("Other", false, &m_file_db)->get_id();
        food = add_budget("Food", false, &m_file_db)->get_id();
        rent = add_budget("Rent", false, &m_file_db)->get_id();
        for (int i = 0; i < kTransactions; ++i)
            ids.push_back(add_row(i, i % 13 == 0 ? OvDate::max_date() : day_of(i))->get_id());
        ASSERT_EQ(OvErrC_ok, m_file_db.commit("Add")) << m_echo.str();
    }

    static constexpr int kTransactions = 400;
    static constexpr int kDays = 20;

    // Days from 1-Mar-2013 at 08:00, several transactions on each.
    static OvDate day_of(int i) { return time_of(2013, 2, (i * 7) % kDays, 8, 0, 0); }

    Transaction* add_row(int i, const OvDate& time)
    {
        // Amounts run from 1.00 to 10.99 before the fraction is added. Number 30 gives 1110 % 1000
        // = 110, so 210 / 100 = 2.10, or 2.1049 in the file of fractions.
        const double amount = (100 + (i * 37) % 1000) / 100.0 + (GetParam() ? 0.0049 : 0.0);
        // Three of the four kinds name main, which gives it by far the most transactions, and the
        // fourth touches budgets alone. Steps rely on this pattern: number 12 is of the first
        // kind, so its from side is main and can be moved to other.
        switch (i % 4) {
        case 0:
            return add_transaction('E', amount, main, food, time, "", "", &m_file_db);
        case 1:
            return add_transaction('I', amount, main, rent, time, "", "", &m_file_db);
        case 2:
            return add_transaction('A', amount, main, other, time, "", "", &m_file_db);
        default:
            return add_transaction('B', amount, food, rent, time, "", "", &m_file_db);
        }
    }

    // Every balance of the kept index, following the file as the database has it follow, over
    // each day and each day's running total reads, to the last bit, as an index made afresh.
    void expect_as_made_afresh(FinanceSummaryIndex& kept)
    {
        // The kept index takes in the changes before the fresh one is made, so both describe the
        // same state of the file.
        m_file_db.record_index();
        kept.read();
        const FinanceSummaryIndex fresh(m_file_db);
        std::vector<OvDateSlot> periods = {OvDateSlot()};
        const OvDate before = time_of(2012, 0, 0, 0, 0, 0);
        // Two days on either side of the twenty cover the transactions that steps move to 28-Feb
        // and 22-Mar-2013. Each day is asked for alone and again from 01-Jan-2012 on, because a
        // running total would carry an error from an earlier day along while a single day could
        // hide it.
        for (int day = -2; day < kDays + 2; ++day) {
            const OvDate start = time_of(2013, 2, 0, 0, 0, 0) + OvDuration(0, day);
            const OvDate end = start + OvDuration(0, 1) - OvDuration(1);
            periods.emplace_back(start, end);
            periods.emplace_back(before, end);
        }
        const struct {
            int account;
            int budget;
        } series[] = {{-1, -1}, {main, -1}, {other, -1}, {-1, food}, {-1, rent}};
        for (const auto& id : series)
            for (const OvDateSlot& period : periods) {
                const double keptSum = kept.get_balance(id.account, id.budget, period);
                const double freshSum = fresh.get_balance(id.account, id.budget, period);
                // Comparing the bits is stricter than comparing the doubles: 0.0 and -0.0 are
                // equal as numbers but differ here. Copying the bytes is the well-defined way to
                // look at them.
                std::uint64_t keptBits = 0;
                std::uint64_t freshBits = 0;
                std::memcpy(&keptBits, &keptSum, sizeof keptBits);
                std::memcpy(&freshBits, &freshSum, sizeof freshBits);
                EXPECT_EQ(freshBits, keptBits)
                    << id.account << " " << id.budget << " " << period.to_text("%d-%b-%Y %H:%M:%S")
                    << ": " << keptSum << " " << freshSum;
            }
    }

    Transaction* transaction(int i)
    {
        // The position is that of adding during setup. Rows added by the steps are not recorded in
        // ids, and the entry of a deleted transaction stays, so a later step must not ask for one
        // that is gone.
        return m_file_db.get_transaction(ids[static_cast<size_t>(i)]);
    }

    FinanceDB m_file_db;
    int main = -1;
    int other = -1;
    int food = -1;
    int rent = -1;
    std::vector<int> ids;
};

// Changed transactions are followed in place, with every balance then that of an index made
// afresh; more than the database follows, or a change of the kind of sums, make the series again.
TEST_P(FinanceSummaryFollowed, FewChangesAreFollowedInPlaceToTheLastBit)
{
    // An assertion inside a lambda leaves just that lambda. The loop below therefore wraps each
    // step in ASSERT_NO_FATAL_FAILURE, which ends the test when a commit or a delete fails.
    const bool subCents = GetParam();
    const auto commit = [&](const char* name) {
        ASSERT_EQ(OvErrC_ok, m_file_db.commit(name)) << m_echo.str();
    };
    // The steps depend on their order, since each works on the state left by the one before, and
    // an undo or redo refers to the latest change. A new step between a change and its undo would
    // make the undo take back something else. The flag tells whether the index must follow without
    // making its series again.
    const struct {
        const char* what;
        bool inPlace;
        std::function<void()> step;
    } steps[] = {
        {"a new one at a time others have", true,
         [&] {
             add_row(0, day_of(5));
             commit("New");
         }},
        {"a delete between others", true,
         [&] {
             ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(ids[20], std::string()));
             commit("Delete");
         }},
        {"a delete of the last", true,
         [&] {
             ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(ids.back(), std::string()));
             commit("Delete");
         }},
        {"an amount", true,
         [&] {
             transaction(8)->set_amount(GetParam() ? 12.3449 : 12.34);
             commit("Edit");
         }},
        {"a time before every other", true,
         [&] {
             transaction(30)->set_time(time_of(2013, 1, 27, 8, 0, 0));
             commit("Edit");
         }},
        {"a time after every other", true,
         [&] {
             transaction(4)->set_time(time_of(2013, 2, kDays + 1, 8, 0, 0));
             commit("Edit");
         }},
        {"a time others have, and an undated one dated", true,
         [&] {
             // Two changes in one commit: number 33 joins the others of 15-Mar, and number 26,
             // undated so far, enters the dated ones on 4-Mar.
             transaction(33)->set_time(day_of(2));
             transaction(26)->set_time(day_of(9));
             commit("Edit");
         }},
        {"a move to the other account", true,
         [&] {
             transaction(12)->set_from_account(other);
             commit("Move");
         }},
        {"sides cleared", true,
         [&] {
             transaction(16)->set_state(main, Transaction::Cleared, false);
             transaction(17)->set_state(rent, Transaction::Cleared, false);
             commit("Clear");
         }},
        {"an amount of no whole cents", subCents,
         [&] {
             // In the file of whole cents this one amount changes the kind of sums, so the series
             // are made again, and once more when the undo restores whole cents. The other file
             // has fractions already and follows both in place, hence subCents as the flag.
             transaction(40)->set_amount(2.6749);
             commit("Edit");
         }},
        {"an undo of it", subCents, [&] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()); }},
        {"an undo of the clear", true, [&] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()); }},
        {"a redo of the clear", true, [&] { ASSERT_EQ(OvErrC_ok, m_file_db.redo()); }},
        {"a few dozen at once", true,
         [&] {
             // Together with the 1100 below this brackets the limit: 70 changes at once are still
             // followed, 1100 are not.
             for (int i = 0; i < 70; ++i)
                 add_row(i, day_of(i + 3));
             commit("Some");
         }},
        {"more at once than the database follows", false,
         [&] {
             for (int i = 0; i < 1100; ++i)
                 add_row(i, day_of(i + 3));
             commit("Many");
         }},
        {"a delete after them", true,
         [&] {
             // A single change after the series were made again is followed in place once more, so
             // passing the limit has no lasting effect.
             ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(ids[5], std::string()));
             commit("Delete");
         }},
        {"an undo of the delete", true, [&] { ASSERT_EQ(OvErrC_ok, m_file_db.undo()); }},
        {"a redo of the delete", true, [&] { ASSERT_EQ(OvErrC_ok, m_file_db.redo()); }},
    };
    // This one index lives through all the steps. It is compared, and so read, once before the
    // count is taken, which keeps its first making out of the steps' results.
    FinanceSummaryIndex kept(m_file_db);
    expect_as_made_afresh(kept);
    std::size_t makings = kept.get_makings();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_NO_FATAL_FAILURE(s.step()) << m_echo.str();
        expect_as_made_afresh(kept);
        // An unchanged count proves that the step was followed in place. Equal balances alone
        // could not show it, since series made again would be just as right.
        const std::size_t now = kept.get_makings();
        if (s.inPlace)
            EXPECT_EQ(makings, now);
        else
            EXPECT_LT(makings, now);
        makings = now;
    }
}

INSTANTIATE_TEST_SUITE_P(WholeAndSubCents, FinanceSummaryFollowed, ::testing::Bool());

TEST_F(FinanceSummaryColumns, CellsCarryTheNumbersTheirTextsReadAsAndTotalAsTextsDo)
{
    // Amounts such as 0.1, 2.675 and 1.005 have no exact form as a double, so their sum and the
    // number read from its two-decimal text are likely to differ.
    const int cash = m_db.find_account_id("Cash");
    for (const double amount : {0.1, 0.2, 0.3, 2.675, 1.005, 1234567.89})
        add_transaction('E', amount, cash, -1, time_of(2013, 10, 30, 8, 0, 0));
    add_transaction('I', 0.07, cash, -1, time_of(2013, 11, 2, 8, 0, 0));
    for (const char* breakdown : {"Daily", "Weekly", "Monthly by month"}) {
        SCOPED_TRACE(breakdown);
        OvQueryResult carried;
        ASSERT_EQ(OvErrC_ok, m_db.build_summary(true, -1, "Total", breakdown, &carried))
            << m_echo.str();
        for (int i = 0; i < carried.get_cell_count(); ++i) {
            const OvQueryCell& cell = *carried.get_cell_at(i);
            // The number in a cell has to be the one its text stands for and not the unrounded sum
            // behind it, because later totals are taken from the numbers.
            EXPECT_EQ(ov_text_to_double(cell.get_value()), cell.get_number()) << cell.get_value();
        }
        // The same table read back from its text: cells of text alone.
        std::string text;
        ASSERT_EQ(OvErrC_ok, carried.to_string(text));
        OvQueryResult plain;
        ASSERT_EQ(OvErrC_ok, plain.read_from_string(text));
        ASSERT_TRUE(plain == carried);
        // Both tables go through the same three steps, starting at column 1 to leave out the
        // names. With unrounded numbers they could part: two cells of 0.004 read 0.00 each and
        // total 0.00 as texts, but their sum 0.008 would read 0.01.
        for (OvQueryResult* table : {&carried, &plain}) {
            ASSERT_EQ(OvErrC_ok, table->accumulate(OvQueryResult::Cumulative, 1, "%.2f"));
            ASSERT_EQ(OvErrC_ok, table->add_total_row({"TOTAL"}, "%.2f", false, true, 0));
            ASSERT_EQ(OvErrC_ok, table->accumulate(OvQueryResult::Aggregate, 1, "%.2f"));
        }
        EXPECT_TRUE(plain == carried);
        std::string plainText;
        std::string carriedText;
        plain.to_string(plainText);
        carried.to_string(carriedText);
        EXPECT_EQ(plainText, carriedText);
    }
}

// A summary of many records over many days is computed in ranges of rows at once: every cell
// reads as the scan's, one row after another, and the work changes nothing the window's refresh
// looks at.
TEST_F(FinanceSummaryFixture, ManyRowsOfManyDaysComputedAtOnceReadAsTheScan)
{
    // The transactions run from 01-Jun-2012 to 12-Dec-2013. Up to today that makes 573 daily
    // columns for 36 rows, above twenty thousand cells, so there is real work to divide.
    constexpr int kRecords = 36;
    constexpr int kTransactions = 600;
    constexpr int kDays = 560;
    std::vector<int> accounts;
    std::vector<int> budgets;
    for (int i = 0; i < kRecords; ++i) {
        accounts.push_back(add_account("A" + std::to_string(i))->get_id());
        budgets.push_back(add_budget("B" + std::to_string(i))->get_id());
    }
    // Since 37 and 560 have no common factor, the first 560 transactions take a different day each
    // and the last 40 share days with the first 40. The accounts change with each transaction but
    // the budgets after 36 of them, so 17 budgets are used and the other rows stay at zero.
    for (int i = 0; i < kTransactions; ++i) {
        const OvDate day = time_of(2012, 5, 0, 8, 0, 0) + OvDuration(0, (i * 37) % kDays);
        ASSERT_TRUE(add_transaction(i % 3 == 0 ? 'I' : 'E', (i * 13) % 1000 + 0.25,
                                    accounts[static_cast<size_t>(i % kRecords)],
                                    budgets[static_cast<size_t>((i / kRecords) % kRecords)], day))
            << m_echo.str();
    }
    for (const bool ofAccounts : {true, false}) {
        SCOPED_TRACE(ofAccounts);
        // Taken before the summary is built and compared after it: building may read the file but
        // must not count as a change, or a window watching the key would refresh for nothing.
        const OvUpdateStamp changeKey = m_db.get_change_key();
        OvQueryResult indexed;
        ASSERT_EQ(OvErrC_ok, m_db.build_summary(ofAccounts, -1, "Total", "Daily", &indexed))
            << m_echo.str();
        EXPECT_EQ(changeKey, m_db.get_change_key());
        ASSERT_EQ(kRecords, indexed.get_row_count());
        ASSERT_GT(indexed.get_field_count(), kDays);
        std::string text;
        ASSERT_EQ(OvErrC_ok, m_db.write_summary_query(ofAccounts, -1, "Total", "Daily", text));
        FinanceQuery scanned;
        scanned.set_text(text);
        ASSERT_EQ(OvErrC_ok, scanned.parse(false, nullptr));
        OvQueryResult plain;
        ASSERT_EQ(OvErrC_ok, scanned.run(&m_db, plain)) << m_echo.str();
        ASSERT_EQ(plain.get_cell_count(), indexed.get_cell_count());
        for (int i = 0; i < plain.get_cell_count(); ++i) {
            // Text and number are compared separately, as one can be right without the other.
            // These checks stop at the first difference instead of reporting thousands of cells.
            ASSERT_EQ(plain.get_cell_at(i)->get_value(), indexed.get_cell_at(i)->get_value())
                << "cell " << i;
            ASSERT_EQ(plain.get_cell_at(i)->get_number(), indexed.get_cell_at(i)->get_number())
                << "cell " << i;
        }
        EXPECT_FALSE(m_error->has_error()) << m_echo.str();
    }
}

} // namespace Orvalin
