#include "financedb.h"
#include "financeclasses.h"
#include "financemoney.h"
#include "financequery.h"
#include "financerecordindex.h"
#include "financesummaryindex.h"
#include "financewordindex.h"
#include "ovdbaheadthreads.h"
#include "ovdbcontainer.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovqueryfield.h"
#include "ovqueryresult.h"
#include "textutils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Orvalin {

namespace {

// The moment an index of the transactions describes. While neither the main counter nor the list
// of transactions moves, no transaction joins, leaves or moves in the list, and none changes:
// its setters, edits and assignment stamp it, and a block read into it in place moves the counter.
struct IndexKey {
    OvUpdateStamp stamp;
    std::uint64_t listChanges;
    // The main counter then: what changed after it is stamped later or was read in place.
    OvUpdateStamp counter;

    bool operator==(const IndexKey& other) const
    {
        return stamp == other.stamp && listChanges == other.listChanges;
    }
};

// An index of the transactions, brought up to date once they changed: read is given the moment
// the index described, or null when it describes nothing yet.
template <class Index> class KeptIndex
{
public:
    template <class Read> const Index& get(const IndexKey& now, Read read)
    {
        read_part(now, [&read](Index& index, const IndexKey* described) {
            read(index, described);
            return true;
        });
        return m_index;
    }
    // A read that may leave the index describing a part of the file, and returns whether it
    // describes the whole: the next read goes on from that part.
    template <class Read> bool read_part(const IndexKey& now, Read read)
    {
        if (is_current(now))
            return true;
        const bool described = m_described;
        m_described = false;
        m_whole = read(m_index, described ? &m_key : nullptr);
        m_key = now;
        m_described = true;
        return m_whole;
    }
    const Index& index() const { return m_index; }
    void reset() { m_described = false; }
    bool is_current(const IndexKey& now) const { return m_described && m_whole && m_key == now; }
    // Whether the index describes the whole file as of key().
    bool is_whole() const { return m_described && m_whole; }
    const IndexKey& key() const { return m_key; }

private:
    Index m_index;
    IndexKey m_key{};
    bool m_described = false; // the index describes the file, or a part of it, as of m_key
    bool m_whole = false;
};

} // namespace

struct FinanceDB::Impl {
    // Declared in this order, so they are destroyed transactions first.
    OvDBContainer<Account> m_accounts{kAccountTag};
    OvDBContainer<Budget> m_budgets{kBudgetTag};
    OvDBContainer<Transaction> m_transactions{kTransactionTag};
    int m_unconfirmed = OvDBObject::kNoId;
    KeptIndex<std::unique_ptr<FinanceSummaryIndex>> m_summaryIndex;
    KeptIndex<FinanceRecordIndex> m_recordIndex;
    // While the record index is not read whole: the balances and the span of the first screen.
    KeptIndex<FinanceRecordSums> m_sums;
    KeptIndex<FinanceWordIndex> m_words;
    // The last two lists get_transactions made, the latest first, and what each was asked and
    // read from: the window asks for the listed record's after every change and selection, and
    // for the largest record's ahead of its first select; a large record's takes a sort of all
    // its transactions.
    struct Listed {
        int id = OvDBObject::kNoId;
        int maxState = 0;
        int sortMode = 0;
        std::uint64_t reading = 0;
        std::vector<Transaction*> transactions;
    };
    std::array<Listed, 2> m_listed;

    IndexKey index_key(const OvDatabase& db) const
    {
        return {db.get_change_key(), m_transactions.get_change_count(),
                OvUpdateCounter::get_main_counter(false)};
    }
};

namespace {

const std::string kNoName;

// Adds a new record under the database object without a commit; add_object owns it from the
// call on, so a serious failure only clears out.
template <class T> int add_record(OvDatabase& db, T*& out, T* record, const char* tag)
{
    out = record;
    int value = OvErrC_ok;
    try {
        value = db.add_object(record, &db, tag, std::string(), OvDBObject::kNoId, std::string());
    } catch (OvErrDetails& e) {
        out = nullptr;
        ov_err_rethrow(e, OV_HERE);
    }
    if (ov_err_is_serious(value)) {
        out = nullptr;
        return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

template <class T> T* record_at(const OvDBContainer<T>& container, int index)
{
    const auto& records = container.get_index();
    return (index >= 0 && index < records.length()) ? records[index] : nullptr;
}

template <class T> T* find_named(const OvDBContainer<T>& container, const std::string& name)
{
    const auto& records = container.get_index();
    for (int i = 0; i < records.length(); ++i)
        if (records[i]->get_name() == name)
            return records[i];
    return nullptr;
}

template <class T> const std::string& name_of(const T* record)
{
    return record ? record->get_name() : kNoName;
}

template <class T> int id_of(const T* record)
{
    return record ? record->get_id() : OvDBObject::kNoId;
}

template <class T> bool is_open(const T* record)
{
    return record && !record->is_closed();
}

// One side pair of a transaction as the balance reads it.
struct BalanceSide {
    int accountId;
    int budgetId;
};

// One of the four sides as auto-fill copies it.
struct FillSide {
    int (Transaction::*get)() const;
    void (Transaction::*set)(int);
    bool isAccount;
};

const FillSide kFillSides[] = {
    {&Transaction::get_from_account, &Transaction::set_from_account, true},
    {&Transaction::get_to_account, &Transaction::set_to_account, true},
    {&Transaction::get_from_budget, &Transaction::set_from_budget, false},
    {&Transaction::get_to_budget, &Transaction::set_to_budget, false},
};

const std::string kYearlyToToday = "Yearly to today";
const std::string kYearlyByYear = "Yearly by year";
const std::string kMonthlyToToday = "Monthly to today";
const std::string kMonthlyByMonth = "Monthly by month";
const std::string kWeekly = "Weekly";
const std::string kDaily = "Daily";
const std::string kTotal = "Total";
const std::string kExpensesOnly = "Expenses Only";
const std::string kIncomeOnly = "Income Only";

} // namespace

const std::vector<std::string>& FinanceDB::summary_breakdowns()
{
    static const std::vector<std::string> breakdowns = {
        kYearlyToToday, kYearlyByYear, kMonthlyToToday, kMonthlyByMonth, kWeekly, kDaily};
    return breakdowns;
}

const std::vector<std::string>& FinanceDB::summary_report_types()
{
    static const std::vector<std::string> types = {kTotal, kExpensesOnly, kIncomeOnly};
    return types;
}

FinanceDB::FinanceDB() : OvDBObject(), OvDatabase(kAppType), m_impl(std::make_unique<Impl>())
{
    ov_register_finance_classes();
    register_containers();
}

// The database part's copy already assigns from the source.
FinanceDB::FinanceDB(const FinanceDB& other)
    : OvDBObject(other), OvDatabase(other), OvDBFactory<FinanceDB>(),
      m_impl(std::make_unique<Impl>())
{
    register_containers();
}

FinanceDB& FinanceDB::operator=(const FinanceDB& other)
{
    if (this != &other) {
        OvDatabase::operator=(other);
        m_impl->m_summaryIndex.reset();
        m_impl->m_recordIndex.reset();
        m_impl->m_sums.reset();
        m_impl->m_words = {};
    }
    return *this;
}

// The containers go before the database part deletes the records they list.
FinanceDB::~FinanceDB() = default;

bool FinanceDB::operator==(const FinanceDB& other) const
{
    return OvDatabase::operator==(other);
}

std::ostream& FinanceDB::dump(std::ostream& out, int indent) const
{
    OvDump dump("FinanceDB", out, indent);
    OvDatabase::dump(dump.section("Base Class"), indent + 1);
    return out;
}

OvDatabase* FinanceDB::create_database(const std::string&)
{
    return new FinanceDB;
}

void FinanceDB::register_containers()
{
    add_container(&m_impl->m_accounts);
    add_container(&m_impl->m_budgets);
    add_container(&m_impl->m_transactions);
}

const OvPtrArray<Transaction>& FinanceDB::transactions() const
{
    return m_impl->m_transactions.get_index();
}

const FinanceRecordIndex& FinanceDB::record_index() const
{
    // The window asks for balances, lists and whether records may close or go after every
    // change and selection.
    read_records(-1);
    return m_impl->m_recordIndex.index();
}

bool FinanceDB::is_record_index_current() const
{
    return m_impl->m_recordIndex.is_current(m_impl->index_key(*this));
}

bool FinanceDB::read_records(int most) const
{
    Impl& d = *m_impl;
    const IndexKey now = d.index_key(*this);
    return d.m_recordIndex.read_part(
        now, [&](FinanceRecordIndex& index, const IndexKey* described) {
            // The parts read so far describe the transactions only while none changed; a whole
            // reading follows a change.
            if (index.is_reading_parts()) {
                if (!described || !(*described == now))
                    index.stop_parts();
            } else if (described) {
                std::vector<const Transaction*> changed;
                if (changed_transactions(described->counter, changed) &&
                    index.follow(transactions(), std::move(changed)))
                    return true;
            }
            return index.read_part(transactions(), ov_exec_workers(kDBWalkMaxThreads), most);
        });
}

const FinanceRecordSums* FinanceDB::first_screen_sums() const
{
    // A whole index follows a change for less than the pass costs; after an open or a reload
    // it is read anew.
    Impl& d = *m_impl;
    const IndexKey now = d.index_key(*this);
    std::vector<const Transaction*> changed;
    if (d.m_recordIndex.is_current(now) ||
        (d.m_recordIndex.is_whole() &&
         changed_transactions(d.m_recordIndex.key().counter, changed)))
        return nullptr;
    return &d.m_sums.get(
        now, [this](FinanceRecordSums& sums, const IndexKey*) { sums.read(transactions()); });
}

bool FinanceDB::changed_transactions(OvUpdateStamp since,
                                     std::vector<const Transaction*>& changed) const
{
    // An undo or a redo reads objects anew in place, keeping their stamps.
    std::vector<OvDBObject*> objects;
    std::vector<int> read;
    if (!changed_objects_since(since, objects) || !read_in_place_since(since, read))
        return false;
    for (const int id : read)
        if (OvDBObject* object = get_object(id))
            objects.push_back(object);
    for (const OvDBObject* object : objects)
        if (const auto* t = dynamic_cast<const Transaction*>(object))
            changed.push_back(t);
    return true;
}

std::uint64_t FinanceDB::get_record_changes() const
{
    const Impl& d = *m_impl;
    return d.m_accounts.get_change_count() + d.m_budgets.get_change_count() +
           d.m_transactions.get_change_count();
}

int FinanceDB::create_account(Account*& out)
{
    return add_record(*this, out, new Account, kAccountTag);
}

int FinanceDB::create_budget(Budget*& out)
{
    return add_record(*this, out, new Budget, kBudgetTag);
}

int FinanceDB::create_transaction(Transaction*& out, char type)
{
    return add_record(*this, out, new Transaction(type), kTransactionTag);
}

int FinanceDB::get_account_count() const
{
    return m_impl->m_accounts.get_index().length();
}

Account* FinanceDB::get_account_at(int index) const
{
    return record_at(m_impl->m_accounts, index);
}

Account* FinanceDB::get_account(int id) const
{
    return dynamic_cast<Account*>(get_object(id));
}

Account* FinanceDB::find_account(const std::string& name) const
{
    return find_named(m_impl->m_accounts, name);
}

const std::string& FinanceDB::get_account_name(int id) const
{
    return name_of(get_account(id));
}

int FinanceDB::find_account_id(const std::string& name) const
{
    return id_of(find_account(name));
}

bool FinanceDB::is_account_unused(int id) const
{
    return !record_index().is_named(id, true);
}

int FinanceDB::get_budget_count() const
{
    return m_impl->m_budgets.get_index().length();
}

Budget* FinanceDB::get_budget_at(int index) const
{
    return record_at(m_impl->m_budgets, index);
}

Budget* FinanceDB::get_budget(int id) const
{
    return dynamic_cast<Budget*>(get_object(id));
}

Budget* FinanceDB::find_budget(const std::string& name) const
{
    return find_named(m_impl->m_budgets, name);
}

const std::string& FinanceDB::get_budget_name(int id) const
{
    return name_of(get_budget(id));
}

int FinanceDB::find_budget_id(const std::string& name) const
{
    return id_of(find_budget(name));
}

bool FinanceDB::is_budget_unused(int id) const
{
    return !record_index().is_named(id, false);
}

int FinanceDB::get_transaction_count() const
{
    return transactions().length();
}

Transaction* FinanceDB::get_transaction(int id) const
{
    return dynamic_cast<Transaction*>(get_object(id));
}

Transaction* FinanceDB::get_transaction_at(int index) const
{
    return record_at(m_impl->m_transactions, index);
}

double FinanceDB::get_balance(int accountId, int budgetId, int minAccountState, int minBudgetState,
                              const OvDateSlot& period) const
{
    const bool allTime = is_all_time(period);
    // One record over all time is what the window asks after every change.
    if (allTime && (accountId >= 0) != (budgetId >= 0))
        return accountId >= 0 ? record_index().get_balance(accountId, true, minAccountState)
                              : record_index().get_balance(budgetId, false, minBudgetState);
    OvMoneySum sum;
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i) {
        const Transaction& t = *ts[i];
        if (!allTime && !(period.get_start() <= t.get_time() && t.get_time() <= period.get_end()))
            continue;
        const auto counts = [&](const BalanceSide& side) {
            if (accountId >= 0 &&
                (side.accountId != accountId || t.get_state(accountId) < minAccountState))
                return false;
            if (budgetId >= 0 &&
                (side.budgetId != budgetId || t.get_state(budgetId) < minBudgetState))
                return false;
            return accountId >= 0 || budgetId >= 0 || (side.accountId >= 0 && side.budgetId >= 0);
        };
        if (counts({t.get_from_account(), t.get_from_budget()}))
            sum.add(-t.get_amount());
        if (counts({t.get_to_account(), t.get_to_budget()}))
            sum.add(t.get_amount());
    }
    return sum.value();
}

bool FinanceDB::is_all_time(const OvDateSlot& period)
{
    return (period.get_end() - period.get_start()) == 0;
}

void FinanceDB::get_all_balances(int minState, std::unordered_map<int, double>& accounts,
                                 std::unordered_map<int, double>& budgets) const
{
    const FinanceRecordSums* sums = minState == Transaction::New ? first_screen_sums() : nullptr;
    const auto balance = [&](int id, bool account) {
        return sums ? sums->get_balance(id, account)
                    : record_index().get_balance(id, account, minState);
    };
    accounts.clear();
    for (int i = 0; i < get_account_count(); ++i) {
        const int id = get_account_at(i)->get_id();
        accounts[id] = balance(id, true);
    }
    budgets.clear();
    for (int i = 0; i < get_budget_count(); ++i) {
        const int id = get_budget_at(i)->get_id();
        budgets[id] = balance(id, false);
    }
}

int FinanceDB::get_unconfirmed_record() const
{
    return m_impl->m_unconfirmed;
}

void FinanceDB::set_unconfirmed_record(int id)
{
    m_impl->m_unconfirmed = id;
}

bool FinanceDB::can_close_account(int accountId) const
{
    const FinanceRecordIndex& index = record_index();
    return index.all_in_state(accountId, true, Transaction::Locked) &&
           std::fabs(index.get_balance(accountId, true, Transaction::New)) <= kClosingTolerance;
}

bool FinanceDB::can_close_budget(int budgetId) const
{
    return record_index().all_in_state(budgetId, false, Transaction::Locked);
}

namespace {

// Locks the transactions whose from or to side (read by the two getters) holds the id Cleared.
int lock_cleared(const OvPtrArray<Transaction>& ts, int id, int (Transaction::*from)() const,
                 int (Transaction::*to)() const)
{
    for (int i = 0; i < ts.length(); ++i) {
        Transaction& t = *ts[i];
        for (auto side : {from, to})
            if ((t.*side)() == id && t.get_state(id) == Transaction::Cleared)
                t.set_state(id, Transaction::Locked, false);
    }
    return OvErrC_ok;
}

} // namespace

int FinanceDB::lock_account_transactions(int accountId)
{
    return lock_cleared(transactions(), accountId, &Transaction::get_from_account,
                        &Transaction::get_to_account);
}

int FinanceDB::lock_budget_transactions(int budgetId)
{
    return lock_cleared(transactions(), budgetId, &Transaction::get_from_budget,
                        &Transaction::get_to_budget);
}

int FinanceDB::get_transactions(int id, int maxState, int sortMode,
                                OvPtrArray<Transaction>& out) const
{
    if (out.is_managed())
        return ov_err_error(OvErrC_ArrayEmpty, OV_HERE,
                            "Array is managed, should not be managed...");
    const FinanceRecordIndex& index = record_index();
    // The index reads again whenever a transaction changed, went or came.
    const auto asked = [&](const Impl::Listed& listed) {
        return listed.id == id && listed.maxState == maxState && listed.sortMode == sortMode &&
               listed.reading == index.get_reading();
    };
    std::array<Impl::Listed, 2>& kept = m_impl->m_listed;
    if (!asked(kept[0]))
        std::swap(kept[0], kept[1]);
    Impl::Listed& listed = kept[0];
    if (!asked(listed)) {
        std::vector<int> positions;
        index.get_positions(id, maxState, positions);
        const auto& ts = transactions();
        // By time (or by the time the id's side was cleared), equal times in container order:
        // each transaction's key is found once, and the index's keys order as the times do.
        std::vector<std::pair<FinanceRecordIndex::TimeKey, int>> keyed;
        keyed.reserve(positions.size());
        for (const int position : positions)
            keyed.emplace_back(sortMode == 1
                                   ? FinanceRecordIndex::key_of(ts[position]->clear_sort_date(id))
                                   : index.time_at(position),
                               position);
        // Transactions are mostly booked in the order of their times: a list is often in order.
        if (!std::is_sorted(keyed.begin(), keyed.end()))
            std::sort(keyed.begin(), keyed.end());
        listed = {id, maxState, sortMode, index.get_reading(), std::move(listed.transactions)};
        listed.transactions.clear();
        listed.transactions.reserve(keyed.size());
        for (const auto& [key, position] : keyed)
            listed.transactions.push_back(ts[position]);
    }
    out.clear();
    out.reserve(static_cast<int>(listed.transactions.size()));
    for (Transaction* t : listed.transactions)
        out.add(t);
    return OvErrC_ok;
}

int FinanceDB::find_next_transaction(const std::string& text, int afterId) const
{
    const auto& ts = transactions();
    int start = 0;
    if (afterId >= 0) {
        for (int i = 0; i < ts.length(); ++i)
            if (ts[i]->get_id() == afterId) {
                start = i + 1;
                break;
            }
    }
    for (int i = start; i < ts.length(); ++i)
        if (ts[i]->matches_text(text))
            return ts[i]->get_id();
    return OvDBObject::kNoId;
}

int FinanceDB::auto_fill(Transaction* transaction)
{
    const FinanceWordIndex& words = word_index();
    bool exact = true;
    const Transaction* model = words.latest(*transaction, true);
    if (!model) {
        exact = false;
        model = words.latest(*transaction, false);
    }
    if (!model)
        return OvErrC_ok;
    if (exact && transaction->get_amount() == 0.0 &&
        ov_err_is_error(transaction->set_amount(model->get_amount())))
        return ov_err_pass(OV_HERE, nullptr);
    const bool undated = transaction->get_time().is_max();
    for (const FillSide& side : kFillSides) {
        if (!undated && (transaction->*side.get)() >= 0)
            continue;
        const int id = (model->*side.get)();
        // A deleted record's id no longer finds it.
        const bool usable = side.isAccount ? is_open(get_account(id)) : is_open(get_budget(id));
        if (usable)
            (transaction->*side.set)(id);
    }
    return OvErrC_ok;
}

int FinanceDB::rename_description(const std::string& oldText, const std::string& newText)
{
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (ts[i]->get_description() == oldText)
            ts[i]->set_description(newText);
    return OvErrC_ok;
}

int FinanceDB::rename_organisation(const std::string& oldText, const std::string& newText)
{
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (ts[i]->get_organisation() == oldText)
            ts[i]->set_organisation(newText);
    return OvErrC_ok;
}

void FinanceDB::get_description_list(std::vector<std::string>& out) const
{
    word_index().descriptions(out);
}

QStringList FinanceDB::get_description_texts() const
{
    return word_index().description_texts();
}

void FinanceDB::get_organisation_list(std::vector<std::string>& out,
                                      const std::string& description) const
{
    word_index().organisations(out, description);
}

bool FinanceDB::is_word_index_current() const
{
    return m_impl->m_words.is_current(m_impl->index_key(*this));
}

const FinanceWordIndex& FinanceDB::word_index() const
{
    // The dialogs ask at their every open and after each field: the words of a large file are
    // counted once, then again only for the transactions that changed.
    count_words(-1);
    return m_impl->m_words.index();
}

bool FinanceDB::count_words(int most) const
{
    Impl& d = *m_impl;
    return d.m_words.read_part(d.index_key(*this), [this, most](FinanceWordIndex& words,
                                                                const IndexKey* described) {
        std::vector<const Transaction*> changed;
        if (!described || !changed_transactions(described->counter, changed))
            words.reset();
        const OvPtrArray<Transaction>& all = transactions();
        const int count = most < 0 ? all.length() : std::min(all.length(), words.count() + most);
        words.update(all, std::move(changed), count);
        return count == all.length() && words.read_texts(most);
    });
}

namespace {

// Spans shorter than these many days are summarised by day, then by week; longer ones by month.
constexpr int kDailyUnderDays = 100;
constexpr int kWeeklyUnderDays = 1000;
constexpr int kMonthsPerYear = 12;
// The steps back from now may have to pass a year beyond the years between the first transaction
// and now: the base may lie in the next year, and the step found is the first before the first.
constexpr int kSpareYearSteps = 2;
// The date range field is the second of the text written: after the name field.
constexpr int kRangeFieldIndex = 1;
const char* const kQueryIndent = "       "; // seven blanks begin the range field's further lines
const char* const kFirstDateFormat = "%d-%b-%Y";
const char* const kTomorrow = "now 12:00AM +1d"; // midnight to midnight, today's column included

// What a summary query writes for one kind of record.
struct SummaryRecord {
    const char* word;
    const char* nameField;
    const char* tag;
    const char* totalField;
    const char* expenseField;
    const char* incomeField;
};

const SummaryRecord kAccountSummary = {"Account",
                                       FinanceQuery::kAccountName,
                                       FinanceDB::kAccountTag,
                                       FinanceQuery::kAccountTotal,
                                       FinanceQuery::kAccountExpense,
                                       FinanceQuery::kAccountIncome};
const SummaryRecord kBudgetSummary = {"Budget",
                                      FinanceQuery::kBudgetName,
                                      FinanceDB::kBudgetTag,
                                      FinanceQuery::kBudgetTotal,
                                      FinanceQuery::kBudgetExpense,
                                      FinanceQuery::kBudgetIncome};

// The date-range field of a breakdown: from start to end in steps of division, each column
// titled by its start in titleFormat.
struct SummaryRange {
    std::string start;
    std::string end;
    std::string division;
    std::string titleFormat;
};

// The first step back " +-N <unit>" (N from 1, stepFormat filled with N) that takes the base
// earlier than first. It gives up with a message when a step reads no date, does not move
// earlier or is the maxSteps-th: a first transaction near year 0 is out of reach.
int find_step_back(const std::string& base, const char* stepFormat, int maxSteps,
                   const OvDate& first, const std::string& breakdown, std::string& step)
{
    OvDate previous = OvDate::from_text(base);
    for (int n = 1; n <= maxSteps; ++n) {
        std::string candidate = ov_format(stepFormat, n);
        const OvDate date = OvDate::from_text(base + candidate);
        if (!date.is_valid() || !(date < previous))
            break;
        if (date < first) {
            step = std::move(candidate);
            return OvErrC_ok;
        }
        previous = date;
    }
    return ov_err_message(OvErrC_InvalidValue, OV_HERE,
                          "The summary \"%s\" cannot reach back to the first transaction, "
                          "dated %s.",
                          breakdown.c_str(), first.format(kFirstDateFormat).c_str());
}

int summary_range(const std::string& breakdown, const OvDate& first, SummaryRange& range)
{
    const OvDate now = OvDate::now();
    const std::string tomorrow = kTomorrow;
    if (breakdown == kWeekly) {
        range = {first.format("%d-%b-%Y 12:00AM Mon"), now.format("%d-%b-%Y Sun"), "1 week",
                 "%d-%b-%y"};
        return OvErrC_ok;
    }
    if (breakdown == kDaily) {
        range = {first.format("%d-%b-%Y 12:00AM"), tomorrow, "1 day", "%d-%b-%y"};
        return OvErrC_ok;
    }
    // The others start a whole number of years or months back from tomorrow, or from the first
    // of this year or month.
    const bool byMonth = breakdown == kMonthlyToToday || breakdown == kMonthlyByMonth;
    const bool calendar = breakdown == kYearlyByYear || breakdown == kMonthlyByMonth;
    const int years = std::max(0, now.get_year() - first.get_year()) + kSpareYearSteps;
    const char* base = !calendar ? kTomorrow : byMonth ? "12:00AM 1st" : "1-Jan 12:00AM";
    std::string step;
    if (ov_err_is_error(find_step_back(base, byMonth ? " +-%d months" : " +-%d years",
                                       byMonth ? years * kMonthsPerYear : years, first, breakdown,
                                       step)))
        return ov_err_pass(OV_HERE, nullptr);
    if (breakdown == kYearlyByYear)
        range = {"12:00AM 1-Jan " + step, "12:00AM 1-Jan +1 year", "1 year", "%Y"};
    else if (breakdown == kMonthlyByMonth)
        range = {"12:00AM 1st " + step, "12:00AM +1 Month 1st", "1 month", "%b-%Y"};
    else if (breakdown == kMonthlyToToday)
        range = {tomorrow + step, tomorrow, "1 month", "%d-%b-%y"};
    else
        range = {tomorrow + " " + step, tomorrow, "1 year", "%d-%b-%y"};
    return OvErrC_ok;
}

// The summary's periods stay within what a table holds; at the cap the engine's message gets
// a text naming the breakdown, before any cell is computed.
int check_period_count(const FinanceQuery& query, const std::string& breakdown)
{
    const OvQueryField& field = *query.get_field(kRangeFieldIndex);
    // A day is the shortest division: a range of fewer days than the cap (less one for a day
    // that a change of daylight saving shortens) cannot reach it.
    const OvDate start(field.get_exp_start());
    const OvDate end(field.get_exp_end());
    if (start.is_valid() && end.is_valid() &&
        (end - start).get_days() + 1 < OvQueryField::kMaxPeriodColumns)
        return OvErrC_ok;
    std::vector<OvDateSlot> periods;
    bool capped = false;
    const int rc = field.expand_periods(periods, &capped);
    if (capped)
        ov_err_set_message("The summary \"%s\" would have more than %d columns; choose a "
                           "longer breakdown.",
                           breakdown.c_str(), OvQueryField::kMaxPeriodColumns);
    if (ov_err_is_error(rc) || capped)
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

} // namespace

OvDateSlot FinanceDB::get_transaction_span() const
{
    if (!m_impl->m_summaryIndex.is_current(m_impl->index_key(*this)))
        if (const FinanceRecordSums* sums = first_screen_sums())
            return OvDateSlot(sums->get_span_start(), sums->get_span_end());
    const FinanceSummaryIndex& index = summary_index();
    return OvDateSlot(index.get_span_start(), index.get_span_end());
}

std::vector<std::pair<int, std::size_t>> FinanceDB::get_largest_records(std::size_t count) const
{
    std::vector<std::pair<int, std::size_t>> records;
    for (const auto& [id, entries] : record_index().get_entries())
        if (entries.size() > 0)
            records.emplace_back(id, entries.size());
    const auto first = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const auto end = records.begin() + static_cast<std::ptrdiff_t>(std::min(count, records.size()));
    std::partial_sort(records.begin(), end, records.end(), first);
    records.erase(end, records.end());
    return records;
}

void FinanceDB::prepare_summary(int id) const
{
    const bool account = get_account(id) != nullptr;
    if (account || get_budget(id) != nullptr)
        summary_index().get_balance(account ? id : -1, account ? -1 : id, OvDateSlot());
}

bool FinanceDB::is_summary_prepared(int id) const
{
    const bool account = get_account(id) != nullptr;
    return (account || get_budget(id) != nullptr) &&
           summary_index().is_made(account ? id : -1, account ? -1 : id);
}

const FinanceSummaryIndex& FinanceDB::summary_index() const
{
    // A window asks for a summary and the span after every change and selection.
    return *m_impl->m_summaryIndex.get(
        m_impl->index_key(*this),
        [this](std::unique_ptr<FinanceSummaryIndex>& index, const IndexKey*) {
            record_index();
            if (index)
                index->read();
            else
                index = std::make_unique<FinanceSummaryIndex>(*this);
        });
}

std::string FinanceDB::get_default_period() const
{
    const OvDateSlot span = get_transaction_span();
    const int days = (span.get_end() - span.get_start()).get_days();
    if (days < kDailyUnderDays)
        return kDaily;
    if (days < kWeeklyUnderDays)
        return kWeekly;
    return kMonthlyToToday;
}

int FinanceDB::write_summary_query(bool accounts, int id, const std::string& reportType,
                                   const std::string& breakdown, std::string& text) const
{
    text.clear();
    const OvDate first = get_transaction_span().get_start();
    if (!first.is_valid())
        return OvErrC_ok;
    if (ov_err_is_error(write_summary_text(first, accounts, id, reportType, breakdown, text)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int FinanceDB::write_summary_text(const OvDate& first, bool accounts, int id,
                                  const std::string& reportType, const std::string& breakdown,
                                  std::string& text) const
{
    SummaryRange range;
    if (ov_err_is_error(summary_range(breakdown, first, range)))
        return ov_err_pass(OV_HERE, nullptr);
    const SummaryRecord& record = accounts ? kAccountSummary : kBudgetSummary;
    const std::string tag = id == get_id() ? get_container_tag() : record.tag;
    const char* value = reportType == kExpensesOnly ? record.expenseField
                        : reportType == kIncomeOnly ? record.incomeField
                                                    : record.totalField;
    const std::string indent = kQueryIndent;
    text = "Field: Title=" + std::string(record.word) + ", Value=" + record.nameField +
           ", From=" + tag + ";\n";
    text += "Field: Title=\"" + range.titleFormat + "\", ";
    text += indent + "Value=" + value + ",\n";
    text += indent + "From=" + tag + ",\n";
    text += indent + "RangeType=Date,\n";
    text += indent + "RangeStart=\"" + range.start + "\",\n";
    text += indent + "RangeEnd=\"" + range.end + "\",\n";
    text += indent + "RangeDiv=\"" + range.division + "\";\n";
    text += "Condition: ID=" + ov_int_to_text(id) + ",\n";
    text += indent + "From=" + tag + ";\n";
    return OvErrC_ok;
}

int FinanceDB::build_summary(bool accounts, int id, const std::string& reportType,
                             const std::string& breakdown, OvQueryResult* result)
{
    if (!result)
        return ov_err_error(OvErrC_NullPointer, OV_HERE, "No table to build the summary into.");
    try {
        const FinanceSummaryIndex& index = summary_index();
        const OvDate& first = index.get_span_start();
        if (!first.is_valid()) {
            result->reset(true);
            return OvErrC_ok;
        }
        std::string text;
        if (ov_err_is_error(write_summary_text(first, accounts, id, reportType, breakdown, text)))
            return ov_err_pass(OV_HERE, nullptr);
        FinanceQuery query;
        query.set_text(text);
        if (ov_err_is_error(query.parse(false, nullptr)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(check_period_count(query, breakdown)))
            return ov_err_pass(OV_HERE, nullptr);
        query.set_index(&index);
        OvQueryResult table;
        if (ov_err_is_error(query.run(this, table)))
            return ov_err_pass(OV_HERE, nullptr);
        *result = std::move(table);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

} // namespace Orvalin
