/*
 * Checks the steps that turn a result table into a summary and the export of that table as CSV.
 * Each step works on what the last one left, so order matters: running sums across the columns,
 * then the total row, then group rows for labels with a shared prefix, then the sort. Numbers are
 * taken from the cells and sums are written back as formatted text, so most tests compare texts.
 * The export tests write into a temporary directory and compare the bytes of the file.
 */
#include "ovqueryresult.h"
#include "ovtesterror.h"
#include "ovtestlocale.h"
#include "ovtestquery.h"
#include "ovtestresult.h"
#include "textutils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvalin;

namespace {

const std::string kTotal = "\xce\xa3 Total"; // begins above 127, so it sorts last
const std::string kTwoDecimals = "%.2f";
constexpr int kDatabaseId = 0;

// Reads in binary mode so that line breaks are compared as written. A file that cannot be opened
// gives an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

class QueryTotals : public OvErrorFixture
{
protected:
    OvQueryResult m_table;
};

TEST_F(QueryTotals, TotalRowOfAnEmptyTableHoldsZeros)
{
    ov_test_fill(m_table, {"Name", "Jan", "Feb"}, {});
    // The arguments are the labels for the first columns, the number format, a flag that leaves
    // the sums blank, a flag that says whether a total row is wanted at all, and the id of the new
    // row.
    EXPECT_EQ(OvErrC_ok, m_table.add_total_row({"T"}, kTwoDecimals, false, true, 42));
    EXPECT_EQ((OvTestTexts{{"T", "0.00", "0.00"}}), ov_test_cells(m_table));
    EXPECT_EQ((std::vector<int>{42}), ov_test_row_ids(m_table));
}

TEST_F(QueryTotals, TotalRowSumsEveryColumnAfterTheLabels)
{
    // A text counts with the number it starts with, and as 0 if there is none. Jan is 12 + 3.5 + 0
    // = 15.50 and Feb is 1 - 0.25 + 0 = 0.75.
    ov_test_fill(m_table, {"Name", "Jan", "Feb"},
                 {{"a", "12abc", "1"}, {"b", " 3.5", "-0.25"}, {"c", "abc", ""}});
    m_table.add_total_row({kTotal}, kTwoDecimals, false, true, kDatabaseId);
    EXPECT_EQ((std::vector<std::string>{kTotal, "15.50", "0.75"}), ov_test_cells(m_table)[3]);
    // Labels beyond the columns are ignored.
    m_table.add_total_row({"L0", "L1", "L2", "L3"}, kTwoDecimals, false, true, kDatabaseId);
    EXPECT_EQ((std::vector<std::string>{"L0", "L1", "L2"}), ov_test_cells(m_table)[4]);
    // Three data rows and two total rows of three cells each. The fourth label must not add a
    // cell, or all later rows would be shifted.
    EXPECT_EQ(15, m_table.get_cell_count());
}

TEST_F(QueryTotals, BlankTotalRowAndNoTotalRow)
{
    ov_test_fill(m_table, {"Name", "Jan", "Feb"}, {{"a", "1", "2"}});
    m_table.add_total_row({"T"}, kTwoDecimals, true, true, 7);
    EXPECT_EQ((std::vector<std::string>{"T", "", ""}), ov_test_cells(m_table)[1]);
    const OvQueryResult before = m_table;
    // With the last flag false the call succeeds and changes nothing.
    EXPECT_EQ(OvErrC_ok, m_table.add_total_row({"T"}, kTwoDecimals, false, false, 7));
    EXPECT_TRUE(before == m_table);
}

TEST_F(QueryTotals, RunningSumsAddTheFormattedCellToTheLeft)
{
    ov_test_fill(m_table, {"Name", "A", "B", "C"}, {{"x", "1", "2", "3"}, {"y", "1.5", "", "x"}});
    // Column 1 is where the sums start, and it keeps its text unformatted. In row x, B becomes 1 +
    // 2 = 3.00 and C becomes 3 + 3 = 6.00. In row y the empty cell and the "x" count as 0, so 1.50
    // is carried to the end.
    EXPECT_EQ(OvErrC_ok, m_table.accumulate(OvQueryResult::Cumulative, 1, kTwoDecimals));
    EXPECT_EQ((OvTestTexts{{"x", "1", "3.00", "6.00"}, {"y", "1.5", "1.50", "1.50"}}),
              ov_test_cells(m_table));

    OvQueryResult rounded;
    ov_test_fill(rounded, {"A", "B", "C"}, {{"0.4", "0.4", "0.4"}});
    rounded.accumulate(OvQueryResult::Cumulative, 0, "%.0f");
    // The third adds 0.4 to the rounded 1, not to 0.8.
    EXPECT_EQ((OvTestTexts{{"0.4", "1", "1"}}), ov_test_cells(rounded));

    OvQueryResult unchanged;
    ov_test_fill(unchanged, {"A", "B"}, {{"1", "2"}});
    // Column 1 is the last one, so there is no cell to its right to add to. The mode 2 in the next
    // call changes nothing either.
    unchanged.accumulate(OvQueryResult::Cumulative, 1, kTwoDecimals);
    unchanged.accumulate(2, 0, kTwoDecimals);
    EXPECT_EQ((OvTestTexts{{"1", "2"}}), ov_test_cells(unchanged));
}

TEST_F(QueryTotals, GroupRowsSumLabelsSharingAPrefix)
{
    // Two labels start with "Food:", so they get a group row with 1 + 2 = 3 and 10 + 20 = 30.
    // "Car:Fuel" shares its prefix with no other row and "Rent" has no separator, so neither gives
    // a group.
    ov_test_fill(m_table, {"Name", "Jan", "Feb"},
                 {{"Food:Bread", "1", "10"},
                  {"Food:Milk", "2", "20"},
                  {"Car:Fuel", "4", "40"},
                  {"Rent", "8", "80"}});
    EXPECT_EQ(OvErrC_ok, m_table.accumulate(OvQueryResult::Aggregate, 1, kTwoDecimals));
    ASSERT_EQ(5, m_table.get_row_count());
    EXPECT_EQ((std::vector<std::string>{"Food:", "3.00", "30.00"}), ov_test_cells(m_table)[4]);
    // Group rows have no id from the data; they get negative ones, -10 for the first and -20 for
    // the next.
    EXPECT_EQ(-10, m_table.get_row(4)->get_id(0));
    // Groups are appended at the end. Sorting by label puts each one just above its members,
    // because "Food:" is the start of "Food:Bread".
    m_table.sort_rows(0);
    EXPECT_EQ((std::vector<int>{3, -10, 1, 2, 4}), ov_test_row_ids(m_table));
}

TEST_F(QueryTotals, NestedPrefixesEachFormAGroup)
{
    ov_test_fill(m_table, {"Name", "N"}, {{"A:B:x", "1"}, {"A:B:y", "2"}, {"A:c", "4"}});
    // "A:" takes all three rows, 1 + 2 + 4 = 7, and "A:B:" the first two, 1 + 2 = 3. Group rows
    // are not summed into other groups, or "A:" would come to 10.
    m_table.accumulate(OvQueryResult::Aggregate, 1, "%.0f");
    EXPECT_EQ(
        (OvTestTexts{{"A:B:x", "1"}, {"A:B:y", "2"}, {"A:c", "4"}, {"A:", "7"}, {"A:B:", "3"}}),
        ov_test_cells(m_table));
    EXPECT_EQ((std::vector<int>{1, 2, 3, -10, -20}), ov_test_row_ids(m_table));
}

TEST_F(QueryTotals, PrefixOfTheSameRowsFormsOneGroup)
{
    // Both labels also share "2024-01 ", but that prefix covers the same two rows as "2024-", so
    // only the shorter one gives a group.
    ov_test_fill(m_table, {"Name", "N"}, {{"2024-01 rent", "1"}, {"2024-01 food", "2"}});
    m_table.accumulate(OvQueryResult::Aggregate, 1, "%.0f");
    EXPECT_EQ((OvTestTexts{{"2024-01 rent", "1"}, {"2024-01 food", "2"}, {"2024-", "3"}}),
              ov_test_cells(m_table));
}

TEST_F(QueryTotals, NoSharedSeparatorPrefixNoGroup)
{
    // No rows at all; labels that share "Q" but no separator; and labels that end in a separator
    // but have different prefixes.
    const OvTestTexts cases[] = {{}, {{"Q1x", "1"}, {"Q2x", "2"}}, {{"Car:", "1"}, {"Food:", "2"}}};
    for (const OvTestTexts& rows : cases) {
        OvQueryResult table;
        ov_test_fill(table, {"Name", "N"}, rows);
        table.accumulate(OvQueryResult::Aggregate, 1, kTwoDecimals);
        EXPECT_EQ(rows, ov_test_cells(table));
    }
}

TEST_F(QueryTotals, AccentedLettersBelongToTheirWord)
{
    // In UTF-8 an accented letter takes two bytes, and é and è share the first. "Café" and "Cafè"
    // thus have four equal bytes, and if that first byte counted as a separator, a group label
    // would end in half a letter.
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        OvTestTexts groups; // label and sum of each group row, in order
    };
    // The labels are UTF-8; row i holds 10 to the power i, so a sum tells which rows it took.
    const Case cases[] = {
        {"accented word", {"Café:Pain", "Café:Lait", "Cafè:Vin"}, {{"Café:", "11"}}},
        {"accents before and after the separator",
         {"Créditos:Banco", "Créditos:Caja", "Crème:Brûlée"},
         {{"Créditos:", "11"}}},
        {"accented first letters", {"Über:a", "Öl:b", "Ärger"}, {}},
        {"plain labels beside accented ones",
         {"Food:Bread", "Café", "Food:Milk", "Cafè"},
         {{"Food:", "101"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OvTestTexts rows;
        std::string number = "1";
        for (const std::string& label : c.labels) {
            rows.push_back({label, number});
            // Adding a zero multiplies by ten, so the rows hold 1, 10, 100 and so on. A sum of 101
            // means the first and third rows.
            number += "0";
        }
        OvQueryResult table;
        ov_test_fill(table, {"Name", "N"}, rows);
        table.accumulate(OvQueryResult::Aggregate, 1, "%.0f");
        const OvTestTexts cells = ov_test_cells(table);
        // Group rows are appended after the input rows, so everything past rows.size() is a group.
        EXPECT_EQ(c.groups,
                  OvTestTexts(cells.begin() + static_cast<long>(rows.size()), cells.end()));
    }
}

TEST_F(QueryTotals, SummaryOrderRunningSumsTotalGroupsSort)
{
    ov_test_fill(m_table, {"Name", "Jan", "Feb"},
                 {{"Food:Milk", "1", "2"}, {"Car", "5", "5"}, {"Food:Bread", "3", "4"}});
    // Running sums come first, so the total and the groups add up accumulated values: Feb becomes
    // 3.00, 10.00 and 7.00.
    m_table.accumulate(OvQueryResult::Cumulative, 1, kTwoDecimals);
    // Added before the groups. The total takes every row present, so after the groups the food
    // rows would count twice and Feb would show 30.00 in place of 20.00.
    m_table.add_total_row({kTotal}, kTwoDecimals, false, true, kDatabaseId);
    m_table.accumulate(OvQueryResult::Aggregate, 1, kTwoDecimals);
    m_table.sort_rows(0);
    const OvTestTexts expected = {
        {"Car", "5", "10.00"},      {"Food:", "4.00", "10.00"}, {"Food:Bread", "3", "7.00"},
        {"Food:Milk", "1", "3.00"}, {kTotal, "9.00", "20.00"},
    };
    EXPECT_EQ(expected, ov_test_cells(m_table));
    // The total's label starts with a byte above 127, so it stays below all the plain labels after
    // the sort.
    EXPECT_EQ((std::vector<int>{2, -10, 3, 1, kDatabaseId}), ov_test_row_ids(m_table));
}

TEST_F(QueryTotals, SortIsByUnsignedBytesAndStable)
{
    ov_test_fill(m_table, {"Name", "Key"},
                 {{"b", "k1"},
                  {"\xc3\xa9t\xc3\xa9", "k2"},
                  {"Food:Bread", "k3"},
                  {"9", "k4"},
                  {"B", "k5"},
                  {"10", "k6"},
                  {"Food:", "k7"},
                  {"b", "k0"}});
    m_table.sort_rows(0);
    // Labels are compared as text, so "10" comes before "9", and capitals come before small
    // letters. The two rows labelled "b" keep their order, 1 before 8. The accented label starts
    // with byte 0xc3, which would sort first if bytes were compared as signed.
    EXPECT_EQ((std::vector<int>{6, 4, 5, 7, 3, 1, 8, 2}), ov_test_row_ids(m_table));
    EXPECT_EQ("k1", m_table.get_cell(1, 5)->get_value()); // cells move with their rows
    m_table.sort_rows(1);
    EXPECT_EQ((std::vector<int>{8, 1, 2, 3, 4, 5, 6, 7}), ov_test_row_ids(m_table));
    EXPECT_EQ("b", m_table.get_cell(0, 0)->get_value());
    const OvQueryResult before = m_table;
    // A column outside the table leaves the order as it is.
    m_table.sort_rows(2);
    m_table.sort_rows(-1);
    EXPECT_TRUE(before == m_table);
}

TEST_F(QueryTotals, MissingCellsReadAsEmpty)
{
    // A run that failed half way: three rows, but only the first row's cells and one more.
    ov_test_fill(m_table, {"Name", "N"}, {{"b:x", "1"}, {"b:y"}, {}});
    // The rows have 2, 1 and 0 cells, so cells cannot be assumed to number rows times columns.
    ASSERT_EQ(3, m_table.get_cell_count());
    m_table.sort_rows(0);
    // The third row has no label, which compares as empty and sorts first. After the sort each row
    // must still lack the same cells as before.
    EXPECT_EQ((std::vector<int>{3, 1, 2}), ov_test_row_ids(m_table));
    EXPECT_EQ((OvTestTexts{{"<missing>", "<missing>"}, {"b:x", "1"}, {"b:y", "<missing>"}}),
              ov_test_cells(m_table));
    // Starting at column 0, the label "b:x" counts as 0, so its neighbour becomes 0 + 1 = 1. A
    // missing cell is not filled in.
    m_table.accumulate(OvQueryResult::Cumulative, 0, "%.0f");
    m_table.accumulate(OvQueryResult::Aggregate, 1, "%.0f");
    // This total is added after the groups, so it takes in both the row "b:x" and the group "b:",
    // 1 + 1 = 2.
    m_table.add_total_row({"T"}, "%.0f", false, true, 0);
    EXPECT_EQ((OvTestTexts{{"<missing>", "<missing>"},
                           {"b:x", "1"},
                           {"b:y", "<missing>"},
                           {"b:", "1"},
                           {"T", "2"}}),
              ov_test_cells(m_table));
}

TEST_F(QueryTotals, NumbersIgnoreTheUserLocale)
{
    // With a decimal comma in force, the C library's own conversions would stop reading "1.25" at
    // the point and would print a comma. Both reading and writing have to avoid that for 1.25 +
    // 2.5 to give "3.75".
    OvTestCommaLocale comma;
    if (!comma.name())
        GTEST_SKIP() << "no locale with a decimal comma installed";
    ov_test_fill(m_table, {"Name", "N"}, {{"a", "1.25"}, {"b", "2.5"}});
    m_table.add_total_row({"T"}, kTwoDecimals, false, true, 0);
    EXPECT_EQ("3.75", m_table.get_cell(1, 2)->get_value());
}

// Every test gets a new fixture and with it a directory of its own, which QTemporaryDir removes at
// the end.
class QueryExport : public OvErrorFixture
{
protected:
    std::string path(const std::string& name) const
    {
        return (m_dir.path() + "/").toStdString() + name;
    }

    QTemporaryDir m_dir;
    OvQueryResult m_table;
};

TEST_F(QueryExport, WritesTitlesAndOneQuotedLinePerRow)
{
    ov_test_fill(m_table, {"Name", "Total"}, {{"a", "1"}, {"say \"hi\", then", "2\n3"}});
    const std::string file = path("out.csv");
    ASSERT_EQ(OvErrC_ok, m_table.export_csv(file));
    // Every field is quoted, also plain numbers. A quote inside a field is doubled, and a line
    // break stays as it is within the quotes, so a row may span several lines of the file.
    EXPECT_EQ("\"Name\",\"Total\"\n\"a\",\"1\"\n\"say \"\"hi\"\", then\",\"2\n3\"\n",
              read_file(file));
}

TEST_F(QueryExport, ExportedLineReadsBackIntoTheSameColumns)
{
    ov_test_fill(m_table, {"Name", "Note", "Total"}, {{"a,b", "\"quoted\"", "-1.50"}});
    const std::string file = path("out.csv");
    ASSERT_EQ(OvErrC_ok, m_table.export_csv(file));
    // Reading line by line works here because no field holds a line break.
    std::ifstream in(file);
    std::string line;
    std::vector<std::string> fields;
    std::getline(in, line);
    ov_split_csv(line, fields);
    EXPECT_EQ((std::vector<std::string>{"Name", "Note", "Total"}), fields);
    std::getline(in, line);
    ov_split_csv(line, fields);
    EXPECT_EQ((std::vector<std::string>{"a,b", "\"quoted\"", "-1.50"}), fields);
}

TEST_F(QueryExport, TableWithoutRowsGivesTitleAndEmptyLine)
{
    ov_test_fill(m_table, {"Name", "Total"}, {});
    const std::string file = path("empty.csv");
    ASSERT_EQ(OvErrC_ok, m_table.export_csv(file));
    // The empty second line is part of the expected output for a table without rows.
    EXPECT_EQ("\"Name\",\"Total\"\n\n", read_file(file));
}

TEST_F(QueryExport, ReplacesAnOldFileWhole)
{
    const std::string file = path("old.csv");
    // The old file is much longer than the new text, so any part not cut off would show. The
    // unnamed stream closes at the end of this statement, before the export opens the file.
    std::ofstream(file) << std::string(1000, 'x');
    ov_test_fill(m_table, {"N"}, {{"1"}});
    ASSERT_EQ(OvErrC_ok, m_table.export_csv(file));
    EXPECT_EQ("\"N\"\n\"1\"\n", read_file(file));
}

TEST_F(QueryExport, UncreatableFileIsAMessage)
{
    ov_test_fill(m_table, {"N"}, {{"1"}});
    // Three ways to fail: the directory does not exist, the path is itself a directory, and the
    // name is empty.
    for (const std::string& file :
         {path("missing/out.csv"), m_dir.path().toStdString(), std::string()}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_FileCreate),
                  m_table.export_csv(file));
        EXPECT_EQ("Could not create the file " + file, ov_err_get_message());
    }
}

TEST_F(QueryExport, ReadOnlyFileIsLeftAsItWas)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes read-only files";
    const std::string file = path("locked.csv");
    std::ofstream(file) << "keep";
    // Only the file is read-only and its directory stays writable, so this also rules out an
    // export that puts a new file in place of the old one.
    ASSERT_EQ(0, chmod(file.c_str(), S_IRUSR));
    ov_test_fill(m_table, {"N"}, {{"1"}});
    EXPECT_EQ(ov_test_err_value(kTestSeverityMessage, OvErrC_FileCreate), m_table.export_csv(file));
    // The failed export must not have cut the file short before giving up.
    EXPECT_EQ("keep", read_file(file));
}

TEST_F(QueryTotals, CellsCarryingTheirNumbersTotalAsTextCellsDo)
{
    // Cells as a summary writes them, with the number each text reads as, beside cells other
    // producers wrote as text alone, texts that are no number and a missing cell.
    const OvTestTexts rows = {{"Food:Milk", "1.10", "n/a", "2.675"},
                              {"Food:Bread", "0.20", "3.30", ""},
                              {"Car:Fuel", "-0.30", "1e2", "4.05"},
                              {"Car:Tax", "12abc", "0.1", "0.2"}};
    // Builds the same texts twice: with numbers set, some cells also carry their value, otherwise
    // all hold text alone.
    const auto build = [&](OvQueryResult& table, bool numbers) {
        ov_test_fill(table, {"Name", "A", "B", "C"}, {});
        for (size_t r = 0; r < rows.size(); ++r) {
            auto* row = new OvQueryId;
            row->add_id(static_cast<int>(r) + 1);
            table.add_row(row);
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const std::string& text = rows[r][c];
                bool number = false;
                const double value = ov_text_to_double(text, 0.0, &number);
                // Every other cell of text alone; the last row's last cell missing.
                if (r + 1 == rows.size() && c + 1 == rows[r].size())
                    break;
                // Cells alternate like a chessboard. In row 1, "0.20" at column 1 carries its
                // number because 1 + 1 is even, while "3.30" beside it is text alone. A column
                // thus mixes both kinds of cell.
                table.add_cell(numbers && number && (r + c) % 2 == 0 ? new OvQueryCell(text, value)
                                                                     : new OvQueryCell(text));
            }
        }
    };
    for (const bool cumulative : {false, true}) {
        SCOPED_TRACE(cumulative);
        OvQueryResult carried;
        OvQueryResult plain;
        build(carried, true);
        build(plain, false);
        // Both tables go through the same steps, so any difference must come from the carried
        // numbers.
        for (OvQueryResult* table : {&carried, &plain}) {
            if (cumulative)
                table->accumulate(OvQueryResult::Cumulative, 1, kTwoDecimals);
            table->add_total_row({kTotal}, kTwoDecimals, false, true, kDatabaseId);
            table->accumulate(OvQueryResult::Aggregate, 1, kTwoDecimals);
        }
        EXPECT_EQ(ov_test_cells(plain), ov_test_cells(carried));
        // Equality must not depend on whether a cell carries its number.
        EXPECT_TRUE(plain == carried);
        const OvTestTexts cells = ov_test_cells(carried);
        ASSERT_EQ(7u, cells.size()); // the rows, TOTAL, then "Car:" and "Food:"
        if (!cumulative) {
            // A is 1.10 + 0.20 - 0.30 + 12 = 13.00 and B is 0 + 3.30 + 100 + 0.1 = 103.40. C adds
            // 2.675 and 4.05, with the empty and the missing cell as 0. That is 6.725 on paper,
            // but the doubles lie slightly below it, so it prints as 6.72. Rounding the cells to
            // two decimals before adding could change this result.
            EXPECT_EQ((std::vector<std::string>{kTotal, "13.00", "103.40", "6.72"}), cells[4]);
        }
    }
}
