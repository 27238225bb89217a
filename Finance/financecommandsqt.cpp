/*
 * Runs the transaction commands of a window against its FinanceDB. A command first takes a Scope,
 * which turns away a command started from inside another, then reads the selection and the listed
 * account or budget from the Window interface. Dialogs, model calls and commits go through
 * ov_slot_step, and a step that returns false ends the command there. Moves, state changes, bulk
 * edits and balancing change the records first and commit them afterwards as one undo step. Most
 * commands finish with refresh; balance leaves that to its caller.
 */
#include "financecommandsqt.h"

#include "bulkchangeqt.h"
#include "financedb.h"
#include "financelistedrecord.h"
#include "financemoveqt.h"
#include "ovidlist.h"
#include "ovquestionqt.h"
#include "ovsetcursorqt.h"
#include "ovslotstepqt.h"
#include "textutils.h"
#include "transactionqt.h"

#include <QAction>
#include <QCoreApplication>
#include <QMessageBox>

#include <string>
#include <vector>

namespace Orvalin {

namespace {

// Once the transaction dialog closed, the window shows again what it showed behind it (the
// window system asks for it once the window manager has taken the dialog's frame away), rather
// than the dialog's image while it works on the change.
void paint_behind_closed_dialog()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Returns a copy of the ids, so a loop or a model call works through its own list and not through
// the window's selection object.
std::vector<int> ids_of(const OvIdList& selection)
{
    std::vector<int> ids;
    selection.get_ids(ids);
    return ids;
}

} // namespace

FinanceCommandsQt::Scope::Scope(FinanceCommandsQt& commands)
    : m_commands(commands), m_entered(!commands.m_running)
{
    // m_entered has already read the old value in the initialiser list; setting the flag before
    // that would make every Scope look nested.
    m_commands.m_running = true;
}

FinanceCommandsQt::Scope::~Scope()
{
    // Only the outermost Scope clears the flag. With a command's box open, a second slot gets
    // entered() false, and its Scope ends leaving m_running true for the command still running.
    if (m_entered)
        m_commands.m_running = false;
}

FinanceCommandsQt::FinanceCommandsQt(QWidget* widget, Window& window, FinanceDB* db,
                                     const QtData& icons)
    : m_widget(widget), m_window(window), m_db(db), m_icons(icons)
{
}

void FinanceCommandsQt::refresh()
{
    ov_slot_step(OV_HERE, [this] { return m_window.refresh(); });
}

void FinanceCommandsQt::edit_transaction()
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    const int id = m_window.selected_transactions().first_id();
    // With no transaction under that id the dialog is skipped and the command goes straight to the
    // refresh.
    if (m_db->get_transaction(id) != nullptr && !ov_slot_step(OV_HERE, [&] {
            const int rc = TransactionQt::edit(m_db, id, false, m_icons, m_widget);
            paint_behind_closed_dialog();
            return rc;
        }))
        return;
    refresh();
}

void FinanceCommandsQt::delete_transactions()
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded() ||
        !ov_ask_yes_no(m_widget, "Delete Transaction", "Are you sure you want to delete?"))
        return;
    // The selection may hold ids that name no transaction, such as the carried-over row's; these
    // are skipped. A transaction that may not go only raises its warning, and the loop goes on
    // with the next.
    for (const int id : ids_of(m_window.selected_transactions())) {
        const Transaction* t = m_db->get_transaction(id);
        if (t == nullptr)
            continue;
        std::string reason;
        if (!t->can_delete(reason)) {
            QMessageBox::warning(m_widget, QStringLiteral("Delete transaction"),
                                 ov_to_qstring(reason), QMessageBox::Ok);
            continue;
        }
        // Each deletion is an undo step of its own.
        if (!ov_slot_step(OV_HERE, [&] { return m_db->delete_object(id, "Delete transaction"); }))
            return;
    }
    refresh();
}

void FinanceCommandsQt::undo_or_redo(bool undo)
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    // Lives to the end of the function, so the wait cursor also covers the refresh.
    const OvSetCursorQt cursor(Qt::WaitCursor);
    // Every object is rebuilt: the windows hold ids only, which refresh looks up again.
    if (!ov_slot_step(OV_HERE, [&] { return undo ? m_db->undo() : m_db->redo(); }))
        return;
    refresh();
}

void FinanceCommandsQt::undo()
{
    undo_or_redo(true);
}

void FinanceCommandsQt::redo()
{
    undo_or_redo(false);
}

void FinanceCommandsQt::new_transaction(char type)
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    // The dialog commits the new transaction itself, or deletes it again.
    if (!ov_slot_step(OV_HERE, [&] {
            return TransactionQt::create(m_db, type, m_window.listed_account(),
                                         m_window.listed_budget(), m_icons, m_widget);
        }))
        return;
    paint_behind_closed_dialog();
    refresh();
}

void FinanceCommandsQt::bulk_edit()
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    {
        // The inner block destroys the dialog before its replacements are committed.
        BulkChangeQt dialog(m_db, m_widget);
        dialog.exec();
    }
    // The dialog's replacements become one undo step; after Cancel nothing is pending.
    if (!ov_slot_step(OV_HERE, [this] { return m_db->commit("Bulk Edit"); }))
        return;
    refresh();
}

void FinanceCommandsQt::move_transactions()
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    const FinanceListedRecord record(m_window.listed_account(), m_window.listed_budget());
    // Without a listed record, or when no target is chosen, nothing is moved but the commit below
    // still runs. With account -1 and budget 7 listed, the targets offered are budgets.
    if (record.id() >= 0) {
        const int target =
            ov_finance_choose_move_target(m_widget, *m_db, record.is_account(), record.id());
        if (target >= 0 && !ov_slot_step(OV_HERE, [&] {
                return record.move_transactions(*m_db, ids_of(m_window.selected_transactions()),
                                                target);
            }))
            return;
    }
    if (!ov_slot_step(OV_HERE, [this] { return m_db->commit("Move Transaction"); }))
        return;
    refresh();
}

void FinanceCommandsQt::change_states(bool clear)
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return;
    // The listed record decides which side of each transaction changes: the account's, or the
    // budget's when no account is listed.
    const FinanceListedRecord record(m_window.listed_account(), m_window.listed_budget());
    if (!ov_slot_step(OV_HERE, [&] {
            return record.change_states(*m_db, ids_of(m_window.selected_transactions()), clear);
        }))
        return;
    if (!ov_slot_step(OV_HERE, [&] {
            return m_db->commit(clear ? "Clear Transaction" : "UnClear Transaction");
        }))
        return;
    refresh();
}

bool FinanceCommandsQt::balance()
{
    const Scope scope(*this);
    if (!scope.entered() || !m_window.is_file_loaded())
        return false;
    const FinanceListedRecord record(m_window.listed_account(), m_window.listed_budget());
    const bool account = record.is_account();
    const bool balanced = ov_slot_step(OV_HERE, [&] {
        if (record.exists(*m_db) &&
            ov_ask_yes_no(m_widget, account ? "Balance Account" : "Balance Budget",
                          account ? "Are you sure you want to balance this account?"
                                  : "Are you sure you want to balance this budget?"))
            return record.lock_cleared(*m_db);
        // Answering No counts as success: the step yields true, the commit runs and balance can
        // still return true. Only a failed step or commit gives false.
        return static_cast<int>(OvErrC_ok);
    });
    return balanced && ov_slot_step(OV_HERE, [this] { return m_db->commit("Balance"); });
}

void FinanceCommandsQt::view_all_transactions(QAction* allTransactions, QAction* newestFirst)
{
    const Scope scope(*this);
    if (!scope.entered())
        return;
    // All transactions come newest first; the locked ones only, oldest first.
    newestFirst->setChecked(allTransactions->isChecked());
    refresh();
}

void FinanceCommandsQt::view_changed()
{
    // Needs no loaded file, unlike the commands that touch records: a toggle only changes what the
    // lists show.
    const Scope scope(*this);
    if (scope.entered())
        refresh();
}

} // namespace Orvalin
