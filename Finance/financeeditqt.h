#pragma once

#include "financedb.h"
#include "overrdetails.h"
#include "overrfunctions.h"

#include <QCoreApplication>

#include <string>
#include <utility>

namespace Orvalin {

// The owner of the edits the finance dialogs begin: no thread holds them.
constexpr int kOvFinanceEditOwner = -1;

// Ends an edit that was not accepted: the record goes back to its backup and is unlocked, and a
// new record is taken back as if it had never been added, so that the file reads as unchanged
// and no later commit writes an undo step of it. Should anything else have changed meanwhile,
// the new record is removed instead (a tombstone, journalled with the next commit; nothing is
// written now). Answers the failure of cancelling, else OvErrC_okCancel.
inline int ov_finance_cancel_edit(FinanceDB* db, int id, bool isNew)
{
    if (ov_err_is_error(db->cancel_edit(id)))
        return ov_err_pass(OV_HERE, "while cancelling the edit of %d", id);
    if (isNew && !db->withdraw_added(id))
        db->delete_object(id, std::string());
    return OvErrC_okCancel;
}

// Marks the record of an open dialog as not confirmed for its lifetime.
class OvFinanceUnconfirmed
{
public:
    OvFinanceUnconfirmed(FinanceDB& db, int id) : m_db(db), m_previous(db.get_unconfirmed_record())
    {
        db.set_unconfirmed_record(id);
    }
    ~OvFinanceUnconfirmed() { m_db.set_unconfirmed_record(m_previous); }
    OvFinanceUnconfirmed(const OvFinanceUnconfirmed&) = delete;
    OvFinanceUnconfirmed& operator=(const OvFinanceUnconfirmed&) = delete;

private:
    FinanceDB& m_db;
    int m_previous;
};

// The edit protocol of the finance dialogs, for a record that exists: begin the database's edit
// of the record (lock and backup), build the dialog from the arguments, load and run it; then
// commit the edit as one undo step under the label when the dialog was accepted, and cancel it
// otherwise. A load that fails, or anything thrown, cancels the edit too, so nothing stays
// locked. OvErrC_ok after a commit, OvErrC_okCancel when not accepted, or the failure.
template <class Dialog, class... DialogArgs>
int ov_finance_run_edit(FinanceDB* db, int id, bool isNew, const std::string& label,
                        DialogArgs&&... dialogArgs)
{
    if (ov_err_is_error(db->begin_edit(id, kOvFinanceEditOwner)))
        return ov_err_pass(OV_HERE, "while editing %d", id);
    // Until the dialog is accepted or cancelled, a refresh of a window must not show the record.
    const OvFinanceUnconfirmed unconfirmed(*db, id);
    int result = 0;
    try {
        Dialog dialog(std::forward<DialogArgs>(dialogArgs)...);
        if (ov_err_is_error(dialog.load())) {
            const int failure = ov_err_pass(OV_HERE, "while loading %d", id);
            const int cancelled = ov_finance_cancel_edit(db, id, isNew);
            return ov_err_is_error(cancelled) ? cancelled : failure;
        }
        result = dialog.exec();
    } catch (OvErrDetails& e) {
        ov_finance_cancel_edit(db, id, isNew);
        ov_err_rethrow(e, OV_HERE);
    }
    if (result != 1)
        return ov_finance_cancel_edit(db, id, isNew);
    // The commit's durable write takes tens of milliseconds: the window behind draws the closed
    // dialog's area first, as it may while the dialog runs, the record still unconfirmed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (ov_err_is_error(db->commit_edit(id, label)))
        return ov_err_pass(OV_HERE, "while committing %s", label.c_str());
    return OvErrC_ok;
}

} // namespace Orvalin
