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
// A follow reads up to this many transactions (or an eighth of them) and gives way to a reading
// of all beyond: it also visits every entry once.
constexpr size_t kFollowedTransactions = 1024;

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

// What the span and the kind of the sums need of a transaction, kept by position.
enum Flag : unsigned char {
    kDated = 1U << 0,      // its time is valid
    kFractional = 1U << 1, // its amount is no whole number of cents
};

unsigned char flags_of(const Transaction& t)
{
    return static_cast<unsigned char>((t.get_time().is_valid() ? kDated : 0) |
                                      (whole_cents(t.get_amount()) ? 0 : kFractional));
}

// The least states whose balances each id keeps: those the windows ask for.
constexpr int kSumStates[FinanceRecordIndex::kKeptStates] = {Transaction::New, Transaction::Cleared,
                                                             Transaction::Locked};

// Calls add(id, entry) once for each id the transaction's sides name, with the sides naming it,
// in the order of the sides.
template <class Add> void for_each_named(const Transaction& t, int position, Add add)
{
    using Index = FinanceRecordIndex;
    const int ids[kSides] = {t.get_from_account(), t.get_to_account(), t.get_from_budget(),
                             t.get_to_budget()};
    const unsigned bits[kSides] = {Index::kFromAccount, Index::kToAccount, Index::kFromBudget,
                                   Index::kToBudget};
    // Side s of the file pairs account side s with budget side s + kFileSides.
    const unsigned fileBits[kFileSides] = {Index::kFromFile, Index::kToFile};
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
        add(id, Index::Entry{position, t.get_state(id), sides, t.get_amount()});
    }
}

// The sums of an id's balances from the first States kept states, fed its entries in container
// order.
template <size_t States> class BalanceSums
{
public:
    void add(const FinanceRecordIndex::Entry& entry)
    {
        for (size_t s = 0; s < States; ++s) {
            if (entry.state < kSumStates[s])
                continue;
            for (const bool account : {true, false}) {
                OvMoneySum& sum = m_sums[account ? 0 : 1][s];
                if (entry.sides & from_bit(account))
                    sum.add(-entry.amount);
                if (entry.sides & to_bit(account))
                    sum.add(entry.amount);
            }
        }
    }
    void store(double (&balances)[2][States]) const
    {
        for (int side = 0; side < 2; ++side)
            for (size_t s = 0; s < States; ++s)
                balances[side][s] = m_sums[side][s].value();
    }

private:
    OvMoneySum m_sums[2][States];
};

// The first of the earliest valid times and the first of the latest, as a pass in order finds
// them.
struct SpanFinder {
    int first = -1;
    int last = -1;
    FinanceRecordIndex::TimeKey firstKey = 0;
    FinanceRecordIndex::TimeKey lastKey = 0;

    void see(int position, FinanceRecordIndex::TimeKey key)
    {
        if (first < 0 || key < firstKey) {
            first = position;
            firstKey = key;
        }
        if (last < 0 || key > lastKey) {
            last = position;
            lastKey = key;
        }
    }
    OvDate first_time(const OvPtrArray<Transaction>& transactions) const
    {
        return first < 0 ? OvDate() : transactions[first]->get_time();
    }
    OvDate last_time(const OvPtrArray<Transaction>& transactions) const
    {
        return last < 0 ? OvDate() : transactions[last]->get_time();
    }
};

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

// Gives the values from first up to end the new count, those after them moving with it.
template <class T> void resize_between(std::vector<T>& values, int first, int end, int count)
{
    const auto at = values.begin() + first;
    const int had = end - first;
    if (count < had)
        values.erase(at + count, at + had);
    else
        values.insert(at + had, static_cast<size_t>(count - had), T());
}

} // namespace

// One range of the transactions, read apart from the others.
struct FinanceRecordIndex::Range {
    std::unordered_map<int, List> lists;

    void read(const OvPtrArray<Transaction>& transactions, int begin, int end,
              FinanceRecordIndex& index);
};

void FinanceRecordIndex::Range::read(const OvPtrArray<Transaction>& transactions, int begin,
                                     int end, FinanceRecordIndex& index)
{
    constexpr int kAhead = 8; // transactions: enough to cover the wait for one
    empty_lists(lists);
    for (int i = begin; i < end; ++i) {
        if (i + kAhead < end)
            transactions[i + kAhead]->prefetch_values();
        const Transaction& t = *transactions[i];
        const auto at = static_cast<size_t>(i);
        index.m_order[at] = &t;
        index.m_times[at] = key_of(t.get_time());
        index.m_flags[at] = flags_of(t);
        for_each_named(t, i, [&](int id, const Entry& entry) { lists[id].push_back(entry); });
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
    stop_parts();
    (void)read_part(transactions, threads, -1);
}

bool FinanceRecordIndex::read_part(const OvPtrArray<Transaction>& transactions, unsigned threads,
                                   int most)
{
    const int count = transactions.length();
    if (m_partEnd < 0) {
        ++m_reading;
        // The answers point into the ranges' lists, which the reading empties.
        m_entries.clear();
        m_followed.clear();
        m_spare.clear();
        m_order.resize(static_cast<size_t>(count));
        m_times.resize(static_cast<size_t>(count));
        m_flags.resize(static_cast<size_t>(count));
        m_partRanges = 0;
        m_partEnd = 0;
    }
    const int begin = m_partEnd;
    const int end = most < 0 ? count : std::min(count, begin + most);
    // The entries are joined and summed in a part of their own after a part that read many.
    const bool join = end == count && (most < 0 || end - begin <= most / 2);
    const size_t first = m_partRanges;
    const size_t ranges = ov_walk_range_count(end - begin, kDBWalkMinRangeLength, threads);
    if (m_ranges.size() < first + ranges)
        m_ranges.resize(first + ranges);
    OvExecOutcome outcome =
        ov_walk_ranges(end - begin, ranges, [&](size_t range, int from, int to) {
            m_ranges[first + range].read(transactions, begin + from, begin + to, *this);
        });
    // A range reads plain values and raises nothing; what one throws (out of memory) is thrown
    // again here, as one walk would throw it.
    (void)outcome.report();
    m_partRanges = first + ranges;
    m_partEnd = end;
    if (!join)
        return false;
    m_partEnd = -1;
    m_ranges.resize(m_partRanges);
    join_ranges();
    (void)read_span(transactions);
    m_lastChange = m_reading;
    m_wasFollowed = false;
    m_step = Step();
    return true;
}

void FinanceRecordIndex::join_ranges()
{
    for (Range& range : m_ranges)
        for (auto& [id, list] : range.lists) {
            if (list.empty())
                continue;
            Entries& entries = m_entries[id];
            entries.m_lists.push_back(&list);
            entries.m_size += list.size();
            entries.m_changed = m_reading;
        }
    for (auto& named : m_entries)
        sum_balances(named.second);
}

void FinanceRecordIndex::sum_balances(Entries& entries)
{
    BalanceSums<kKeptStates> sums;
    entries.for_each([&](const Entry& entry) { sums.add(entry); });
    sums.store(entries.m_balances);
}

bool FinanceRecordIndex::read_span(const OvPtrArray<Transaction>& transactions)
{
    SpanFinder span;
    bool wholeCents = true;
    for (size_t i = 0; i < m_flags.size(); ++i) {
        const unsigned char flags = m_flags[i];
        wholeCents = wholeCents && !(flags & kFractional);
        if (flags & kDated)
            span.see(static_cast<int>(i), m_times[i]);
    }
    m_first = span.first_time(transactions);
    m_last = span.last_time(transactions);
    if (wholeCents == m_wholeCents)
        return false;
    // The summaries' sums change their kind.
    m_wholeCents = wholeCents;
    for (auto& named : m_entries)
        named.second.m_changed = m_reading;
    return true;
}

bool FinanceRecordIndex::follow(const OvPtrArray<Transaction>& transactions,
                                std::vector<const Transaction*> changed)
{
    const int oldCount = static_cast<int>(m_order.size());
    const int newCount = transactions.length();
    // The same transactions at both ends keep their places; those between joined or left.
    const auto [prefix, suffix] = ov_finance_common_ends(
        oldCount, [this](int i) { return m_order[static_cast<size_t>(i)]; }, transactions);
    const int oldEnd = oldCount - suffix;
    const int newEnd = newCount - suffix;
    const int shift = newCount - oldCount;
    const size_t limit = std::max(kFollowedTransactions, static_cast<size_t>(newCount) / 8);
    if (static_cast<size_t>(oldEnd - prefix) + (newEnd - prefix) + changed.size() > limit)
        return false;
    // The positions before whose entries go and the positions now read anew, in order.
    std::sort(changed.begin(), changed.end());
    const auto is_changed = [&](const Transaction* t) {
        return !changed.empty() && std::binary_search(changed.begin(), changed.end(), t);
    };
    std::vector<int>& gone = m_step.gone;
    std::vector<int>& fresh = m_step.fresh;
    gone.clear();
    fresh.clear();
    for (int i = 0; i < prefix; ++i)
        if (is_changed(transactions[i])) {
            gone.push_back(i);
            fresh.push_back(i);
        }
    for (int i = prefix; i < oldEnd; ++i)
        gone.push_back(i);
    for (int i = prefix; i < newEnd; ++i)
        fresh.push_back(i);
    for (int i = newEnd; i < newCount; ++i)
        if (is_changed(transactions[i])) {
            gone.push_back(i - shift);
            fresh.push_back(i);
        }
    ++m_reading;
    m_step.reading = m_reading;
    m_step.oldEnd = oldEnd;
    m_step.shift = shift;
    resize_between(m_order, prefix, oldEnd, newEnd - prefix);
    resize_between(m_times, prefix, oldEnd, newEnd - prefix);
    resize_between(m_flags, prefix, oldEnd, newEnd - prefix);
    std::unordered_map<int, std::vector<Entry>> added;
    for (const int position : fresh) {
        const Transaction& t = *transactions[position];
        const auto at = static_cast<size_t>(position);
        m_order[at] = &t;
        m_times[at] = key_of(t.get_time());
        m_flags[at] = flags_of(t);
        for_each_named(t, position,
                       [&](int id, const Entry& entry) { added[id].push_back(entry); });
    }
    const auto is_gone = [&](int position) { return Step::holds(gone, position); };
    bool anyChanged = false;
    // A list is made anew in the memory of the one it replaced last.
    const auto keep = [&](int id, Entries& entries) {
        List& followed = m_followed[id];
        std::swap(followed, m_spare);
        entries.m_lists.assign(1, &followed);
        entries.m_size = followed.size();
        entries.m_changed = m_reading;
        sum_balances(entries);
        anyChanged = true;
    };
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        Entries& entries = it->second;
        const auto joined = added.find(it->first);
        if (joined == added.end() &&
            !entries.any_of([&](const Entry& entry) { return is_gone(entry.position); })) {
            if (shift != 0)
                for (List* list : entries.m_lists)
                    list->for_each([&](Entry& entry) {
                        if (entry.position >= oldEnd)
                            entry.position += shift;
                    });
            ++it;
            continue;
        }
        // The entries kept, moved to their places now, and those read, in position order.
        List& list = m_spare;
        list.clear();
        const Entry* next = joined == added.end() ? nullptr : joined->second.data();
        const Entry* nextEnd = next ? next + joined->second.size() : nullptr;
        entries.for_each([&](const Entry& entry) {
            if (is_gone(entry.position))
                return;
            Entry kept = entry;
            if (kept.position >= oldEnd)
                kept.position += shift;
            for (; next != nextEnd && next->position < kept.position; ++next)
                list.push_back(*next);
            list.push_back(kept);
        });
        for (; next != nextEnd; ++next)
            list.push_back(*next);
        if (joined != added.end())
            added.erase(joined);
        if (list.empty()) {
            m_followed.erase(it->first);
            it = m_entries.erase(it);
            anyChanged = true;
            continue;
        }
        keep(it->first, entries);
        ++it;
    }
    // The ids no transaction named before.
    for (const auto& [id, joined] : added) {
        m_spare.clear();
        for (const Entry& entry : joined)
            m_spare.push_back(entry);
        keep(id, m_entries[id]);
    }
    if (read_span(transactions) || anyChanged)
        m_lastChange = m_reading;
    m_wasFollowed = true;
    return true;
}

const FinanceRecordIndex::Entries* FinanceRecordIndex::entries_of(int id) const
{
    const auto found = m_entries.find(id);
    return found == m_entries.end() ? nullptr : &found->second;
}

double FinanceRecordIndex::get_balance(int id, bool account, int minState) const
{
    const Entries* entries = entries_of(id);
    if (!entries)
        return 0.0;
    const auto kept = std::find(std::begin(kSumStates), std::end(kSumStates), minState);
    if (kept != std::end(kSumStates))
        return entries->m_balances[account ? 0 : 1][kept - std::begin(kSumStates)];
    OvMoneySum sum;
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
        return (entry.sides & (from_bit(account) | to_bit(account))) != 0 && entry.state != state;
    });
}

void FinanceRecordSums::read(const OvPtrArray<Transaction>& transactions)
{
    constexpr int kAhead = 8; // as a range reads
    std::unordered_map<int, BalanceSums<1>> sums;
    SpanFinder span;
    // The few ids of the last transactions, most of those the next names.
    constexpr size_t kRecent = 4;
    std::pair<int, BalanceSums<1>*> recent[kRecent] = {};
    size_t next = 0;
    for (int i = 0; i < transactions.length(); ++i) {
        if (i + kAhead < transactions.length())
            transactions[i + kAhead]->prefetch_values();
        const Transaction& t = *transactions[i];
        if (t.get_time().is_valid())
            span.see(i, FinanceRecordIndex::key_of(t.get_time()));
        for_each_named(t, i, [&](int id, const FinanceRecordIndex::Entry& entry) {
            const auto found = std::find_if(std::begin(recent), std::end(recent),
                                            [&](const auto& seen) { return seen.first == id; });
            if (found != std::end(recent) && found->second != nullptr) {
                found->second->add(entry);
                return;
            }
            BalanceSums<1>& sum = sums[id];
            recent[next] = {id, &sum};
            next = (next + 1) % kRecent;
            sum.add(entry);
        });
    }
    m_balances.clear();
    for (const auto& [id, sum] : sums)
        sum.store(m_balances[id]);
    m_first = span.first_time(transactions);
    m_last = span.last_time(transactions);
}

double FinanceRecordSums::get_balance(int id, bool account) const
{
    const auto found = m_balances.find(id);
    return found == m_balances.end() ? 0.0 : found->second[account ? 0 : 1][0];
}

} // namespace Orvalin
