#pragma once

#include "financeblocklist.h"
#include "ovdate.h"
#include "ovptrarray.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Orvalin {

class Transaction;

// How many transactions at the start and at the end of a list kept of them are still the same
// objects at the same ends of the container, the end's run not overlapping the start's: those
// between joined or left. kept(i) is the transaction kept at position i of keptCount; the
// container is its first count transactions (all of them when count is negative).
struct FinanceCommonEnds {
    int prefix = 0;
    int suffix = 0;
};

template <class Kept>
FinanceCommonEnds ov_finance_common_ends(int keptCount, Kept kept,
                                         const OvPtrArray<Transaction>& transactions,
                                         int count = -1)
{
    if (count < 0)
        count = transactions.length();
    const int common = std::min(keptCount, count);
    FinanceCommonEnds ends;
    while (ends.prefix < common && kept(ends.prefix) == transactions[ends.prefix])
        ++ends.prefix;
    while (ends.suffix < common - ends.prefix &&
           kept(keptCount - 1 - ends.suffix) == transactions[count - 1 - ends.suffix])
        ++ends.suffix;
    return ends;
}

// The transactions of every account and budget without a scan of every transaction per answer.
// For each id that a side names it keeps, in container order, the transactions naming it: their
// positions, which sides name it, the state for it and the amount. The all-time answers of
// FinanceDB for one record then take the same sides in the same order as its scan, and so give
// exactly what the scan gives. The same single pass notes each transaction's time, the span of
// the valid times and whether every amount is a whole number of cents, which the summaries'
// index builds on: no other pass over the transactions is needed after a change. A large reading
// is split into ranges of the transactions, each read on a thread of its own into lists of its
// own, which the answers then take one range after another.
//
// It describes the transactions as they were when read; once they changed, FinanceDB has it follow
// the change, reading again only the transactions that changed, joined or left, or reads them all
// where most did.
class FinanceRecordIndex
{
public:
    // A time ordered as OvDate orders it: by year, day of the year and seconds, not by zone. An
    // OvDate keeps its day and seconds normalised, so no part reaches into the next.
    using TimeKey = std::int64_t;
    static TimeKey key_of(const OvDate& date);

    // A transaction's sides as bits, in the order the balances read them: from before to. The
    // file bits mark a side that holds both an account and a budget, on the entry of its account.
    enum SideBit : unsigned {
        kFromAccount = 1U << 0,
        kToAccount = 1U << 1,
        kFromBudget = 1U << 2,
        kToBudget = 1U << 3,
        kFromFile = 1U << 4,
        kToFile = 1U << 5,
    };

    // One transaction naming an id: the sides naming it, as bits.
    struct Entry {
        int position;
        int state;
        unsigned sides;
        double amount;
    };

    using List = FinanceBlockList<Entry>;

    static constexpr size_t kKeptStates = 3;

    // The transactions naming one id in container order: the list of each range naming it, one
    // range after another.
    class Entries
    {
    public:
        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        // Calls visit on each entry in order.
        template <class Visit> void for_each(Visit visit) const
        {
            for (const List* list : m_lists)
                list->for_each(visit);
        }
        // Whether some entry meets the test, trying them in order up to the first that does.
        template <class Test> bool any_of(Test test) const
        {
            return std::any_of(m_lists.begin(), m_lists.end(),
                               [&](const List* list) { return list->any_of(test); });
        }

        // The reading at which these entries last changed, other than by moving with the
        // transactions before them: what was made of them earlier stays as it was.
        std::uint64_t changed_at() const { return m_changed; }

    private:
        friend class FinanceRecordIndex;
        std::vector<List*> m_lists;
        size_t m_size = 0;
        std::uint64_t m_changed = 0;
        // get_balance of the account sides (0) and of the budget sides (1) from each of the
        // states New, Cleared and Locked: the windows ask for these after every change.
        double m_balances[2][kKeptStates] = {};
    };

    FinanceRecordIndex();
    FinanceRecordIndex(const FinanceRecordIndex&) = delete;
    FinanceRecordIndex& operator=(const FinanceRecordIndex&) = delete;
    ~FinanceRecordIndex();

    // Describes the transactions as they are now, in the lists of the last reading, on up to
    // threads workers, as a walk over every object is split (ovdbaheadthreads.h).
    void read(const OvPtrArray<Transaction>& transactions, unsigned threads);
    // Reads as read does, most transactions a part (all the rest when most is negative), going on
    // from the parts read before: true once the part read was the last, the answers then those of
    // one reading. The parts describe the transactions as they were when each was read: after a
    // change between them, begin again with stop_parts.
    bool read_part(const OvPtrArray<Transaction>& transactions, unsigned threads, int most);
    // Whether a reading in parts has begun and not yet ended: its answers describe nothing.
    bool is_reading_parts() const { return m_partEnd >= 0; }
    // The next read_part begins a reading anew.
    void stop_parts() { m_partEnd = -1; }
    // Describes the transactions as they are now, from what it described and the transactions
    // changed since (in place or by being read back in place), in any order: the transactions
    // that are the same objects at the same places as before keep their entries. False, with
    // nothing done, when more changed than reading them all costs.
    bool follow(const OvPtrArray<Transaction>& transactions,
                std::vector<const Transaction*> changed);
    // Moves at every read and follow.
    std::uint64_t get_reading() const { return m_reading; }
    // The reading at which some entries last changed.
    std::uint64_t get_last_change() const { return m_lastChange; }
    // Whether the last reading followed a change rather than reading every transaction.
    bool was_followed() const { return m_wasFollowed; }
    // What the last follow changed, so that what was made of the reading before it can follow
    // too: reading is that of the follow (0 after a reading of all), gone the positions before
    // whose entries went, fresh the positions now whose entries were read; the other positions
    // from oldEnd on moved by shift.
    struct Step {
        std::uint64_t reading = 0;
        int oldEnd = 0;
        int shift = 0;
        std::vector<int> gone;
        std::vector<int> fresh;

        // Whether the positions, in order, hold the position: most positions asked lie beyond
        // their ends.
        static bool holds(const std::vector<int>& positions, int position)
        {
            return !positions.empty() && position >= positions.front() &&
                   position <= positions.back() &&
                   std::binary_search(positions.begin(), positions.end(), position);
        }
    };
    const Step& get_last_step() const { return m_step; }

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

    // The transactions naming the id, in container order; null when none does.
    const Entries* entries_of(int id) const;
    // Every id a side names with its transactions.
    const std::unordered_map<int, Entries>& get_entries() const { return m_entries; }
    // The time of the transaction at the position.
    TimeKey time_at(int position) const { return m_times[static_cast<size_t>(position)]; }
    // The earliest and latest valid transaction times; null dates when no transaction has one.
    const OvDate& get_span_start() const { return m_first; }
    const OvDate& get_span_end() const { return m_last; }
    // Whether every amount is a whole number of cents and at most kMaxCentsAmount: then sums of
    // millions of them are exact in 64-bit cents.
    bool is_whole_cents() const { return m_wholeCents; }
    static constexpr double kCentsPerUnit = 100.0;
    static constexpr double kMaxCentsAmount = 1e9;

private:
    struct Range;
    // The answers of the ranges' readings, one range after another.
    void join_ranges();
    // The entries' balances, summed in order as get_balance sums them.
    static void sum_balances(Entries& entries);
    // The span and whether every amount is whole cents, from the times and flags; true when the
    // latter changed, and with it every entries' sums.
    [[nodiscard]] bool read_span(const OvPtrArray<Transaction>& transactions);

    // Kept with their lists for the next reading, as its ranges mostly fill the same ones.
    std::vector<Range> m_ranges;
    // While a reading in parts goes on: the ranges and the transactions its parts read so far.
    size_t m_partRanges = 0;
    int m_partEnd = -1;
    // The lists of the ids whose entries a follow changed, in place of their ranges' lists.
    std::unordered_map<int, List> m_followed;
    List m_spare; // the memory of a list a follow replaced
    std::unordered_map<int, Entries> m_entries;
    // By position: the transaction, its time and its kFlag bits.
    std::vector<const Transaction*> m_order;
    std::vector<TimeKey> m_times;
    std::vector<unsigned char> m_flags;
    OvDate m_first;
    OvDate m_last;
    bool m_wholeCents = true;
    std::uint64_t m_reading = 0;
    std::uint64_t m_lastChange = 0;
    bool m_wasFollowed = false;
    Step m_step;
};

// The all-time balances of every id from New on and the span, as a reading of the transactions as
// they are now answers them, to the last bit, in one pass that keeps no entries: what a large
// file's first screen asks, long before its index is read.
class FinanceRecordSums
{
public:
    void read(const OvPtrArray<Transaction>& transactions);
    // FinanceRecordIndex::get_balance of the reading from New.
    double get_balance(int id, bool account) const;
    const OvDate& get_span_start() const { return m_first; }
    const OvDate& get_span_end() const { return m_last; }

private:
    std::unordered_map<int, double[2][1]> m_balances;
    OvDate m_first;
    OvDate m_last;
};

} // namespace Orvalin
