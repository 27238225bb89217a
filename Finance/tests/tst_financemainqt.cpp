/*
 * Checks the finance main window from the outside: its actions, menus, tool bar, column headers,
 * combos, copying, and what happens when it closes. The tests share the fixture's window, its
 * database and the echo stream that is printed when a call fails. Menu and tool bar tests flatten
 * a widget's actions into names through entries() and compare them with a literal list, so order
 * and separators count as much as content. Several tests look at the window before show() and
 * again after it, because show() fills the tool bar and applies the file's default period. The
 * last two follow a committed change through close(), once with a working layout store and once
 * with a broken one.
 */
#include "ovtestfinancemain.h"

#include "ovmainwindowqt.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// What a menu or the tool bar shows, in order: an action's object name, "|" for a separator,
// a submenu's object name, the search field's object name.
std::vector<std::string> entries(QWidget* owner)
{
    std::vector<std::string> out;
    for (QAction* entry : owner->actions()) {
        // The order of the branches matters. A submenu's action and a widget action are caught
        // before the test on the action's own name, so they are listed by the menu's or the held
        // widget's name. An entry that fits no branch still adds "widget", which keeps the list as
        // long as the action list.
        if (entry->isSeparator())
            out.push_back("|");
        else if (entry->menu() != nullptr)
            out.push_back(ov_from_qstring(entry->menu()->objectName()));
        else if (auto* holder = qobject_cast<QWidgetAction*>(entry))
            out.push_back(ov_from_qstring(holder->defaultWidget()->objectName()));
        else if (auto* bar = qobject_cast<QToolBar*>(owner);
                 bar && bar->widgetForAction(entry) && !entry->objectName().isEmpty())
            out.push_back(ov_from_qstring(entry->objectName()));
        else if (!entry->objectName().isEmpty())
            out.push_back(ov_from_qstring(entry->objectName()));
        else
            out.push_back("widget");
    }
    return out;
}

using FinanceMainForm = FinanceMainFixture;

// Looks up each action by object name and compares it with its row in the table. An action the
// window has but the table lacks goes unnoticed here; the menu and tool bar tests catch one that
// is placed there.
TEST_F(FinanceMainForm, EveryActionAsTheFormDefinesIt)
{
    // An empty shortcut means the action has none, and an empty tip means that neither a tool tip
    // nor a status tip is set. The ampersands are part of the expected text, since they mark the
    // mnemonic key.
    const struct {
        const char* name;
        const char* text;
        const char* tip;
        const char* shortcut;
        bool icon;
        bool checkable;
    } cases[] = {
        {"actionFileSave", "&Save", "Save all changes to the file.", "Ctrl+S", true, false},
        {"actionFileClose", "&Close", "Close this finance file.", "Ctrl+W", false, false},
        {"actionFileQuit", "&Quit", "Quit the application.", "Ctrl+Q", true, false},
        {"actionHelpAbout", "About", "Show details about this product.", "", false, false},
        {"actionFileNew", "&New", "Create a new Finance database.", "Ctrl+N", false, false},
        {"actionFileOpen", "&Open", "Open another finance database.", "Ctrl+O", false, false},
        {"actionViewAllAccounts", "All &Accounts",
         "View all accounts whether they are closed or not.", "", false, true},
        {"actionViewAllBudgets", "All &Budgets", "View all budgets whether they are closed or not.",
         "", false, true},
        {"actionAccountClose", "C&lose", "Close the selected account.", "", false, false},
        {"actionBudgetClose", "C&lose", "Close the selected budget.", "", false, false},
        {"actionAccountCreate", "&Create", "Create a new account.", "", false, false},
        {"actionBudgetCreate", "&Create", "Create a new budget.", "", false, false},
        {"actionTransactionIncome", "New &Income", "Record some income.", "I", true, false},
        {"actionTransactionExpense", "New &Expense", "Record an expense.", "E", true, false},
        {"actionTransactionAccount", "New &Account Transfer",
         "Record a transfer between 2 accounts.", "A", true, false},
        {"actionTransactionBudget", "New &Budget Transfer", "Record a transfer between 2 budgets.",
         "B", true, false},
        {"actionFileDBSettings", "Preferences", "Settings for this finance database file.", "",
         false, false},
        {"actionTransactionBulkEdit", "Bul&k Edit",
         "Edit the details of more than one transaction.", "Ctrl+B", true, false},
        {"actionManual", "Manual", "Open the user manual.", "", false, false},
        {"actionMoveAccount", "Move Transaction",
         "Move a group of transactions to a different account or budget.", "Shift+M", true, false},
        {"actionClear", "Clear", "Clear the selected transaction.", "Shift+C", true, false},
        {"actionUnClear", "Un-Clear", "Mark the selected transaction as not cleared.", "Shift+U",
         true, false},
        {"actionBalance", "Balance", "Record the account or budget as being balanced.", "Shift+Y",
         true, false},
        {"actionAllTransactions", "All Transactions",
         "View all transaction whether they are locked or not.", "Shift+V", false, true},
        {"actionNewestFirst", "Newest First", "Display the newest transactions first in the list.",
         "Shift+R", false, true},
        {"actionDelete", "Delete", "Delete the selected account, budget or transaction.", "Del",
         true, false},
        {"actionEdit", "Edit", "Edit the selected account, budget or transaction.", "Shift+E", true,
         false},
        {"actionUndo", "Undo", "Undo the last action.", "", true, false},
        {"actionRedo", "Redo", "Redo the last action that was undone.", "", true, false},
        {"actionExportSummary", "Summary", "", "", false, false},
        {"actionStatement", "Statement",
         "Open the Statement Assistant dialog to balance a bank statement.", "S", false, false},
        {"actionFind", "Find", "Find the text in the search field on the toolbar.", "Ctrl+F", true,
         false},
    };
    // Without a refresh the actions keep the form's texts and tips.
    m_window = std::make_unique<FinanceMainQt>(&m_file_db);
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    for (const auto& c : cases) {
        // Adds the action's name to a failure message, as the checks in the loop share the same
        // lines for every row.
        SCOPED_TRACE(c.name);
        QAction* a = action(c.name);
        // Ends the test when the name is not found, because the lines below dereference the
        // pointer.
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.text, ov_from_qstring(a->text()));
        // Qt returns the action's text as the tool tip when none was set, so a tip equal to the
        // text is counted as empty. For actionExportSummary both are "Summary", which becomes ""
        // and matches the table.
        EXPECT_EQ(c.tip, ov_from_qstring(a->toolTip() == a->text() ? QString() : a->toolTip()));
        EXPECT_EQ(c.tip, ov_from_qstring(a->statusTip()));
        // toString() gives the portable form by default, so the table can hold "Ctrl+S" or "Del"
        // whatever the platform displays.
        EXPECT_EQ(c.shortcut, ov_from_qstring(a->shortcut().toString()));
        EXPECT_EQ(c.icon, !a->icon().isNull());
        EXPECT_EQ(c.checkable, a->isCheckable());
        // Holds for the checkable actions too: the four view toggles start switched off in a
        // window that has not been refreshed.
        EXPECT_FALSE(a->isChecked());
        EXPECT_EQ(&window(), a->parent());
    }
}

TEST_F(FinanceMainForm, MenusInTheirOrder)
{
    // Pairs of object name and title, from left to right. The comparison covers both, so a changed
    // mnemonic fails just as a moved menu does.
    const std::vector<std::pair<std::string, std::string>> bar = {
        {"menuFile", "&File"},      {"menuEdit", "Edit"},
        {"menuView", "&View"},      {"menu_Account", "&Account"},
        {"menu_Budget", "&Budget"}, {"menu_Transaction", "&Transaction"},
        {"menuTools", "Tools"},     {"menuHelp", "Help"},
    };
    std::vector<std::pair<std::string, std::string>> shown;
    // Relies on each menu bar entry carrying a menu, since its name and title are read through
    // entry->menu().
    for (QAction* entry : widget<QMenuBar>("menubar")->actions())
        shown.emplace_back(ov_from_qstring(entry->menu()->objectName()),
                           ov_from_qstring(entry->menu()->title()));
    EXPECT_EQ(bar, shown);
    // The lists hold the actions as added, not as drawn. The two separators in a row in menuFile
    // are both expected, although QMenu by default draws neighbouring separators as one. A submenu
    // is a single entry under its menu's name, and its own content has a separate row, as
    // menuExport shows.
    const struct {
        const char* menu;
        std::vector<std::string> entries;
    } menus[] = {
        {"menuFile",
         {"actionFileNew", "actionFileOpen", "|", "|", "actionFileSave", "menuExport", "|",
          "actionFileClose", "actionFileQuit"}},
        {"menuExport", {"actionExportSummary"}},
        {"menuEdit",
         {"actionEdit", "actionDelete", "|", "actionUndo", "actionRedo", "|", "actionFind"}},
        {"menuView",
         {"actionViewAllAccounts", "actionViewAllBudgets", "|", "actionAllTransactions",
          "actionNewestFirst"}},
        {"menu_Account", {"actionAccountCreate", "actionAccountClose"}},
        {"menu_Budget", {"actionBudgetCreate", "actionBudgetClose"}},
        {"menu_Transaction",
         {"actionTransactionIncome", "actionTransactionExpense", "actionTransactionAccount",
          "actionTransactionBudget", "|", "actionTransactionBulkEdit", "actionMoveAccount", "|",
          "actionClear", "actionUnClear", "actionBalance"}},
        {"menuTools", {"actionStatement", "actionFileDBSettings"}},
        {"menuHelp", {"actionHelpAbout", "actionManual"}},
    };
    for (const auto& m : menus)
        EXPECT_EQ(m.entries, entries(widget<QMenu>(m.menu))) << m.menu;
    EXPECT_EQ("Export", ov_from_qstring(widget<QMenu>("menuExport")->title()));
}

// The bar is empty until the first show(), which must add the 21 expected entries. A later show()
// must leave them alone; if it appended again, the second comparison would see 42.
TEST_F(FinanceMainForm, ShowFillsTheToolBarOnce)
{
    const std::vector<std::string> expected = {
        "actionFileSave",
        "|",
        "actionEdit",
        "actionDelete",
        "actionUndo",
        "actionRedo",
        "|",
        "searchField",
        "actionFind",
        "|",
        "actionTransactionIncome",
        "actionTransactionExpense",
        "actionTransactionAccount",
        "actionTransactionBudget",
        "|",
        "actionTransactionBulkEdit",
        "actionMoveAccount",
        "|",
        "actionClear",
        "actionUnClear",
        "actionBalance",
    };
    auto* bar = widget<QToolBar>("toolBar");
    EXPECT_TRUE(bar->actions().isEmpty());
    EXPECT_EQ("toolBar", ov_from_qstring(bar->windowTitle()));
    EXPECT_EQ(Qt::TopToolBarArea, window().toolBarArea(bar));
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    EXPECT_EQ(expected, entries(bar));
    // File > New and File > Open show the window again.
    window().hide();
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    EXPECT_EQ(expected, entries(bar));
    auto* search = widget<QLineEdit>("searchField");
    EXPECT_EQ("Search for this text.", ov_from_qstring(search->toolTip()));
    EXPECT_EQ("Search for this text.", ov_from_qstring(search->statusTip()));
    EXPECT_EQ(200, search->maximumWidth());
}

// Compares the state set up by the constructor with the state after show(): the breakdown combo
// starts at its first item and then moves to the period stored in the database.
TEST_F(FinanceMainForm, ShownWindowHidesTheStatementAndTakesTheDefaultPeriod)
{
    EXPECT_EQ(" ", ov_from_qstring(list("transactionList")->headerItem()->text(0)));
    const std::vector<std::string> headers = {" ", "Date", "Details", "Debit", "Credit", "Balance"};
    std::vector<std::string> shown;
    for (int i = 0; i < list("transactionList")->columnCount(); ++i)
        shown.push_back(ov_from_qstring(list("transactionList")->headerItem()->text(i)));
    EXPECT_EQ(headers, shown);
    auto* breakdown = widget<QComboBox>("breakdownCombo");
    std::vector<std::string> items;
    for (int i = 0; i < breakdown->count(); ++i)
        items.push_back(ov_from_qstring(breakdown->itemText(i)));
    // The combo must offer the database's own breakdown names in the same order, so a period added
    // there has to appear here as well.
    EXPECT_EQ(FinanceDB::summary_breakdowns(), items);
    EXPECT_EQ(0, breakdown->currentIndex());
    EXPECT_EQ(0, widget<QComboBox>("reportCombo")->currentIndex());
    EXPECT_EQ(3, widget<QComboBox>("reportCombo")->count());
    EXPECT_EQ(0, widget<QTabWidget>("tabWidget")->currentIndex());
    EXPECT_EQ("FinanceMainQt", ov_from_qstring(window().objectName()));

    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    EXPECT_EQ(m_file_db.get_default_period(), ov_from_qstring(breakdown->currentText()));
    QAction* statement = action("actionStatement");
    EXPECT_FALSE(statement->isVisible());
    // A spy records only from its construction on, so it has to exist before the key is pressed.
    QSignalSpy triggered(statement, &QAction::triggered);
    // A window shortcut reacts only while its window is active. Without this step, a count of zero
    // would say nothing about the hidden action.
    window().activateWindow();
    // S is the shortcut of actionStatement. Qt ignores the shortcut of an invisible action, so the
    // key must not trigger it.
    QTest::keyClick(&window(), Qt::Key_S);
    EXPECT_EQ(0, triggered.count());
    EXPECT_TRUE(shown_errors().empty());
}

// A squeezed summary row would cut the period names short ("Yearly by ye").
TEST_F(FinanceMainForm, TheSummaryCombosShowTheirLongestEntryWhole)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
    // Lets the layout of the newly chosen tab settle, so that the widths read below are the final
    // ones.
    QApplication::processEvents();
    for (const char* name : {"breakdownCombo", "reportCombo"}) {
        auto* combo = widget<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_GE(combo->width(), combo->fontMetrics().horizontalAdvance(combo->itemText(i)))
                << name << ": " << ov_from_qstring(combo->itemText(i));
    }
}

TEST_F(FinanceMainForm, CopiesCompareBySelection)
{
    select("accountList", {m_cheque});
    // Copied while only the account selection has been made. The budget chosen afterwards in the
    // original must not reach the copy, which is why the two then differ.
    FinanceMainQt copy(window());
    EXPECT_TRUE(copy == window());
    select("budgetList", {m_food});
    EXPECT_FALSE(copy == window());
    std::ostringstream dump;
    dump << window();
    // Position 0 means that the dump starts with the class name; finding it further on would not
    // be enough.
    EXPECT_EQ(0u, dump.str().find("FinanceMainQt")) << dump.str();
    EXPECT_NE(std::string::npos, dump.str().find("Base Class"));
}

TEST_F(FinanceMainForm, LayoutComesBackInTheNextWindow)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    window().resize(700, 500);
    // Handles the pending resize first, so that it does not redistribute the splitter sizes set
    // next.
    QCoreApplication::processEvents();
    auto* splitter = widget<QSplitter>("mainSplitter");
    splitter->setSizes({250, 420});
    list("accountList")->setColumnWidth(0, 117);
    QCoreApplication::processEvents();
    // QSplitter fits requested sizes to the space it has, so the sizes it really took are kept for
    // the comparison, not 250 and 420.
    const QList<int> sizes = splitter->sizes();
    // The form's minimum sizes may make the window taller than asked.
    const QSize size = window().size();
    // A change makes the closing ask whether to save.
    add_account("Other", false, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Open Account")) << m_echo.str();
    {
        OvTestDialogDriver driver;
        // Armed before close(), because the question is raised and answered inside that call.
        driver.arm(QStringLiteral("Save"), {QStringLiteral("Save")});
        EXPECT_TRUE(window().close());
    }
    // Destroys the first window, so that the layout found later can only come from what was
    // stored.
    m_window.reset();
    EXPECT_FALSE(get("FinanceMainQt.mainSplitter.splitter").empty());
    EXPECT_FALSE(get("FinanceMainQt.accountList.columns").empty());
    EXPECT_FALSE(get("FinanceMainQt.budgetList.columns").empty());
    // Only the width is compared with the requested number, as the height may have grown beyond
    // 500.
    EXPECT_EQ("700", get("FinanceMainQt.width"));

    ASSERT_EQ(OvErrC_ok, m_file_db.open(m_file, false, false, std::string(), false, false, false,
                                        std::string(), false, false))
        << m_echo.str();
    make_window();
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    QCoreApplication::processEvents();
    // Size, splitter and column width are read after show() and a round of events, once the
    // restored layout has taken effect.
    EXPECT_EQ(size, window().size());
    EXPECT_EQ(sizes, widget<QSplitter>("mainSplitter")->sizes());
    EXPECT_EQ(117, list("accountList")->columnWidth(0));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(FinanceMainForm, AFailedLayoutStoreClosesWithoutTheSaveQuestion)
{
    ASSERT_EQ(OvErrC_ok, window().show()) << m_echo.str();
    add_account("Other", false, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Open Account")) << m_echo.str();
    // Comes after the commit, which still has to succeed; only the storing done by close() is
    // meant to fail.
    break_store();
    // No driver is armed: a save question would fail the test.
    OvTestDialogDriver driver;
    // A failed store must not keep the window open: close() still succeeds, and the failure shows
    // up as an error message instead.
    EXPECT_TRUE(window().close());
    ASSERT_FALSE(shown_errors().empty());
    // Every command has committed: the journal keeps the change for the next start.
    EXPECT_NE(std::string::npos, journal().find("Other"));
}

} // namespace

} // namespace Orvalin
