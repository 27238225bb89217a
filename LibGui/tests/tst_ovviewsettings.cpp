/*
 * Checks how OvMainWindowQt saves and restores column widths and splitter sizes. A key is made of
 * the window's name, the widget's name and the kind of value, as in Win.list.columns, and a value
 * is a row of numbers, each followed by a comma. The tests read and write the store directly
 * through the fixture's get and set, so that saving and restoring are checked apart from each
 * other.
 */
#include "ovmainwindowqt.h"
#include "ovteststore.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace Orvalin;

namespace {

using ViewSettings = OvSettingsFixture;

// A window holding one table and one tree, both named "list", and a splitter of two panes.
struct Window {
    // A null name leaves the top widget unnamed, for the test of the key that such a window gets.
    explicit Window(int columns, const char* name = "Win")
    {
        if (name)
            top.setObjectName(name);
        table->setObjectName("list");
        tree->setObjectName("list");
        splitter->setObjectName("split");
        table->setColumnCount(columns);
        tree->setColumnCount(columns);
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // The width asked for is the width shown: also below the style's smallest, and for the
        // last.
        table->horizontalHeader()->setMinimumSectionSize(0);
        tree->header()->setMinimumSectionSize(0);
        tree->header()->setStretchLastSection(false);
    }

    // Declared first, so that it exists when the widgets below take it as their parent. As the
    // parent it also deletes them, so the plain pointers need no clean-up.
    QWidget top;
    QTableWidget* table = new QTableWidget(&top);
    QTreeWidget* tree = new QTreeWidget(&top);
    QSplitter* splitter = new QSplitter(&top);
};

template <class View> std::vector<int> widths_of(View* view)
{
    std::vector<int> widths;
    for (int column = 0; column < view->columnCount(); ++column)
        widths.push_back(view->columnWidth(column));
    return widths;
}

// Columns beyond the end of the list keep the width they have.
template <class View> void set_widths(View* view, const std::vector<int>& widths)
{
    for (size_t column = 0; column < widths.size(); ++column)
        view->setColumnWidth(static_cast<int>(column), widths[column]);
}

} // namespace

TEST_F(ViewSettings, ColumnWidthsAreStoredEachFollowedByAComma)
{
    Window window(3);
    set_widths(window.table, {120, 80, 200});
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_table_columns(window.table));
    EXPECT_EQ("120,80,200,", get("Win.list.columns"));
    // The tree has the same name as the table, so both use one key and the tree's widths replace
    // the table's.
    set_widths(window.tree, {30, 40, 50});
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_tree_columns(window.tree));
    EXPECT_EQ("30,40,50,", get("Win.list.columns"));
}

TEST_F(ViewSettings, RestoredWidthsFitTheColumnsThereAre)
{
    struct Case {
        const char* stored;
        int columns;
        std::vector<int> widths;
    };
    // Every column starts at 77, so a 77 in the result marks a column the stored text did not
    // reach. With "120,80,200," two columns take 120 and 80 and the third number is dropped, while
    // a fourth column stays at 77. An empty piece between commas counts as 0, and so does "x5",
    // which is no number; the "9" after it is read without a closing comma.
    const Case kCases[] = {
        {"120,80,200,", 2, {120, 80}},   {"120,80,200,", 4, {120, 80, 200, 77}},
        {"120,,200,", 3, {120, 0, 200}}, {"", 3, {77, 77, 77}},
        {"x5,9", 3, {0, 9, 77}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(OvErrC_ok, set("Win.list.columns", c.stored));
        Window window(c.columns);
        set_widths(window.table, std::vector<int>(c.columns, 77));
        set_widths(window.tree, std::vector<int>(c.columns, 77));
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::restore_table_columns(window.table));
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::restore_tree_columns(window.tree));
        EXPECT_EQ(c.widths, widths_of(window.table));
        EXPECT_EQ(c.widths, widths_of(window.tree));
    }
}

TEST_F(ViewSettings, SplitterSizesRoundTripAndSkipEmptyPieces)
{
    Window window(1);
    // The handle takes its width on top of the 300, so the panes share exactly 300 and the sizes
    // 120 and 180 need no rescaling.
    window.splitter->resize(300 + window.splitter->handleWidth(), 100);
    window.splitter->setSizes({120, 180});
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_splitter(window.splitter));
    EXPECT_EQ("120,180,", get("Win.split.splitter"));

    struct Case {
        const char* stored;
        QList<int> sizes;
    };
    // Unlike a column width, an empty piece is skipped here and not read as 0: "100,,200," gives
    // 100 and 200. The sizes again add up to 300, so the splitter shows them unscaled.
    const Case kCases[] = {
        {"100,200,", {100, 200}},
        {"100,,200,", {100, 200}},
        {"", {120, 180}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(OvErrC_ok, set("Win.split.splitter", c.stored));
        // Puts the panes back to a known state, so that no case sees the sizes restored by the one
        // before.
        window.splitter->setSizes({120, 180});
        EXPECT_EQ(OvErrC_ok, OvMainWindowQt::restore_splitter(window.splitter));
        EXPECT_EQ(c.sizes, window.splitter->sizes());
    }
}

TEST_F(ViewSettings, KeysOfUnnamedWidgetsHaveAnEmptyPartAndUnnamedWindowsTheirClass)
{
    Window unnamedWindow(2, nullptr);
    set_widths(unnamedWindow.table, {11, 22});
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_table_columns(unnamedWindow.table));
    // The window has no name, so the class name of its top widget, QWidget, takes that place in
    // the key.
    EXPECT_EQ("11,22,", get("QWidget.list.columns"));

    Window named(2);
    // The widget's part of the key becomes empty but both dots stay, which gives Win..columns.
    named.table->setObjectName(QString());
    set_widths(named.table, {33, 44});
    ASSERT_EQ(OvErrC_ok, OvMainWindowQt::save_table_columns(named.table));
    EXPECT_EQ("33,44,", get("Win..columns"));
}

TEST_F(ViewSettings, FailingStoreIsPassedUpWithTheKey)
{
    Window window(1);
    break_store();
    EXPECT_TRUE(ov_err_is_error(OvMainWindowQt::save_table_columns(window.table)));
    // Looked at before save_splitter runs, as that call fails with an error of its own.
    EXPECT_NE(std::string::npos,
              m_error->get_details(OvErrAspect_Details).find("while storing Win.list.columns"));
    EXPECT_TRUE(ov_err_is_error(OvMainWindowQt::save_splitter(window.splitter)));
}
