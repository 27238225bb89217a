/*
 * Directs the list operations of a finance window to the one account or budget whose transactions
 * are shown. The constructor settles which of the two it is, and the methods branch on that choice
 * to call the matching account or budget side of the database or transaction. Nothing is committed
 * here, so the caller must commit the changes.
 */
#include "financelistedrecord.h"

#include "financedb.h"
#include "financemove.h"
#include "overrfunctions.h"
#include "transaction.h"

namespace Orvalin {

// An account takes precedence: (5, 7) gives account 5 and budget -1, (-1, 7) gives budget 7, and
// two negative ids select no record.
FinanceListedRecord::FinanceListedRecord(int accountId, int budgetId)
    : m_accountId(accountId), m_budgetId(accountId >= 0 ? -1 : budgetId)
{
}

bool FinanceListedRecord::is_account() const
{
    return m_accountId >= 0;
}

bool FinanceListedRecord::is_budget() const
{
    return m_budgetId >= 0;
}

int FinanceListedRecord::id() const
{
    if (is_account())
        return m_accountId;
    return is_budget() ? m_budgetId : -1;
}

bool FinanceListedRecord::exists(const FinanceDB& db) const
{
    if (is_account())
        return db.get_account(m_accountId) != nullptr;
    return is_budget() && db.get_budget(m_budgetId) != nullptr;
}

// Clearing accepts only a side that is New and unclearing only one that is Cleared, so a Locked
// side is left alone.
bool FinanceListedRecord::takes(const Transaction& transaction, bool clear) const
{
    if (is_account())
        return clear ? transaction.is_account_new(m_accountId)
                     : transaction.is_account_cleared(m_accountId);
    if (is_budget())
        return clear ? transaction.is_budget_new(m_budgetId)
                     : transaction.is_budget_cleared(m_budgetId);
    return false;
}

// Ids that are unknown or not eligible are skipped; a failure stops the loop, with earlier ids
// already changed.
int FinanceListedRecord::change_states(FinanceDB& db, const std::vector<int>& ids, bool clear) const
{
    const int state = clear ? Transaction::Cleared : Transaction::New;
    for (const int id : ids) {
        Transaction* transaction = db.get_transaction(id);
        if (transaction == nullptr || !takes(*transaction, clear))
            continue;
        if (ov_err_is_error(transaction->set_state(this->id(), state, false)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

int FinanceListedRecord::lock_cleared(FinanceDB& db) const
{
    // A selected record that no longer exists counts as success with nothing locked.
    if (!exists(db))
        return OvErrC_ok;
    const int rc = is_account() ? db.lock_account_transactions(m_accountId)
                                : db.lock_budget_transactions(m_budgetId);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int FinanceListedRecord::move_transactions(FinanceDB& db, const std::vector<int>& ids,
                                           int target) const
{
    if (id() < 0)
        return OvErrC_ok;
    if (ov_err_is_error(ov_finance_move_transactions(db, ids, is_account(), id(), target)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

} // namespace Orvalin
