/*
 * Checks how an OvQueryResultQt shows its query result in a QTableWidget through rebuilds,
 * sorting, selection, copying and CSV export. The usual path is that fill replaces the fields and
 * rows in the base class part, fill_table rebuilds the table from them, and the test reads the
 * items back. Table items and row headers carry the index of their result row under Qt::UserRole,
 * which ties a table row to its data after sorting has moved it. Settings made on the view outlast
 * fill, so a test may make them first, but the table shows them only after the next fill_table.
 */
#include "fileutils.h"
#include "ovquerycell.h"
#include "ovqueryfield.h"
#include "ovqueryid.h"
#include "ovqueryresultqt.h"
#include "ovtestdialogdriver.h"
#include "ovtestguifixture.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Orvalin;

namespace {

using QueryResultQt = OvGuiFixture;

// One result row: its object id (none when below 0) and one text per field.
struct Row {
    int id;
    std::vector<std::string> cells;
};

// Replaces the result part with the titled fields and the rows.
void fill(OvQueryResultQt& view, const std::vector<std::string>& titles,
          const std::vector<Row>& rows)
{
    // The qualified call resets only the base class part. Settings of the Qt class, such as the
    // headers column and the selected ids, must stay, because tests make them before they call
    // fill.
    view.OvQueryResult::reset(false);
    for (const std::string& title : titles) {
        const OvQueryField field(title, "A", title);
        // A fatal assertion in a helper leaves only the helper, so after a failure here the
        // calling test goes on with a result that is partly filled.
        ASSERT_EQ(OvErrC_ok, view.add_column(&field));
    }
    for (const Row& row : rows) {
        // Ids and cells are allocated here and handed over to the result; the helper keeps no
        // pointer and deletes nothing.
        auto* ids = new OvQueryId();
        if (row.id >= 0)
            ids->add_id(row.id);
        // The row has to be added before its cells, because add_cell takes no row number. A row
        // given fewer texts than there are titles simply ends early.
        view.add_row(ids);
        for (const std::string& text : row.cells)
            view.add_cell(new OvQueryCell(text));
    }
}

// Names "r<i>" with i running down from count, ids 100 + i, and a third column counting up.
std::vector<Row> numbered_rows(int count, const std::string& tag)
{
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        // With a count of 60 the first row is id 100, "r160", "1000" and the last is id 159,
        // "r101", "1059". Names fall while the third column rises, so the two columns sort in
        // opposite directions, and the constant number of digits makes text order agree with
        // number order.
        const std::string n = std::to_string(100 + count - i);
        rows.push_back({100 + i, {"r" + n, tag, std::to_string(1000 + i)}});
    }
    return rows;
}

QStringList column_texts(QTableWidget* table, int column)
{
    QStringList texts;
    // A cell without an item adds a null string, so the list has one entry for each table row and
    // its positions stay row numbers.
    for (int r = 0; r < table->rowCount(); ++r)
        texts << (table->item(r, column) ? table->item(r, column)->text() : QString());
    return texts;
}

// The result-row index the items of a table row carry.
int result_row(QTableWidget* table, int row)
{
    // Column 0 must have an item in this row; a row whose first shown cell is missing cannot be
    // asked.
    return table->item(row, 0)->data(Qt::UserRole).toInt();
}

TEST_F(QueryResultQt, EmptyResultGivesAnEmptyTable)
{
    OvQueryResultQt view;
    // Nothing was filled in before, so this is a rebuild with neither fields nor rows, and it has
    // to count as a success.
    EXPECT_EQ(OvErrC_ok, view.fill_table());
    QTableWidget* table = view.get_table();
    EXPECT_EQ(0, table->rowCount());
    EXPECT_EQ(0, table->columnCount());
    EXPECT_EQ(0, table->verticalScrollBar()->maximum());
    EXPECT_EQ(0, table->horizontalScrollBar()->maximum());
    EXPECT_EQ(QStringLiteral("OvQueryResultQt"), view.objectName());
}

TEST_F(QueryResultQt, HeadersColumnOfTheOnlyFieldLeavesNoColumns)
{
    OvQueryResultQt view;
    // The first field moves into the vertical header. Here it is the only field, so the table
    // keeps its two rows but has no column left.
    view.set_headers_column(true);
    fill(view, {"Name"}, {{1, {"Cash"}}, {2, {"Bank"}}});
    view.fill_table();
    QTableWidget* table = view.get_table();
    EXPECT_EQ(0, table->columnCount());
    ASSERT_EQ(2, table->rowCount());
    for (int r = 0; r < 2; ++r) {
        ASSERT_NE(nullptr, table->verticalHeaderItem(r));
        // With no items to ask, the header is the only place that can lead back to the result row,
        // so it has to carry the index too.
        EXPECT_EQ(r, table->verticalHeaderItem(r)->data(Qt::UserRole).toInt());
    }
    EXPECT_EQ(QStringLiteral("Cash"), table->verticalHeaderItem(0)->text());
    EXPECT_EQ(QStringLiteral("Bank"), table->verticalHeaderItem(1)->text());
}

TEST_F(QueryResultQt, FirstRebuildKeepsTheResultOrderOnlyWithTheHeadersColumn)
{
    const struct {
        bool headersColumn;
        QStringList titles;
        QStringList firstColumn;
    } cases[] = {
        {true, {"Total"}, {"2", "1", "3"}},
        {false, {"Name", "Total"}, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headersColumn);
        OvQueryResultQt view;
        view.set_headers_column(c.headersColumn);
        // The names come as b, a, c. Without the headers column the first rebuild sorts them to a,
        // b, c, so table row 0 carries result row 1. With it, the totals stay as 2, 1, 3.
        fill(view, {"Name", "Total"}, {{1, {"b", "2"}}, {2, {"a", "1"}}, {3, {"c", "3"}}});
        view.fill_table();
        QTableWidget* table = view.get_table();
        EXPECT_TRUE(table->isSortingEnabled());
        QStringList titles;
        for (int col = 0; col < table->columnCount(); ++col)
            titles << table->horizontalHeaderItem(col)->text();
        EXPECT_EQ(c.titles, titles);
        EXPECT_EQ(c.firstColumn, column_texts(table, 0));
        // Every item leads back to its result row, whatever place sorting gave it.
        for (int r = 0; r < table->rowCount(); ++r)
            EXPECT_EQ(table->item(r, 0)->text().toStdString(),
                      view.get_cell(c.headersColumn ? 1 : 0, result_row(table, r))->get_value());
    }
}

TEST_F(QueryResultQt, UserSortAndScrollSurviveARebuildWithNewData)
{
    OvQueryResultQt view;
    // A shown window of fixed size, much lower than 60 rows, gives the vertical scroll bar a range
    // to move in.
    view.resize(400, 200);
    view.show();
    fill(view, {"Name", "Tag", "Count"}, numbered_rows(60, "old"));
    view.fill_table();
    QTableWidget* table = view.get_table();
    // This stands for a click on the header: the third column descending, with 1059 at the top and
    // 1000 in row 59.
    table->sortByColumn(2, Qt::DescendingOrder);
    table->verticalScrollBar()->setValue(10);
    // QScrollBar clamps a value to its range. If the range ended below 10, the comparison after
    // the rebuild would prove nothing, so the test stops here.
    ASSERT_EQ(10, table->verticalScrollBar()->value());

    // Only the tag differs between the two results. Finding "new" in row 0 shows that the data was
    // replaced, while the counts show that the order was kept. The table pointer is used across
    // the rebuild, so fill_table must refill the same widget.
    fill(view, {"Name", "Tag", "Count"}, numbered_rows(60, "new"));
    view.fill_table();
    EXPECT_EQ(2, table->horizontalHeader()->sortIndicatorSection());
    EXPECT_EQ(Qt::DescendingOrder, table->horizontalHeader()->sortIndicatorOrder());
    EXPECT_EQ(QStringLiteral("new"), table->item(0, 1)->text());
    EXPECT_EQ(QStringLiteral("1059"), table->item(0, 2)->text());
    EXPECT_EQ(QStringLiteral("1000"), table->item(59, 2)->text());
    EXPECT_EQ(10, table->verticalScrollBar()->value());
}

TEST_F(QueryResultQt, SortColumnTheNewResultLacksKeepsTheResultOrder)
{
    OvQueryResultQt view;
    fill(view, {"Name", "Tag", "Count"}, numbered_rows(3, "x"));
    view.fill_table();
    view.get_table()->sortByColumn(2, Qt::DescendingOrder);
    // The sort was on column 2 and this result has only column 0. The names b, c, a are in neither
    // ascending nor descending order, so a fallback to sorting by the first column would show.
    fill(view, {"Name"}, {{1, {"b"}}, {2, {"c"}}, {3, {"a"}}});
    view.fill_table();
    EXPECT_EQ((QStringList{"b", "c", "a"}), column_texts(view.get_table(), 0));
}

TEST_F(QueryResultQt, SelectedIdIsSelectedAgainAfterAResortWithoutSignals)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    // The spies are connected before the first rebuild, so they would also catch signals sent
    // while fill_table restores the selection.
    QSignalSpy one(&view, &OvQueryResultQt::idSelected);
    QSignalSpy many(&view, &OvQueryResultQt::idsSelected);
    fill(view, {"Name", "Tag", "Count"}, numbered_rows(5, "x"));
    OvIdList ids;
    // Of the ids 100 to 104 this one belongs to result row 2, the number the selected items must
    // carry below.
    ids.add(102);
    view.set_selected_ids(ids);
    view.fill_table();
    QTableWidget* table = view.get_table();
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        SCOPED_TRACE(order);
        table->sortByColumn(1, order);
        view.fill_table();
        const QList<QTableWidgetItem*> selected = table->selectedItems();
        // Three fields less the one in the header leave two items in the selected row.
        ASSERT_EQ(2, selected.size());
        for (const QTableWidgetItem* item : selected)
            EXPECT_EQ(2, item->data(Qt::UserRole).toInt());
        // Restoring the selection marks the cells of the row but leaves its header item
        // unselected.
        EXPECT_FALSE(table->verticalHeaderItem(selected.first()->row())->isSelected());
    }
    EXPECT_EQ(0, one.count());
    EXPECT_EQ(0, many.count());
}

TEST_F(QueryResultQt, SelectionReportsTheRowsIdsOnceEachAndClearingEmitsNothing)
{
    OvQueryResultQt view;
    // The third row gets no id, since fill skips negative ones. The names are already in ascending
    // order, so table rows and result rows agree here.
    fill(view, {"Name", "Tag"}, {{7, {"a", "x"}}, {8, {"b", "y"}}, {-1, {"c", "z"}}});
    view.fill_table();
    QTableWidget* table = view.get_table();
    QSignalSpy one(&view, &OvQueryResultQt::idSelected);
    QSignalSpy many(&view, &OvQueryResultQt::idsSelected);

    QItemSelection selection;
    // Row 0 appears twice with another row in between, so its id 7 has to be recognised as a
    // duplicate even when it does not follow directly. Row 2 is selected but has no id to give.
    for (const QModelIndex& index : {table->model()->index(0, 0), table->model()->index(1, 1),
                                     table->model()->index(0, 1), table->model()->index(2, 0)})
        selection.select(index, index);
    // All four cells go in with one call, because each change of the selection could send signals
    // of its own and the counts of one below would not hold.
    table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);

    ASSERT_EQ(1, one.count());
    ASSERT_EQ(1, many.count());
    // The single id is that of the first selected item. The test asks the table which one that is,
    // so it does not depend on the order of selectedItems.
    const int firstRow = table->selectedItems().first()->data(Qt::UserRole).toInt();
    EXPECT_EQ(view.get_row(firstRow)->get_id(0), one.at(0).at(0).toInt());
    const auto reported = many.at(0).at(0).value<OvIdList>();
    EXPECT_EQ(2, reported.count());
    EXPECT_TRUE(reported.contains(7));
    EXPECT_TRUE(reported.contains(8));

    table->clearSelection();
    EXPECT_EQ(1, one.count());
    EXPECT_EQ(1, many.count());
    // Clearing the selection did not forget the reported ids. The rebuild selects the rows of 7
    // and 8 again, two cells each, which makes four; the row without an id stays unselected.
    view.fill_table();
    EXPECT_EQ(4, table->selectedItems().size());
}

TEST_F(QueryResultQt, ExportWritesTheWholeResultAndACancelledOneNothing)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    fill(view, {"Name", "Total"}, {{1, {"Cash", "2"}}});
    view.fill_table();
    const QString title = QStringLiteral("Export Query as CSV File");
    const std::string chosen = path("out.csv");
    {
        // Each export has its own driver in its own scope, so the answer prepared for one dialog
        // cannot reach the next.
        OvTestDialogDriver driver;
        driver.arm(title, {QStringLiteral("Cancel")});
        // Cancelling is not an error: the call returns ok, and only the missing file tells the two
        // outcomes apart.
        EXPECT_EQ(OvErrC_ok, view.export_csv());
    }
    EXPECT_FALSE(ov_file_exists(chosen));
    // The documents folder is checked as well, so a file written under some default name there
    // would be noticed.
    EXPECT_TRUE(QDir(QString::fromStdString(documents_dir()))
                    .entryList(QDir::Files | QDir::NoDotAndDotDot)
                    .isEmpty());
    {
        OvTestDialogDriver driver;
        driver.arm(title, {QStringLiteral("Save")}, QString::fromStdString(chosen));
        EXPECT_EQ(OvErrC_ok, view.export_csv());
    }
    std::string text;
    ASSERT_TRUE(ov_file_read(chosen, text));
    // The name column is exported although the table shows it as row headers. Titles come first,
    // each text is quoted and each line ends with a newline.
    EXPECT_EQ("\"Name\",\"Total\"\n\"Cash\",\"2\"\n", text);
    EXPECT_FALSE(m_error->has_error());
}

TEST_F(QueryResultQt, CellAlignmentReachesEveryCellAndNoneLeavesItUnset)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    fill(view, {"Name", "Jan", "Feb"}, {{1, {"a", "1", "2"}}, {2, {"b", "3", "4"}}});
    view.fill_table();
    QTableWidget* table = view.get_table();
    // As long as no alignment is set the role holds no value at all, which differs from holding an
    // explicit left alignment.
    EXPECT_FALSE(table->item(0, 0)->data(Qt::TextAlignmentRole).isValid());
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    view.set_cell_alignment(right);
    OvQueryResultQt copy(view);
    // The alignment belongs to what the copy takes over and to what the comparison looks at; the
    // change to the copy further down makes the two unequal.
    EXPECT_TRUE(copy == view);
    view.fill_table();
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c)
            EXPECT_EQ(static_cast<int>(right), table->item(r, c)->textAlignment()) << r << c;
    // The alignment is meant for cells only, so the row headers keep their own.
    EXPECT_FALSE(table->verticalHeaderItem(0)->data(Qt::TextAlignmentRole).isValid());
    copy.set_cell_alignment(Qt::Alignment());
    EXPECT_FALSE(copy == view);
    view.reset();
    // A full reset, unlike the base class reset in fill, also drops the headers column and the
    // alignment, so the view equals a newly made one.
    EXPECT_TRUE(OvQueryResultQt() == view);
}

// A result of many rows and periods, as a daily summary is: amounts that recur and amounts that
// do not, empty texts, an accented name, and rows that end early (missing cells). The seed
// changes every text.
void fill_periods(OvQueryResultQt& view, int rows, int periods, int seed)
{
    std::vector<std::string> titles{"Name"};
    for (int p = 0; p < periods; ++p)
        titles.push_back("p" + std::to_string(p));
    std::vector<Row> result;
    for (int r = 0; r < rows; ++r) {
        Row row{r + 1, {r == 1 ? "Caf\xc3\xa9 " + std::to_string(seed) : "a" + std::to_string(r)}};
        // Rows 3, 7, 11 and so on end early. With 400 periods row 3 has 397 amounts and row 7 has
        // 393, so their last columns have no cell at all.
        const int shown = r % 4 == 3 ? periods - r : periods;
        for (int p = 0; p < shown; ++p) {
            // The remainder spreads the three kinds of text over the cells. Row 0, period 0, seed
            // 1 gives 1 and so "0.00"; row 1, period 1, seed 2 gives 50 and so an empty text; row
            // 2, period 0, seed 1 gives 63 and so "63.5".
            const int n = (r * 31 + p * 17 + seed) % 97;
            row.cells.push_back(n < 50 ? "0.00" : n < 60 ? "" : std::to_string(n * seed) + ".5");
        }
        result.push_back(row);
    }
    fill(view, titles, result);
}

// Every cell the result holds, and no other, has an item with its text, its result row and the
// alignment; each row header has the name and the row.
void expect_table_shows_result(OvQueryResultQt& view, Qt::Alignment alignment)
{
    // The caller must have the headers column on and the table in result order, because table row
    // r is compared with result row r.
    QTableWidget* table = view.get_table();
    ASSERT_EQ(view.get_row_count(), table->rowCount());
    // The first field is the row header, so table column c shows field c + 1.
    ASSERT_EQ(view.get_field_count() - 1, table->columnCount());
    for (int r = 0; r < table->rowCount(); ++r) {
        SCOPED_TRACE(r);
        const QTableWidgetItem* header = table->verticalHeaderItem(r);
        ASSERT_NE(nullptr, header);
        EXPECT_EQ(QString::fromStdString(view.get_cell(0, r)->get_value()), header->text());
        EXPECT_EQ(r, header->data(Qt::UserRole).toInt());
        for (int c = 0; c < table->columnCount(); ++c) {
            const OvQueryCell* cell = view.get_cell(c + 1, r);
            const QTableWidgetItem* item = table->item(r, c);
            // A missing cell must have no item, whereas a cell with an empty text must have one.
            // Creating items for both would blur that difference.
            if (cell == nullptr) {
                EXPECT_EQ(nullptr, item) << c;
                continue;
            }
            ASSERT_NE(nullptr, item) << c;
            EXPECT_EQ(QString::fromStdString(cell->get_value()), item->text()) << c;
            EXPECT_EQ(r, item->data(Qt::UserRole).toInt()) << c;
            EXPECT_EQ(static_cast<int>(alignment), item->textAlignment()) << c;
            // The flags are compared with those of a plain item, so cells keep the usual ways of
            // being selected and edited.
            EXPECT_EQ(QTableWidgetItem().flags(), item->flags()) << c;
        }
    }
}

TEST_F(QueryResultQt, EveryRebuildOfALargeResultShowsEachCellAsTheResultHoldsIt)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    // Without sorting, table rows stay in result order, as the comparison helper needs.
    view.set_sortable(false);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    view.set_cell_alignment(right);
    // A first fill; new texts in the same shape; an empty table, as the summary tab leaves when
    // another tab shows nothing; then another shape, larger and smaller.
    const struct {
        int rows;
        int periods;
        int seed;
    } fills[] = {{12, 400, 1}, {12, 400, 2}, {0, 0, 0}, {16, 500, 3}, {5, 70, 4}};
    for (const auto& f : fills) {
        SCOPED_TRACE(f.seed);
        // One title and no rows: the title goes to the header, which leaves a table of no rows and
        // no columns.
        if (f.rows == 0)
            fill(view, {"Name"}, {});
        else
            fill_periods(view, f.rows, f.periods, f.seed);
        ASSERT_EQ(OvErrC_ok, view.fill_table());
        expect_table_shows_result(view, right);
    }
}

TEST_F(QueryResultQt, WhatACallerSetsOnACellIsAnsweredAndGoesWithTheNextRebuild)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    view.set_cell_alignment(right);
    // With three rows none ends early, so the items touched below are sure to exist.
    fill_periods(view, 3, 4, 1);
    view.fill_table();
    QTableWidget* table = view.get_table();
    QTableWidgetItem* item = table->item(0, 0);
    item->setText(QStringLiteral("changed"));
    item->setData(Qt::UserRole, 7);
    item->setTextAlignment(Qt::AlignLeft);
    item->setBackground(Qt::red);
    // The flags are changed on a second cell, so the rebuild has to restore more than the one item
    // changed above.
    table->item(0, 1)->setFlags(Qt::ItemIsEnabled);
    table->verticalHeaderItem(1)->setText(QStringLiteral("renamed"));
    EXPECT_EQ(QStringLiteral("changed"), item->text());
    EXPECT_EQ(7, item->data(Qt::UserRole).toInt());
    EXPECT_EQ(static_cast<int>(Qt::AlignLeft), item->textAlignment());
    EXPECT_EQ(QStringLiteral("renamed"), table->verticalHeaderItem(1)->text());

    fill_periods(view, 3, 4, 2);
    view.fill_table();
    expect_table_shows_result(view, right);
    // The comparison helper does not look at the background, so it is checked here. The item is
    // looked up again, not reached through the pointer from before the rebuild.
    EXPECT_EQ(QBrush(), table->item(0, 0)->background());
}

TEST_F(QueryResultQt, ColumnsFitTheirTextsInTheFontTheTableHasAtEachRebuild)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    fill(view, {"Name", "Jan"}, {{1, {"a", "1234567.89"}}});
    view.fill_table();
    QTableWidget* table = view.get_table();
    const int small = table->columnWidth(0);
    QFont large = table->font();
    large.setPointSize(large.pointSize() * 3);
    table->setFont(large);
    // The text is the same as before and only the font has grown, so a width remembered from the
    // first rebuild would be too small.
    view.fill_table();
    EXPECT_GT(table->columnWidth(0), small);

    OvQueryResultQt fresh;
    fresh.set_headers_column(true);
    // This view has the large font from its first rebuild. Equal widths show that the other one
    // kept nothing of its small font.
    fresh.get_table()->setFont(large);
    fill(fresh, {"Name", "Jan"}, {{1, {"a", "1234567.89"}}});
    fresh.fill_table();
    EXPECT_EQ(fresh.get_table()->columnWidth(0), table->columnWidth(0));
}

TEST_F(QueryResultQt, EveryCellFitsItsColumnWhicheverOfItsTextsIsTheWidest)
{
    // Texts of one length differ in width: a sign and a point are narrower than digits, and a
    // total can be wider than the longest text of another row. No cell may be elided.
    const std::vector<std::vector<std::string>> columns = {
        {"-99999.99", "190115.23", "0.00"},
        {"104364.10", "-10436.41", "104364.1"},
        {"1.11", "-1.11", "11.1"},
        {"iiii", "WW", "mmm"},
    };
    std::vector<Row> rows;
    // The lists above are columns, so they are turned into rows here. Row 0 becomes "Account 0",
    // "-99999.99", "104364.10", "1.11", "iiii". All lists must be as long as the first, which
    // gives the row count.
    for (size_t r = 0; r < columns.front().size(); ++r) {
        Row row{static_cast<int>(r) + 1, {"Account " + std::to_string(r)}};
        for (const std::vector<std::string>& column : columns)
            row.cells.push_back(column[r]);
        rows.push_back(row);
    }
    // In the toolkit's font, and in one whose characters stand at fractional positions, as a
    // desktop's unhinted font has them.
    QFont fractional = QApplication::font();
    fractional.setPointSizeF(9.5);
    fractional.setHintingPreference(QFont::PreferNoHinting);
    for (const QFont& font : {QApplication::font(), fractional}) {
        SCOPED_TRACE(font.toString().toStdString());
        OvQueryResultQt view;
        view.get_table()->setFont(font);
        view.set_headers_column(true);
        view.set_sortable(false);
        view.set_cell_alignment(Qt::AlignRight | Qt::AlignVCenter);
        fill(view, {"Name", "a", "b", "c", "d"}, rows);
        ASSERT_EQ(OvErrC_ok, view.fill_table());
        QTableWidget* table = view.get_table();
        // A shown grid line takes one pixel of the column's width, so the text needs that much
        // more.
        const int grid = table->showGrid() ? 1 : 0;
        for (int c = 0; c < table->columnCount(); ++c)
            for (int r = 0; r < table->rowCount(); ++r) {
                const QModelIndex index = table->model()->index(r, c);
                SCOPED_TRACE(index.data().toString().toStdString());
                // The size the style asks for the cell, its text's width rounded up.
                EXPECT_GE(table->columnWidth(c), table->sizeHintForIndex(index).width() + grid);
            }
    }
}

TEST_F(QueryResultQt, CopyKeepsFlagAndIdsAndDumpShowsThem)
{
    OvQueryResultQt view;
    view.set_headers_column(true);
    OvIdList ids;
    ids.add(5);
    view.set_selected_ids(ids);
    fill(view, {"Name"}, {{5, {"a"}}});
    const OvQueryResultQt copy(view);
    EXPECT_TRUE(copy == view);
    // The copy constructor takes the rows along, while the assignment below leaves the target with
    // none. Both compare equal to the source, so equality does not depend on the rows.
    EXPECT_EQ(1, copy.get_row_count());
    OvQueryResultQt other;
    EXPECT_FALSE(other == view);
    other = view;
    EXPECT_TRUE(other == view);
    EXPECT_EQ(0, other.get_row_count());
    other.reset();
    // The reset has dropped the flag and the ids that the assignment brought over.
    EXPECT_FALSE(other == view);
    std::ostringstream out;
    out << view;
    EXPECT_NE(std::string::npos, out.str().find("headersColumn"));
    EXPECT_NE(std::string::npos, out.str().find("Base Class"));
}

} // namespace
