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

    bool is_whole_cents() const { return m_sums.empty(); }

    // The first sides alone, as they were added.
    void keep_first(size_t sides)
    {
        m_times.resize(sides);
        if (m_sums.empty())
            m_cents.resize(sides + 1);
        else
            m_sums.resize(sides + 1);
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

// A series with its items in order and the reading of the record index it was made at. Once
// made, it is read without a lock: it is made again only after the record index changed, before a
// summary asks.
struct KeptSeries {
    mutable Series series{true};
    mutable std::vector<Item> items;
    mutable std::atomic<std::uint64_t> made{0};
};

} // namespace

struct FinanceSummaryIndex::Impl {
    Impl(const FinanceDB& database, const FinanceRecordIndex& index) : db(database), records(index)
    {
    }

    const FinanceDB& db;
    const FinanceRecordIndex& records;
    // Held while a series is made: several threads may ask at once.
    mutable std::mutex guard;
    // One for each id the record index names, so that asking finds them without changing the
    // maps; each is made when a summary first asks for it after its transactions changed. A
    // series made again is filled where it stands: memory the process has not touched yet costs
    // more here than the making itself.
    std::unordered_map<int, KeptSeries> accounts;
    std::unordered_map<int, KeptSeries> budgets;
    KeptSeries file;
    // The items read for a series, and the items a series keeps from the first place changed.
    mutable std::vector<Item> sorted;
    mutable std::vector<Item> spare;
    // How many series were made over all their sides, rather than followed in place.
    mutable std::size_t makings = 0;

    // The series get_balance sums for the account, else the budget, else the whole file; null
    // for a record no transaction names.
    const Series* series_asked(int accountId, int budgetId) const;
    // The kept series, made first when the record index changed after it: the reading of the
    // change, and what fills sorted with the items of the positions it accepts.
    template <class Fill>
    const Series& current(const KeptSeries& kept, std::uint64_t changed, Fill fill) const;
    // Takes the sides of the step's gone positions out of the series made just before it and
    // puts those of sorted in where a making would, with the sums from the first place changed
    // on added again in the same order: every sum is then the making's to the last bit.
    void patch(const KeptSeries& kept, const FinanceRecordIndex::Step& step) const;
    // Adds the sides of the items from first on to the series, in order.
    static void add_sides(const KeptSeries& kept, size_t first);
};

void FinanceSummaryIndex::Impl::patch(const KeptSeries& kept,
                                      const FinanceRecordIndex::Step& step) const
{
    std::vector<Item>& items = kept.items;
    // The sides of gone positions are marked, those from oldEnd on move; first is the first
    // place a side goes from or comes to.
    constexpr int kGone = -1;
    size_t first = items.size();
    for (size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        if (FinanceRecordIndex::Step::holds(step.gone, item.position)) {
            item.position = kGone;
            first = std::min(first, i);
        } else if (item.position >= step.oldEnd) {
            item.position += step.shift;
        }
    }
    // Where the first side read would go among the sides kept before first.
    if (!sorted.empty())
        first = static_cast<size_t>(
            std::lower_bound(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(first),
                             sorted.front()) -
            items.begin());
    spare.assign(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    items.resize(first);
    auto next = sorted.cbegin();
    for (const Item& item : spare) {
        if (item.position == kGone)
            continue;
        for (; next != sorted.cend() && *next < item; ++next)
            items.push_back(*next);
        items.push_back(item);
    }
    items.insert(items.end(), next, sorted.cend());
    size_t sides = 0;
    for (size_t i = 0; i < first; ++i)
        sides += (items[i].from ? 1 : 0) + (items[i].to ? 1 : 0);
    kept.series.keep_first(sides);
    add_sides(kept, first);
}

void FinanceSummaryIndex::Impl::add_sides(const KeptSeries& kept, size_t first)
{
    for (auto item = kept.items.cbegin() + static_cast<std::ptrdiff_t>(first);
         item != kept.items.cend(); ++item) {
        if (item->from)
            kept.series.add(item->time, -item->amount);
        if (item->to)
            kept.series.add(item->time, item->amount);
    }
}

template <class Fill>
const Series& FinanceSummaryIndex::Impl::current(const KeptSeries& kept, std::uint64_t changed,
                                                 Fill fill) const
{
    if (kept.made.load(std::memory_order_acquire) >= changed)
        return kept.series;
    const std::lock_guard<std::mutex> lock(guard);
    if (kept.made.load(std::memory_order_relaxed) >= changed)
        return kept.series;
    sorted.clear();
    const FinanceRecordIndex::Step& step = records.get_last_step();
    const std::uint64_t made = kept.made.load(std::memory_order_relaxed);
    if (made != 0 && step.reading == records.get_reading() && made + 1 == step.reading &&
        kept.series.is_whole_cents() == records.is_whole_cents()) {
        // Made just before the last follow: only the sides of the positions read anew are
        // sorted, and the others keep their order.
        fill([&](int position) { return FinanceRecordIndex::Step::holds(step.fresh, position); });
        std::sort(sorted.begin(), sorted.end());
        patch(kept, step);
        kept.made.store(records.get_reading(), std::memory_order_release);
        return kept.series;
    }
    ++makings;
    fill([](int) { return true; });
    std::sort(sorted.begin(), sorted.end());
    kept.items.swap(sorted);
    kept.series.clear(records.is_whole_cents());
    add_sides(kept, 0);
    kept.made.store(records.get_reading(), std::memory_order_release);
    return kept.series;
}

const Series* FinanceSummaryIndex::Impl::series_asked(int accountId, int budgetId) const
{
    if (accountId < 0 && budgetId < 0)
        return &current(file, records.get_last_change(), [this](auto accepted) {
            for (const auto& named : records.get_entries())
                named.second.for_each([&](const RecordEntry& entry) {
                    const bool from = (entry.sides & FinanceRecordIndex::kFromFile) != 0;
                    const bool to = (entry.sides & FinanceRecordIndex::kToFile) != 0;
                    if ((from || to) && accepted(entry.position))
                        sorted.push_back({records.time_at(entry.position), entry.position,
                                          entry.amount, from, to});
                });
        });
    const bool account = accountId >= 0;
    const int id = account ? accountId : budgetId;
    const auto& kept = account ? accounts : budgets;
    const auto found = kept.find(id);
    const FinanceRecordIndex::Entries* entries = records.entries_of(id);
    if (found == kept.end() || !entries)
        return nullptr;
    const unsigned fromBit =
        account ? FinanceRecordIndex::kFromAccount : FinanceRecordIndex::kFromBudget;
    const unsigned toBit = account ? FinanceRecordIndex::kToAccount : FinanceRecordIndex::kToBudget;
    return &current(found->second, entries->changed_at(), [&](auto accepted) {
        // Grown once to the record's size rather than copied at each doubling.
        sorted.reserve(entries->size());
        entries->for_each([&](const RecordEntry& entry) {
            // A side counts for its account and its budget when the state for the id is at
            // least New.
            if ((entry.sides & (fromBit | toBit)) && entry.state >= Transaction::New &&
                accepted(entry.position))
                sorted.push_back({records.time_at(entry.position), entry.position, entry.amount,
                                  (entry.sides & fromBit) != 0, (entry.sides & toBit) != 0});
        });
    });
}

FinanceSummaryIndex::FinanceSummaryIndex(const FinanceDB& db)
    : m_impl(std::make_unique<Impl>(db, db.record_index()))
{
    read();
}

void FinanceSummaryIndex::read()
{
    // A series for each id named now, of those named before kept with what they were made of.
    const auto& named = m_impl->records.get_entries();
    for (auto* kept : {&m_impl->accounts, &m_impl->budgets}) {
        for (auto it = kept->begin(); it != kept->end();)
            it = named.count(it->first) != 0 ? std::next(it) : kept->erase(it);
        for (const auto& entries : named)
            kept->try_emplace(entries.first);
    }
    // The series made just before a follow that left their records as they were move with its
    // positions: a later change of their records is then followed in place too.
    const FinanceRecordIndex::Step& step = m_impl->records.get_last_step();
    if (step.reading == 0 || step.reading != m_impl->records.get_reading())
        return;
    const auto pass = [&step](KeptSeries& kept, std::uint64_t changed) {
        const std::uint64_t made = kept.made.load(std::memory_order_relaxed);
        if (made == 0 || made + 1 != step.reading || made < changed)
            return;
        if (step.shift != 0)
            for (Item& item : kept.items)
                if (item.position >= step.oldEnd)
                    item.position += step.shift;
        kept.made.store(step.reading, std::memory_order_relaxed);
    };
    pass(m_impl->file, m_impl->records.get_last_change());
    for (auto* kept : {&m_impl->accounts, &m_impl->budgets})
        for (auto& [id, series] : *kept)
            pass(series, named.at(id).changed_at());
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

bool FinanceSummaryIndex::is_made(int accountId, int budgetId) const
{
    const Impl& d = *m_impl;
    const bool account = accountId >= 0;
    const auto& kept = account ? d.accounts : d.budgets;
    const auto found = kept.find(account ? accountId : budgetId);
    const FinanceRecordIndex::Entries* entries =
        d.records.entries_of(account ? accountId : budgetId);
    return found != kept.end() && entries != nullptr &&
           found->second.made.load(std::memory_order_acquire) >= entries->changed_at();
}

std::size_t FinanceSummaryIndex::get_makings() const
{
    const std::lock_guard<std::mutex> lock(m_impl->guard);
    return m_impl->makings;
}

} // namespace Orvalin
