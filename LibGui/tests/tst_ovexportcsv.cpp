/*
 * Exports tables and trees as CSV and compares the text with two fixed samples, first through the
 * stream writers, then through the functions that write a named file, and last through those that
 * ask for the file in a dialog. The same filled widgets serve at each level, so a difference at a
 * higher level points to the file or dialog handling and not to the format. Failures are checked
 * at the stream and at the file, with the returned value and the message left in the error object.
 * A cancelled dialog counts as success.
 */
#include "fileutils.h"
#include "ovmainwindowqt.h"
#include "ovtestdialogdriver.h"
#include "ovteststore.h"

#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

using namespace Orvalin;

namespace {

using ExportCsv = OvSettingsFixture;

// The drivers are armed with this title for table and tree alike.
const QString kDialogTitle = QStringLiteral("Export CSV File");

// Refuses every character, as a full disk would.
class FailingBuffer : public std::streambuf
{
protected:
    // End of file from overflow(), or a count of 0 from xsputn(), makes the stream set its bad
    // bit; both are overridden because a stream may use either path.
    int_type overflow(int_type) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Columns Account and Total; rows Jan (Cash, 12.50) and one without a label whose first cell
// holds a quote and a comma and whose second cell is missing; the third column has no header.
void fill_table(QTableWidget& table)
{
    // The counts come first, since items set outside the current rows and columns are not taken.
    // The table owns the items it takes.
    table.setColumnCount(3);
    table.setRowCount(2);
    table.setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Account")));
    table.setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("Total")));
    table.setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Jan")));
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Cash")));
    table.setItem(0, 1, new QTableWidgetItem(QStringLiteral("12.50")));
    // Holds the characters that need care in a quoted field: the quotes are doubled, while the
    // comma and semicolon stay as they are.
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Say \"hi\", then; go")));
    table.setItem(1, 2, new QTableWidgetItem(QStringLiteral("line\nbreak")));
}

// A comma follows every field, the last one too. The first comma of the header is the empty corner
// above the row labels, and a missing label, header or cell leaves just its comma, without quotes.
const char* const kTableCsv = ",\"Account\",\"Total\",,\n"
                              "\"Jan\",\"Cash\",\"12.50\",,\n"
                              ",\"Say \"\"hi\"\", then; go\",,\"line\nbreak\",\n";

// The parent owns the new item, so callers may drop the result or use it as the parent of a deeper
// one.
QTreeWidgetItem* add(QTreeWidgetItem* parent, const QStringList& texts)
{
    return new QTreeWidgetItem(parent, texts);
}

// Bank (Cash, Card), Assets (Home (Flat)) and a leaf Loose at the top level; the texts of
// Bank's and Assets' own second column are not exported.
void fill_tree(QTreeWidget& tree)
{
    tree.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Amount")});
    // Constructed with the tree as parent, the item becomes a top-level one and belongs to the
    // tree.
    auto* bank = new QTreeWidgetItem(&tree, {QStringLiteral("Bank"), QStringLiteral("99")});
    add(bank, {QStringLiteral("Cash"), QStringLiteral("10")});
    add(bank, {QStringLiteral("Card"), QStringLiteral("2\"0")});
    auto* assets = new QTreeWidgetItem(&tree, {QStringLiteral("Assets"), QStringLiteral("7")});
    add(add(assets, {QStringLiteral("Home")}), {QStringLiteral("Flat"), QStringLiteral("5")});
    new QTreeWidgetItem(&tree, {QStringLiteral("Loose"), QStringLiteral("1")});
}

// The deepest branch, Assets, Home, Flat, has three levels, so "Name" stands three times before
// "Amount". Shorter branches are not padded: Loose has two fields only. The 99 of Bank and the 7
// of Assets appear nowhere.
const char* const kTreeCsv = "\"Name\",\"Name\",\"Name\",\"Amount\",\n"
                             "\"Bank\",\"Cash\",\"10\",\n"
                             "\"Bank\",\"Card\",\"2\"\"0\",\n"
                             "\"Assets\",\"Home\",\"Flat\",\"5\",\n"
                             "\"Loose\",\"1\",\n";

std::string table_csv(QTableWidget& table)
{
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::write_table_csv(&table, out, "t.csv"));
    return out.str();
}

std::string tree_csv(QTreeWidget& tree)
{
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::write_tree_csv(&tree, out, "t.csv"));
    return out.str();
}

} // namespace

TEST_F(ExportCsv, TableIsWrittenWithItsHeadersAndEveryFieldQuoted)
{
    QTableWidget table;
    fill_table(table);
    EXPECT_EQ(kTableCsv, table_csv(table));
}

TEST_F(ExportCsv, TableWithoutRowsWritesTheHeaderOnly)
{
    QTableWidget empty;
    // Without columns only the corner remains, which is one comma and a line end.
    EXPECT_EQ(",\n", table_csv(empty));
    QTableWidget columns(0, 2);
    columns.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(",\"A\",\"B\",\n", table_csv(columns));
}

TEST_F(ExportCsv, TreeWritesOneLinePerLeafLedByItsAncestors)
{
    QTreeWidget tree;
    fill_tree(tree);
    EXPECT_EQ(kTreeCsv, tree_csv(tree));
}

TEST_F(ExportCsv, TreeDepthCountsTheDeepestBranch)
{
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Name")});
    // A tree without items still gets its first header once, as if it were one level deep.
    EXPECT_EQ("\"Name\",\n", tree_csv(tree));
    auto* bank = new QTreeWidgetItem(&tree, {QStringLiteral("Bank")});
    // An item without children counts as 1; with children it is one more than its deepest child,
    // so two leaves under Bank give 2 and not 3.
    EXPECT_EQ(1, OvMainWindowQt::tree_depth(bank));
    add(bank, {QStringLiteral("Cash")});
    add(bank, {QStringLiteral("Card")});
    EXPECT_EQ(2, OvMainWindowQt::tree_depth(bank));
    EXPECT_EQ("\"Name\",\"Name\",\n\"Bank\",\"Cash\",\n\"Bank\",\"Card\",\n", tree_csv(tree));

    QTreeWidget flat;
    flat.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Total")});
    new QTreeWidgetItem(&flat, {QStringLiteral("A"), QStringLiteral("1")});
    new QTreeWidgetItem(&flat, {QStringLiteral("B"), QStringLiteral("2")});
    EXPECT_EQ("\"Name\",\"Total\",\n\"A\",\"1\",\n\"B\",\"2\",\n", tree_csv(flat));
}

TEST_F(ExportCsv, ExportItemLeavesThePathAsItFoundIt)
{
    QTreeWidget tree;
    fill_tree(tree);
    // Starts with an entry of its own, to show that it leads each line and that Bank, added while
    // its children are written, is taken off again.
    std::vector<std::string> path{"Outer"};
    std::ostringstream out;
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::export_tree_item(tree.topLevelItem(0), out, path));
    EXPECT_EQ(std::vector<std::string>{"Outer"}, path);
    EXPECT_EQ("\"Outer\",\"Bank\",\"Cash\",\"10\",\n\"Outer\",\"Bank\",\"Card\",\"2\"\"0\",\n",
              out.str());
}

TEST_F(ExportCsv, FailingStreamIsReportedAsAFailedWrite)
{
    QTableWidget table;
    fill_table(table);
    QTreeWidget tree;
    fill_tree(tree);
    FailingBuffer buffer;
    std::ostream out(&buffer);
    // The returned value combines code and severity, so the bare code would not compare equal.
    const int expected = OvErrDetails::make_value(OvErrC_FileWrite, OvErrSeverity_Message);
    // The name given here comes back in the message; the output goes to the stream.
    EXPECT_EQ(expected, OvMainWindowQt::write_table_csv(&table, out, "/a/t.csv"));
    EXPECT_EQ("Could not write to /a/t.csv", m_error->get_details(OvErrAspect_Message));
    // A fresh stream, because the bad bit left by the table would make the tree fail for the wrong
    // reason.
    std::ostream treeOut(&buffer);
    EXPECT_EQ(expected, OvMainWindowQt::write_tree_csv(&tree, treeOut, "/a/u.csv"));
    EXPECT_EQ("Could not write to /a/u.csv", m_error->get_details(OvErrAspect_Message));
}

TEST_F(ExportCsv, FileIsReplacedWholeOrLeftAsItWas)
{
    QTableWidget table;
    fill_table(table);
    QTreeWidget tree;
    fill_tree(tree);
    const std::string file = path("out.csv");
    // Old content that must be gone afterwards, neither kept in front nor left behind the new
    // text.
    ov_test_write_file(file, "old\n");
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::export_csv_to(&table, file));
    EXPECT_EQ(kTableCsv, ov_test_read_file(file));
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::export_tree_csv_to(&tree, file));
    EXPECT_EQ(kTreeCsv, ov_test_read_file(file));

    // The directory does not exist, so the failure is one of creating the file, with another code
    // than a failed write. The export must not create the directory either.
    const std::string nowhere = path("missing/out.csv");
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileCreate, OvErrSeverity_Message),
              OvMainWindowQt::export_csv_to(&table, nowhere));
    EXPECT_EQ("Could not write to " + nowhere, m_error->get_details(OvErrAspect_Message));
    EXPECT_FALSE(ov_file_exists(nowhere));
    EXPECT_FALSE(ov_file_exists(path("missing")));
}

TEST_F(ExportCsv, ChosenFileGetsTheTableAndTheProposalIsInTheDocuments)
{
    QTableWidget table;
    fill_table(table);
    const std::string chosen = path("chosen.csv");
    {
        // Each driver lives in a block of its own, so it is gone before the next dialog is armed.
        OvTestDialogDriver driver;
        driver.arm(kDialogTitle, {QStringLiteral("Save")}, QString::fromStdString(chosen));
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::export_csv(&table));
    }
    EXPECT_EQ(kTableCsv, ov_test_read_file(chosen));

    QTreeWidget tree;
    fill_tree(tree);
    {
        OvTestDialogDriver driver;
        // No file is passed, so Save accepts the proposed name, which is how the test learns that
        // it is untitled.csv in the documents directory.
        driver.arm(kDialogTitle, {QStringLiteral("Save")});
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::export_tree_csv(&tree));
    }
    EXPECT_EQ(kTreeCsv, ov_test_read_file(documents_dir() + "/untitled.csv"));
}

TEST_F(ExportCsv, CancelledDialogWritesNothingAndSucceeds)
{
    QTableWidget table;
    fill_table(table);
    QTreeWidget tree;
    fill_tree(tree);
    OvTestDialogDriver driver;
    // One arm for each of the two exports below.
    driver.arm(kDialogTitle, {QStringLiteral("Cancel")});
    driver.arm(kDialogTitle, {QStringLiteral("Cancel")});
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::export_csv(&table));
    EXPECT_EQ(OvErrC_ok, OvMainWindowQt::export_tree_csv(&tree));
    EXPECT_FALSE(ov_file_exists(documents_dir() + "/untitled.csv"));
    // Success with nothing written must not leave an error behind either.
    EXPECT_FALSE(m_error->has_error());
}
