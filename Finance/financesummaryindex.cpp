#include "financesummaryindex.h"
#include "financedb.h"
#include "financerecordindex.h"
#include "ovdateslot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Orvalin {

namespace {

constexpr double kCentsPerUnit = 100.0;
// Beyond a billion an amount is summed as a double: so 64-bit cents hold millions of sides.
constexpr double kMaxCentsAmount = 1e9;
constexpr int kFrom = 0; // a transaction's sides, in the order the balance reads them
constexpr int kTo = 1;
constexpr int kSides = 2;

constexpr std::int64_t kKeyDaysPerYear = 366;
constexpr std::int64_t kKeySecondsPerDay = 86400;

// A time ordered as OvDate orders it: by year, day of the year and seconds, not by zone. An
// OvDate keeps its day and seconds normalised, so no part reaches into the next.
using TimeKey = std::int64_t;

TimeKey key_of(const OvDate& date)
{
    return (date.get_year() * kKeyDaysPerYear + date.get_day_of_year()) * kKeySecondsPerDay +
           date.get_seconds();
}

// A sum kept as two doubles whose exact sum is the value, high holding it rounded to one double:
// about twice a double's digits, so that a running sum minus an earlier one keeps every digit of
// a small period deep in a large file.
struct DoubleDouble {
    double high = 0.0;
    double low = 0.0;
};

// a + b exactly: the rounded sum and what the rounding lost.
DoubleDouble two_sum(double a, double b)
{
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

DoubleDouble plus(const DoubleDouble& sum, double amount)
{
    const DoubleDouble s = two_sum(sum.high, amount);
    return two_sum(s.high, s.low + sum.low);
}

double minus(const DoubleDouble& a, const DoubleDouble& b)
{
    const DoubleDouble d = two_sum(a.high, -b.high);
    return d.high + (d.low + (a.low - b.low));
}

bool is_whole_cents(double amount)
{
    return std::fabs(amount) <= kMaxCentsAmount &&
           std::round(amount * kCentsPerUnit) / kCentsPerUnit == amount;
}

// One transaction as the index reads it: for each side, the account and the budget it counts
// for (kNoId: none) and whether it counts for the file.
struct Entry {
    TimeKey time;
    int position; // in container order, which equal times keep
    double amount;
    int account[kSides];
    int budget[kSides];
    bool file[kSides];

    bool operator<(const Entry& other) const
    {
        return time != other.time ? time < other.time : position < other.position;
    }
};

// The sides that count for one account, one budget or the whole file, added in time order.
class Series
{
public:
    explicit Series(bool wholeCents) { clear(wholeCents); }

    // Empty, keeping the memory of what it held.
    void clear(bool wholeCents)
    {
        m_times.clear();
        m_cents.clear();
        m_sums.clear();
        if (wholeCents)
            m_cents.push_back(0);
        else
            m_sums.emplace_back();
    }

    void add(const TimeKey& time, double amount)
    {
        m_times.push_back(time);
        if (m_sums.empty()) // whole cents
            m_cents.push_back(m_cents.back() + std::llround(amount * kCentsPerUnit));
        else
            m_sums.push_back(plus(m_sums.back(), amount));
    }

    // The sum over the sides whose time lies in the period, both ends included.
    double sum(const OvDateSlot& period) const
    {
        size_t from = 0;
        size_t to = m_times.size();
        if (!FinanceDB::is_all_time(period)) {
            from = std::lower_bound(m_times.begin(), m_times.end(), key_of(period.get_start())) -
                   m_times.begin();
            to = std::upper_bound(m_times.begin(), m_times.end(), key_of(period.get_end())) -
                 m_times.begin();
            if (to <= from)
                return 0.0;
        }
        if (m_sums.empty())
            return static_cast<double>(m_cents[to] - m_cents[from]) / kCentsPerUnit;
        return minus(m_sums[to], m_sums[from]);
    }

private:
    std::vector<TimeKey> m_times;
    // Entry i sums the first i sides: in cents, or where some amount is no whole cent as doubles.
    std::vector<std::int64_t> m_cents;
    std::vector<DoubleDouble> m_sums;
};

// The positions of the entries with a side that counts for each id.
using PositionsById = std::unordered_map<int, std::vector<int>>;

// Notes the entry under the id of either side once.
void note(PositionsById& positions, const int (&ids)[kSides], int position)
{
    for (int side = kFrom; side <= kTo; ++side)
        if (ids[side] >= 0 && (side == kFrom || ids[side] != ids[kFrom]))
            positions[ids[side]].push_back(position);
}

// A series with the reading it describes.
struct KeptSeries {
    Series series{true};
    int reading = -1;
};

} // namespace

struct FinanceSummaryIndex::Impl {
    explicit Impl(const FinanceDB& database) : db(database) {}

    const FinanceDB& db;
    OvDate first;
    OvDate last;
    bool wholeCents = true;
    int reading = 0;
    // Every transaction's entry in container order, and where each id has one.
    std::vector<Entry> entries;
    PositionsById accountPositions;
    PositionsById budgetPositions;
    // Made when a summary first asks for them, from the entries of the reading. The lists of
    // the last reading are filled again where they stand: memory the process has not touched
    // yet costs more here than the reading itself.
    mutable std::unordered_map<int, KeptSeries> accounts;
    mutable std::unordered_map<int, KeptSeries> budgets;
    mutable KeptSeries file;
    mutable std::vector<Entry> sorted;

    void read();
    // The series of the account (which true), the budget (which false), or of the file (no
    // positions).
    const Series& series(KeptSeries& kept, const std::vector<int>* positions, int id,
                         bool account) const;
    double sum(bool account, int id, const OvDateSlot& period) const;
};

// Every transaction's entry in container order, where each id has one, whether every amount is a
// whole number of cents and the span of the valid times.
void FinanceSummaryIndex::Impl::read()
{
    ++reading;
    wholeCents = true;
    first = OvDate();
    last = OvDate();
    bool dated = false; // some time is valid: first and last are
    ov_finance_empty_lists(accountPositions);
    ov_finance_empty_lists(budgetPositions);
    const int count = db.get_transaction_count();
    entries.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Transaction& t = *db.get_transaction_at(i);
        Entry& entry = entries[static_cast<size_t>(i)];
        const OvDate& time = t.get_time();
        if (time.is_valid()) {
            if (!dated || time < first)
                first = time;
            if (!dated || time > last)
                last = time;
            dated = true;
        }
        entry.time = key_of(time);
        entry.position = i;
        entry.amount = t.get_amount();
        wholeCents = wholeCents && is_whole_cents(entry.amount);
        const int accounts[kSides] = {t.get_from_account(), t.get_to_account()};
        const int budgets[kSides] = {t.get_from_budget(), t.get_to_budget()};
        for (int side = kFrom; side <= kTo; ++side) {
            // A side counts for its account and its budget when the state for the id is at
            // least New, and for the file when it holds both.
            const auto counts = [&](int id) {
                return id >= 0 && t.get_state(id) >= Transaction::New ? id : OvDBObject::kNoId;
            };
            entry.account[side] = counts(accounts[side]);
            entry.budget[side] = counts(budgets[side]);
            entry.file[side] = accounts[side] >= 0 && budgets[side] >= 0;
        }
        note(accountPositions, entry.account, i);
        note(budgetPositions, entry.budget, i);
    }
    const auto prune = [](std::unordered_map<int, KeptSeries>& kept,
                          const PositionsById& positions) {
        for (auto it = kept.begin(); it != kept.end();)
            it = positions.count(it->first) > 0 ? std::next(it) : kept.erase(it);
    };
    prune(accounts, accountPositions);
    prune(budgets, budgetPositions);
}

// The sides in time order, equal times in container order, from before to: as a scan in that
// order adds them.
const Series& FinanceSummaryIndex::Impl::series(KeptSeries& kept, const std::vector<int>* positions,
                                                int id, bool account) const
{
    if (kept.reading == reading)
        return kept.series;
    sorted.clear();
    if (positions) {
        for (const int position : *positions)
            sorted.push_back(entries[static_cast<size_t>(position)]);
    } else {
        for (const Entry& entry : entries)
            if (entry.file[kFrom] || entry.file[kTo])
                sorted.push_back(entry);
    }
    std::sort(sorted.begin(), sorted.end());
    kept.series.clear(wholeCents);
    for (const Entry& entry : sorted)
        for (int side = kFrom; side <= kTo; ++side) {
            const bool counts = !positions ? entry.file[side]
                                : account  ? entry.account[side] == id
                                           : entry.budget[side] == id;
            if (counts)
                kept.series.add(entry.time, side == kFrom ? -entry.amount : entry.amount);
        }
    kept.reading = reading;
    return kept.series;
}

double FinanceSummaryIndex::Impl::sum(bool account, int id, const OvDateSlot& period) const
{
    const PositionsById& positions = account ? accountPositions : budgetPositions;
    const auto found = positions.find(id);
    if (found == positions.end() || found->second.empty())
        return 0.0;
    KeptSeries& kept = (account ? accounts : budgets)[id];
    return series(kept, &found->second, id, account).sum(period);
}

FinanceSummaryIndex::FinanceSummaryIndex(const FinanceDB& db) : m_impl(std::make_unique<Impl>(db))
{
    read();
}

void FinanceSummaryIndex::read()
{
    m_impl->read();
}

FinanceSummaryIndex::~FinanceSummaryIndex() = default;

const FinanceDB& FinanceSummaryIndex::get_database() const
{
    return m_impl->db;
}

const OvDate& FinanceSummaryIndex::get_span_start() const
{
    return m_impl->first;
}

const OvDate& FinanceSummaryIndex::get_span_end() const
{
    return m_impl->last;
}

double FinanceSummaryIndex::get_balance(int accountId, int budgetId, const OvDateSlot& period) const
{
    const Impl& d = *m_impl;
    if (accountId >= 0 && budgetId >= 0)
        return d.db.get_balance(accountId, budgetId, Transaction::New, Transaction::New, period);
    if (accountId >= 0)
        return d.sum(true, accountId, period);
    if (budgetId >= 0)
        return d.sum(false, budgetId, period);
    return d.series(d.file, nullptr, OvDBObject::kNoId, true).sum(period);
}

} // namespace Orvalin
