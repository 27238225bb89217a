#include "financerecordindex.h"
#include "financemoney.h"
#include "ovdbaheadthreads.h"
#include "ovexecutor.h"
#include "transaction.h"

#include <algorithm>
#include <cmath>

namespace Orvalin {

namespace {

constexpr int kSides = 4;
constexpr int kFileSides = 2; // from and to: the account side and the budget side of each
constexpr std::int64_t kKeyDaysPerYear = 366;
constexpr std::int64_t kKeySecondsPerDay = 86400;

unsigned from_bit(bool account)
{
    return account ? FinanceRecordIndex::kFromAccount : FinanceRecordIndex::kFromBudget;
}

unsigned to_bit(bool account)
{
    return account ? FinanceRecordIndex::kToAccount : FinanceRecordIndex::kToBudget;
}

bool whole_cents(double amount)
{
    using Index = FinanceRecordIndex;
    return std::fabs(amount) <= Index::kMaxCentsAmount &&
           std::round(amount * Index::kCentsPerUnit) / Index::kCentsPerUnit == amount;
}

// Empties each list by id for a new reading, keeping its memory: memory the process has not
// touched yet costs more than the reading itself. A list that stayed empty through the last
// reading, of a record gone, goes.
void empty_lists(std::unordered_map<int, FinanceRecordIndex::List>& lists)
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

} // namespace

// One range of the transactions, read apart from the others.
struct FinanceRecordIndex::Range {
    std::unordered_map<int, List> lists;
    OvDate first;
    OvDate last;
    bool dated = false; // some time is valid: first and last are
    bool wholeCents = true;

    void read(const OvPtrArray<Transaction>& transactions, int begin, int end, TimeKey* times);
};

void FinanceRecordIndex::Range::read(const OvPtrArray<Transaction>& transactions, int begin,
                                     int end, TimeKey* times)
{
    constexpr int kAhead = 8; // transactions: enough to cover the wait for one
    empty_lists(lists);
    first = OvDate();
    last = OvDate();
    dated = false;
    wholeCents = true;
    for (int i = begin; i < end; ++i) {
        if (i + kAhead < end)
            transactions[i + kAhead]->prefetch_values();
        const Transaction& t = *transactions[i];
        const OvDate& time = t.get_time();
        if (time.is_valid()) {
            if (!dated || time < first)
                first = time;
            if (!dated || time > last)
                last = time;
            dated = true;
        }
        times[i] = key_of(time);
        const double amount = t.get_amount();
        wholeCents = wholeCents && whole_cents(amount);
        const int ids[kSides] = {t.get_from_account(), t.get_to_account(), t.get_from_budget(),
                                 t.get_to_budget()};
        const unsigned bits[kSides] = {kFromAccount, kToAccount, kFromBudget, kToBudget};
        // Side s of the file pairs account side s with budget side s + kFileSides.
        const unsigned fileBits[kFileSides] = {kFromFile, kToFile};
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
            for (int file = 0; file < kFileSides; ++file)
                if (ids[file] == id && ids[file + kFileSides] >= 0)
                    sides |= fileBits[file];
            lists[id].push_back({i, t.get_state(id), sides, amount});
        }
    }
}

FinanceRecordIndex::TimeKey FinanceRecordIndex::key_of(const OvDate& date)
{
    return (date.get_year() * kKeyDaysPerYear + date.get_day_of_year()) * kKeySecondsPerDay +
           date.get_seconds();
}

FinanceRecordIndex::FinanceRecordIndex() = default;

FinanceRecordIndex::~FinanceRecordIndex() = default;

void FinanceRecordIndex::read(const OvPtrArray<Transaction>& transactions, unsigned threads)
{
    ++m_reading;
    // The answers point into the ranges' lists, which the reading empties.
    m_entries.clear();
    const int count = transactions.length();
    const size_t ranges = ov_walk_range_count(count, kDBWalkMinRangeLength, threads);
    m_ranges.resize(ranges);
    m_times.resize(static_cast<size_t>(count));
    OvExecOutcome outcome = ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
        m_ranges[range].read(transactions, begin, end, m_times.data());
    });
    // A range reads plain values and raises nothing; what one throws (out of memory) is thrown
    // again here, as one walk would throw it.
    (void)outcome.report();
    join_ranges();
}

void FinanceRecordIndex::join_ranges()
{
    m_first = OvDate();
    m_last = OvDate();
    m_wholeCents = true;
    bool dated = false;
    for (const Range& range : m_ranges) {
        if (range.dated) {
            if (!dated || range.first < m_first)
                m_first = range.first;
            if (!dated || range.last > m_last)
                m_last = range.last;
            dated = true;
        }
        m_wholeCents = m_wholeCents && range.wholeCents;
        for (const auto& [id, list] : range.lists) {
            if (list.empty())
                continue;
            Entries& entries = m_entries[id];
            entries.m_lists.push_back(&list);
            entries.m_size += list.size();
        }
    }
}

const FinanceRecordIndex::Entries* FinanceRecordIndex::entries_of(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

double FinanceRecordIndex::get_balance(int id, bool account, int minState) const
{
    OvMoneySum sum;
    if (const Entries* entries = entries_of(id))
        entries->for_each([&](const Entry& entry) {
            if (entry.state < minState)
                return;
            if (entry.sides & from_bit(account))
                sum.add(-entry.amount);
            if (entry.sides & to_bit(account))
                sum.add(entry.amount);
        });
    return sum.value();
}

void FinanceRecordIndex::get_positions(int id, int maxState, std::vector<int>& out) const
{
    out.clear();
    if (const Entries* entries = entries_of(id)) {
        out.reserve(entries->size());
        entries->for_each([&](const Entry& entry) {
            if (entry.state <= maxState)
                out.push_back(entry.position);
        });
    }
}

bool FinanceRecordIndex::is_named(int id, bool account) const
{
    const Entries* entries = entries_of(id);
    return entries && entries->any_of([&](const Entry& entry) {
        return (entry.sides & (from_bit(account) | to_bit(account))) != 0;
    });
}

bool FinanceRecordIndex::all_in_state(int id, bool account, int state) const
{
    const Entries* entries = entries_of(id);
    return !entries || !entries->any_of([&](const Entry& entry) {
        return (entry.sides & (from_bit(account) | to_bit(account))) && entry.state != state;
    });
}

} // namespace Orvalin
