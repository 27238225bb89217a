#pragma once

#include <vector>

namespace Orvalin {

class FinanceDB;
class Transaction;

// The account or the budget whose transactions a window lists, and the rules by which the
// window's transaction commands take and change them. An account goes first: with an account id
// of 0 or more the record is that account, also when the file holds no such account, and the
// budget id is not looked at; otherwise a budget id of 0 or more names the budget. A transaction
// has its own sides for both, so clearing for an account leaves its budget's side as it was.
class FinanceListedRecord
{
public:
    FinanceListedRecord(int accountId, int budgetId);

    bool is_account() const;
    bool is_budget() const;
    // The id of the account or budget; -1 when the window lists neither.
    int id() const;
    // Whether the file holds the record.
    bool exists(const FinanceDB& db) const;

    // Whether Clear (clear) or Un-Clear changes the transaction: one of its two account sides
    // (budget sides, for a budget) holding the record is New (Cleared).
    bool takes(const Transaction& transaction, bool clear) const;
    // Clear or Un-Clear of the transactions with the ids, in their order: each one takes has its
    // sides holding the record set to Cleared (New). Never forced: a Locked side holding the
    // same record (a transfer within one account) stays Locked, so a balanced statement is not
    // reopened. Ids of no transaction are skipped; the first failure is answered and the ids
    // after it are left. Nothing is committed.
    int change_states(FinanceDB& db, const std::vector<int>& ids, bool clear) const;
    // Balance: when the file holds the record, its Cleared sides become Locked; New ones stay.
    // Nothing is committed.
    int lock_cleared(FinanceDB& db) const;
    // Move: each transaction with one of the ids moves its side from the record to the target,
    // as far as that side is still New. Nothing is committed.
    int move_transactions(FinanceDB& db, const std::vector<int>& ids, int target) const;

private:
    int m_accountId;
    int m_budgetId;
};

} // namespace Orvalin
