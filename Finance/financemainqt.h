#pragma once

#include "balanceqt.h"
#include "financecommandsqt.h"
#include "ovdbmanagerqt.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>

class QAction;
class QCloseEvent;
class QPoint;
class QTreeWidgetItem;

namespace Ui {
class FinanceMainQt;
}

namespace Orvalin {

class FinanceDB;

// The program's main window on one finance file: the accounts above the budgets on the left,
// and on the right the transactions of the selected account or budget and the period summary,
// above a graph. The window keeps only the selection (object ids) and view state; every list,
// action state and the summary is rebuilt from the database by refresh, which every
// recalculation and every command ends with.
//
// The form is built on construction; show restores the splitters and list columns stored under
// the window's object name, which closing stores again. Its transaction commands are those of
// the statement window too, run for the selected account or budget.
class FinanceMainQt : public OvDBManagerQt,
                      public BalanceQt::Owner,
                      private FinanceCommandsQt::Window
{
    Q_OBJECT

public:
    // The reason of every action that needs a file while the window has none loaded.
    static constexpr const char* kNoFileReason = FinanceCommandsQt::kNoFileReason;
    // The name of the TOTAL row of the lists and of the summary; the row is kept last by its id,
    // the database's own, not by its name.
    static const char* total_label();

    // The database is not owned (it belongs to the program's pool).
    explicit FinanceMainQt(FinanceDB* db, QWidget* parent = nullptr);
    // A window of its own with the other's parent on the other's database, then assigned.
    FinanceMainQt(const FinanceMainQt& other);
    ~FinanceMainQt() override;

    // The base, then the account and budget selections.
    FinanceMainQt& operator=(const FinanceMainQt& other);
    bool operator==(const FinanceMainQt& other) const;

    // The start state: empty selections, the combo items, the graph's scene and the search field.
    // all resets the manager base first.
    void init(bool all);

    std::ostream& dump(std::ostream& out, int indent) const override;
    // Restores the layout and geometry, shows the window and fills the tool bar (once, however
    // often it is shown).
    int show() override;
    // Rebuilds the three lists, the action states and the summary; the title names the file.
    int refresh() override;
    // The statement window has closed; it answers OvErrC_ok.
    int statement_closed() override;
    OvDBManagerQt& statement_owner() override;

    FinanceDB* get_finance_db() const;
    // Whether the window's database holds a file; without one every action that would save or
    // commit is disabled and such a command does nothing.
    bool is_file_loaded() const override;

    // The lists, each refilled from the database and its rows selected again by id.
    int fill_account_list(bool scrollToSelected);
    int fill_budget_list(bool scrollToSelected);
    int fill_transaction_list(bool scrollToSelected);
    // Enabled states, texts and tips of the actions for the current selection.
    int update_actions();
    // Rebuilds the summary table and the chart, unless nothing they are built from (the update
    // counter, the day, the tab, the selections and the summary's controls) changed since the
    // last build.
    int update_summary();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_actionFileNew_triggered();
    void on_actionFileOpen_triggered();
    void on_actionFileDBSettings_triggered();
    void on_actionFileSave_triggered();
    void on_actionFileClose_triggered();
    void on_actionFileQuit_triggered();
    void on_actionEdit_triggered();
    void on_actionDelete_triggered();
    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionFind_triggered();
    void on_actionViewAllAccounts_triggered();
    void on_actionViewAllBudgets_triggered();
    void on_actionAllTransactions_triggered();
    void on_actionNewestFirst_triggered();
    void on_actionAccountCreate_triggered();
    void on_actionAccountClose_triggered();
    void on_actionBudgetCreate_triggered();
    void on_actionBudgetClose_triggered();
    void on_actionTransactionExpense_triggered();
    void on_actionTransactionIncome_triggered();
    void on_actionTransactionAccount_triggered();
    void on_actionTransactionBudget_triggered();
    void on_actionTransactionBulkEdit_triggered();
    void on_actionMoveAccount_triggered();
    void on_actionClear_triggered();
    void on_actionUnClear_triggered();
    void on_actionBalance_triggered();
    void on_actionStatement_triggered();
    void on_actionHelpAbout_triggered();
    void on_actionManual_triggered();
    void on_accountList_itemSelectionChanged();
    void on_accountList_customContextMenuRequested(const QPoint& pos);
    void on_accountList_itemActivated(QTreeWidgetItem* item, int column);
    void on_budgetList_itemSelectionChanged();
    void on_budgetList_customContextMenuRequested(const QPoint& pos);
    void on_budgetList_itemActivated(QTreeWidgetItem* item, int column);
    void on_transactionList_itemSelectionChanged();
    void on_transactionList_customContextMenuRequested(const QPoint& pos);
    void on_transactionList_itemActivated(QTreeWidgetItem* item, int column);
    void on_tabWidget_currentChanged(int index);
    void on_breakdownCombo_currentIndexChanged(int index);
    void on_reportCombo_currentIndexChanged(int index);
    void on_cumulativeCheckBox_toggled(bool isSet);
    void on_aggregateCheckbox_toggled(bool isSet);
    void on_actionExportSummary_triggered();
    void summary_clicked(int id);
    void search_string_changed(const QString& text);
    void search_enter();
    void do_refresh();

private:
    struct Impl;

    // Held by every command and list slot for its run; one for the window and its transaction
    // commands.
    class CommandScope : public FinanceCommandsQt::Scope
    {
    public:
        explicit CommandScope(FinanceMainQt& window);
    };

    // What the transaction commands work on: the selected transactions, and the first selected
    // account or budget.
    const OvIdList& selected_transactions() const override;
    int listed_account() const override;
    int listed_budget() const override;

    // The tool bar in its order; only the first show calls it.
    void fill_tool_bar();
    // Reads the record index, counts the dialogs' words, then makes the transaction list's
    // items ahead, in parts, each once the events before it are handled and the window's first
    // paint is on the screen.
    void work_later();
    // Makes at most most of the items the largest lists need; true once they are made.
    bool prepare_rows(std::size_t most);
    // Makes the records' summary series, lists and rows ahead, in turn, from the step of the
    // first, a part each turn, while no record is listed.
    void prepare_records(std::vector<int> records, int step);
    // Draws the summary table's selected rows (the first row when none) into the graph.
    int draw_summary_chart();
    // Account and budget lists share one fill: the side, its View action and its selection.
    int fill_named_list(bool accounts, bool scrollToSelected);
    // Selects the transaction list's rows of the selection and makes the first id's row current;
    // whether it scrolled to the last selected row, which it does when asked.
    bool select_transactions(bool scrollToSelected);
    // Activation and context menus first make the list current and the other side unselected.
    int prepare_named_list(bool accounts);
    // The list's menu, once prepare (the list made current) and the actions' update have run
    // under the command scope; a null entry stands for a separator.
    void show_context_menu(QWidget* list, const QPoint& pos, const QList<QAction*>& entries,
                           const std::function<int()>& prepare);

    std::unique_ptr<Ui::FinanceMainQt> m_ui;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const FinanceMainQt& window);

} // namespace Orvalin
