#pragma once

#include "account.h"
#include "budget.h"
#include "ovdatabase.h"
#include "ovdateslot.h"
#include "ovdbfactory.h"
#include "ovptrarray.h"
#include "transaction.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvalin {

class FinanceRecordIndex;
class FinanceRecordSums;
class FinanceSummaryIndex;
class FinanceWordIndex;
class OvQueryResult;

// The database of one finance file: accounts, budgets and transactions in the containers "A",
// "B" and "T" of the database object. Opening, saving, the journal, undo and commits are the
// object database's; none of the operations here commits, the calling window does.
class FinanceDB : public OvDatabase, public OvDBFactory<FinanceDB>
{
public:
    static constexpr const char* kTransactionTag = "T";
    static constexpr const char* kAccountTag = "A";
    static constexpr const char* kBudgetTag = "B";
    static constexpr const char* kAppType = "OrvalinFinance";
    static constexpr const char* kExtension = ".ovf";
    // An account balances when its balance is at most this far from zero.
    static constexpr double kClosingTolerance = 1e-6;
    // In the order the windows offer them.
    static const std::vector<std::string>& summary_breakdowns();
    static const std::vector<std::string>& summary_report_types();

    FinanceDB();
    FinanceDB(const FinanceDB& other);
    FinanceDB& operator=(const FinanceDB& other);
    ~FinanceDB() override;
    bool operator==(const FinanceDB& other) const;

    // create names the file creation; a new pooled database is OvDBFactory<FinanceDB>::create().
    using OvDatabase::create;

    std::ostream& dump(std::ostream& out, int indent) const override;
    // A save reads its file back into one of these.
    OvDatabase* create_database(const std::string& appType) override;

    // The new record is added without a commit. The database owns it from the call on, whatever
    // fails; after a serious failure out is null, since the record may be gone.
    int create_account(Account*& out);
    int create_budget(Budget*& out);
    int create_transaction(Transaction*& out, char type);

    // Lookups by id, by position in container order (null outside 0 ... count - 1) and by exact
    // name (the first in container order). An id of another kind of record gives null.
    int get_account_count() const;
    Account* get_account_at(int index) const;
    Account* get_account(int id) const;
    Account* find_account(const std::string& name) const;
    const std::string& get_account_name(int id) const;
    int find_account_id(const std::string& name) const;
    // No transaction names the id as its from or to account; budget sides are not looked at.
    bool is_account_unused(int id) const;
    int get_budget_count() const;
    Budget* get_budget_at(int index) const;
    Budget* get_budget(int id) const;
    Budget* find_budget(const std::string& name) const;
    const std::string& get_budget_name(int id) const;
    int find_budget_id(const std::string& name) const;
    // No transaction names the id as its from or to budget; account sides are not looked at.
    bool is_budget_unused(int id) const;
    int get_transaction_count() const;
    Transaction* get_transaction(int id) const;
    Transaction* get_transaction_at(int index) const;
    // Moves whenever an account, a budget or a transaction joins, leaves or moves in its list;
    // with the main change counter it tells whether what was derived from the records still holds.
    std::uint64_t get_record_changes() const;

    // The sum of the amounts reaching minus those leaving the account and the budget (a negative
    // id: any), counting a side only when the state for the id is at least the minimum. With both
    // ids negative only sides holding an account and a budget count, so transfers do not. The
    // period bounds are inclusive on the transaction time; a zero-length period is all time.
    double get_balance(int accountId, int budgetId, int minAccountState, int minBudgetState,
                       const OvDateSlot& period) const;
    // Whether get_balance counts every transaction over the period, whatever its time.
    static bool is_all_time(const OvDateSlot& period);
    // The all-time balance of every account and every budget, by id, as get_balance gives it
    // with the minimum state for the record: the account and budget lists in one pass.
    void get_all_balances(int minState, std::unordered_map<int, double>& accounts,
                          std::unordered_map<int, double>& budgets) const;
    // Every side holding the account is Locked and the balance is within the tolerance.
    bool can_close_account(int accountId) const;
    // Every side holding the budget is Locked, whatever the balance.
    bool can_close_budget(int budgetId) const;
    // Cleared sides holding the id become Locked; New ones stay.
    int lock_account_transactions(int accountId);
    int lock_budget_transactions(int budgetId);

    // The transactions holding the id with a state at most maxState into the unmanaged out,
    // ascending by time (sortMode 1: by the clear time of the side holding the id), equal ones
    // in container order. A managed out is refused and left as it was.
    int get_transactions(int id, int maxState, int sortMode, OvPtrArray<Transaction>& out) const;
    // The id of the first transaction after afterId (from the start when afterId is negative or
    // unknown) matching the text; -1 when none. Does not wrap around.
    int find_next_transaction(const std::string& text, int afterId) const;
    // Completes a transaction being entered from the latest other one with the same texts and
    // type (or only the same organisation and type): the amount when exact and still 0, and the
    // sides that are unset (all of them while undated), skipping closed records.
    int auto_fill(Transaction* transaction);
    // Every transaction with the old text takes the new, whatever its states; each is stamped.
    int rename_description(const std::string& oldText, const std::string& newText);
    int rename_organisation(const std::string& oldText, const std::string& newText);
    // The distinct descriptions, sorted by bytes.
    void get_description_list(std::vector<std::string>& out) const;
    // The same as the toolkit's texts, shared with the index that keeps them: a dialog's word
    // list takes it at no cost on a large file.
    QStringList get_description_texts() const;
    // The organisations used with the description, sorted, then every other one, sorted.
    void get_organisation_list(std::vector<std::string>& out, const std::string& description) const;

    // From the earliest to the latest valid transaction time; both dates null when none has one.
    OvDateSlot get_transaction_span() const;
    // The breakdown that suits the span: "Daily" under 100 days, "Weekly" under 1000, else
    // "Monthly to today".
    std::string get_default_period() const;
    // The query text of a summary: one row per account (or budget; id -1: all of them, the
    // database object's id: the whole file) and one column per period of the breakdown, each
    // cell the record's total, expenses or income in that period. An unknown breakdown is
    // "Yearly to today", an unknown report type "Total". Empty for a file without dated
    // transactions. Reaching back to the first transaction is bounded: a date text that stops
    // moving earlier is a severity-1 message.
    int write_summary_query(bool accounts, int id, const std::string& reportType,
                            const std::string& breakdown, std::string& text) const;
    // Runs the summary's query into result, each balance cell taken from an index built once
    // for the run. A file without dated transactions empties result; a failure (more periods
    // than a table holds among them) keeps what result held.
    int build_summary(bool accounts, int id, const std::string& reportType,
                      const std::string& breakdown, OvQueryResult* result);

    // The record a dialog edits, whose changes the user has not confirmed yet; kNoId when no
    // dialog is open. The windows show only what is confirmed: while one is set, they keep what
    // they show. Not copied: it belongs to the dialog of this database.
    int get_unconfirmed_record() const;
    void set_unconfirmed_record(int id);

    // What the balances, lists and summaries are read from, up to date with every transaction.
    const FinanceRecordIndex& record_index() const;
    // Whether record_index() answers without reading a transaction.
    bool is_record_index_current() const;
    // Reads at most most more transactions into the record index (all when negative), so that a
    // large file's are read in parts between the user's input: the first screen's balances and
    // span come from one quick pass meanwhile. True once the index is current.
    bool read_records(int most) const;
    // The descriptions and organisations the dialogs offer and fill from, likewise up to date.
    const FinanceWordIndex& word_index() const;
    // The accounts and budgets the most transactions name, at most count of them, with their
    // counts: the most named first, equal counts by id.
    std::vector<std::pair<int, std::size_t>> get_largest_records(std::size_t count) const;
    // Makes the summary series of the account or budget as its first summary would, so that
    // that summary finds it made; one already made is only looked up.
    void prepare_summary(int id) const;
    // Whether the account's or budget's summary series is made for the transactions as they are
    // now, so that prepare_summary would only look it up.
    bool is_summary_prepared(int id) const;
    // Whether word_index() answers without reading a transaction.
    bool is_word_index_current() const;
    // Counts the words of at most most more transactions than the index describes (all when
    // negative), so that a large file's are counted in parts between the user's input; true
    // once the index is current.
    bool count_words(int most) const;

private:
    friend class FinanceSummaryIndex; // made of the record index
    struct Impl;
    void register_containers();
    // The record index reads every transaction once and follows each change; the summaries'
    // index is made of it.
    const FinanceSummaryIndex& summary_index() const;
    // The balances and the span of one quick pass, while the record index is not read whole;
    // null once it is.
    const FinanceRecordSums* first_screen_sums() const;
    // The transactions stamped or read in place after the counter value, repeats allowed; false
    // when the database no longer knows that far back.
    bool changed_transactions(OvUpdateStamp since, std::vector<const Transaction*>& changed) const;
    // The summary's query text once the first transaction time is known.
    int write_summary_text(const OvDate& first, bool accounts, int id,
                           const std::string& reportType, const std::string& breakdown,
                           std::string& text) const;
    const OvPtrArray<Transaction>& transactions() const;

    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
