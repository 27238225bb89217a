#pragma once

#include "ovdbstored.h"
#include "ovquery.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <tuple>

namespace Orvalin {

class FinanceDB;
class FinanceSummaryIndex;

// The query class of the finance summaries. Besides the values every query knows, it computes
// the names and the period balances of accounts, budgets and the whole file: each balance is the
// one FinanceDB::get_balance gives with minimum states 0 over the period of the cell, written
// with two decimals. A row's first object chooses the kind; a row of any other object (the
// database object) or of none is the whole file, which knows only the name and total fields.
// A variable of the first object named like one of these fields is answered by the base first.
class FinanceQuery : public OvDBStored<FinanceQuery, OvQuery>
{
public:
    static constexpr const char* kName = "FinanceQuery";

    // The computed fields, compared exactly.
    static constexpr const char* kAccountName = "AccountName";
    static constexpr const char* kAccountTotal = "AccountTotal";
    static constexpr const char* kAccountExpense = "AccountExpense";
    static constexpr const char* kAccountIncome = "AccountIncome";
    static constexpr const char* kBudgetName = "BudgetName";
    static constexpr const char* kBudgetTotal = "BudgetTotal";
    static constexpr const char* kBudgetExpense = "BudgetExpense";
    static constexpr const char* kBudgetIncome = "BudgetIncome";
    // The name field's value on the row of the whole file.
    static constexpr const char* kTotalName = "TOTAL";

    FinanceQuery();
    // A copy is a query of the same text; it answers from no index.
    FinanceQuery(const FinanceQuery& other);
    FinanceQuery& operator=(const FinanceQuery& other);
    ~FinanceQuery() override;

    // Nothing of its own is compared or stored: the query part is all there is.
    auto stored_members() const { return std::tie(); }

    // With resetBase the query part is reset too; the class stays registered.
    void reset(bool resetBase);

    std::ostream& dump(std::ostream& out, int indent) const override;
    // The query part under the prefix "OvQuery", whatever prefix the caller gives.
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;

    // While an index of the database being run over is set, balances come from it instead of a
    // scan of every transaction per cell; the caller keeps it alive and unchanged meanwhile.
    // Null goes back to the scan.
    void set_index(const FinanceSummaryIndex* index);

    // A database that is not a FinanceDB is an error; a field name that is no finance field for
    // the row's first object is a severity-1 message "Unknown value <name>".
    int compute_value(OvDatabase* database, const ObjectList& objects, const OvQueryCond& item,
                      std::string& value) override;
    // A query answering from the same index, while it is one of this database: the index answers
    // several threads at once, the scan does not.
    std::unique_ptr<OvQuery> concurrent_copy(const OvDatabase& database) const override;

private:
    // The balance of the account, the budget (a negative id: any) or the file over the period
    // of the cell being computed.
    double balance(const FinanceDB& db, int accountId, int budgetId) const;
    // The amount's text as the value, its number given to the cell.
    void money_value(double amount, std::string& value);

    const FinanceSummaryIndex* m_index = nullptr;
};

// The query's debug dump.
std::ostream& operator<<(std::ostream& out, const FinanceQuery& query);

} // namespace Orvalin
