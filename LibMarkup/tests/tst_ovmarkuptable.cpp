/*
 * Exercises a markup table through its public calls: writing past an edge grows it, negative
 * positions are ignored, and reads outside it give an empty string. Most tests build a fresh
 * table, change it and compare counts, cells or the printed text. The last test covers the printed
 * text and equality of an image instead.
 */
#include "ovmarkupimage.h"
#include "ovmarkuptable.h"
#include "ovtestmarkup.h"

#include <sstream>
#include <string>

using namespace Orvalin;

namespace {

class MarkupTable : public OvMarkupFixture
{
};

} // namespace

TEST_F(MarkupTable, SetCellGrowsTitlesAndEveryRow)
{
    OvMarkupTable table;
    // The column comes before the row: column 2 and row 1 give 3 titles and 2 rows.
    table.set_cell("x", 2, 1);
    ASSERT_EQ(3, table.get_title_count());
    ASSERT_EQ(2, table.get_row_count());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(row == 1 && column == 2 ? "x" : "", table.get_cell(column, row));

    // A title past the last column widens the rows too: index 4 makes five columns, and both rows
    // below print five cells.
    table.set_title("E", 4);
    EXPECT_EQ(5, table.get_title_count());
    EXPECT_EQ("E", table.get_title(4));
    std::ostringstream out;
    out << table;
    EXPECT_EQ("OvMarkupTable\n"
              " Title: ||||E|\n"
              " Row0:  |||||\n"
              " Row1:  ||x|||\n",
              out.str());
}

TEST_F(MarkupTable, NegativePositionsChangeNothing)
{
    OvMarkupTable table;
    table.set_title("T", -1);
    table.set_cell("c", -1, 0);
    table.set_cell("c", 0, -1);
    EXPECT_EQ(0, table.get_title_count());
    EXPECT_EQ(0, table.get_row_count());
}

TEST_F(MarkupTable, ReadsOutsideTheTableAreEmpty)
{
    OvMarkupTable table;
    table.set_title("A", 0);
    table.set_title("B", 1);
    table.set_cell("a0", 0, 0);
    table.set_cell("b0", 1, 0);
    struct Case {
        int column;
        int row;
        const char* cell;
    };
    // The table is two columns by one row, so column 2 and row 1 are the first positions past its
    // ends.
    const Case kCases[] = {
        {0, 0, "a0"}, {1, 0, "b0"}, {-1, 0, ""}, {2, 0, ""}, {0, -1, ""}, {0, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(c.cell, table.get_cell(c.column, c.row));
    }
    EXPECT_EQ("", table.get_title(-1));
    EXPECT_EQ("", table.get_title(2));
    EXPECT_EQ("B", table.get_title(1));
}

TEST_F(MarkupTable, CopyResetAndEquality)
{
    OvMarkupTable table;
    table.set_cell("v", 1, 1);
    OvMarkupTable copy(table);
    EXPECT_TRUE(copy == table);
    // The copy must hold its own cells: writing "w" there may not reach the original's "v".
    copy.set_cell("w", 1, 1);
    EXPECT_FALSE(copy == table);
    EXPECT_EQ("v", table.get_cell(1, 1));
    copy.reset(false);
    EXPECT_EQ(0, copy.get_title_count());
    EXPECT_EQ(0, copy.get_row_count());
}

TEST_F(MarkupTable, ImageDumpShowsTheName)
{
    OvMarkupImage image("pic.png");
    std::ostringstream out;
    out << image;
    EXPECT_EQ("OvMarkupImage\n imageName: pic.png\n Base Class\n", out.str());
    EXPECT_TRUE(OvMarkupImage("pic.png") == image);
    EXPECT_FALSE(OvMarkupImage("other.png") == image);
}
