#pragma once

#include "financerecordindex.h"
#include "ovptrarray.h"

#include <map>
#include <string>
#include <vector>

namespace Orvalin {

class Transaction;

// The descriptions and organisations of the transactions, kept with them, so that the dialogs'
// word lists and the auto fill look at no transaction that did not change. Each update compares
// the transactions with those last seen by pointer and counts again only the words of those that
// joined, left or are among the changed the database names; the answers are those of a scan of
// every transaction.
class FinanceWordIndex
{
public:
    FinanceWordIndex() = default;
    // A copy's entries would point into the other's words; a move takes them along.
    FinanceWordIndex(const FinanceWordIndex&) = delete;
    FinanceWordIndex& operator=(const FinanceWordIndex&) = delete;
    FinanceWordIndex(FinanceWordIndex&&) = default;
    FinanceWordIndex& operator=(FinanceWordIndex&&) = default;

    // The index describes the transactions, in their container order, from now on: changed
    // holds every transaction stamped or read anew since the last update.
    void update(const OvPtrArray<Transaction>& transactions,
                std::vector<const Transaction*> changed);
    // Forgets every transaction: the next update reads them all.
    void reset();

    // Every distinct description, sorted by bytes.
    void descriptions(std::vector<std::string>& out) const;
    // The organisations used with the description, sorted, then every other one, sorted.
    void organisations(std::vector<std::string>& out, const std::string& description) const;
    // Of the other transactions with the organisation and type of like (and with exact its
    // description too), the one of the latest time, of equal times the later in container
    // order; null when there is none.
    const Transaction* latest(const Transaction& like, bool exact) const;

private:
    // A text and the number of transactions holding it.
    using Uses = std::map<std::string, int>;
    struct Entry {
        const Transaction* transaction;
        Uses::iterator description;
        Uses::iterator organisation;
        FinanceRecordIndex::TimeKey time;
        char type;
    };

    Entry entry_of(const Transaction* transaction);
    void forget(const Entry& entry);
    static void release(Uses& uses, Uses::iterator use);

    std::vector<Entry> m_entries; // in container order
    Uses m_descriptions;
    Uses m_organisations;
};

} // namespace Orvalin
