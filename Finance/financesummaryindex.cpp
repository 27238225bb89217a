#include "financesummaryindex.h"
#include "financedb.h"
#include "financerecordindex.h"
#include "ovdateslot.h"
#include "transaction.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Orvalin {

namespace {

using TimeKey = FinanceRecordIndex::TimeKey;
using RecordEntry = FinanceRecordIndex::Entry;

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

// One transaction's sides that count for a series, as the scan adds them: in time order, equal
// times in container order, from before to.
struct Item {
    TimeKey time;
    int position;
    double amount;
    bool from;
    bool to;

    bool operator<(const Item& other) const
    {
        if (time != other.time)
            return time < other.time;
        if (position != other.position)
            return position < other.position;
        // The file's from and to sides of one transaction can come from two accounts' entries.
        return from && !other.from;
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

    void add(TimeKey time, double amount)
    {
        m_times.push_back(time);
        if (m_sums.empty()) // whole cents
            m_cents.push_back(m_cents.back() +
                              std::llround(amount * FinanceRecordIndex::kCentsPerUnit));
        else
            m_sums.push_back(plus(m_sums.back(), amount));
    }

    // The sum over the sides whose time lies in the period, both ends included.
    double sum(const OvDateSlot& period) const
    {
        size_t from = 0;
        size_t to = m_times.size();
        if (!FinanceDB::is_all_time(period)) {
            from = std::lower_bound(m_times.begin(), m_times.end(),
                                    FinanceRecordIndex::key_of(period.get_start())) -
                   m_times.begin();
            to = std::upper_bound(m_times.begin(), m_times.end(),
                                  FinanceRecordIndex::key_of(period.get_end())) -
                 m_times.begin();
            if (to <= from)
                return 0.0;
        }
        if (m_sums.empty())
            return static_cast<double>(m_cents[to] - m_cents[from]) /
                   FinanceRecordIndex::kCentsPerUnit;
        return minus(m_sums[to], m_sums[from]);
    }

private:
    std::vector<TimeKey> m_times;
    // Entry i sums the first i sides: in cents, or where some amount is no whole cent as doubles.
    std::vector<std::int64_t> m_cents;
    std::vector<DoubleDouble> m_sums;
};

// A series with the reading of the record index it describes.
struct KeptSeries {
    Series series{true};
    std::uint64_t reading = 0;
};

// Tells the indexes apart, however their memory is reused.
std::atomic<std::uint64_t> g_lastIndexNumber{0};

// The series a thread asked an index for last. A summary asks one record for every period of a
// row, and the threads that compute a summary's rows at once ask the index's lock about once a
// row.
struct LastAsked {
    std::uint64_t indexNumber = 0; // none
    std::uint64_t reading = 0;
    int accountId = 0;
    int budgetId = 0;
    const Series* series = nullptr; // null: no transaction names the record
};

thread_local LastAsked t_lastAsked;

} // namespace

struct FinanceSummaryIndex::Impl {
    Impl(const FinanceDB& database, const FinanceRecordIndex& index) : db(database), records(index)
    {
    }

    const FinanceDB& db;
    const FinanceRecordIndex& records;
    const std::uint64_t number = ++g_lastIndexNumber;
    // Held while a series is looked up or made: several threads may ask at once. A series is made
    // once per reading, so that what a thread was given stays as it is until the next reading.
    mutable std::mutex guard;
    // Made when a summary first asks for them, from the record index as it is then. The lists of
    // the last reading are filled again where they stand: memory the process has not touched
    // yet costs more here than the reading itself.
    mutable std::unordered_map<int, KeptSeries> accounts;
    mutable std::unordered_map<int, KeptSeries> budgets;
    mutable KeptSeries file;
    mutable std::vector<Item> sorted;

    // The series of the account (account true) or of the budget with the id.
    const Series& series(bool account, int id) const;
    // The series of the sides that hold both an account and a budget.
    const Series& file_series() const;
    // The kept series made of the items, as a scan in their order adds them.
    const Series& made(KeptSeries& kept) const;
    // The series get_balance sums for the account, else the budget, else the whole file; null
    // for a record no transaction names.
    const Series* series_asked(int accountId, int budgetId) const;
};

const Series* FinanceSummaryIndex::Impl::series_asked(int accountId, int budgetId) const
{
    LastAsked& last = t_lastAsked;
    const std::uint64_t reading = records.get_reading();
    if (last.indexNumber == number && last.reading == reading && last.accountId == accountId &&
        last.budgetId == budgetId)
        return last.series;
    const std::lock_guard<std::mutex> lock(guard);
    const int id = accountId >= 0 ? accountId : budgetId;
    const Series* asked = nullptr;
    if (id < 0)
        asked = &file_series();
    else if (records.entries_of(id))
        asked = &series(accountId >= 0, id);
    last = {number, reading, accountId, budgetId, asked};
    return asked;
}

const Series& FinanceSummaryIndex::Impl::series(bool account, int id) const
{
    KeptSeries& kept = (account ? accounts : budgets)[id];
    if (kept.reading == records.get_reading())
        return kept.series;
    const unsigned fromBit =
        account ? FinanceRecordIndex::kFromAccount : FinanceRecordIndex::kFromBudget;
    const unsigned toBit = account ? FinanceRecordIndex::kToAccount : FinanceRecordIndex::kToBudget;
    sorted.clear();
    if (const FinanceRecordIndex::Entries* entries = records.entries_of(id))
        entries->for_each([&](const RecordEntry& entry) {
            // A side counts for its account and its budget when the state for the id is at
            // least New.
            if ((entry.sides & (fromBit | toBit)) && entry.state >= Transaction::New)
                sorted.push_back({records.time_at(entry.position), entry.position, entry.amount,
                                  (entry.sides & fromBit) != 0, (entry.sides & toBit) != 0});
        });
    return made(kept);
}

const Series& FinanceSummaryIndex::Impl::file_series() const
{
    if (file.reading == records.get_reading())
        return file.series;
    sorted.clear();
    for (const auto& named : records.get_entries())
        named.second.for_each([&](const RecordEntry& entry) {
            const bool from = (entry.sides & FinanceRecordIndex::kFromFile) != 0;
            const bool to = (entry.sides & FinanceRecordIndex::kToFile) != 0;
            if (from || to)
                sorted.push_back(
                    {records.time_at(entry.position), entry.position, entry.amount, from, to});
        });
    return made(file);
}

const Series& FinanceSummaryIndex::Impl::made(KeptSeries& kept) const
{
    std::sort(sorted.begin(), sorted.end());
    kept.series.clear(records.is_whole_cents());
    for (const Item& item : sorted) {
        if (item.from)
            kept.series.add(item.time, -item.amount);
        if (item.to)
            kept.series.add(item.time, item.amount);
    }
    kept.reading = records.get_reading();
    return kept.series;
}

FinanceSummaryIndex::FinanceSummaryIndex(const FinanceDB& db)
    : m_impl(std::make_unique<Impl>(db, db.record_index()))
{
}

void FinanceSummaryIndex::read()
{
    // Series of records no transaction names any more go; the others are made again when asked.
    const auto prune = [this](std::unordered_map<int, KeptSeries>& kept) {
        for (auto it = kept.begin(); it != kept.end();)
            it = m_impl->records.entries_of(it->first) ? std::next(it) : kept.erase(it);
    };
    prune(m_impl->accounts);
    prune(m_impl->budgets);
}

FinanceSummaryIndex::~FinanceSummaryIndex() = default;

const FinanceDB& FinanceSummaryIndex::get_database() const
{
    return m_impl->db;
}

const OvDate& FinanceSummaryIndex::get_span_start() const
{
    return m_impl->records.get_span_start();
}

const OvDate& FinanceSummaryIndex::get_span_end() const
{
    return m_impl->records.get_span_end();
}

double FinanceSummaryIndex::get_balance(int accountId, int budgetId, const OvDateSlot& period) const
{
    const Impl& d = *m_impl;
    if (accountId >= 0 && budgetId >= 0)
        return d.db.get_balance(accountId, budgetId, Transaction::New, Transaction::New, period);
    const Series* series = d.series_asked(accountId, budgetId);
    return series ? series->sum(period) : 0.0;
}

} // namespace Orvalin
