#pragma once

#include "ovptrarray.h"

#include <unordered_map>
#include <vector>

namespace Orvalin {

class Transaction;

// Empties each list by id for a new reading, keeping its memory: memory the process has not
// touched yet costs more than the reading itself. A list that stayed empty through the last
// reading, of a record gone, goes.
template <class T> void ov_finance_empty_lists(std::unordered_map<int, std::vector<T>>& lists)
{
    for (auto it = lists.begin(); it != lists.end();) {
        if (it->second.empty()) {
            it = lists.erase(it);
        } else {
            it->second.clear();
            ++it;
        }
    }
}

// The transactions of every account and budget without a scan of every transaction per answer.
// For each id that a side names it keeps, in container order, the transactions naming it: their
// positions, which sides name it, the state for it and the amount. The all-time answers of
// FinanceDB for one record then take the same sides in the same order as its scan, and so give
// exactly what the scan gives.
//
// It describes the transactions as they were when read; FinanceDB reads them again once they
// changed.
class FinanceRecordIndex
{
public:
    FinanceRecordIndex();
    FinanceRecordIndex(const FinanceRecordIndex&) = delete;
    FinanceRecordIndex& operator=(const FinanceRecordIndex&) = delete;
    ~FinanceRecordIndex();

    // Describes the transactions as they are now, in the lists of the last reading.
    void read(const OvPtrArray<Transaction>& transactions);

    // The all-time FinanceDB::get_balance of the account (account true) or of the budget alone:
    // the sum of its sides whose state for it is at least minState.
    double get_balance(int id, bool account, int minState) const;
    // The positions in container order of the transactions naming the id on any side whose
    // state for it is at most maxState.
    void get_positions(int id, int maxState, std::vector<int>& out) const;
    // Whether an account side (or a budget side) names the id.
    bool is_named(int id, bool account) const;
    // Whether every account side (or budget side) naming the id is in the state.
    bool all_in_state(int id, bool account, int state) const;

private:
    // One transaction naming an id: the sides naming it, as bits.
    struct Entry {
        int position;
        int state;
        unsigned sides;
        double amount;
    };
    const std::vector<Entry>* entries_of(int id) const;

    std::unordered_map<int, std::vector<Entry>> m_entries;
};

} // namespace Orvalin
