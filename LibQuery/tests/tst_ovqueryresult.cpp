/*
 * Checks the result table, which holds columns, row ids and one flat run of cells stored row after
 * row. The cell at column c and row r is number r * columns + c, and the tests address cells both
 * ways. They also cover copies, reset, row swaps, the columns made from a date range, and the
 * written form with its reading back. Whole tables are compared through ov_test_cells and
 * ov_test_row_ids, which give the texts and ids in row order.
 */
#include "ovdatetestsupport.h"
#include "ovqueryresult.h"
#include "ovtestquery.h"
#include "ovtestresult.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

constexpr int kUtc = 0;

// Takes month and day counted from 1, while OvDate counts them from 0: 15 March 2013 is passed on
// as month 2, day 14. The empty format gives the text form in which the fields below take their
// range.
std::string utc_text(int year, int month, int day)
{
    return OvDate(year, month - 1, day - 1, 0, 0, 0, kUtc).format("");
}

// Unless told otherwise, ov_test_fill gives these rows the ids 1 and 2.
const OvTestTexts kTwoRows = {{"a", "1", "x"}, {"b", "2", "y"}};

} // namespace

class QueryResult : public OvDateFixture
{
protected:
    OvQueryResult m_table;
};

TEST_F(QueryResult, NewTableAnswersNullEverywhere)
{
    // Lookups on an empty table must give null, so callers can test the pointer in place of
    // checking the counts first.
    EXPECT_EQ(0, m_table.get_field_count());
    EXPECT_EQ(0, m_table.get_row_count());
    EXPECT_EQ(0, m_table.get_cell_count());
    EXPECT_EQ(nullptr, m_table.get_field(0));
    EXPECT_EQ(nullptr, m_table.get_row(0));
    EXPECT_EQ(nullptr, m_table.get_cell_at(0));
    EXPECT_EQ(nullptr, m_table.get_cell(0, 0));
}

TEST_F(QueryResult, CellsAreAddressedByColumnAndRow)
{
    ov_test_fill(m_table, {"Name", "Total", "Tag"}, kTwoRows);
    // Row 1 of three columns starts at cell 3, so column 2 is cell 1 * 3 + 2 = 5.
    EXPECT_EQ(m_table.get_cell_at(5), m_table.get_cell(2, 1));
    EXPECT_EQ("y", m_table.get_cell(2, 1)->get_value());
    EXPECT_EQ("2", m_table.get_cell(1, 1)->get_value());
    EXPECT_EQ(nullptr, m_table.get_cell(0, 2));
    EXPECT_EQ(nullptr, m_table.get_cell(3, 0)); // not the first cell of the next row
    // Column -1 of row 1 would work out as cell 2, which exists, so the column needs its own check
    // besides that of the flat index.
    EXPECT_EQ(nullptr, m_table.get_cell(-1, 1));
    EXPECT_EQ(nullptr, m_table.get_cell_at(6));
    EXPECT_EQ(nullptr, m_table.get_field(-1));
    EXPECT_EQ("Tag", m_table.get_field(2)->get_title());
}

TEST_F(QueryResult, AssignedTableOutlivesTheResetOfItsSource)
{
    ov_test_fill(m_table, {"Name", "Total", "Tag"}, kTwoRows);
    OvQueryResult copy;
    copy = m_table;
    EXPECT_TRUE(copy == m_table);
    const OvQueryResult constructed(m_table);
    EXPECT_TRUE(constructed == m_table);
    // Empties the source completely. The copy must own its columns, rows and cells, or the checks
    // below would read released or cleared data.
    m_table.reset(true);
    EXPECT_FALSE(copy == m_table);
    EXPECT_EQ(kTwoRows, ov_test_cells(copy));
    EXPECT_EQ((std::vector<int>{1, 2}), ov_test_row_ids(copy));
    EXPECT_EQ("Total", copy.get_field(1)->get_title());
}

TEST_F(QueryResult, EqualityLooksAtEveryColumnRowAndCell)
{
    ov_test_fill(m_table, {"Name", "Total", "Tag"}, kTwoRows);
    OvQueryResult other;
    ov_test_fill(other, {"Name", "Total", "Tag"}, {{"a", "1", "x"}, {"b", "2", "z"}});
    EXPECT_FALSE(other == m_table);
    OvQueryResult otherIds;
    // Titles and cells are the same here; the last argument gives the rows other ids, and that
    // alone must make the tables differ.
    ov_test_fill(otherIds, {"Name", "Total", "Tag"}, kTwoRows, 5);
    EXPECT_FALSE(otherIds == m_table);
    OvQueryResult otherTitle;
    ov_test_fill(otherTitle, {"Name", "Sum", "Tag"}, kTwoRows);
    EXPECT_FALSE(otherTitle == m_table);
}

TEST_F(QueryResult, ResetKeepsUnconsumedEntriesUnlessFull)
{
    ov_test_fill(m_table, {"Name"}, {{"a"}});
    std::string text = ov_test_written(m_table);
    // Puts an additional entry just after the first line, inside the table's own block. The table
    // has no use for it, so it stays behind as one unconsumed entry.
    text.insert(text.find('\n') + 1, "!Extra!kept\n");
    ASSERT_EQ(OvErrC_ok, m_table.read_from_string(text));
    ASSERT_EQ(1, m_table.read_entry_count());
    // A partial reset drops columns and cells but keeps the unconsumed entry; only the full reset
    // below removes that as well.
    m_table.reset(false);
    EXPECT_EQ(0, m_table.get_field_count());
    EXPECT_EQ(0, m_table.get_cell_count());
    EXPECT_EQ(1, m_table.read_entry_count());
    m_table.reset(true);
    EXPECT_EQ(0, m_table.read_entry_count());
}

TEST_F(QueryResult, SwapRowsMovesIdsAndCellsOrNothing)
{
    struct Case {
        int a;
        int b;
        bool swaps;
    };
    // A row swapped with itself, an index below 0 and an index one past the last row must leave
    // the table alone. Only the last case names two different existing rows.
    const Case kCases[] = {{1, 1, false}, {-1, 0, false}, {0, 2, false}, {0, 1, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.a) + " " + std::to_string(c.b));
        OvQueryResult table;
        ov_test_fill(table, {"Name", "Total", "Tag"}, kTwoRows);
        table.swap_rows(c.a, c.b);
        if (c.swaps) {
            // Ids and cells have to move together, since a row's id is tied to its cells by
            // position alone.
            EXPECT_EQ((OvTestTexts{{"b", "2", "y"}, {"a", "1", "x"}}), ov_test_cells(table));
            EXPECT_EQ((std::vector<int>{2, 1}), ov_test_row_ids(table));
        } else {
            EXPECT_EQ(kTwoRows, ov_test_cells(table));
            EXPECT_EQ((std::vector<int>{1, 2}), ov_test_row_ids(table));
        }
    }
}

TEST_F(QueryResult, DateRangeFieldAddsOneColumnPerPeriod)
{
    // Steps of one month from 1 January to 15 March start on 1 January, 1 February and 1 March, so
    // the field becomes three columns. The last period counts although the range ends within it.
    // The title is a date format, filled in from each period.
    const OvQueryField monthly("%b-%Y", "T", "Amount", "Format=%.2f", OvQueryField::DateRange,
                               utc_text(2013, 1, 1), utc_text(2013, 3, 15), "1 month");
    ASSERT_EQ(OvErrC_ok, m_table.add_column(&monthly));
    ASSERT_EQ(3, m_table.get_field_count());
    const char* const titles[] = {"Jan-2013", "Feb-2013", "Mar-2013"};
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(titles[c]);
        const OvQueryField& column = *m_table.get_field(c);
        EXPECT_EQ(titles[c], column.get_title());
        EXPECT_EQ("T", column.get_object_text());
        EXPECT_EQ("Amount", column.get_field());
        EXPECT_EQ("%.2f", column.get_qualifier(OvQueryCond::qualifier_format));
        // Each column carries the start of its own period as a qualifier, besides the format taken
        // over from the field.
        EXPECT_FALSE(column.get_qualifier(OvQueryCond::qualifier_start).empty());
    }
    // With a range set but a type other than DateRange, add_column reports success and adds no
    // column.
    for (int type : {OvQueryField::Plain, OvQueryField::Number}) {
        SCOPED_TRACE(type);
        OvQueryResult table;
        const OvQueryField other("%b", "T", "Amount", "", type, utc_text(2013, 1, 1),
                                 utc_text(2013, 3, 15), "1 month");
        EXPECT_EQ(OvErrC_ok, table.add_column(&other));
        EXPECT_EQ(0, table.get_field_count());
    }
    // A field without a range is added as a single column equal to the field itself.
    const OvQueryField plain("Name", "A", "Name");
    ASSERT_EQ(OvErrC_ok, m_table.add_column(&plain));
    EXPECT_TRUE(*m_table.get_field(3) == plain);
}

TEST_F(QueryResult, UnreadableRangeIsPassedOn)
{
    const OvQueryField broken("%b", "T", "Amount", "", OvQueryField::DateRange, "not a date",
                              utc_text(2013, 3, 15), "1 month");
    // The start cannot be read as a date. The error comes back as the return value, and the table
    // stays without columns.
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_InvalidValue),
              m_table.add_column(&broken));
    EXPECT_EQ(0, m_table.get_field_count());
}

TEST_F(QueryResult, WrittenTableReadsBackEqualThroughTheRegistry)
{
    const OvQueryField monthly("%b", "T", "Amount", "", OvQueryField::DateRange,
                               utc_text(2013, 1, 1), utc_text(2013, 2, 15), "1 month");
    m_table.add_column(&monthly);
    // January and February give two columns and Name a third, which matches the three texts in
    // each row. The texts hold quotes, a comma and a line break, and the second row is all empty,
    // to test escaping and empty cells.
    ov_test_fill(m_table, {"Name"}, {{"Jan \"q\"", "1,5", "line\nbreak"}, {"", "", ""}});
    std::ostringstream out;
    out << m_table;
    const std::string text = out.str();
    // Columns are written before row ids and row ids before cells.
    EXPECT_LT(text.find("{OvQueryField"), text.find("{OvQueryId"));
    EXPECT_LT(text.find("{OvQueryId"), text.find("{OvQueryCell"));
    const std::unique_ptr<OvObject> read = ov_test_read_back(text);
    const auto* back = dynamic_cast<const OvQueryResult*>(read.get());
    ASSERT_NE(nullptr, back);
    // Compares columns, ids and cells; the next check compares the texts again so that a failure
    // prints them.
    EXPECT_TRUE(*back == m_table);
    EXPECT_EQ(ov_test_cells(m_table), ov_test_cells(*back));
}

TEST_F(QueryResult, BlockOfAnotherClassInPlaceOfACellIsRefused)
{
    return_on_all();
    ov_test_fill(m_table, {"Name"}, {{"a"}});
    std::string text = ov_test_written(m_table);
    const size_t cell = text.find("{OvQueryCell");
    ASSERT_NE(std::string::npos, cell);
    // Changes only the class name that opens the first cell's block. The text is still well
    // formed, but a row id now stands where a cell is due.
    text.replace(cell, std::string("{OvQueryCell").size(), "{OvQueryId");
    OvQueryResult read;
    EXPECT_TRUE(ov_err_is_error(read.read_from_string(text)));
    EXPECT_EQ(0u, ov_err_get_details().find("Object read failed."));
}

TEST_F(QueryResult, DumpShowsEveryElement)
{
    ov_test_fill(m_table, {"Name"}, {{"hello"}});
    std::ostringstream out;
    m_table.dump(out, 0);
    const std::string dump = out.str();
    EXPECT_EQ(0u, dump.find("OvQueryResult"));
    for (const char* part : {"field[0]", "id[0]", "cell[0]", "hello", "Base Class"})
        EXPECT_NE(std::string::npos, dump.find(part)) << part;
}
