/*
 * Runs the statement window for one account or budget, with the open transactions in one list, the
 * cleared ones in another and a total for each. set_target names the account or budget, and
 * refresh then reads the database, fills both lists and brings the actions up to date. A selection
 * in either list goes into one shared list of ids, and most menu slots hand their work to the
 * commands object in Impl. Saving, quitting and refreshing the main window go through the owner,
 * which may be null and is told when this window closes. Slots run fallible steps through
 * ov_slot_step and stop where a false answer makes the next step pointless.
 */
#include "balanceqt.h"

#include "financedb.h"
#include "financelistqt.h"
#include "financemoney.h"
#include "ovaboutboxqt.h"
#include "ovapplication.h"
#include "ovdbmanagerqt.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "overror.h"
#include "ovhelp.h"
#include "ovidlist.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "transactionqt.h"
#include "ui_balanceqt.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

namespace Orvalin {

namespace {

// The cells of this column also carry the row's transaction id as user data, which
// selection_changed reads back.
constexpr int kStateColumn = FinanceListItem::kStateColumn;

std::string money_text(double amount)
{
    return "$" + ov_money_to_text(amount);
}

} // namespace

// Holds raw pointers to the database and the owner and deletes neither, so both must outlive the
// window.
struct BalanceQt::Impl {
    Impl(FinanceDB* db, Owner* main, int accountId, int budgetId, BalanceQt& window)
        : m_db(db), m_main(main), m_accountId(accountId), m_budgetId(budgetId),
          m_commands(&window, window, db, m_icons)
    {
    }

    // The id whose transactions the statement lists.
    int statement_id() const { return m_accountId >= 0 ? m_accountId : m_budgetId; }

    FinanceDB* m_db;
    Owner* m_main;
    // A negative id means that side is not set, and the account is looked at first: account 3 with
    // budget -1 gives statement id 3, while account -1 with budget 7 gives 7.
    int m_accountId;
    int m_budgetId;
    // The selected ids outlive a refill of the lists, and fill_list uses them to select the same
    // transactions again.
    OvIdList m_transactions;
    QtData m_icons;
    // The rows of the open and of the cleared list, in their order.
    FinanceListRows m_openRows;
    FinanceListRows m_clearedRows;
    // Declared after m_icons because its constructor is handed that member, and members are built
    // in the order of their declaration.
    FinanceCommandsQt m_commands;
};

// Without an owner the window has no parent. Impl, and with it the commands object, is built
// before setupUi runs, so the commands' constructor must not touch the form's widgets or actions.
BalanceQt::BalanceQt(FinanceDB* db, int accountId, int budgetId, Owner* main)
    : OvMainWindowQt(main ? &main->statement_owner() : nullptr),
      m_ui(std::make_unique<Ui::BalanceQt>()),
      m_impl(std::make_unique<Impl>(db, main, accountId, budgetId, *this))
{
    m_ui->setupUi(this);
    reset(false);
}

// The window starts without a target, so a refresh leaves both lists empty until set_target is
// called. It deletes itself when it closes: the caller must not delete it again or use the pointer
// after that.
BalanceQt* BalanceQt::create_hidden(FinanceDB* db, Owner* main)
{
    auto* window = new BalanceQt(db, -1, -1, main);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

// The copy shares the database and the owner, but starts with no account or budget and nothing
// selected.
BalanceQt::BalanceQt(const BalanceQt& other)
    : BalanceQt(other.m_impl->m_db, -1, -1, other.m_impl->m_main)
{
    *this = other;
}

BalanceQt::~BalanceQt() = default;

BalanceQt& BalanceQt::operator=(const BalanceQt& other)
{
    // The target and the selection are not taken over; only the base window's part is assigned.
    OvMainWindowQt::operator=(other);
    return *this;
}

bool BalanceQt::operator==(const BalanceQt& other) const
{
    return OvMainWindowQt::operator==(other);
}

void BalanceQt::reset(bool all)
{
    // The constructor passes false, since the base has only just been built; the toolbar and the
    // selection below are set up either way.
    if (all)
        OvMainWindowQt::reset(all);
    m_ui->transactionList->headerItem()->setText(kStateColumn, QStringLiteral(" "));
    m_impl->m_transactions.clear();
    m_ui->actionFileSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    QToolBar* bar = m_ui->toolBar;
    // Emptied first, so that a further reset does not add a second set of separators.
    bar->clear();
    bar->addAction(m_ui->actionBalance);
    bar->addSeparator();
    bar->addAction(m_ui->actionFileSave);
    bar->addSeparator();
    bar->addActions({m_ui->actionEdit, m_ui->actionDelete, m_ui->actionUndo, m_ui->actionRedo});
    bar->addSeparator();
    bar->addActions({m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
                     m_ui->actionTransactionAccount, m_ui->actionTransactionBudget});
    bar->addSeparator();
    bar->addActions({m_ui->actionTransactionBulkEdit, m_ui->actionMoveAccount});
    bar->addSeparator();
    bar->addActions({m_ui->actionClear, m_ui->actionUnClear});
}

std::ostream& BalanceQt::dump(std::ostream& out, int indent) const
{
    OvDump dump("BalanceQt", out, indent);
    dump.section("Base Class");
    return OvMainWindowQt::dump(out, indent + 1);
}

int BalanceQt::show()
{
    try {
        if (ov_err_is_error(OvMainWindowQt::show()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void BalanceQt::set_target(int accountId, int budgetId)
{
    // Only stores the ids. The lists and totals show the new target after the next refresh.
    m_impl->m_accountId = accountId;
    m_impl->m_budgetId = budgetId;
}

int BalanceQt::get_account_id() const
{
    return m_impl->m_accountId;
}

int BalanceQt::get_budget_id() const
{
    return m_impl->m_budgetId;
}

// The reference is to the window's live list, which the next selection change overwrites; a caller
// that needs the ids for longer must copy them.
const OvIdList& BalanceQt::get_selection() const
{
    return m_impl->m_transactions;
}

const OvIdList& BalanceQt::selected_transactions() const
{
    return m_impl->m_transactions;
}

int BalanceQt::listed_account() const
{
    return m_impl->m_accountId;
}

int BalanceQt::listed_budget() const
{
    return m_impl->m_budgetId;
}

bool BalanceQt::is_file_loaded() const
{
    return m_impl->m_db->is_loaded();
}

int BalanceQt::refresh()
{
    // The title is set ahead of the early return below, so it names the right file even while the
    // lists are held back.
    const std::string& file = m_impl->m_db->get_complete_file();
    setWindowTitle(
        ov_to_qstring(file.empty() ? OvApplication::instance()->get_application() : file));
    // The lists show only what the user confirmed: while a dialog's record is not, they keep
    // what they show.
    if (m_impl->m_db->get_unconfirmed_record() != OvDBObject::kNoId)
        return OvErrC_ok;
    try {
        if (ov_err_is_error(fill_list(m_ui->transactionList)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(fill_list(m_ui->clearedList)))
            return ov_err_pass(OV_HERE, nullptr);
        // Comes after both lists are filled, and a failure in either of them leaves the actions as
        // they were.
        if (ov_err_is_error(update_actions()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int BalanceQt::fill_list(QTreeWidget* list)
{
    Impl& d = *m_impl;
    const FinanceDB& db = *d.m_db;
    if (d.m_accountId < 0 && d.m_budgetId < 0) {
        // Emptying a list can change its selection; with the signals blocked, that does not reach
        // selection_changed and wipe the remembered ids.
        const QSignalBlocker blocker(list);
        (list == m_ui->clearedList ? d.m_clearedRows : d.m_openRows).clear(*list);
        return OvErrC_ok;
    }
    const int statementId = d.statement_id();
    const bool clearedList = list == m_ui->clearedList;
    const bool all = m_ui->actionAllTransactions->isChecked();
    const bool newestFirst = m_ui->actionNewestFirst->isChecked();
    const OvDateSlot allTime;
    try {
        // The transactions stay the database's.
        OvPtrArray<Transaction> transactions(false);
        if (ov_err_is_error(db.get_transactions(statementId,
                                                all ? Transaction::Locked : Transaction::Cleared,
                                                clearedList ? 1 : 0, transactions)))
            return ov_err_pass(OV_HERE, nullptr);
        // The open list continues from every cleared and locked transaction, the cleared list
        // from the locked ones: what earlier statements settled.
        double start = 0.0;
        // With all transactions shown, the cleared list starts at 0, because the locked ones are
        // rows themselves and would count twice if their sum were carried in as well. Say the
        // locked ones sum to 100 and the cleared ones to 40: with the option off the list starts
        // from 100 and its rows add 40, and with it on the list starts from 0 and its rows add
        // 140.
        if (!clearedList)
            start = db.get_balance(d.m_accountId, d.m_budgetId, Transaction::Cleared,
                                   Transaction::Cleared, allTime);
        else if (!all)
            start = db.get_balance(d.m_accountId, d.m_budgetId, Transaction::Locked,
                                   Transaction::Locked, allTime);
        const FinanceListSide side{d.m_accountId, d.m_budgetId};
        // make_rows gets both vectors to fill. It is given an id for the carried-over row only
        // while the view is limited; with all transactions shown it gets none.
        std::vector<FinanceListRow> rows;
        std::vector<const Transaction*> shown;
        // The carried-over row is always at the oldest end of the list.
        side.make_rows(
            transactions, start, all ? std::nullopt : std::optional<int>(kCarriedOverId),
            newestFirst,
            [&](const Transaction& t) {
                // Sorts each transaction into exactly one list by its state for this statement. A
                // New one gives true, which differs from false, so the open list takes it; a
                // Cleared or Locked one gives false, which differs from true, so the cleared list
                // takes it.
                return (t.get_state(statementId) == Transaction::New) != clearedList;
            },
            rows, shown);
        // Read before the rows change, since a refill can move the scroll bar.
        const int scrollPosition = list->verticalScrollBar()->value();
        // Without this, the selection changes made below would run selection_changed, which clears
        // the very ids that the loop is comparing with.
        const QSignalBlocker blocker(list);
        // The rows go in at once and are drawn once, when all are in.
        list->setUpdatesEnabled(false);
        // Each list has its own row store. The new rows are moved into it, so from here on the
        // code must read kept.rows() and not rows.
        FinanceListRows& kept = clearedList ? d.m_clearedRows : d.m_openRows;
        kept.show(*list, db, {statementId, all ? 1 : 0, newestFirst ? 1 : 0, 0}, std::move(rows),
                  shown, side, d.m_icons);
        list->clearSelection();
        QTreeWidgetItem* remembered = nullptr;
        // Row i of the store is top-level item i of the list. The selection is rebuilt from the
        // ids, so it follows a transaction across the lists: if 12 was selected in the open list
        // and has since been cleared, the refresh selects it in the cleared list.
        for (size_t i = 0; i < kept.rows().size(); ++i) {
            const int id = kept.rows()[i].id;
            if (id == d.m_transactions.first_id())
                remembered = list->topLevelItem(static_cast<int>(i));
            if (d.m_transactions.contains(id))
                list->topLevelItem(static_cast<int>(i))->setSelected(true);
        }
        // NoUpdate moves only the current row. The default would select that row alone and undo a
        // selection of several.
        if (remembered)
            list->setCurrentItem(remembered, 0, QItemSelectionModel::NoUpdate);
        if (remembered) {
            ov_finance_scroll_to(*list, remembered);
        } else {
            // The first selected transaction is not in this list, so the view goes back to where
            // the user had it; Qt limits the value if the list is now shorter.
            list->verticalScrollBar()->setValue(scrollPosition);
            ov_finance_size_columns(*list);
        }
        list->setUpdatesEnabled(true);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    // Both totals come from the database and not from the rows, so the view options do not change
    // them.
    m_ui->balanceField->setText(ov_to_qstring(money_text(
        db.get_balance(d.m_accountId, d.m_budgetId, Transaction::New, Transaction::New, allTime))));
    m_ui->clearedField->setText(ov_to_qstring(money_text(db.get_balance(
        d.m_accountId, d.m_budgetId, Transaction::Cleared, Transaction::Cleared, allTime))));
    return OvErrC_ok;
}

// Sets which actions are enabled, and why not, from the selection, the target and whether a file
// is loaded. It changes no data, so it can be called whenever one of these may have changed.
int BalanceQt::update_actions()
{
    const Impl& d = *m_impl;
    const FinanceDB& db = *d.m_db;
    // Any of the three lookups may find nothing; the tests below take null to mean that there is
    // no such account, budget or transaction.
    const Account* account = db.get_account(d.m_accountId);
    const Budget* budget = db.get_budget(d.m_budgetId);
    const Transaction* transaction = db.get_transaction(d.m_transactions.first_id());
    // Enabling first cuts a reason an earlier state left, so the tip shows the current one.
    auto set_state = [this](QAction* action, bool enabled, const std::string& reason) {
        enable_action(action);
        if (!enabled)
            disable_action(action, reason);
    };
    std::string reason;
    if (transaction) {
        // Only the first selected transaction is asked. The reason is passed by reference, so
        // set_state sees the text that can_delete leaves there, whichever argument is evaluated
        // first.
        set_state(m_ui->actionDelete, transaction->can_delete(reason), reason);
        set_state(m_ui->actionEdit, true, std::string());
    } else {
        set_state(m_ui->actionDelete, false, "You must select a transaction to delete.");
        set_state(m_ui->actionEdit, false, "You need to select a transaction to edit.");
    }
    // These actions go by the selected id alone, while Delete and Edit above need the transaction
    // itself to be found.
    const bool rowSelected = d.m_transactions.first_id() >= 0;
    set_state(m_ui->actionClear, rowSelected, "Select a transaction to clear");
    set_state(m_ui->actionUnClear, rowSelected, "Select a transaction to un-clear");
    set_state(m_ui->actionMoveAccount, rowSelected, "Select a transaction to move");
    set_state(m_ui->actionBalance, true, std::string());
    auto set_tips = [](QAction* action, const char* tip) {
        action->setToolTip(QString::fromLatin1(tip));
        action->setStatusTip(QString::fromLatin1(tip));
    };
    if (account) {
        set_tips(m_ui->actionMoveAccount, "Move the selected transactions to different account");
        set_tips(m_ui->actionBalance,
                 "Mark this account as balanced (and lock all cleared transactions)");
    }
    if (budget) {
        set_tips(m_ui->actionMoveAccount, "Move the selected transactions to different budget");
        set_tips(m_ui->actionBalance,
                 "Mark this budget as balanced (and lock all cleared transactions)");
    }
    // Runs last because it overrides the states set above: with no file loaded, each of these
    // actions is off for the same reason, whatever is selected.
    if (!is_file_loaded()) {
        for (QAction* action :
             {m_ui->actionFileSave, m_ui->actionEdit, m_ui->actionDelete, m_ui->actionUndo,
              m_ui->actionRedo, m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
              m_ui->actionTransactionAccount, m_ui->actionTransactionBudget,
              m_ui->actionTransactionBulkEdit, m_ui->actionMoveAccount, m_ui->actionClear,
              m_ui->actionUnClear, m_ui->actionBalance})
            set_state(action, false, FinanceCommandsQt::kNoFileReason);
    } else {
        // These need a file but no selection. Edit, Delete, Clear and the others keep the state
        // the selection gave them.
        for (QAction* action : {m_ui->actionFileSave, m_ui->actionUndo, m_ui->actionRedo,
                                m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
                                m_ui->actionTransactionAccount, m_ui->actionTransactionBudget,
                                m_ui->actionTransactionBulkEdit})
            enable_action(action);
    }
    return OvErrC_ok;
}

// The calling slot passes its own location, so that a failure is put down to that slot and not to
// this helper.
void BalanceQt::refresh_from_slot(const std::string& location)
{
    ov_slot_step(location, [this] { return refresh(); });
}

void BalanceQt::selection_changed(QTreeWidget* list)
{
    // When the scope is not entered, the change is ignored and the remembered ids stay as they
    // are.
    const FinanceCommandsQt::Scope scope(m_impl->m_commands);
    if (!scope.entered())
        return;
    OvIdList& selection = m_impl->m_transactions;
    // The two lists share these ids, so a selection in one replaces what the other had put there,
    // and deselecting everything leaves no transaction for the commands.
    selection.clear();
    for (const QTreeWidgetItem* item : list->selectedItems())
        selection.add(item->data(kStateColumn, Qt::UserRole).toInt());
    ov_slot_step(OV_HERE, [this] { return update_actions(); });
}

void BalanceQt::show_context_menu(QTreeWidget* list, const QPoint& pos)
{
    // Brought up to date first, because the menu shows the same action objects and their enabled
    // state; if that fails, no menu opens.
    if (!ov_slot_step(OV_HERE, [this] { return update_actions(); }))
        return;
    // The menu lives only for this call. The actions belong to the form, so they survive it, and a
    // chosen one runs its usual slot.
    QMenu menu(list);
    menu.addActions({m_ui->actionEdit, m_ui->actionTransactionBulkEdit, m_ui->actionMoveAccount,
                     m_ui->actionDelete});
    menu.addSeparator();
    menu.addActions({m_ui->actionClear, m_ui->actionUnClear});
    menu.addSeparator();
    menu.addActions({m_ui->actionTransactionIncome, m_ui->actionTransactionExpense,
                     m_ui->actionTransactionAccount, m_ui->actionTransactionBudget});
    // The request's point is in the coordinates of the list's viewport.
    menu.exec(list->viewport()->mapToGlobal(pos));
}

// This slot and the others named in the same way are connected by setupUi, which matches the
// widget and signal names. Renaming a slot, or its widget in the form, breaks the link without a
// compile error.
void BalanceQt::on_transactionList_itemSelectionChanged()
{
    selection_changed(m_ui->transactionList);
}

void BalanceQt::on_clearedList_itemSelectionChanged()
{
    selection_changed(m_ui->clearedList);
}

void BalanceQt::on_transactionList_customContextMenuRequested(const QPoint& pos)
{
    show_context_menu(m_ui->transactionList, pos);
}

void BalanceQt::on_clearedList_customContextMenuRequested(const QPoint& pos)
{
    show_context_menu(m_ui->clearedList, pos);
}

// Activating a row, by a double click or the Enter key depending on the platform, does the same as
// the Edit action.
void BalanceQt::on_transactionList_itemActivated(QTreeWidgetItem* /*item*/, int /*column*/)
{
    on_actionEdit_triggered();
}

void BalanceQt::on_clearedList_itemActivated(QTreeWidgetItem* /*item*/, int /*column*/)
{
    on_actionEdit_triggered();
}

void BalanceQt::on_actionEdit_triggered()
{
    m_impl->m_commands.edit_transaction();
}

// The four slots for new transactions differ only in the kind they pass.
void BalanceQt::on_actionTransactionExpense_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::Expense);
}

void BalanceQt::on_actionTransactionIncome_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::Income);
}

void BalanceQt::on_actionTransactionAccount_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::AccountTransfer);
}

void BalanceQt::on_actionTransactionBudget_triggered()
{
    m_impl->m_commands.new_transaction(Transaction::BudgetTransfer);
}

// Clear and un-clear share one command; true clears the selected transactions and false takes that
// back.
void BalanceQt::on_actionClear_triggered()
{
    m_impl->m_commands.change_states(true);
}

void BalanceQt::on_actionUnClear_triggered()
{
    m_impl->m_commands.change_states(false);
}

void BalanceQt::on_actionBalance_triggered()
{
    // A false answer means that nothing was balanced, so the window stays open and unchanged.
    if (!m_impl->m_commands.balance())
        return;
    // The balanced statement is done: both windows show the locked sides, and this one closes.
    Owner* main = m_impl->m_main;
    // The main window is refreshed first, if there is one. A failure here or in the next step
    // leaves this window open.
    if (main && !ov_slot_step(OV_HERE, [main] { return main->statement_owner().refresh(); }))
        return;
    if (!ov_slot_step(OV_HERE, [this] { return refresh(); }))
        return;
    // Must stay last: closing notifies the owner, and a window from create_hidden is then deleted.
    close();
}

void BalanceQt::on_actionDelete_triggered()
{
    m_impl->m_commands.delete_transactions();
}

void BalanceQt::on_actionMoveAccount_triggered()
{
    m_impl->m_commands.move_transactions();
}

void BalanceQt::on_actionTransactionBulkEdit_triggered()
{
    m_impl->m_commands.bulk_edit();
}

void BalanceQt::on_actionAllTransactions_triggered()
{
    m_impl->m_commands.view_all_transactions(m_ui->actionAllTransactions, m_ui->actionNewestFirst);
}

void BalanceQt::on_actionNewestFirst_triggered()
{
    m_impl->m_commands.view_changed();
}

void BalanceQt::on_actionUndo_triggered()
{
    m_impl->m_commands.undo();
}

void BalanceQt::on_actionRedo_triggered()
{
    m_impl->m_commands.redo();
}

void BalanceQt::on_actionFileSave_triggered()
{
    Owner* main = m_impl->m_main;
    // The owner does the saving. Nothing happens without a loaded file, and after a failed save
    // the refresh is skipped.
    if (!is_file_loaded() ||
        (main && !ov_slot_step(OV_HERE, [main] { return main->statement_owner().save(); })))
        return;
    refresh_from_slot(OV_HERE);
}

void BalanceQt::on_actionFileClose_triggered()
{
    Owner* main = m_impl->m_main;
    // The main window catches up before this one goes; if its refresh fails, the statement stays
    // open.
    if (main && !ov_slot_step(OV_HERE, [main] { return main->statement_owner().refresh(); }))
        return;
    close();
}

void BalanceQt::on_actionFileQuit_triggered()
{
    Owner* main = m_impl->m_main;
    // The refresh below still uses this window, so the owner's quit must not have destroyed it by
    // the time it returns.
    if (main && !ov_slot_step(OV_HERE, [main] { return main->statement_owner().quit(); }))
        return;
    refresh_from_slot(OV_HERE);
}

void BalanceQt::on_actionHelpAbout_triggered()
{
    OvAboutBoxQt box(this);
    box.exec();
}

void BalanceQt::on_actionManual_triggered()
{
    // The help viewer reports its own failures; the window goes on either way.
    OvHelp::instance()->show_help(std::string());
}

// Each close() in the slots above ends up here, as does the window's own close button, so this is
// the one place that tells the owner. The answer is ignored: a failure there does not keep the
// window open.
void BalanceQt::closeEvent(QCloseEvent* event)
{
    if (Owner* main = m_impl->m_main)
        ov_slot_step(OV_HERE, [main] { return main->statement_closed(); });
    OvMainWindowQt::closeEvent(event);
}

std::ostream& operator<<(std::ostream& out, const BalanceQt& window)
{
    return window.dump(out, 0);
}

} // namespace Orvalin
