#pragma once

#include <cstddef>
#include <memory>

namespace Orvalin {

class FinanceDB;
class OvDate;
class OvDateSlot;

// The balances of one period summary without a scan of every transaction per cell. For an
// account, a budget or the whole file it keeps the times of the transaction sides that count for
// it (as FinanceDB::get_balance counts them with minimum states 0) in time order, with running
// sums: a period's balance is then two binary searches. Each is made when a summary first asks for
// it, from the database's record index, so that a summary of one record after a change sorts that
// record's sides alone and no pass over every transaction is made for it. The sums are exact
// whole cents when every amount is a whole number of cents, and double-double sums otherwise, so
// that a balance written with two decimals reads as the scan's.
//
// It describes the database as its record index does when asked: FinanceDB brings that index up to
// date once a transaction changed, and then this one, before it asks.
class FinanceSummaryIndex
{
public:
    explicit FinanceSummaryIndex(const FinanceDB& db);
    FinanceSummaryIndex(const FinanceSummaryIndex&) = delete;
    FinanceSummaryIndex& operator=(const FinanceSummaryIndex&) = delete;
    ~FinanceSummaryIndex();

    // Follows the record index once it changed: a series is made again only when the
    // transactions of its record changed, and the series of records no transaction names any
    // more go. Called before summaries ask. A series made just before the record index followed
    // a change takes the sides of the transactions read anew out and puts them in where a making
    // would, and adds the sums again from the first place changed: its balances are the
    // making's to the last bit. It is made again after a reading of every transaction (more
    // changed than the record index follows, or the database no longer knew what), or when the
    // sums change their kind.
    void read();

    const FinanceDB& get_database() const;
    // The earliest valid transaction time, as FinanceDB::get_transaction_span starts; the null
    // date when no transaction has one.
    const OvDate& get_span_start() const;
    // The latest valid transaction time, as the span ends; the null date when none has one.
    const OvDate& get_span_end() const;
    // What get_balance gives with minimum states 0: of the account when accountId is 0 or more,
    // else of the budget when budgetId is, else of the whole file. Both ids given is no case of
    // a summary; the database's scan answers it. Several threads may ask at once, while the
    // database and its record index stay as they are.
    double get_balance(int accountId, int budgetId, const OvDateSlot& period) const;
    // Whether the series get_balance sums for the account or budget is made for the record
    // index as it is: get_balance then only sums it.
    bool is_made(int accountId, int budgetId) const;
    // How many series were made over all their sides rather than followed in place.
    std::size_t get_makings() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Orvalin
