#pragma once

class QAction;
class QWidget;

namespace Orvalin {

class FinanceDB;
class OvIdList;
class QtData;

// The transaction commands of the main window and of the statement window, one set for both:
// Edit, Delete, Undo, Redo, the four New commands, Bulk Edit, Move, Clear, Un-Clear, Balance and
// the two View toggles. Each window's slot of a command runs it here, on the window's database,
// its selected transactions and the account or budget it lists; the rules by which a command
// takes transactions are the finance model's (FinanceListedRecord).
//
// Every command follows the slots' error convention (ov_slot_step), does nothing of its own while
// another command or list slot of the window runs (Scope) and, without a loaded file, nothing at
// all; once through, it ends with the window's refresh.
class FinanceCommandsQt
{
public:
    // The reason of every action that needs a file while the window has none loaded.
    static constexpr const char* kNoFileReason = "No file is loaded.";

    // What the commands ask of the window they serve.
    class Window
    {
    public:
        // The ids of the selected rows of the window's transaction list, in the list's order;
        // the carried-over row's id among them names no transaction.
        virtual const OvIdList& selected_transactions() const = 0;
        // The account and the budget the window lists (-1: none). A new transaction starts from
        // both; Clear, Un-Clear, Move and Balance work for the account, or for the budget when
        // there is no account.
        virtual int listed_account() const = 0;
        virtual int listed_budget() const = 0;
        virtual bool is_file_loaded() const = 0;
        // Shows the database as it is now.
        virtual int refresh() = 0;

    protected:
        ~Window() = default;
    };

    // Held by every command and list slot of the window for its run. A modal box that one raises
    // runs an event loop; a slot reached from there (the list or menu behind the box) must not
    // run inside it.
    class Scope
    {
    public:
        explicit Scope(FinanceCommandsQt& commands);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        // False inside another command or slot of the window: the slot then does nothing.
        bool entered() const { return m_entered; }

    private:
        FinanceCommandsQt& m_commands;
        bool m_entered;
    };

    // The widget is the window itself, the parent of every dialog and box the commands show; the
    // database and the icons are the window's, and all outlive the commands.
    FinanceCommandsQt(QWidget* widget, Window& window, FinanceDB* db, const QtData& icons);
    FinanceCommandsQt(const FinanceCommandsQt&) = delete;
    FinanceCommandsQt& operator=(const FinanceCommandsQt&) = delete;

    // Whether a command or list slot of the window runs (a Scope is held).
    bool is_running() const { return m_running; }

    // The dialog on the first selected transaction, when there is one.
    void edit_transaction();
    // After the question, every selected transaction that may go, each its own undo step; a
    // warning with the reason for each that may not.
    void delete_transactions();
    void undo();
    void redo();
    // The dialog on a new transaction of the type, from the listed account and budget.
    void new_transaction(char type);
    // The Bulk Change dialog; its replacements are one undo step.
    void bulk_edit();
    // The selected transactions to the account (or budget) the user chooses, one undo step, also
    // after Cancel (which writes nothing).
    void move_transactions();
    // Clear (clear) or Un-Clear of the selected transactions, one undo step.
    void change_states(bool clear);
    // After the question, the listed record's cleared sides locked; committed also after No or
    // without a record. True when the commit went through: the window then ends the command its
    // own way (the statement window closes), refreshing.
    bool balance();
    // View > All Transactions toggled: Newest First follows it.
    void view_all_transactions(QAction* allTransactions, QAction* newestFirst);
    // Another View toggle: the lists read its state.
    void view_changed();

private:
    void undo_or_redo(bool undo);
    void refresh();

    QWidget* m_widget;
    Window& m_window;
    FinanceDB* m_db;
    const QtData& m_icons;
    bool m_running = false;
};

} // namespace Orvalin
