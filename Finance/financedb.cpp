#include "financedb.h"
#include "financeclasses.h"
#include "financemoney.h"
#include "ovdbcontainer.h"
#include "ovdump.h"
#include "overrdetails.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace Orvalin {

struct FinanceDB::Impl {
    // Declared in this order, so they are destroyed transactions first.
    OvDBContainer<Account> m_accounts{kAccountTag};
    OvDBContainer<Budget> m_budgets{kBudgetTag};
    OvDBContainer<Transaction> m_transactions{kTransactionTag};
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

bool holds(const Transaction& t, int id)
{
    return id >= 0 && (t.get_from_account() == id || t.get_to_account() == id ||
                       t.get_from_budget() == id || t.get_to_budget() == id);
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

// Appends the text unless it was seen before.
void add_unseen(std::vector<std::string>& out, std::unordered_set<std::string>& seen,
                const std::string& text)
{
    if (seen.insert(text).second)
        out.push_back(text);
}

} // namespace

const std::vector<std::string>& FinanceDB::summary_breakdowns()
{
    static const std::vector<std::string> breakdowns = {"Yearly to today",  "Yearly by year",
                                                        "Monthly to today", "Monthly by month",
                                                        "Weekly",           "Daily"};
    return breakdowns;
}

const std::vector<std::string>& FinanceDB::summary_report_types()
{
    static const std::vector<std::string> types = {"Total", "Expenses Only", "Income Only"};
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
    if (this != &other)
        OvDatabase::operator=(other);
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
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (ts[i]->get_from_account() == id || ts[i]->get_to_account() == id)
            return false;
    return true;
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
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (ts[i]->get_from_budget() == id || ts[i]->get_to_budget() == id)
            return false;
    return true;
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
    const bool allTime = (period.get_end() - period.get_start()) == 0;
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

bool FinanceDB::can_close_account(int accountId) const
{
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i) {
        const Transaction& t = *ts[i];
        if ((t.get_from_account() == accountId || t.get_to_account() == accountId) &&
            t.get_state(accountId) != Transaction::Locked)
            return false;
    }
    return std::fabs(get_balance(accountId, OvDBObject::kNoId, Transaction::New, Transaction::New,
                                 OvDateSlot())) <= kClosingTolerance;
}

bool FinanceDB::can_close_budget(int budgetId) const
{
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i) {
        const Transaction& t = *ts[i];
        if ((t.get_from_budget() == budgetId || t.get_to_budget() == budgetId) &&
            t.get_state(budgetId) != Transaction::Locked)
            return false;
    }
    return true;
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
    std::vector<Transaction*> listed;
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (holds(*ts[i], id) && ts[i]->get_state(id) <= maxState)
            listed.push_back(ts[i]);
    if (sortMode == 1)
        std::stable_sort(listed.begin(), listed.end(), Transaction::EarlierClearTime(id));
    else
        std::stable_sort(listed.begin(), listed.end(), &Transaction::earlier_time);
    out.clear();
    for (Transaction* t : listed)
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
    const auto& ts = transactions();
    // The latest candidate; among equal times the later one in container order.
    const auto latest = [&](bool exact) -> const Transaction* {
        const Transaction* model = nullptr;
        for (int i = 0; i < ts.length(); ++i) {
            const Transaction* c = ts[i];
            if (c == transaction || c->get_organisation() != transaction->get_organisation() ||
                c->get_type() != transaction->get_type() ||
                (exact && c->get_description() != transaction->get_description()))
                continue;
            if (!model || model->get_time() <= c->get_time())
                model = c;
        }
        return model;
    };
    bool exact = true;
    const Transaction* model = latest(true);
    if (!model) {
        exact = false;
        model = latest(false);
    }
    if (!model)
        return OvErrC_ok;
    if (exact && transaction->get_amount() == 0.0)
        transaction->set_amount(model->get_amount());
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
    out.clear();
    std::unordered_set<std::string> seen;
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        add_unseen(out, seen, ts[i]->get_description());
    std::sort(out.begin(), out.end());
}

void FinanceDB::get_organisation_list(std::vector<std::string>& out,
                                      const std::string& description) const
{
    out.clear();
    std::unordered_set<std::string> seen;
    const auto& ts = transactions();
    for (int i = 0; i < ts.length(); ++i)
        if (ts[i]->get_description() == description)
            add_unseen(out, seen, ts[i]->get_organisation());
    std::sort(out.begin(), out.end());
    const auto firstPart = static_cast<std::ptrdiff_t>(out.size());
    for (int i = 0; i < ts.length(); ++i)
        add_unseen(out, seen, ts[i]->get_organisation());
    std::sort(out.begin() + firstPart, out.end());
}

} // namespace Orvalin
