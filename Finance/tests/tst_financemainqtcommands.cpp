#include "financemainqt.h"
#include "ovdatabase.h"
#include "ovdbfactory.h"
#include "ovtestfinancedialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Orvalin {

namespace {

// This text and the next serve twice: as the title of the question box and as the name of the undo
// step the command writes. Tests turn the box title into the expected step, so the two have to
// stay the same in the window's code.
const QString kCloseAccount = QStringLiteral("Close Account");
const QString kCloseBudget = QStringLiteral("Close Budget");

// The main window on a finance file with two accounts (Cheque open, Savings closed), two
// budgets (Food open, Old closed) and transactions in every state: an income to Cheque and
// Food, untouched; a cleared expense from Cheque and Food; a transfer from Cheque to Savings
// locked on both sides; a budget transfer from Food to Old.
class MainCommands : public FinanceDialogFixture
{
protected:
    // The order matters: base fixture, open file, records, save, and the window last, so that it
    // starts on an unmodified file. Ids are kept instead of pointers because undo can take a
    // record out of the database, while an id can be looked up again after redo. A failed
    // assertion here makes the test framework skip the test body, but TearDown still runs.
    void SetUp() override
    {
        FinanceDialogFixture::SetUp();
        create_named(m_named);
        m_cheque = add_account("Cheque", false, &m_named)->get_id();
        m_savings = add_account("Savings", true, &m_named)->get_id();
        m_food = add_budget("Food", false, &m_named)->get_id();
        m_old = add_budget("Old", true, &m_named)->get_id();
        // With the expense and the transfer below, Cheque ends at 100 - 30 - 20 = 50. That
        // balance, and this income being left uncleared, are what keep Cheque from being closed.
        m_income =
            add_transaction('I', 100, m_cheque, m_food, date(2013, 0, 1), "Pay", "", &m_named)
                ->get_id();
        Transaction* expense = add_transaction('E', 30, m_cheque, m_food, date(2013, 0, 2), "Shop",
                                               "Grocer", &m_named);
        // Just the Cheque side is cleared and the Food side is left as it was, so a test can tell
        // whether balancing touched the side it was asked for or both.
        set_side(expense, m_cheque, Transaction::Cleared);
        m_expense = expense->get_id();
        Transaction* transfer =
            add_transaction('A', 20, m_cheque, m_savings, date(2013, 0, 3), "Save", "", &m_named);
        // Locked on both sides, the transfer stays out of Cheque's list until All Transactions is
        // switched on.
        set_side(transfer, m_cheque, Transaction::Locked);
        set_side(transfer, m_savings, Transaction::Locked);
        m_transfer = transfer->get_id();
        // This one moves between two budgets and belongs to no account, so it is missing from
        // Cheque's list even when that shows everything.
        m_budgetMove =
            add_transaction('B', 5, m_food, m_old, date(2013, 0, 4), "Shift", "", &m_named)
                ->get_id();
        // In the file, with no undo step yet.
        ASSERT_EQ(OvErrC_ok, m_named.save()) << m_echo.str();
        // The window is given a pointer to the fixture's database and does not own it. The refresh
        // fills its lists, which the tests search straight away.
        m_window = std::make_unique<FinanceMainQt>(&m_named);
        ASSERT_EQ(OvErrC_ok, m_window->refresh()) << m_echo.str();
    }

    // The window goes before the database it points to is closed. Both steps tolerate a test that
    // has done them itself: resetting an empty pointer does nothing, and the result of the close
    // is not checked.
    void TearDown() override
    {
        m_window.reset();
        m_named.close();
        FinanceDialogFixture::TearDown();
    }

    FinanceMainQt& window() { return *m_window; }

    // A missing action is reported under its name without ending the test, and comes back as null.
    QAction* action(const char* name)
    {
        auto* found = ov_test_own_child<QAction>(*m_window, name);
        EXPECT_NE(nullptr, found) << name;
        return found;
    }
    void trigger(const char* name)
    {
        // A null action has already been reported by the lookup, so it is just skipped here.
        if (QAction* found = action(name))
            found->trigger();
    }
    QTreeWidget* list(const char* name) { return ov_test_own_child<QTreeWidget>(*m_window, name); }

    // The ids of a list's rows, in their order.
    std::vector<int> ids(const char* name)
    {
        std::vector<int> rows;
        QTreeWidget* tree = list(name);
        // The id sits in column 0 under the user role. A list that was not found gives no rows,
        // the same as an empty one.
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            rows.push_back(tree->topLevelItem(i)->data(0, Qt::UserRole).toInt());
        return rows;
    }
    bool lists(const char* name, int id)
    {
        const std::vector<int> rows = ids(name);
        return std::find(rows.begin(), rows.end(), id) != rows.end();
    }

    // Selects the row of the id as the user does, which makes the list the current one.
    void select(const char* name, int id)
    {
        // An assertion in a helper leaves the helper and not the test, so after a failed selection
        // the caller still carries on with its own checks.
        QTreeWidget* tree = list(name);
        ASSERT_NE(nullptr, tree);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = tree->topLevelItem(i);
            if (item->data(0, Qt::UserRole).toInt() == id) {
                // The old selection is dropped first, so that the wanted row ends up both current
                // and the single selected one, whatever an earlier call had picked.
                tree->clearSelection();
                tree->setCurrentItem(item);
                item->setSelected(true);
                return;
            }
        }
        FAIL() << "no row " << id << " in " << name;
    }

    // Tools > Preferences through the real dialog: the step acts on the "File Settings" page,
    // then the button is pressed.
    void preferences(const std::function<void(QWidget&)>& act, const char* button)
    {
        // The driver is armed before the trigger because the trigger does not return until the
        // dialog is closed. Its order of work is: find the page, run the caller's step on it,
        // press the named button.
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Preferences"),
                   [&](QDialog* dialog) {
                       auto* tabs = dialog->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
                       // These assertions leave the lambda alone. The driver still presses the
                       // button afterwards, so the dialog closes and the test does not hang.
                       ASSERT_NE(nullptr, tabs);
                       ASSERT_EQ(2, tabs->count());
                       EXPECT_EQ(QStringLiteral("File Settings"), tabs->tabText(1));
                       tabs->setCurrentIndex(1);
                       act(*tabs->widget(1));
                   },
                   {QString::fromLatin1(button)});
        trigger("actionFileDBSettings");
        // Exactly one box must have come up. A second one, or none, fails here.
        EXPECT_EQ(1u, driver.seen().size());
    }
    // Looks for line edits alone, so a label of the same name gives null. One test uses that to
    // show that the file name cannot be edited.
    static QLineEdit* field(QWidget& page, const char* name)
    {
        return page.findChild<QLineEdit*>(QLatin1String(name));
    }
    // Sends key presses instead of setting the text, so a validator or input filter on the field
    // would have its say, as it would for a user.
    static void type(QWidget& page, const char* name, const QString& text)
    {
        QLineEdit* edit = field(page, name);
        ASSERT_NE(nullptr, edit) << name;
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The windows of the process's chain.
    static std::vector<OvDBManagerQt*> windows(OvDBManagerQt& any)
    {
        std::vector<OvDBManagerQt*> chain;
        // The walk starts from the chain's first window and not from the one passed in, so
        // whichever window is given, the result is the whole chain.
        for (OvDBManagerQt* w = any.first_window(); w; w = w->next_window())
            chain.push_back(w);
        return chain;
    }

    // -1 stands for "not set yet" until SetUp stores the real ids.
    int m_cheque = -1, m_savings = -1, m_food = -1, m_old = -1;
    int m_income = -1, m_expense = -1, m_transfer = -1, m_budgetMove = -1;
    // Declared before the window, so it is destroyed after it: members go in reverse order, and
    // the window holds a pointer to this database.
    FinanceDB m_named;
    std::unique_ptr<FinanceMainQt> m_window;
};

} // namespace

// The rows build on each other, since what an OK adds stays for the next row. After the account OK
// the file is modified, so the budget Cancel that follows expects true || false = true: a cancel
// must not reset the flag any more than it may set it.
TEST_F(MainCommands, CreateWithOkAddsARowAndWithCancelNothing)
{
    const struct {
        const char* action;
        const char* list;
        const char* title;
        const char* button;
        bool added;
    } cases[] = {
        {"actionAccountCreate", "accountList", "Edit Account", "cancelButton", false},
        {"actionAccountCreate", "accountList", "Edit Account", "okButton", true},
        {"actionBudgetCreate", "budgetList", "Edit Budget", "cancelButton", false},
        {"actionBudgetCreate", "budgetList", "Edit Budget", "okButton", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.button);
        // Taken afresh for each row, so the comparison is with the state just before this command.
        const size_t rows = ids(c.list).size();
        std::vector<std::string> expected = steps();
        // The step carries the dialog's title, "Edit Account" or "Edit Budget", so one column
        // serves for both checks.
        if (c.added)
            expected.push_back(c.title);
        const bool modified = window().is_modified();
        std::string title;
        {
            OvTestDialogStep on([&](QDialog& dialog) {
                title = ov_from_qstring(dialog.windowTitle());
                ov_test_type(dialog, "nameField", "Travel");
                // Nothing is armed on this driver, so a warning raised by the button press fails
                // the test instead of waiting for an answer.
                OvTestDialogDriver driver;
                ov_test_press(dialog, c.button);
            });
            trigger(c.action);
        }
        EXPECT_EQ(c.title, title);
        EXPECT_EQ(rows + (c.added ? 1 : 0), ids(c.list).size());
        // The dialog's own commit is the one step; the command's commit writes nothing.
        EXPECT_EQ(expected, steps());
        EXPECT_EQ(modified || c.added, window().is_modified());
        EXPECT_TRUE(shown_errors().empty());
    }
}

// Cheque fails on both conditions: it holds 50, and its income is not cleared. Food has no balance
// condition and is refused for its uncleared transactions alone.
TEST_F(MainCommands, CloseOfOneThatCannotCloseWarnsAndWritesNoStep)
{
    const struct {
        const char* list;
        int id;
        const char* action;
        QString title;
        const char* text;
    } cases[] = {
        {"accountList", m_cheque, "actionAccountClose", kCloseAccount,
         "To close and account, you need:\n- Zero balance\n- All transactions cleared\n"},
        {"budgetList", m_food, "actionBudgetClose", kCloseBudget,
         "To close and budget, you need:\n- All transactions cleared\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const std::vector<std::string> before = steps();
        select(c.list, c.id);
        OvTestDialogDriver driver;
        driver.arm(c.title, {"OK"});
        trigger(c.action);
        ASSERT_EQ(1u, driver.seen().size());
        // The text is compared as a whole, line breaks included, so the wording in the window and
        // in the table has to change together.
        EXPECT_EQ(QString::fromLatin1(c.text), driver.seen()[0].text);
        // Both are checked in both passes, so closing the wrong kind of record would show up too.
        EXPECT_FALSE(m_named.get_account(m_cheque)->is_closed());
        EXPECT_FALSE(m_named.get_budget(m_food)->is_closed());
        EXPECT_EQ(before, steps());
    }
}

// The same close command serves for reopening, and the step it writes is still named "Close
// Account" or "Close Budget". Each row answers No first and Yes second, so the refusal is tested
// on a record that is still closed.
TEST_F(MainCommands, CloseOfAClosedOneAsksToReopenAndNoChangesNothing)
{
    const struct {
        const char* view;
        const char* list;
        int id;
        const char* action;
        QString title;
        const char* text;
        bool accounts;
    } cases[] = {
        {"actionViewAllAccounts", "accountList", m_savings, "actionAccountClose", kCloseAccount,
         "Are you sure you want to reopen this account?", true},
        {"actionViewAllBudgets", "budgetList", m_old, "actionBudgetClose", kCloseBudget,
         "Are you sure you want to reopen this budget?", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Looks the record up again at each call, as its state is expected to differ between the
        // two answers.
        const auto closed = [&] {
            return c.accounts ? m_named.get_account(c.id)->is_closed()
                              : m_named.get_budget(c.id)->is_closed();
        };
        // A closed record is not listed at first. The view command has to bring its row in before
        // it can be selected.
        EXPECT_FALSE(lists(c.list, c.id));
        trigger(c.view);
        ASSERT_TRUE(lists(c.list, c.id));
        select(c.list, c.id);
        std::vector<std::string> expected = steps();
        {
            // Each question has a driver of its own, so the count of seen boxes starts from zero
            // and no answer is left over for the next one.
            OvTestDialogDriver driver;
            driver.arm(c.title, {"No"});
            trigger(c.action);
            ASSERT_EQ(1u, driver.seen().size());
            EXPECT_EQ(QString::fromLatin1(c.text), driver.seen()[0].text);
        }
        EXPECT_TRUE(closed());
        EXPECT_EQ(expected, steps());
        {
            OvTestDialogDriver driver;
            driver.arm(c.title, {"Yes"});
            trigger(c.action);
        }
        EXPECT_FALSE(closed());
        expected.push_back(ov_from_qstring(c.title));
        EXPECT_EQ(expected, steps());
    }
    // Undo runs backwards: the first takes back the reopening of the budget, the second that of
    // the account.
    trigger("actionUndo");
    trigger("actionUndo");
    EXPECT_TRUE(m_named.get_account(m_savings)->is_closed());
    EXPECT_TRUE(m_named.get_budget(m_old)->is_closed());
}

// The fixture's open records cannot be closed, so this adds an account and a budget without
// transactions: zero balance, and nothing left to clear.
TEST_F(MainCommands, CloseOfOneThatMayCloseAsksAndClosesInOneStep)
{
    const int empty = add_account("Empty", false, &m_named)->get_id();
    const int spare = add_budget("Spare", false, &m_named)->get_id();
    // Committed as a step of its own. Left pending, the additions would be taken into the first
    // close command's step.
    ASSERT_EQ(OvErrC_ok, m_named.commit("Add")) << m_echo.str();
    // The records were added directly to the database, not through the window, so without this the
    // lists have no rows for them and the selection fails.
    ASSERT_EQ(OvErrC_ok, window().refresh());
    const struct {
        const char* list;
        int id;
        const char* action;
        QString title;
        const char* text;
        bool accounts;
    } cases[] = {
        {"accountList", empty, "actionAccountClose", kCloseAccount,
         "Are you sure you want to close this account?", true},
        {"budgetList", spare, "actionBudgetClose", kCloseBudget,
         "Are you sure you want to close this budget?", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        select(c.list, c.id);
        std::vector<std::string> expected = steps();
        OvTestDialogDriver driver;
        driver.arm(c.title, {"Yes"});
        trigger(c.action);
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QString::fromLatin1(c.text), driver.seen()[0].text);
        EXPECT_TRUE(c.accounts ? m_named.get_account(c.id)->is_closed()
                               : m_named.get_budget(c.id)->is_closed());
        // The view still hides closed records, so the row leaves the list at once. In the
        // reopening test the view of all records has to be on for the row to be there.
        EXPECT_FALSE(lists(c.list, c.id));
        expected.push_back(ov_from_qstring(c.title));
        EXPECT_EQ(expected, steps());
    }
}

// Cheque has one cleared transaction, the expense. Its Cheque side goes from cleared to locked,
// back on undo and forward again on redo. The test does not refresh the window in between, so the
// commands have to update the list themselves.
TEST_F(MainCommands, BalanceLocksTheClearedSideAndUndoBringsItBack)
{
    select("accountList", m_cheque);
    ASSERT_TRUE(lists("transactionList", m_expense));
    std::vector<std::string> expected = steps();
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Balance Account"), {"Yes"});
        trigger("actionBalance");
        ASSERT_EQ(1u, driver.seen().size());
        EXPECT_EQ(QStringLiteral("Are you sure you want to balance this account?"),
                  driver.seen()[0].text);
    }
    EXPECT_EQ(Transaction::Locked, m_named.get_transaction(m_expense)->get_state(m_cheque));
    // The food side was not cleared, and balancing the account leaves the budget alone.
    EXPECT_NE(Transaction::Locked, m_named.get_transaction(m_expense)->get_state(m_food));
    // A transaction locked on the account's side drops out of its list as long as All Transactions
    // is off.
    EXPECT_FALSE(lists("transactionList", m_expense));
    expected.push_back("Balance");
    EXPECT_EQ(expected, steps());

    trigger("actionUndo");
    EXPECT_EQ(Transaction::Cleared, m_named.get_transaction(m_expense)->get_state(m_cheque));
    EXPECT_TRUE(lists("transactionList", m_expense));
    trigger("actionRedo");
    EXPECT_EQ(Transaction::Locked, m_named.get_transaction(m_expense)->get_state(m_cheque));
    EXPECT_FALSE(lists("transactionList", m_expense));
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(MainCommands, BalanceOfABudgetLocksItsClearedSides)
{
    // No transaction of the fixture has a cleared budget side, so one is made here. The commit
    // keeps it apart from the balance step, and the refresh shows it to the window.
    set_side(m_named.get_transaction(m_income), m_food, Transaction::Cleared);
    ASSERT_EQ(OvErrC_ok, m_named.commit("Clear")) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, window().refresh());
    select("budgetList", m_food);
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Balance Budget"), {"Yes"});
    trigger("actionBalance");
    ASSERT_EQ(1u, driver.seen().size());
    EXPECT_EQ(QStringLiteral("Are you sure you want to balance this budget?"),
              driver.seen()[0].text);
    EXPECT_EQ(Transaction::Locked, m_named.get_transaction(m_income)->get_state(m_food));
    // The expense also belongs to Food, but what is cleared is its Cheque side. Balancing the
    // budget must not lock that.
    EXPECT_EQ(Transaction::Cleared, m_named.get_transaction(m_expense)->get_state(m_cheque));
    EXPECT_EQ("Balance", steps().back());
}

// The test selects no row, so the command has no account or budget to ask about. It has to return
// quietly, with neither a question nor an error.
TEST_F(MainCommands, BalanceWithNothingSelectedShowsNothingAndWritesNoStep)
{
    const std::vector<std::string> before = steps();
    // Any box would be unexpected and fail the test.
    OvTestDialogDriver driver;
    trigger("actionBalance");
    EXPECT_TRUE(driver.seen().empty());
    EXPECT_EQ(before, steps());
    EXPECT_EQ(Transaction::Cleared, m_named.get_transaction(m_expense)->get_state(m_cheque));
    EXPECT_TRUE(shown_errors().empty());
}

// The expense is there to be locked, so it staying cleared shows that the answer was obeyed and
// not that there was nothing to do.
TEST_F(MainCommands, BalanceAnsweredNoChangesNothing)
{
    select("accountList", m_cheque);
    const std::vector<std::string> before = steps();
    OvTestDialogDriver driver;
    driver.arm(QStringLiteral("Balance Account"), {"No"});
    trigger("actionBalance");
    EXPECT_EQ(Transaction::Cleared, m_named.get_transaction(m_expense)->get_state(m_cheque));
    EXPECT_EQ(before, steps());
}

TEST_F(MainCommands, BulkEditOfThreeDescriptionsIsOneUndoStep)
{
    // An income, an expense and a budget transfer, so the edit has to reach across types. The
    // account transfer keeps its own description and is not counted.
    const std::vector<int> renamed = {m_income, m_expense, m_budgetMove};
    for (int id : renamed)
        m_named.get_transaction(id)->set_description("Rent");
    ASSERT_EQ(OvErrC_ok, m_named.commit("Name")) << m_echo.str();
    // Reads the descriptions through the ids each time, so it gives the right answer after an undo
    // or a redo as well.
    const auto descriptions = [&] {
        std::vector<std::string> texts;
        for (int id : renamed)
            texts.push_back(m_named.get_transaction(id)->get_description());
        return texts;
    };
    // Fills in the same change whichever button follows, so Cancel is tested with a replacement
    // that would have matched all three.
    const auto bulk_edit = [&](const char* button) {
        OvTestDialogStep on([button](QDialog& dialog) {
            ov_test_type(dialog, "fromField", "Rent");
            ov_test_type(dialog, "toField", "Housing");
            ov_test_press(dialog, button);
        });
        trigger("actionTransactionBulkEdit");
    };
    std::vector<std::string> expected = steps();
    // Cancel leaves nothing pending, so nothing is written.
    bulk_edit("cancelButton");
    EXPECT_EQ(std::vector<std::string>(3, "Rent"), descriptions());
    EXPECT_EQ(expected, steps());

    bulk_edit("okButton");
    EXPECT_EQ(std::vector<std::string>(3, "Housing"), descriptions());
    expected.push_back("Bulk Edit");
    EXPECT_EQ(expected, steps());
    // One undo brings back all three descriptions, which is the proof that they were changed in
    // one step.
    trigger("actionUndo");
    EXPECT_EQ(std::vector<std::string>(3, "Rent"), descriptions());
    // Nothing is written after the undo either, so the redo stays.
    bulk_edit("cancelButton");
    // The undone "Bulk Edit" is still among the steps, ready for redo. A commit that wrote
    // something at this point would have changed the list.
    EXPECT_EQ(expected, steps());
    trigger("actionRedo");
    EXPECT_EQ(std::vector<std::string>(3, "Housing"), descriptions());
}

// All Transactions is a toggle that takes Newest First along with it both ways, while Newest First
// can also be switched alone. The locked transfer shows whether the filter is on.
TEST_F(MainCommands, AllTransactionsDrivesNewestFirst)
{
    QAction* all = action("actionAllTransactions");
    QAction* newest = action("actionNewestFirst");
    select("accountList", m_cheque);
    EXPECT_FALSE(lists("transactionList", m_transfer));
    trigger("actionAllTransactions");
    EXPECT_TRUE(all->isChecked());
    EXPECT_TRUE(newest->isChecked());
    EXPECT_TRUE(lists("transactionList", m_transfer));
    // The dates are the 3rd, 2nd and 1st, so this is newest first. The budget transfer of the 4th
    // is absent, as it is not one of Cheque's.
    EXPECT_EQ((std::vector<int>{m_transfer, m_expense, m_income}), ids("transactionList"));
    trigger("actionAllTransactions");
    EXPECT_FALSE(all->isChecked());
    EXPECT_FALSE(newest->isChecked());
    EXPECT_FALSE(lists("transactionList", m_transfer));
    // Newest First alone turns the list round.
    const std::vector<int> oldestFirst = ids("transactionList");
    trigger("actionNewestFirst");
    const std::vector<int> newestFirst = ids("transactionList");
    // Compared with the earlier rows read backwards, so the toggle must change the order and
    // neither add nor drop a row.
    EXPECT_EQ(std::vector<int>(oldestFirst.rbegin(), oldestFirst.rend()), newestFirst);
}

// No account is chosen in the dialog: the selected one has to be filled in by the command, which
// the check of the from account confirms. From there the transaction is followed by id through
// undo and redo.
TEST_F(MainCommands, NewTransactionThenUndoRemovesItAndRedoRestoresIt)
{
    select("accountList", m_cheque);
    const int count = m_named.get_transaction_count();
    std::vector<std::string> expected = steps();
    {
        OvTestDialogStep on([&](QDialog& dialog) {
            ov_test_type(dialog, "detailsField", "Coffee");
            ov_test_type(dialog, "dateField", "5-Jan-2013");
            ov_test_type(dialog, "amountField", "4.50");
            ov_test_choose(ov_test_combo(dialog, "budgetCombo"), m_food);
            // A warning of the dialog would fail the test, not wait for an answer.
            OvTestDialogDriver driver;
            ov_test_press(dialog, "okButton");
        });
        trigger("actionTransactionExpense");
    }
    ASSERT_EQ(count + 1, m_named.get_transaction_count()) << m_echo.str();
    // Positions count from 0 and a new transaction goes to the end, so with 4 before, the new one
    // is at position 4. The pointer is used up to the undo and not after it, since the undo takes
    // the transaction out.
    const Transaction* made = m_named.get_transaction_at(count);
    const int id = made->get_id();
    EXPECT_EQ(Transaction::Expense, made->get_type());
    EXPECT_EQ(m_cheque, made->get_from_account());
    EXPECT_TRUE(lists("transactionList", id));
    expected.push_back("Edit Transaction");
    EXPECT_EQ(expected, steps());

    trigger("actionUndo");
    // The id no longer finds anything, and after the redo it finds the transaction again: redo
    // restores the same id and does not make a new one.
    EXPECT_EQ(nullptr, m_named.get_transaction(id));
    EXPECT_FALSE(lists("transactionList", id));
    trigger("actionRedo");
    ASSERT_NE(nullptr, m_named.get_transaction(id));
    EXPECT_EQ("Coffee", m_named.get_transaction(id)->get_description());
    EXPECT_TRUE(lists("transactionList", id));
}

// The command puts its transaction into the database before the dialog opens, so the type can be
// read there while the dialog is up. Cancel has to take it out again and leave the file
// unmodified.
TEST_F(MainCommands, EveryNewTransactionOpensTheDialogForItsTypeAndCancelAddsNothing)
{
    select("accountList", m_cheque);
    const struct {
        const char* action;
        char type;
    } cases[] = {{"actionTransactionExpense", Transaction::Expense},
                 {"actionTransactionIncome", Transaction::Income},
                 {"actionTransactionAccount", Transaction::AccountTransfer},
                 {"actionTransactionBudget", Transaction::BudgetTransfer}};
    const int count = m_named.get_transaction_count();
    const std::vector<std::string> before = steps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        int shownType = 0;
        {
            OvTestDialogStep on([&](QDialog& dialog) {
                // Position 4 is one past the fixture's four transactions, which is where the
                // unfinished one is.
                const Transaction* pending = m_named.get_transaction_at(count);
                // Type 0 stands for no pending transaction, so its absence shows as a mismatch
                // outside the dialog instead of a crash inside it.
                shownType = pending ? pending->get_type() : 0;
                ov_test_press(dialog, "cancelButton");
            });
            trigger(c.action);
        }
        EXPECT_EQ(c.type, shownType);
        EXPECT_EQ(count, m_named.get_transaction_count());
        // Nothing to save, and nothing for a later commit to make an undo step of.
        EXPECT_FALSE(window().is_modified());
    }
    EXPECT_EQ(before, steps());
    {
        OvTestDialogStep on([](QDialog& dialog) { ov_test_press(dialog, "cancelButton"); });
        trigger("actionTransactionBulkEdit");
    }
    EXPECT_EQ(before, steps());
    EXPECT_FALSE(window().is_modified());
}

// One Edit command opens one of three dialogs, depending on which list was used last. The title
// tells which one came up, and cancelling leaves the next row an unmodified file.
TEST_F(MainCommands, EditOpensTheDialogOfTheCurrentList)
{
    select("accountList", m_cheque);
    const struct {
        const char* list;
        int id;
        const char* title;
    } cases[] = {{"accountList", m_cheque, "Edit Account"},
                 {"budgetList", m_food, "Edit Budget"},
                 {"transactionList", m_income, "Transaction Details"}};
    const std::vector<std::string> before = steps();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // The income belongs to both Cheque and Food, so its row can be found whichever of the two
        // the transaction list is showing by then.
        select(c.list, c.id);
        std::string title;
        {
            OvTestDialogStep on([&](QDialog& dialog) {
                title = ov_from_qstring(dialog.windowTitle());
                ov_test_press(dialog, "cancelButton");
            });
            trigger("actionEdit");
        }
        EXPECT_EQ(c.title, title);
        EXPECT_FALSE(window().is_modified());
    }
    EXPECT_EQ(before, steps());
    {
        OvTestDialogStep on([](QDialog& dialog) {
            ov_test_type(dialog, "nameField", "Groceries");
            OvTestDialogDriver driver;
            ov_test_press(dialog, "okButton");
        });
        // The OK path once more, for a budget: the new name must reach the database as one "Edit
        // Budget" step.
        select("budgetList", m_food);
        trigger("actionEdit");
    }
    EXPECT_EQ("Groceries", m_named.get_budget(m_food)->get_name());
    EXPECT_EQ("Edit Budget", steps().back());
}

// The fixture's records were saved before the window was made and are no undo step. Undo must
// leave the four transactions alone instead of emptying the file.
TEST_F(MainCommands, UndoAndRedoWithNothingToDoChangeNothing)
{
    const std::vector<std::string> before = steps();
    trigger("actionUndo");
    trigger("actionRedo");
    EXPECT_EQ(before, steps());
    EXPECT_TRUE(shown_errors().empty()) << m_echo.str();
    EXPECT_EQ(4, m_named.get_transaction_count());
}

TEST_F(MainCommands, SaveShowsSavingThenSaved)
{
    // A commit gives the save something to do. Without it the file would count as unmodified from
    // the start, and the flag would prove nothing.
    m_named.get_account(m_cheque)->set_name("Current");
    ASSERT_EQ(OvErrC_ok, m_named.commit("Rename")) << m_echo.str();
    ASSERT_TRUE(window().is_modified());
    std::vector<QString> messages;
    // Status messages replace one another, so they are collected as they change. Reading the bar
    // after the save would miss the first.
    QObject::connect(window().statusBar(), &QStatusBar::messageChanged,
                     [&](const QString& text) { messages.push_back(text); });
    trigger("actionFileSave");
    EXPECT_FALSE(window().is_modified());
    const auto saving = std::find(messages.begin(), messages.end(), QStringLiteral("Saving..."));
    ASSERT_NE(messages.end(), saving);
    // The search starts from the "Saving..." entry, so "Saved" has to come later. Other messages
    // in between do no harm.
    EXPECT_NE(messages.end(), std::find(saving, messages.end(), QStringLiteral("Saved")));

    FinanceDB reopened;
    // The first database lets go of the file before a second one opens it, so the name checked is
    // the one on disk and not the one still in memory.
    ASSERT_EQ(OvErrC_ok, m_named.close()) << m_echo.str();
    ASSERT_EQ(OvErrC_ok, reopened.open_file(m_file, false, std::string(), false, false, false,
                                            std::string(), false))
        << m_echo.str();
    EXPECT_EQ("Current", reopened.get_account(m_cheque)->get_name());
    reopened.close();
}

// The settings are followed along their whole way: typed in the dialog, held by the open database,
// saved, and read back from the file by another database.
TEST_F(MainCommands, PreferencesKeepTheBackupCountAndTheCommentWithTheFile)
{
    const std::vector<std::string> before = steps();
    ASSERT_FALSE(window().is_modified());
    preferences(
        [&](QWidget& page) {
            auto* name = page.findChild<QLabel*>(QStringLiteral("filenameField"));
            ASSERT_NE(nullptr, name);
            EXPECT_EQ(ov_to_qstring(m_file), name->text());
            // The file name is a label and no line edit of that name exists, so it can be read but
            // not changed.
            EXPECT_EQ(nullptr, field(page, "filenameField"));
            type(page, "backupsField", QStringLiteral("3"));
            type(page, "commentField", QStringLiteral("Household"));
        },
        "OK");
    EXPECT_EQ(3, m_named.get_backup_count());
    EXPECT_EQ("Household", m_named.get_comment());
    // Nothing is committed: the file counts as modified, with no undo step of its own.
    EXPECT_TRUE(window().is_modified());
    EXPECT_EQ(before, steps());
    EXPECT_TRUE(shown_errors().empty());
    {
        // Closing asks to save them.
        OvTestDialogDriver driver;
        // Cancel answers the question of whether to save, so the window must give up closing and
        // keep the file open, as the check after it shows.
        driver.arm(QStringLiteral("Save"), {"Cancel"});
        window().close();
        EXPECT_EQ(1u, driver.seen().size());
    }
    EXPECT_EQ(m_file, m_named.get_complete_file());

    trigger("actionFileSave");
    EXPECT_FALSE(window().is_modified());
    // The window goes first, then its database is closed, and then the file is opened again.
    // TearDown copes with both having been done.
    m_window.reset();
    ASSERT_EQ(OvErrC_ok, m_named.close()) << m_echo.str();
    FinanceDB reopened;
    ASSERT_EQ(OvErrC_ok, reopened.open_file(m_file, false, std::string(), false, false, false,
                                            std::string(), false))
        << m_echo.str();
    EXPECT_EQ(3, reopened.get_backup_count());
    EXPECT_EQ("Household", reopened.get_comment());
    reopened.close();
}

// OK is refused and Cancel follows in the same dialog. Neither the count nor the valid comment
// typed beside it may be kept: a bad field holds back the whole page.
TEST_F(MainCommands, PreferencesRefuseABackupCountThatIsNoWholeNumberAndCancelChangesNothing)
{
    // Read from the database, so the test does not depend on what a new file starts with.
    const int count = m_named.get_backup_count();
    bool openAfterOk = false;
    preferences(
        [&](QWidget& page) {
            // Kept as typed, and refused at OK.
            for (const char* typed : {"abc", "100", "2.5"}) {
                // Each text replaces the one before, so "2.5" is in the field when OK is pressed.
                // The other two show that letters, and a number just over the limit of 99, can be
                // typed at all.
                type(page, "backupsField", QLatin1String(typed));
                EXPECT_EQ(QLatin1String(typed), field(page, "backupsField")->text());
            }
            type(page, "commentField", QStringLiteral("Not kept"));
            // The buttons belong to the dialog and not to the page, so the search goes through the
            // page's window and picks the button by its text.
            for (QAbstractButton* button : page.window()->findChildren<QAbstractButton*>()) {
                if (button->text() == QLatin1String("OK"))
                    button->click();
            }
            // Asked right after the click, while the driver has yet to press Cancel: still visible
            // means that OK did not close the dialog.
            openAfterOk = page.window()->isVisible();
        },
        "Cancel");
    EXPECT_TRUE(openAfterOk);
    // One error for one press of OK. Typing the unusable texts must not have raised errors of its
    // own.
    ASSERT_EQ(1u, shown_errors().size());
    EXPECT_EQ("Backups to Retain takes a whole number from 0 to 99.",
              shown_errors()[0].get_details(OvErrAspect_Details));
    EXPECT_EQ(count, m_named.get_backup_count());
    EXPECT_EQ("", m_named.get_comment());
    EXPECT_FALSE(window().is_modified());
}

// Preferences write no step themselves, so they have to travel with a neighbouring one. The count
// goes from its start value to 7, back on undo, to 7 on redo, then to 9, back on undo, and to 9 on
// redo: the later setting becomes part of the step already there.
TEST_F(MainCommands, PendingPreferencesGoWithTheUndoStepTheyJoin)
{
    const int count = m_named.get_backup_count();
    // Set before a command: the command's commit takes them into its step.
    preferences([&](QWidget& page) { type(page, "backupsField", QStringLiteral("7")); }, "OK");
    // Savings is closed, so its row has to be brought into view before it can be selected for
    // reopening.
    trigger("actionViewAllAccounts");
    select("accountList", m_savings);
    {
        OvTestDialogDriver driver;
        driver.arm(kCloseAccount, {"Yes"});
        trigger("actionAccountClose");
    }
    // One step and not two: the pending count was written together with the reopening of the
    // account.
    EXPECT_EQ((std::vector<std::string>{"Close Account"}), steps());
    trigger("actionUndo");
    EXPECT_TRUE(m_named.get_account(m_savings)->is_closed());
    EXPECT_EQ(count, m_named.get_backup_count());
    trigger("actionRedo");
    EXPECT_FALSE(m_named.get_account(m_savings)->is_closed());
    EXPECT_EQ(7, m_named.get_backup_count());

    // Set after the newest step and undone before any command: they join that step.
    preferences([&](QWidget& page) { type(page, "backupsField", QStringLiteral("9")); }, "OK");
    trigger("actionUndo");
    EXPECT_TRUE(m_named.get_account(m_savings)->is_closed());
    EXPECT_EQ(count, m_named.get_backup_count());
    trigger("actionRedo");
    EXPECT_FALSE(m_named.get_account(m_savings)->is_closed());
    // 9 and not 7: the redone step now holds the later count.
    EXPECT_EQ(9, m_named.get_backup_count());
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(MainCommands, NewAndOpenInAWindowWithAFileOpenASecondWindow)
{
    const std::string other = path("b.ovf");
    {
        // Builds the file for the Open row, with one account in it. The block ends with the file
        // saved and closed, so the window can open it afterwards.
        FinanceDB db;
        ASSERT_EQ(OvErrC_ok, db.create(other, false, std::string(), false)) << m_echo.str();
        ASSERT_NE(nullptr, add_account("Elsewhere", false, &db));
        ASSERT_EQ(OvErrC_ok, db.save()) << m_echo.str();
        ASSERT_EQ(OvErrC_ok, db.close()) << m_echo.str();
    }
    const struct {
        const char* action;
        QString title;
        QString button;
        std::string file;
        // A new file has no accounts and the prepared one has one, which tells whether the right
        // file is behind the second window.
        int accounts;
    } cases[] = {
        {"actionFileNew", QStringLiteral("Create Finance Session"), QStringLiteral("Save"),
         path("new.ovf"), 0},
        {"actionFileOpen", QStringLiteral("Select Finance Session"), QStringLiteral("Open"), other,
         1},
    };
    const QString title = window().windowTitle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // The second window's database comes from the factory's pool, so the pool has to grow by
        // one.
        const int pooled = OvDBFactory<FinanceDB>::get_pool().length();
        {
            OvTestDialogDriver driver;
            // The last argument is the file name for the file dialog, given before the button is
            // pressed.
            driver.arm(c.title, {c.button}, ov_to_qstring(c.file));
            trigger(c.action);
        }
        const std::vector<OvDBManagerQt*> chain = windows(window());
        ASSERT_EQ(2u, chain.size());
        // Where the new window stands in the chain is left open: of the two, it is the one that is
        // not this window.
        auto* second = dynamic_cast<FinanceMainQt*>(chain[0] == &window() ? chain[1] : chain[0]);
        ASSERT_NE(nullptr, second);
        EXPECT_EQ(pooled + 1, OvDBFactory<FinanceDB>::get_pool().length());
        EXPECT_TRUE(second->isVisible());
        // Nobody else holds the second window, so it has to delete itself when it is closed.
        EXPECT_TRUE(second->testAttribute(Qt::WA_DeleteOnClose));
        FinanceDB* db = second->get_finance_db();
        EXPECT_EQ(c.file, db->get_complete_file());
        EXPECT_EQ(c.accounts, db->get_account_count());
        EXPECT_EQ(ov_to_qstring(c.file), second->windowTitle());
        // This window is as it was.
        EXPECT_EQ(m_file, m_named.get_complete_file());
        EXPECT_EQ(title, window().windowTitle());
        EXPECT_EQ(2, m_named.get_account_count());
        // The window goes first, while its database pointer, fetched earlier, is kept for closing
        // and for the return to the pool. This puts chain and pool back as they were, so the next
        // row again expects two windows and one more database.
        delete second;
        ASSERT_EQ(OvErrC_ok, db->close()) << m_echo.str();
        OvDBFactory<FinanceDB>::destroy(db);
    }
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(MainCommands, CancelledNewOrOpenLeavesNoWindowBehind)
{
    const struct {
        const char* action;
        QString title;
    } cases[] = {{"actionFileNew", QStringLiteral("Create Finance Session")},
                 {"actionFileOpen", QStringLiteral("Select Finance Session")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const int pooled = OvDBFactory<FinanceDB>::get_pool().length();
        // Counts the application's top-level widgets as well, so a window that was made and then
        // left hidden, outside the chain, is noticed.
        const int topLevels = QApplication::topLevelWidgets().size();
        {
            OvTestDialogDriver driver;
            driver.arm(c.title, {"Cancel"});
            trigger(c.action);
        }
        EXPECT_EQ(1u, windows(window()).size());
        EXPECT_EQ(pooled, OvDBFactory<FinanceDB>::get_pool().length());
        EXPECT_EQ(topLevels, QApplication::topLevelWidgets().size());
        EXPECT_EQ(m_file, m_named.get_complete_file());
    }
    EXPECT_TRUE(shown_errors().empty());
}

TEST_F(MainCommands, NewInAWindowWithoutAFileUsesThatWindow)
{
    FinanceDB empty;
    // Declared after its database and so destroyed before it. As it has no file loaded, New has to
    // fill this window instead of making another.
    FinanceMainQt bare(&empty);
    const std::string file = path("fresh.ovf");
    {
        OvTestDialogDriver driver;
        driver.arm(QStringLiteral("Create Finance Session"), {"Save"}, ov_to_qstring(file));
        // Looked up in this window directly, since the fixture's helpers search the fixture's
        // window.
        bare.findChild<QAction*>(QStringLiteral("actionFileNew"))->trigger();
    }
    EXPECT_EQ(file, empty.get_complete_file());
    EXPECT_EQ(2u, windows(bare).size()); // this one and the fixture's
    EXPECT_TRUE(bare.isVisible());
    EXPECT_EQ(ov_to_qstring(file), bare.windowTitle());
    empty.close();
}

// With no other window in the chain, closing the file must leave this one standing. It loses its
// file, its rows and the commands that need a file, but keeps New, so the user can go on.
TEST_F(MainCommands, CloseOfTheOnlyWindowsFileLeavesItEmptyWithoutFileCommands)
{
    ASSERT_EQ(1u, windows(window()).size());
    trigger("actionFileClose");
    EXPECT_FALSE(m_named.is_loaded());
    EXPECT_EQ(1u, windows(window()).size());
    const std::vector<int> rows = ids("accountList");
    // Looks for Cheque's id instead of asking for an empty list, unlike the transaction list,
    // which must have no rows at all.
    EXPECT_EQ(rows.end(), std::find(rows.begin(), rows.end(), m_cheque));
    EXPECT_TRUE(ids("transactionList").empty());
    EXPECT_FALSE(action("actionFileSave")->isEnabled());
    EXPECT_FALSE(action("actionBalance")->isEnabled());
    EXPECT_TRUE(action("actionFileNew")->isEnabled());
    EXPECT_TRUE(shown_errors().empty());
}

// A disabled action ignores a trigger, so going through the actions would not reach the checks
// inside the slots. Calling the slots by name shows that each copes with having no file.
TEST_F(MainCommands, CommandsThatCommitDoNothingWithoutAFile)
{
    FinanceDB empty;
    FinanceMainQt bare(&empty);
    // Reached through a stale action: the slots are called directly.
    const char* const commands[] = {
        "on_actionFileSave_triggered",
        "on_actionFileDBSettings_triggered",
        "on_actionEdit_triggered",
        "on_actionUndo_triggered",
        "on_actionRedo_triggered",
        "on_actionAccountCreate_triggered",
        "on_actionAccountClose_triggered",
        "on_actionBudgetCreate_triggered",
        "on_actionBudgetClose_triggered",
        "on_actionTransactionExpense_triggered",
        "on_actionTransactionIncome_triggered",
        "on_actionTransactionAccount_triggered",
        "on_actionTransactionBudget_triggered",
        "on_actionTransactionBulkEdit_triggered",
        "on_actionBalance_triggered",
    };
    OvTestDialogDriver driver; // any dialog would be unexpected
    for (const char* slot : commands) {
        SCOPED_TRACE(slot);
        // The call gives false when there is no slot of that name. The names are plain strings
        // that the compiler cannot check, so a renamed slot shows up here.
        EXPECT_TRUE(QMetaObject::invokeMethod(&bare, slot));
    }
    EXPECT_TRUE(driver.seen().empty());
    EXPECT_TRUE(shown_errors().empty()) << m_echo.str();
    EXPECT_FALSE(empty.is_loaded());
}

TEST_F(MainCommands, AboutShowsTheAboutBox)
{
    std::string shown;
    {
        OvTestDialogStep on([&](QDialog& dialog) {
            // The class name comes from the dialog's meta object and includes the namespace. It
            // identifies the box without depending on its title or text.
            shown = dialog.metaObject()->className();
            ov_test_press(dialog, "closeButton");
        });
        trigger("actionHelpAbout");
    }
    EXPECT_EQ("Orvalin::OvAboutBoxQt", shown);
}

TEST_F(MainCommands, ShortcutsRunTheCommands)
{
    // Shortcuts work in a shown and active window, whereas the other tests trigger actions without
    // needing either.
    window().show();
    // A key goes to the active window, which a closed box leaves to nobody in particular.
    const auto press = [this](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // Made active before each key, and waited for, because the box of the previous command
        // took the activation with it.
        QApplication::setActiveWindow(&window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QTest::keyClick(&window(), key, modifiers);
    };
    select("accountList", m_cheque);
    {
        OvTestDialogDriver driver;
        // Answered No, as the point is that Shift+Y brings up the question. Nothing is balanced,
        // and the later steps find the account unchanged.
        driver.arm(QStringLiteral("Balance Account"), {"No"});
        press(Qt::Key_Y, Qt::ShiftModifier);
        EXPECT_EQ(1u, driver.seen().size());
    }
    std::string title;
    {
        OvTestDialogStep on([&](QDialog& dialog) {
            title = ov_from_qstring(dialog.windowTitle());
            ov_test_press(dialog, "cancelButton");
        });
        press(Qt::Key_B, Qt::ControlModifier);
    }
    EXPECT_EQ("Bulk Change", title);
    // Gives Ctrl+S something to save, so the cleared flag afterwards comes from the shortcut.
    m_named.get_account(m_cheque)->set_name("Current");
    ASSERT_EQ(OvErrC_ok, m_named.commit("Rename")) << m_echo.str();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window().is_modified());
}

namespace {

// A copy of the window program named like the finance program, beside a stand-in help viewer
// that records its start and every command it is sent, and a collection.
class ManualHelp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("bin")));
        // The copy takes the name that the collection beside it and the manual's start page also
        // carry, so the program finds its help by its own name.
        ASSERT_TRUE(QFile::copy(QStringLiteral(OV_TEST_FINANCE_HELP), path("bin/OrvalinFinance")));
        write(QStringLiteral("bin/OrvalinFinance.qhc"), "collection");
    }

    void add_viewer()
    {
        // Each start appends one line to "starts", and each line arriving on standard input goes
        // to "commands" until the input is closed. The script keeps to what the shell has built
        // in, because the search path it inherits holds nothing but the program's own directory.
        // Both places marked %1 are filled with the temporary directory.
        const QString viewer = QStringLiteral("#!/bin/sh\n"
                                              "echo started >> \"%1/starts\"\n"
                                              "while IFS= read -r line; do\n"
                                              "  printf '%s\\n' \"$line\" >> \"%1/commands\"\n"
                                              "done\n")
                                   .arg(m_dir.path());
        write(QStringLiteral("bin/assistant"), viewer.toUtf8());
        // A file just written is not executable, and without this permission the viewer could not
        // be started. The write before it has closed the file by then.
        QFile(path("bin/assistant"))
            .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    void write(const QString& name, const QByteArray& content)
    {
        // Closed when the function ends, so the content is complete on disk before anything is
        // started.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    std::string read(const QString& name) const
    {
        QFile file(path(name));
        // A file that is not there reads as empty text, so a viewer that was not started and one
        // that was sent nothing both give "".
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // The search path holds only the program's own directory, so no installed viewer is found
    // beside it.
    void run()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Home, settings and data all point into the temporary directory, so the program neither
        // reads nor changes those of the user running the tests.
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("PATH"), path(QStringLiteral("bin")));
        child.setProcessEnvironment(env);
        // Started by its full path, so the narrowed search path matters just for what the program
        // itself starts.
        child.start(path(QStringLiteral("bin/OrvalinFinance")), QStringList());
        // The program has to end by itself within 60000 ms, that is one minute. If it does not,
        // the process object kills it when this function returns.
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(0, child.exitCode()) << child.readAllStandardError().toStdString();
    }

    QTemporaryDir m_dir;
};

} // namespace

// Comparing the whole content of both files shows that the viewer was started once and was sent a
// single command, ended by a line break.
TEST_F(ManualHelp, ManualAsksTheViewerForTheProgramsStartPage)
{
    add_viewer();
    run();
    EXPECT_EQ("started\n", read(QStringLiteral("starts")));
    EXPECT_EQ("setSource qthelp://orvalin.OrvalinFinance/doc/OrvalinFinance.html\n",
              read(QStringLiteral("commands")));
}

TEST_F(ManualHelp, WithoutAViewerManualShowsNothingAndFailsNothing)
{
    // Qt's own program directory is asked as well, because narrowing the search path does not hide
    // a viewer installed there. With one present, the case without a viewer cannot be set up, so
    // the test is skipped and does not fail.
    const QString installed = QLibraryInfo::location(QLibraryInfo::BinariesPath);
    if (QFileInfo::exists(installed + QStringLiteral("/assistant")))
        GTEST_SKIP() << "a help viewer is installed in " << installed.toStdString();
    // No viewer was added, so the run itself carries the main check: the program must still end
    // with exit code 0.
    run();
    EXPECT_EQ("", read(QStringLiteral("starts")));
    EXPECT_EQ("", read(QStringLiteral("commands")));
}

} // namespace Orvalin
