#include "financequery.h"
#include "account.h"
#include "budget.h"
#include "financedb.h"
#include "financemoney.h"
#include "financesummaryindex.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovquerycond.h"

#include <typeinfo>

namespace Orvalin {

namespace {

const char* const kQueryPrefix = "OvQuery"; // the query part's entries, whatever the caller says

// The three numbers a record gives for a balance b: b itself, and the parts of it below and
// above zero, so that total = income - expense.
enum class Figure { Total, Expense, Income };

double figure_of(Figure figure, double balance)
{
    switch (figure) {
    case Figure::Expense:
        return balance < 0 ? -balance : 0.0;
    case Figure::Income:
        return balance >= 0 ? balance : 0.0;
    default:
        return balance;
    }
}

// The fields of one kind of record: its name, then its three figures.
struct FieldNames {
    const char* name;
    const char* total;
    const char* expense;
    const char* income;
};

const FieldNames kAccountFields = {FinanceQuery::kAccountName, FinanceQuery::kAccountTotal,
                                   FinanceQuery::kAccountExpense, FinanceQuery::kAccountIncome};
const FieldNames kBudgetFields = {FinanceQuery::kBudgetName, FinanceQuery::kBudgetTotal,
                                  FinanceQuery::kBudgetExpense, FinanceQuery::kBudgetIncome};

// Which figure of the kind the field asks for; false when it asks for none (the name included).
bool figure_named(const FieldNames& names, const std::string& field, Figure& figure)
{
    if (field == names.total)
        figure = Figure::Total;
    else if (field == names.expense)
        figure = Figure::Expense;
    else if (field == names.income)
        figure = Figure::Income;
    else
        return false;
    return true;
}

// The object as the class T when it is one. A summary asks for every cell, hundreds of thousands
// of times, and its objects are nearly always of the class itself, which the type alone tells.
template <class T, class Object> const T* as_kind(const Object& object, const std::type_info& type)
{
    if (type == typeid(T))
        return static_cast<const T*>(&object);
    return dynamic_cast<const T*>(&object);
}

int unknown_value(const std::string& field)
{
    return ov_err_message(OvErrC_MissingObjectType, OV_HERE, "Unknown value %s", field.c_str());
}

} // namespace

FinanceQuery::FinanceQuery()
{
    reset(false);
}

FinanceQuery::FinanceQuery(const FinanceQuery& other) : OvDBStored(other) {}

FinanceQuery& FinanceQuery::operator=(const FinanceQuery& other)
{
    if (this != &other)
        OvDBStored::operator=(other);
    return *this;
}

FinanceQuery::~FinanceQuery() = default;

void FinanceQuery::reset(bool resetBase)
{
    if (resetBase)
        OvQuery::reset(true);
    register_class();
}

std::ostream& FinanceQuery::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    return dump_base(dump, indent);
}

int FinanceQuery::serialise(std::istream* in, std::ostream* out, const std::string&)
{
    try {
        if (ov_err_is_error(serialise_base(in, out, kQueryPrefix)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

void FinanceQuery::set_index(const FinanceSummaryIndex* index)
{
    m_index = index;
}

std::unique_ptr<OvQuery> FinanceQuery::concurrent_copy(const OvDatabase& database) const
{
    if (!m_index || &m_index->get_database() != &database)
        return nullptr;
    // A new query, not a copy: a copy is a change of a stored object, which advances the
    // database's change key. The values read nothing of the query's text.
    auto copy = std::make_unique<FinanceQuery>();
    copy->set_index(m_index);
    return copy;
}

double FinanceQuery::balance(const FinanceDB& db, int accountId, int budgetId) const
{
    if (m_index && &m_index->get_database() == &db)
        return m_index->get_balance(accountId, budgetId, m_dateRange);
    return db.get_balance(accountId, budgetId, Transaction::New, Transaction::New, m_dateRange);
}

void FinanceQuery::money_value(double amount, std::string& value)
{
    double shown = 0.0;
    value = ov_money_to_text(amount, shown);
    give_number(shown);
}

int FinanceQuery::compute_value(OvDatabase* database, const ObjectList& objects,
                                const OvQueryCond& item, std::string& value)
{
    const auto* db = database ? as_kind<FinanceDB>(*database, typeid(*database)) : nullptr;
    if (!db)
        return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Dynamic cast to FinanceDB failed.");
    // The base sets the period and answers its own fields, and variables before the computed
    // ones.
    const int rc = OvQuery::compute_value(database, objects, item, value);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    if (rc == OvErrC_ok)
        return OvErrC_ok;

    const std::string& field = item.get_field();
    const OvDBObject* first = objects.length() > 0 ? objects[0] : nullptr;
    const FieldNames* names = nullptr;
    const std::string* name = nullptr;
    int accountId = OvDBObject::kNoId;
    int budgetId = OvDBObject::kNoId;
    const std::type_info& type = first ? typeid(*first) : typeid(nullptr);
    const Budget* budget =
        first && type != typeid(Account) ? as_kind<Budget>(*first, type) : nullptr;
    const Account* account = first && !budget ? as_kind<Account>(*first, type) : nullptr;
    if (budget) {
        names = &kBudgetFields;
        name = &budget->get_name();
        budgetId = budget->get_id();
    } else if (account) {
        names = &kAccountFields;
        name = &account->get_name();
        accountId = account->get_id();
    }
    if (names) {
        Figure figure = Figure::Total;
        if (field == names->name)
            value = *name;
        else if (figure_named(*names, field, figure))
            money_value(figure_of(figure, balance(*db, accountId, budgetId)), value);
        else
            return unknown_value(field);
        return OvErrC_ok;
    }
    // The whole file has a name and a total, nothing else.
    if (field == kAccountFields.name || field == kBudgetFields.name) {
        value = kTotalName;
        return OvErrC_ok;
    }
    if (field == kAccountFields.total || field == kBudgetFields.total) {
        money_value(balance(*db, OvDBObject::kNoId, OvDBObject::kNoId), value);
        return OvErrC_ok;
    }
    return unknown_value(field);
}

std::ostream& operator<<(std::ostream& out, const FinanceQuery& query)
{
    return query.dump(out, 0);
}

} // namespace Orvalin
