/*
 * Tests the statement window on a small file of known bookings. A fixture builds the file through
 * FinanceDB, commits it as one undo step and makes a hidden main window on it. The tests open
 * statement windows for an account or a budget, select rows by id, run commands through menus,
 * actions or keys, and then compare list rows, fields, transaction states and undo steps. Dialogs
 * are answered by helpers set up before the command that opens them. Commands change the shared
 * database, so transactions are looked up again by id, and closed windows go away only when the
 * deferred deletions are run.
 */
#include "balanceqt.h"
#include "financemainqt.h"
#include "ovapplication.h"
#include "ovidlist.h"
#include "ovtestfinancedialog.h"
#include "ovtestfinancelist.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// What a row of a statement list shows.
struct Row {
    // The id comes from the row's data, not from a visible column, so two rows with equal texts
    // still compare as different.
    int id;
    std::string date;
    std::string details;
    std::string debit;
    std::string credit;
    std::string balance;

    // EXPECT_EQ on vectors of rows needs this. The cell texts are compared as shown, so the
    // currency sign, the place of the minus and the date format are part of what is tested.
    bool operator==(const Row& other) const
    {
        return id == other.id && date == other.date && details == other.details &&
               debit == other.debit && credit == other.credit && balance == other.balance;
    }
};

// googletest finds this by the argument's type and prints a failed comparison as readable rows
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << "{" << row.id << ", " << row.date << ", " << row.details << ", " << row.debit
               << ", " << row.credit << ", " << row.balance << "}";
}

std::string text(const QTreeWidgetItem* item, int column)
{
    return ov_from_qstring(item->text(column));
}

// The rows come in display order, which the tests on sorting and running balances rely on. The id
// sits in the user data of column 0 and the visible values in columns 1 to 5.
std::vector<Row> rows_of(const QTreeWidget* list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back({item->data(0, Qt::UserRole).toInt(), text(item, 1), text(item, 2),
                        text(item, 3), text(item, 4), text(item, 5)});
    }
    return rows;
}

std::vector<int> ids_of(const QTreeWidget* list)
{
    std::vector<int> ids;
    for (const Row& row : rows_of(list))
        ids.push_back(row.id);
    return ids;
}

// A file with a cheque account, a savings account and two budgets, and transactions of the cheque
// account in every state: an income Locked, an expense Cleared, an expense, a transfer to
// savings and a negative income still New. A main window on it, hidden.
class BalanceWindow : public FinanceDialogFixture
{
protected:
    // Id of the "Balance Carried Over" row. It belongs to no transaction, so commands that act on
    // transactions must skip that row, though it can be selected like the others.
    static constexpr int kCarried = BalanceQt::kCarriedOverId;

    // Builds the figures that the expected rows rest on. For the cheque account: 100 locked, less
    // 30 cleared, gives 70, and the New sides take that to 50, 0 and -5. Changing an amount, a
    // state or a date here changes the expectations of many tests.
    void SetUp() override
    {
        FinanceDialogFixture::SetUp();
        // The first name, "Sample", is what a statement window shows as its title when its
        // database has no file.
        m_app = std::make_unique<OvApplication>(
            0, nullptr, "Sample", "Sample Books", "ovf", "1.0", "t-1", "1 Jan 2026",
            "Keeps samples.", "Sample Works", "(c) 2026", "A. Writer", "", "", "", "");
        create_named(m_file_db);
        FinanceDB* db = &m_file_db;
        m_cheque = add_account("Cheque", false, db)->get_id();
        m_savings = add_account("Savings", false, db)->get_id();
        m_food = add_budget("Food", false, db)->get_id();
        m_fun = add_budget("Fun", false, db)->get_id();
        // Months and days count from 0 in these dates: date(2013, 0, 0) is listed as 01-Jan-2013.
        // The five bookings lie one month apart, so their order by date is never a tie.
        m_pay = add_transaction('I', 100, m_cheque, m_food, date(2013, 0, 0), "Pay", "Work", db)
                    ->get_id();
        m_shop =
            add_transaction('E', 30, m_cheque, m_food, date(2013, 1, 0), "Shop", "", db)->get_id();
        m_show =
            add_transaction('E', 20, m_cheque, m_fun, date(2013, 2, 0), "Show", "", db)->get_id();
        m_save = add_transaction('A', 50, m_cheque, m_savings, date(2013, 3, 0), "Save", "", db)
                     ->get_id();
        m_refund =
            add_transaction('I', -5, m_cheque, m_food, date(2013, 4, 0), "Fee", "", db)->get_id();
        // Both sides of the income are locked, so the account's and the budget's statement alike
        // carry over 100. Each side passes through Cleared before Locked.
        for (const int side : {m_cheque, m_food}) {
            set_side(tr(m_pay), side, Transaction::Cleared, 1);
            set_side(tr(m_pay), side, Transaction::Locked, 1);
        }
        // Only the account side is cleared. The same expense therefore stands in the lower list of
        // the cheque statement and in the upper list of the Food statement, where its side is
        // still New.
        set_side(tr(m_shop), m_cheque, Transaction::Cleared, 2);
        // This commit is the "Setup" step that the tests expect at the front of steps(). Without
        // it the bookings above would become part of the first command's undo step.
        ASSERT_EQ(OvErrC_ok, m_file_db.commit("Setup")) << m_echo.str();
        m_main = std::make_unique<FinanceMainQt>(&m_file_db);
    }

    // The main window points to m_file_db and owns the statement windows made as its children, so
    // it goes first, while the database and the services they use are still there.
    void TearDown() override
    {
        m_main.reset();
        FinanceDialogFixture::TearDown();
        // It takes the parameter and error services with it: after the fixture is done with them.
        m_app.reset();
    }

    // A statement window as the main window makes one: its child, deleted on close.
    BalanceQt* open_statement(int accountId, int budgetId)
    {
        // The main window owns the result. After a close and run_deletions() the raw pointer
        // dangles, so a test that closes its window and looks at it afterwards holds it in a
        // QPointer.
        auto* window = new BalanceQt(&m_file_db, accountId, budgetId, m_main.get());
        window->setAttribute(Qt::WA_DeleteOnClose);
        // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function
        // returning a pointer cannot do.
        EXPECT_EQ(OvErrC_ok, window->show()) << m_echo.str();
        EXPECT_EQ(OvErrC_ok, window->refresh()) << m_echo.str();
        return window;
    }

    // The two lists are told apart by object name. The function is static, as is lower(), so that
    // a test can loop over both through a plain function pointer.
    static QTreeWidget* upper(BalanceQt* window)
    {
        return window->findChild<QTreeWidget*>(QStringLiteral("transactionList"));
    }
    static QTreeWidget* lower(BalanceQt* window)
    {
        return window->findChild<QTreeWidget*>(QStringLiteral("clearedList"));
    }
    static std::string field(BalanceQt* window, const char* name)
    {
        return ov_from_qstring(window->findChild<QLineEdit*>(QLatin1String(name))->text());
    }
    static QAction* action(BalanceQt* window, const char* name)
    {
        auto* found = window->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(nullptr, found) << name;
        return found;
    }

    // The action of a menu of the window's menu bar, found by the texts a user sees.
    static QAction* menu_entry(QMainWindow* window, const char* menuTitle, const char* entry)
    {
        // Mnemonic marks are taken out of the texts before comparing, so a title stored as "&View"
        // would match "View". The first matching entry wins, and a missing one is reported as a
        // failure with a null result.
        for (QAction* menuAction : window->menuBar()->actions())
            if (menuAction->menu() && menuAction->text().remove('&') == QLatin1String(menuTitle))
                for (QAction* item : menuAction->menu()->actions())
                    if (item->text().remove('&') == QLatin1String(entry))
                        return item;
        ADD_FAILURE() << "no " << menuTitle << " > " << entry;
        return nullptr;
    }
    static void choose(QMainWindow* window, const char* menuTitle, const char* entry)
    {
        // A missing entry has already been reported by menu_entry(), so the null is just passed
        // over here and the test runs on to its own checks.
        if (QAction* item = menu_entry(window, menuTitle, entry))
            item->trigger();
    }

    // Selects the rows of the ids in the list, in the order given, as a user does, the slots
    // running.
    static void select(QTreeWidget* list, const std::vector<int>& ids)
    {
        // Clears the selection of this list alone. An id the list does not hold is ignored without
        // a failure, so the same ids can be offered to both lists and each picks out its own.
        list->clearSelection();
        for (const int id : ids)
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = list->topLevelItem(i);
                if (item->data(0, Qt::UserRole).toInt() == id)
                    item->setSelected(true);
            }
    }

    // Looks the transaction up at each call. A pointer kept from before an undo would be stale,
    // because undo replaces the objects.
    Transaction* tr(int id) const { return m_file_db.get_transaction(id); }

    bool is_live(int id) const
    {
        // A deleted transaction can still be found under its id with the deleted state, so a null
        // check alone would not show that it is gone.
        const Transaction* t = m_file_db.get_transaction(id);
        return t && t->get_state() != OvDBObject::kStateDeleted;
    }

    // Runs the deferred deletions, as the event loop does after a window closed.
    static void run_deletions()
    {
        // WA_DeleteOnClose only posts the deletion, and no event loop runs in a test to carry it
        // out. The type has to be named, since ordinary event processing leaves deferred deletions
        // pending. The null receiver means those of all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<OvApplication> m_app;
    FinanceDB m_file_db;
    std::unique_ptr<FinanceMainQt> m_main;
    // The ids are filled in SetUp(). -1 is no valid id here: the same value tells a statement
    // window that it has no account or no budget.
    int m_cheque = -1;
    int m_savings = -1;
    int m_food = -1;
    int m_fun = -1;
    int m_pay = -1;
    int m_shop = -1;
    int m_show = -1;
    int m_save = -1;
    int m_refund = -1;
};

TEST_F(BalanceWindow, NewSidesAboveClearedBelowEachFromWhatEarlierStatementsSettled)
{
    // The upper list starts from locked plus cleared, 100 - 30 = 70, and the lower one from the
    // locked income alone, 100. Every balance is the one of the row above changed by the row's own
    // amount.
    BalanceQt* window = open_statement(m_cheque, -1);
    const std::vector<Row> open = {
        {kCarried, "", "Balance Carried Over", "", "", "$70.00"},
        {m_show, "01-Mar-2013", "Show", "$20.00", "", "$50.00"},
        {m_save, "01-Apr-2013", "Save", "$50.00", "", "$0.00"},
        // A negative income is money out, with its own sign.
        {m_refund, "01-May-2013", "Fee", "$-5.00", "", "$-5.00"},
    };
    EXPECT_EQ(open, rows_of(upper(window)));
    const std::vector<Row> cleared = {
        {kCarried, "", "Balance Carried Over", "", "", "$100.00"},
        {m_shop, "01-Feb-2013", "Shop", "$30.00", "", "$70.00"},
    };
    EXPECT_EQ(cleared, rows_of(lower(window)));
    // The balance field shows the last running balance of the upper list, and the cleared field
    // that of the lower list. The latter is also where the upper list starts, so the two lists
    // join without a gap.
    EXPECT_EQ("$-5.00", field(window, "balanceField"));
    EXPECT_EQ("$70.00", field(window, "clearedField"));
    EXPECT_EQ(field(window, "clearedField"), rows_of(upper(window)).front().balance);
}

TEST_F(BalanceWindow, ABudgetStatementListsTheBudgetsSidesAsCredits)
{
    // Food has the locked 100 and two New sides: 100 - 30 = 70, then 70 - 5 = 65. The transfer and
    // the "Show" expense do not touch this budget and are missing.
    BalanceQt* window = open_statement(-1, m_food);
    const std::vector<Row> open = {
        {kCarried, "", "Balance Carried Over", "", "", "$100.00"},
        {m_shop, "01-Feb-2013", "Shop", "$30.00", "", "$70.00"},
        {m_refund, "01-May-2013", "Fee", "$-5.00", "", "$65.00"},
    };
    EXPECT_EQ(open, rows_of(upper(window)));
    // The expense is Cleared for its account but New for Food, so nothing stands below the
    // carried-over row and the cleared field keeps the locked 100.
    EXPECT_EQ((std::vector<int>{kCarried}), ids_of(lower(window)));
    EXPECT_EQ("$65.00", field(window, "balanceField"));
    EXPECT_EQ("$100.00", field(window, "clearedField"));
}

TEST_F(BalanceWindow, ViewTogglesOrderAndShowLockedTransactions)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    // Reversing the order puts the carried-over row last, since it stands for everything before
    // the oldest row shown. The second choice turns the order back, so the next part starts from
    // the default.
    choose(window, "View", "Newest First");
    EXPECT_EQ((std::vector<int>{m_refund, m_save, m_show, kCarried}), ids_of(upper(window)));
    choose(window, "View", "Newest First");

    // Turning this view on also turns on Newest First, and turning it off takes that back, as the
    // checks on the other action show. With the locked income listed, its 100 is the first balance
    // and the expense brings it to 70, read from the bottom up.
    choose(window, "View", "All Transactions");
    EXPECT_TRUE(action(window, "actionNewestFirst")->isChecked());
    // Locked ones below, counted from 0, and no carried-over rows.
    EXPECT_EQ((std::vector<int>{m_refund, m_save, m_show}), ids_of(upper(window)));
    const std::vector<Row> cleared = {
        {m_shop, "01-Feb-2013", "Shop", "$30.00", "", "$70.00"},
        {m_pay, "01-Jan-2013", "Pay - Work", "", "$100.00", "$100.00"},
    };
    EXPECT_EQ(cleared, rows_of(lower(window)));
    choose(window, "View", "All Transactions");
    EXPECT_FALSE(action(window, "actionNewestFirst")->isChecked());
    EXPECT_EQ(kCarried, ids_of(lower(window)).front());
}

TEST_F(BalanceWindow, ClearMovesTheSelectedRowsDownAsOneUndoStep)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    // Two rows that are not neighbours: the transfer between them has to stay above, and its row
    // must not be carried along with the others.
    select(upper(window), {m_show, m_refund});
    EXPECT_EQ(2, window->get_selection().count());
    // Cleared after the cleared expense: below it.
    set_now(kNow + 10);
    choose(window, "Transaction", "Clear");
    EXPECT_EQ((std::vector<int>{kCarried, m_save}), ids_of(upper(window)));
    EXPECT_EQ((std::vector<int>{kCarried, m_shop, m_show, m_refund}), ids_of(lower(window)));
    EXPECT_EQ(Transaction::Cleared, tr(m_show)->get_state(m_cheque));
    // The budget sides are not the statement's.
    EXPECT_EQ(Transaction::New, tr(m_show)->get_state(m_fun));
    EXPECT_EQ((std::vector<std::string>{"Setup", "Clear Transaction"}), steps());
    // The cleared rows stay selected.
    EXPECT_EQ(2, lower(window)->selectedItems().size());

    // Works without a new selection, because the rows just cleared are still selected in the lower
    // list.
    choose(window, "Transaction", "Un-Clear");
    EXPECT_EQ(Transaction::New, tr(m_show)->get_state(m_cheque));
    EXPECT_EQ((std::vector<std::string>{"Setup", "Clear Transaction", "UnClear Transaction"}),
              steps());
    // Undo reads the objects back: the transactions are new ones.
    choose(window, "Edit", "Undo");
    EXPECT_EQ(Transaction::Cleared, m_file_db.get_transaction(m_show)->get_state(m_cheque));
    EXPECT_EQ((std::vector<int>{kCarried, m_save}), ids_of(upper(window)));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(BalanceWindow, ClearOnATransferToItselfLeavesItsLockedSideLocked)
{
    // The from side is Locked before the to side names the account too.
    Transaction* self =
        add_transaction('A', 15, m_cheque, -1, date(2013, 5, 0), "Shuffle", "", &m_file_db);
    set_side(self, m_cheque, Transaction::Locked);
    self->set_to_account(m_cheque);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Self")) << m_echo.str();
    BalanceQt* window = open_statement(m_cheque, -1);
    // The row counts as locked by its from side and is listed below, so it can only be selected
    // while locked transactions are shown.
    choose(window, "View", "All Transactions");
    select(lower(window), {self->get_id()});
    // True although the transaction is also locked: the question is answered by the to side, which
    // is New. That is the side Clear may change. If it went by get_state() alone it would see
    // Locked.
    ASSERT_TRUE(self->is_account_new(m_cheque));
    choose(window, "Transaction", "Clear");
    EXPECT_FALSE(self->is_account_new(m_cheque));
    EXPECT_TRUE(self->is_account_cleared(m_cheque));
    // The first side holding the account, the from side, is still Locked.
    EXPECT_EQ(Transaction::Locked, self->get_state(m_cheque));
}

TEST_F(BalanceWindow, ShortcutsRunTheCommands)
{
    // Closing the window posts its deletion, so a QPointer is held: it would turn null instead of
    // dangling if the window were deleted before the last check.
    QPointer<BalanceQt> window = open_statement(m_cheque, -1);
    // A key goes to the active window.
    const auto press = [&window](Qt::Key key) {
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, key, Qt::ShiftModifier);
    };
    select(upper(window), {m_show});
    press(Qt::Key_C);
    EXPECT_EQ(Transaction::Cleared, tr(m_show)->get_state(m_cheque));
    // The cleared row stays selected, now in the lower list, so the key finds it there.
    press(Qt::Key_U);
    EXPECT_EQ(Transaction::New, tr(m_show)->get_state(m_cheque));
    OvTestDialogDriver driver;
    // The answer is armed before the key is sent, because the dialog has to be dealt with before
    // the key press returns. "No" closes the statement as well.
    driver.arm("Balance Account", {"No"});
    press(Qt::Key_Y);
    EXPECT_EQ(1u, driver.seen().size());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(BalanceWindow, ANewExpenseStartsFromTheStatementsAccountAndCancelLeavesNothing)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    const int before = m_file_db.get_transaction_count();
    // Stays -1 if the dialog has no account box, which then fails the comparison with the cheque
    // account below.
    int preset = -1;
    {
        // The step has to be alive while the command runs, so both share a block. It reads the
        // preset account before it presses Cancel, while the dialog still exists.
        OvTestDialogStep on([&](QDialog& dialog) {
            QComboBox* account = ov_test_combo(dialog, "accountCombo");
            preset = account ? account->currentData().toInt() : -1;
            ov_test_press(dialog, "cancelButton");
        });
        choose(window, "Transaction", "New Expense");
    }
    EXPECT_EQ(m_cheque, preset);
    // The count and the undo steps together show that the cancelled dialog left neither a
    // transaction nor an empty step behind.
    EXPECT_EQ(before, m_file_db.get_transaction_count());
    EXPECT_EQ((std::vector<std::string>{"Setup"}), steps());
}

TEST_F(BalanceWindow, TheCarriedOverRowLeavesNothingToActOn)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    // The row counts as a selection with an id of its own, so the commands cannot go by whether
    // something is selected: they need a real transaction.
    select(upper(window), {kCarried});
    EXPECT_EQ(kCarried, window->get_selection().first_id());
    for (const char* name :
         {"actionEdit", "actionDelete", "actionClear", "actionUnClear", "actionMoveAccount"})
        EXPECT_FALSE(action(window, name)->isEnabled()) << name;
    // Balance acts on the whole statement and not on the selection, so it stays available.
    EXPECT_TRUE(action(window, "actionBalance")->isEnabled());
    EXPECT_EQ("Clear the selected transaction. - Unavailable: Select a transaction to clear",
              ov_from_qstring(action(window, "actionClear")->toolTip()));
    // A disabled Move keeps the account's plain tip.
    EXPECT_EQ("Move the selected transactions to different account",
              ov_from_qstring(action(window, "actionMoveAccount")->toolTip()));
    // Clear skips the row; the commit writes nothing.
    choose(window, "Transaction", "Clear");
    EXPECT_EQ(Transaction::New, tr(m_show)->get_state(m_cheque));
    // The row is selected again after the refresh.
    ASSERT_EQ(1, upper(window)->selectedItems().size());
    EXPECT_EQ(kCarried, upper(window)->selectedItems().front()->data(0, Qt::UserRole).toInt());

    select(upper(window), {m_show});
    // Un-Clear is enabled too although this transaction is New: a selected transaction is enough,
    // whatever its state on this account.
    for (const char* name :
         {"actionEdit", "actionDelete", "actionClear", "actionUnClear", "actionMoveAccount"})
        EXPECT_TRUE(action(window, name)->isEnabled()) << name;
}

TEST_F(BalanceWindow, BalanceYesLocksTheClearedSidesAndClosesTheWindow)
{
    // Hidden first, so that the last check proves that closing the statement brings the main
    // window up.
    m_main->hide();
    QPointer<BalanceQt> window = open_statement(m_cheque, -1);
    OvTestDialogDriver driver;
    driver.arm("Balance Account", {"Yes"});
    choose(window, "Transaction", "Balance");
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ("Are you sure you want to balance this account?",
              driver.seen().front().text.toStdString());
    EXPECT_EQ(Transaction::Locked, tr(m_shop)->get_state(m_cheque));
    // A New side is not the statement's yet.
    EXPECT_EQ(Transaction::New, tr(m_show)->get_state(m_cheque));
    // All the cleared sides are locked in one commit, so one undo takes the whole balancing back.
    EXPECT_EQ((std::vector<std::string>{"Setup", "Balance"}), steps());
    // The window is closed but not yet deleted. The deletion waits until run_deletions(), after
    // which the QPointer is null.
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    run_deletions();
    EXPECT_FALSE(window);
    EXPECT_TRUE(m_main->isVisible());
}

TEST_F(BalanceWindow, BalanceNoLocksNothingAndStillCloses)
{
    QPointer<BalanceQt> window = open_statement(-1, m_food);
    OvTestDialogDriver driver;
    // The dialog's title follows the kind of statement: "Balance Budget" here and "Balance
    // Account" for an account.
    driver.arm("Balance Budget", {"No"});
    choose(window, "Transaction", "Balance");
    EXPECT_EQ(Transaction::Cleared, tr(m_shop)->get_state(m_cheque));
    EXPECT_EQ(Transaction::New, tr(m_shop)->get_state(m_food));
    EXPECT_FALSE(window->isVisible());
    run_deletions();
    EXPECT_FALSE(window);
}

TEST_F(BalanceWindow, MoveBooksToTheChosenOfTwoAccountsWithOneName)
{
    // The same name as the first savings account, so the name cannot tell which of the two was
    // chosen. The move has to go by the id behind the entry.
    const int second = add_account("Savings", false, &m_file_db)->get_id();
    add_account("Old", true, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("More")) << m_echo.str();
    BalanceQt* window = open_statement(m_cheque, -1);
    select(upper(window), {m_show});
    OvTestDialogDriver driver;
    std::vector<std::string> offered;
    driver.arm("Move Account",
               [&](QDialog* dialog) {
                   // Runs before the "OK" is pressed. Index 1 takes the second entry, so a move
                   // that looked the account up by its name and took the first match would be
                   // caught.
                   auto* combo = dialog->findChild<QComboBox*>();
                   ASSERT_NE(nullptr, combo);
                   for (int i = 0; i < combo->count(); ++i)
                       offered.push_back(ov_from_qstring(combo->itemText(i)));
                   combo->setCurrentIndex(1);
               },
               {"OK"});
    choose(window, "Transaction", "Move Transaction");
    // Closed accounts and the window's own are not offered.
    EXPECT_EQ((std::vector<std::string>{"Savings", "Savings"}), offered);
    EXPECT_EQ(second, tr(m_show)->get_from_account());
    // The moved expense no longer has a side on the cheque account, so its row leaves this
    // statement while the carried-over row stays.
    EXPECT_EQ((std::vector<int>{kCarried, m_save, m_refund}), ids_of(upper(window)));
    EXPECT_EQ("Move Transaction", steps().back());
}

TEST_F(BalanceWindow, ACancelledMoveMovesNothingAndStillCommits)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    select(upper(window), {m_show});
    OvTestDialogDriver driver;
    driver.arm("Move Account", {"Cancel"});
    choose(window, "Transaction", "Move Transaction");
    EXPECT_EQ(m_cheque, tr(m_show)->get_from_account());
    // With nothing changed no step is added: "Setup" is still the last thing to undo.
    EXPECT_EQ((std::vector<std::string>{"Setup"}), steps());
}

TEST_F(BalanceWindow, DeleteMakesOneUndoStepPerTransaction)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    select(lower(window), {m_shop});
    // A cleared transaction cannot be deleted: the action says why.
    EXPECT_FALSE(action(window, "actionDelete")->isEnabled());
    EXPECT_EQ("Delete the selected account, budget or transaction. - Unavailable: You cannot "
              "delete a transaction that is cleared.",
              ov_from_qstring(action(window, "actionDelete")->toolTip()));
    // Both are New on the cheque account, so they can be deleted. One answer is armed for the two
    // rows, yet each transaction gets its own undo step.
    select(upper(window), {m_show, m_save});
    OvTestDialogDriver driver;
    driver.arm("Delete Transaction", {"Yes"});
    choose(window, "Edit", "Delete");
    EXPECT_FALSE(is_live(m_show));
    EXPECT_FALSE(is_live(m_save));
    EXPECT_EQ((std::vector<int>{kCarried, m_refund}), ids_of(upper(window)));
    EXPECT_EQ((std::vector<std::string>{"Setup", "Delete transaction", "Delete transaction"}),
              steps());
}

TEST_F(BalanceWindow, DeleteWarnsOfARefusedTransactionAndDeletesTheOthers)
{
    // The budget's side of the expense is New, its account side Cleared.
    BalanceQt* window = open_statement(-1, m_food);
    // The refused expense stands next to one that can be deleted. The refusal must not stop the
    // command or take back the other deletion.
    select(upper(window), {m_refund, m_shop});
    EXPECT_TRUE(action(window, "actionDelete")->isEnabled());
    OvTestDialogDriver driver;
    // The two titles differ only in the case of one letter: "Delete Transaction" is the question,
    // "Delete transaction" the warning about the refused one. Both have to be armed.
    driver.arm("Delete Transaction", {"Yes"});
    driver.arm("Delete transaction", {"OK"});
    choose(window, "Edit", "Delete");
    ASSERT_EQ(2u, driver.seen().size());
    EXPECT_EQ("You cannot delete a transaction that is cleared.",
              driver.seen().back().text.toStdString());
    EXPECT_TRUE(is_live(m_shop));
    EXPECT_FALSE(is_live(m_refund));
    // The refused transaction leaves no undo step, so one "Delete transaction" follows "Setup".
    EXPECT_EQ((std::vector<std::string>{"Setup", "Delete transaction"}), steps());
}

TEST_F(BalanceWindow, DeleteAnsweredNoDeletesNothing)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    select(upper(window), {m_show});
    OvTestDialogDriver driver;
    driver.arm("Delete Transaction", {"No"});
    choose(window, "Edit", "Delete");
    EXPECT_TRUE(is_live(m_show));
    EXPECT_EQ((std::vector<std::string>{"Setup"}), steps());
}

// The main window's hidden Statement command, triggered from code.
TEST_F(BalanceWindow, TheStatementCommandShowsTheWindowForTheSelectedAccount)
{
    ASSERT_EQ(OvErrC_ok, m_main->show()) << m_echo.str();
    // The account list has to be filled before a row can be selected in it.
    ASSERT_EQ(OvErrC_ok, m_main->refresh()) << m_echo.str();
    // Made hidden with the main window, for no account or budget.
    QPointer<BalanceQt> statement = m_main->findChild<BalanceQt*>();
    ASSERT_TRUE(statement);
    EXPECT_FALSE(statement->isVisible());
    EXPECT_EQ(-1, statement->get_account_id());
    select(m_main->findChild<QTreeWidget*>(QStringLiteral("accountList")), {m_cheque});
    m_main->findChild<QAction*>(QStringLiteral("actionStatement"))->trigger();
    // The command gives the window that is already there a new target and shows it, rather than
    // making another one. The pointer taken before the command is therefore still the right one.
    EXPECT_TRUE(statement->isVisible());
    EXPECT_TRUE(m_main->isVisible());
    EXPECT_EQ(m_cheque, statement->get_account_id());
    EXPECT_EQ((std::vector<int>{kCarried, m_show, m_save, m_refund}), ids_of(upper(statement)));
    EXPECT_EQ(m_file_db.get_complete_file(), ov_from_qstring(statement->windowTitle()));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(BalanceWindow, CloseMainStatementHidesTheMainWindowWhileTheStatementShows)
{
    // With this parameter set the main window hides while a statement is shown. In the test
    // before, where it is not set, both stay visible.
    ASSERT_EQ(OvErrC_ok, set(BalanceQt::kCloseMainKey, "1"));
    ASSERT_EQ(OvErrC_ok, m_main->show()) << m_echo.str();
    QAction* command = m_main->findChild<QAction*>(QStringLiteral("actionStatement"));
    command->trigger();
    QPointer<BalanceQt> statement = m_main->findChild<BalanceQt*>();
    ASSERT_TRUE(statement);
    EXPECT_TRUE(statement->isVisible());
    EXPECT_FALSE(m_main->isVisible());
    choose(statement, "File", "Close");
    EXPECT_TRUE(m_main->isVisible());
    // Has to run before the command is given again: until then the closed window is still a child
    // of the main window, and findChild could return it instead of the new one.
    run_deletions();
    EXPECT_FALSE(statement);
    // The next Statement makes a new window.
    command->trigger();
    statement = m_main->findChild<BalanceQt*>();
    ASSERT_TRUE(statement);
    EXPECT_TRUE(statement->isVisible());
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(BalanceWindow, TheTitleIsTheFilesPath)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    EXPECT_EQ(m_file_db.get_complete_file(), ov_from_qstring(window->windowTitle()));
    // Keeps the comparison above from passing on two empty strings.
    EXPECT_NE(std::string::npos, m_file_db.get_complete_file().find("a.ovf"));
}

TEST_F(BalanceWindow, WithoutATargetTheListsAreEmptyAndTheFieldsKeepTheirText)
{
    BalanceQt* window = open_statement(-1, -1);
    EXPECT_EQ(0, upper(window)->topLevelItemCount());
    EXPECT_EQ(0, lower(window)->topLevelItemCount());
    EXPECT_EQ("", field(window, "balanceField"));
    // Gives the fields a text first. Taking the target away then empties the lists, but the
    // balance field still shows the -5.00 of the cheque account, as a refresh without a target
    // does not write the fields.
    window->set_target(m_cheque, -1);
    ASSERT_EQ(OvErrC_ok, window->refresh());
    window->set_target(-1, -1);
    ASSERT_EQ(OvErrC_ok, window->refresh());
    EXPECT_EQ(0, upper(window)->topLevelItemCount());
    EXPECT_EQ("$-5.00", field(window, "balanceField"));
}

TEST_F(BalanceWindow, WithoutAFileTheCommandsThatCommitAreDisabledAndDoNothing)
{
    FinanceDB closed;
    // On the stack and without WA_DeleteOnClose, as Qt must not delete it. It is declared after
    // the database it points to and so is destroyed before it.
    BalanceQt window(&closed, -1, -1, nullptr);
    ASSERT_EQ(OvErrC_ok, window.refresh()) << m_echo.str();
    // The program's one-word name stands for the missing file.
    EXPECT_EQ("Sample", ov_from_qstring(window.windowTitle()));
    for (const char* name :
         {"actionFileSave", "actionEdit", "actionDelete", "actionUndo", "actionRedo",
          "actionTransactionIncome", "actionTransactionExpense", "actionTransactionAccount",
          "actionTransactionBudget", "actionTransactionBulkEdit", "actionMoveAccount",
          "actionClear", "actionUnClear", "actionBalance"}) {
        QAction* found = action(&window, name);
        EXPECT_FALSE(found->isEnabled()) << name;
        EXPECT_NE(std::string::npos,
                  ov_from_qstring(found->toolTip()).find(FinanceMainQt::kNoFileReason))
            << name;
        // Also reached through a stale action, nothing is committed.
        found->setEnabled(true);
        found->trigger();
    }
    EXPECT_TRUE(shown_errors().empty());
    EXPECT_TRUE(action(&window, "actionFileClose")->isEnabled());
}

TEST_F(BalanceWindow, FormAndDump)
{
    BalanceQt window(&m_file_db, -1, -1, m_main.get());
    EXPECT_EQ("BalanceQt", ov_from_qstring(window.objectName()));
    // The form's own title, seen because nothing has refreshed the window yet. A refresh puts the
    // file's path or the program's name in its place.
    EXPECT_EQ("Statement Balance", ov_from_qstring(window.windowTitle()));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(" ", ov_from_qstring(upper(&window)->headerItem()->text(0)));
    EXPECT_EQ(".", ov_from_qstring(lower(&window)->headerItem()->text(0)));
    EXPECT_EQ("View all transaction whether they are locked or not.",
              ov_from_qstring(action(&window, "actionAllTransactions")->toolTip()));
    EXPECT_EQ("Shift+Y", action(&window, "actionBalance")->shortcut().toString().toStdString());
    std::ostringstream out;
    out << window;
    // Position 0: the dump has to begin with the class name, not just contain it.
    EXPECT_EQ(0u, out.str().find("BalanceQt"));
    EXPECT_NE(std::string::npos, out.str().find("Base Class"));
    const BalanceQt copy(window);
    EXPECT_EQ(-1, copy.get_account_id());
    EXPECT_TRUE(copy == window);
}

// After every kind of change both lists show what the lists of a statement window opened after
// it show, with the same rows selected.
TEST_F(BalanceWindow, ListsAfterEachChangeAreThoseOfListsFilledAnew)
{
    // More rows than are written in place, so that both ways of writing them are taken.
    const std::vector<int> added = add_many_rows(m_cheque, m_food, &m_file_db);
    ASSERT_EQ(OvErrC_ok, m_file_db.commit("Rows")) << m_echo.str();
    // This one window lives through all the cases and takes every change in place. The windows it
    // is compared with are filled from nothing, so a row, balance or selection that was not
    // brought up to date shows as a difference.
    BalanceQt* window = open_statement(m_cheque, -1);
    const auto commit = [&](const char* name) {
        ASSERT_EQ(OvErrC_ok, m_file_db.commit(name)) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, window->refresh()) << m_echo.str();
    };
    // The cases build on each other and must keep their order: "un-cleared" needs a row of the
    // first case, and the undo and redo cases work on the steps made just before them.
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"cleared",
         [&] {
             select(upper(window), {added[149], added[148]});
             // The time moves on with every clearing case, so rows cleared later have a later time
             // than those before and their place in the lower list is settled.
             set_now(kNow + 10);
             choose(window, "Transaction", "Clear");
         }},
        {"cleared among the others",
         [&] {
             // A row near the start of the list: taking it out moves the rows after it, unlike the
             // rows from the far end in the case before.
             select(upper(window), {added[3]});
             set_now(kNow + 20);
             choose(window, "Transaction", "Clear");
         }},
        {"un-cleared",
         [&] {
             select(lower(window), {added[148]});
             choose(window, "Transaction", "Un-Clear");
         }},
        {"new",
         [&] {
             add_transaction('E', 4, m_cheque, m_food, date(2014, 2, 3), "New", "", &m_file_db);
             commit("New");
         }},
        {"amount of the oldest",
         [&] {
             // Every later running balance contains this amount, so rows whose transactions did
             // not change have to be rewritten too.
             tr(added[0])->set_amount(99);
             commit("Amount");
         }},
        {"deleted",
         [&] {
             // delete_object() is given the name of the undo step itself, so no commit follows,
             // just the refresh.
             ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(added[30], "Delete"));
             ASSERT_EQ(OvErrC_ok, window->refresh()) << m_echo.str();
         }},
        {"undo", [&] { choose(window, "Edit", "Undo"); }},
        {"undo again", [&] { choose(window, "Edit", "Undo"); }},
        {"redo", [&] { choose(window, "Edit", "Redo"); }},
        {"newest first", [&] { action(window, "actionNewestFirst")->trigger(); }},
        {"locked shown", [&] { action(window, "actionAllTransactions")->trigger(); }},
        {"cleared, locked shown",
         [&] {
             select(upper(window), {added[5]});
             set_now(kNow + 30);
             choose(window, "Transaction", "Clear");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        std::vector<int> selection;
        window->get_selection().get_ids(selection);
        BalanceQt* fresh = open_statement(m_cheque, -1);
        // The views of the new window are brought in line with the old one by comparing the check
        // marks. Newest First comes before All Transactions, the order in which the cases turned
        // them on, because the second can change the first.
        for (const char* view : {"actionNewestFirst", "actionAllTransactions"})
            if (action(fresh, view)->isChecked() != action(window, view)->isChecked())
                action(fresh, view)->trigger();
        // The same ids are offered to both lists. Each selects those it holds, which makes the
        // selected rows comparable as well.
        select(upper(fresh), selection);
        select(lower(fresh), selection);
        EXPECT_EQ(ov_test_list_rows(*upper(fresh)), ov_test_list_rows(*upper(window)));
        EXPECT_EQ(ov_test_list_rows(*lower(fresh)), ov_test_list_rows(*lower(window)));
        EXPECT_EQ(field(fresh, "balanceField"), field(window, "balanceField"));
        // The new window is removed before the next case, so just the long-lived one is left to
        // take the next change.
        fresh->close();
        run_deletions();
    }
    EXPECT_TRUE(shown_errors().empty());
}

// After each change made in place both lists' columns are as wide as in a statement window
// opened after it, and every cell shows whole: a booking with a longer text and amount, a longer
// organisation, a row cleared into the lower list, and a delete.
TEST_F(BalanceWindow, ColumnsAfterEachChangeAreThoseOfAWindowOpenedAfterIt)
{
    BalanceQt* window = open_statement(m_cheque, -1);
    // Set by the first case and used by the three after it, so the cases have to run in this
    // order.
    int booked = -1;
    const struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a booking",
         [&] {
             booked = add_transaction('E', 1234567.5, m_cheque, m_food, date(2013, 5, 0),
                                      "Groceries run", "", &m_file_db)
                          ->get_id();
             ASSERT_EQ(OvErrC_ok, m_file_db.commit("New Expense")) << m_echo.str();
         }},
        {"a longer organisation",
         [&] {
             // The organisation is shown behind the details, as in "Pay - Work", so the text of
             // that column grows without a new row being added.
             tr(booked)->set_organisation("Corner Market and Delicatessen of the Square");
             ASSERT_EQ(OvErrC_ok, m_file_db.commit("Bulk Change")) << m_echo.str();
         }},
        {"cleared",
         [&] {
             select(upper(window), {booked});
             // The longest row leaves the upper list and enters the lower one, so one list's
             // columns may have to shrink while the other's grow.
             choose(window, "Transaction", "Clear");
         }},
        {"deleted", [&] { ASSERT_EQ(OvErrC_ok, m_file_db.delete_object(booked, "Delete")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // The cases above commit but mostly do not refresh the window, so it is done here for all
        // of them before the widths are compared.
        ASSERT_EQ(OvErrC_ok, window->refresh()) << m_echo.str();
        BalanceQt* fresh = open_statement(m_cheque, -1);
        for (QTreeWidget* (*list)(BalanceQt*) : {&upper, &lower}) {
            EXPECT_EQ(ov_test_column_widths(*list(fresh)), ov_test_column_widths(*list(window)));
            // Equal widths alone would also hold if both windows were too narrow, so the cells are
            // checked for cut texts as well.
            EXPECT_EQ(std::vector<std::string>(), ov_test_cut_cells(*list(window)));
        }
        fresh->close();
        run_deletions();
    }
    EXPECT_TRUE(shown_errors().empty());
}

} // namespace

} // namespace Orvalin
