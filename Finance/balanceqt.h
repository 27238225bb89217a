#pragma once

#include "financecommandsqt.h"
#include "ovmainwindowqt.h"

#include <iosfwd>
#include <memory>
#include <string>

class QCloseEvent;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

namespace Ui {
class BalanceQt;
}

namespace Orvalin {

class FinanceDB;
class OvDBManagerQt;
class OvIdList;

// The statement window, in which one account or one budget is reconciled against a bank
// statement: its transactions whose side for it is still New in the upper list, the cleared
// ones below, each with a running balance that starts from what earlier statements settled (the
// "Balance Carried Over" row), and the balance of all its transactions beside the cleared one.
// Balancing locks every cleared side and closes the window.
//
// It belongs to the main window, works on that window's database and tells it when it closes;
// the main window then shows itself again and forgets it (the window is deleted on close).
// Without a loaded file every command that would commit or save does nothing, its action
// disabled: a commit there would end the program. Its transaction commands are the main
// window's, run for the statement's account or budget.
class BalanceQt : public OvMainWindowQt, private FinanceCommandsQt::Window
{
    Q_OBJECT

public:
    // What the statement window asks of the window that made it, the main window.
    class Owner
    {
    public:
        // The main window itself: the statement window's parent, the window whose file the
        // statement's Save and Quit save and quit, and whose refresh hook Balance and Close run.
        virtual OvDBManagerQt& statement_owner() = 0;
        // The statement window has closed: the owner forgets it, shows itself again and
        // refreshes.
        virtual int statement_closed() = 0;

    protected:
        ~Owner() = default;
    };

    // The user setting that, when "1", hides the main window while a statement is shown.
    static constexpr const char* kCloseMainKey = "CloseMainStatement";
    // The id of the "Balance Carried Over" row, in its rows and in the selection.
    static constexpr int kCarriedOverId = -2;

    // A hidden window on the main window's database, main also its parent; ids of -1 name no
    // account or budget.
    BalanceQt(FinanceDB* db, int accountId, int budgetId, Owner* main);
    // The main window's statement window as it makes one, at its start and whenever it has
    // none: hidden, for no account or budget, deleted when it closes.
    static BalanceQt* create_hidden(FinanceDB* db, Owner* main);
    // A window of its own on the same database and main window, for no account or budget.
    BalanceQt(const BalanceQt& other);
    ~BalanceQt() override;

    BalanceQt& operator=(const BalanceQt& other);
    bool operator==(const BalanceQt& other) const;

    // Empties the selection and fills the tool bar; all resets the base first.
    void reset(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int show() override;

    // The caller refreshes.
    void set_target(int accountId, int budgetId);
    int get_account_id() const;
    int get_budget_id() const;
    // The ids of the selected rows of the list whose selection changed last.
    const OvIdList& get_selection() const;

    // Title, both lists with the balances, and the action states.
    int refresh() override;
    // Rebuilds one list, its rows selected again by id, and both balance fields.
    int fill_list(QTreeWidget* list);
    int update_actions();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_actionFileSave_triggered();
    void on_actionFileClose_triggered();
    void on_actionFileQuit_triggered();
    void on_actionEdit_triggered();
    void on_actionDelete_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionAllTransactions_triggered();
    void on_actionNewestFirst_triggered();
    void on_actionTransactionExpense_triggered();
    void on_actionTransactionIncome_triggered();
    void on_actionTransactionAccount_triggered();
    void on_actionTransactionBudget_triggered();
    void on_actionTransactionBulkEdit_triggered();
    void on_actionMoveAccount_triggered();
    void on_actionClear_triggered();
    void on_actionUnClear_triggered();
    void on_actionBalance_triggered();
    void on_actionHelpAbout_triggered();
    void on_actionManual_triggered();
    void on_transactionList_itemSelectionChanged();
    void on_transactionList_customContextMenuRequested(const QPoint& pos);
    void on_transactionList_itemActivated(QTreeWidgetItem* item, int column);
    void on_clearedList_itemSelectionChanged();
    void on_clearedList_customContextMenuRequested(const QPoint& pos);
    void on_clearedList_itemActivated(QTreeWidgetItem* item, int column);

private:
    struct Impl;

    // What the transaction commands work on: the selection and the statement's record.
    const OvIdList& selected_transactions() const override;
    int listed_account() const override;
    int listed_budget() const override;
    bool is_file_loaded() const override;
    void selection_changed(QTreeWidget* list);
    void show_context_menu(QTreeWidget* list, const QPoint& pos);
    // A refresh under the slots' error convention, the failure traced to the slot's location.
    void refresh_from_slot(const std::string& location);

    std::unique_ptr<Ui::BalanceQt> m_ui;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const BalanceQt& window);

} // namespace Orvalin
