#include "financerecordindex.h"
#include "financemoney.h"
#include "transaction.h"

namespace Orvalin {

namespace {

// A transaction's sides in the order the balances read them: from before to.
enum SideBit : unsigned {
    kFromAccount = 1U << 0,
    kToAccount = 1U << 1,
    kFromBudget = 1U << 2,
    kToBudget = 1U << 3,
};
constexpr int kSides = 4;

unsigned from_bit(bool account)
{
    return account ? kFromAccount : kFromBudget;
}

unsigned to_bit(bool account)
{
    return account ? kToAccount : kToBudget;
}

} // namespace

FinanceRecordIndex::FinanceRecordIndex() = default;

FinanceRecordIndex::~FinanceRecordIndex() = default;

void FinanceRecordIndex::read(const OvPtrArray<Transaction>& transactions)
{
    ov_finance_empty_lists(m_entries);
    for (int i = 0; i < transactions.length(); ++i) {
        const Transaction& t = *transactions[i];
        const int ids[kSides] = {t.get_from_account(), t.get_to_account(), t.get_from_budget(),
                                 t.get_to_budget()};
        const unsigned bits[kSides] = {kFromAccount, kToAccount, kFromBudget, kToBudget};
        const double amount = t.get_amount();
        for (int side = 0; side < kSides; ++side) {
            const int id = ids[side];
            bool named = id < 0;
            for (int earlier = 0; earlier < side && !named; ++earlier)
                named = ids[earlier] == id;
            if (named)
                continue;
            unsigned sides = 0;
            for (int other = side; other < kSides; ++other)
                if (ids[other] == id)
                    sides |= bits[other];
            m_entries[id].push_back({i, t.get_state(id), sides, amount});
        }
    }
}

const std::vector<FinanceRecordIndex::Entry>* FinanceRecordIndex::entries_of(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

double FinanceRecordIndex::get_balance(int id, bool account, int minState) const
{
    OvMoneySum sum;
    if (const std::vector<Entry>* entries = entries_of(id))
        for (const Entry& entry : *entries) {
            if (entry.state < minState)
                continue;
            if (entry.sides & from_bit(account))
                sum.add(-entry.amount);
            if (entry.sides & to_bit(account))
                sum.add(entry.amount);
        }
    return sum.value();
}

void FinanceRecordIndex::get_positions(int id, int maxState, std::vector<int>& out) const
{
    out.clear();
    if (const std::vector<Entry>* entries = entries_of(id))
        for (const Entry& entry : *entries)
            if (entry.state <= maxState)
                out.push_back(entry.position);
}

bool FinanceRecordIndex::is_named(int id, bool account) const
{
    if (const std::vector<Entry>* entries = entries_of(id))
        for (const Entry& entry : *entries)
            if (entry.sides & (from_bit(account) | to_bit(account)))
                return true;
    return false;
}

bool FinanceRecordIndex::all_in_state(int id, bool account, int state) const
{
    if (const std::vector<Entry>* entries = entries_of(id))
        for (const Entry& entry : *entries)
            if ((entry.sides & (from_bit(account) | to_bit(account))) && entry.state != state)
                return false;
    return true;
}

} // namespace Orvalin
