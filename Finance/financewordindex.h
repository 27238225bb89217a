#pragma once

#include "financerecordindex.h"
#include "ovptrarray.h"

#include <QStringList>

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
    // holds every transaction stamped or read anew since the last update. With a count it
    // describes only the first count of them, and a later update reads on from there.
    void update(const OvPtrArray<Transaction>& transactions,
                std::vector<const Transaction*> changed, int count = -1);
    // How many transactions the index describes.
    int count() const { return static_cast<int>(m_entries.size()); }
    // An update with a count leaves the texts to this: it reads at most most of them (all when
    // negative), and is true once description_texts() holds every description.
    bool read_texts(int most);
    // Forgets every transaction: the next update reads them all.
    void reset();

    // Every distinct description, sorted by bytes.
    void descriptions(std::vector<std::string>& out) const;
    // The same, kept as the toolkit's texts from one update to the next: a dialog's word list
    // shares it instead of copying a large file's every description at its open.
    const QStringList& description_texts() const { return m_descriptionTexts; }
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
    // The texts follow the descriptions, also while they are read in parts: a few that came or
    // went are put in their place, more are read again from the descriptions.
    bool is_text_read(Uses::iterator use) const;
    void description_came(Uses::iterator use);
    void description_goes(Uses::iterator use);
    void follow_descriptions();
    void drop_texts();

    std::vector<Entry> m_entries; // in container order
    Uses m_descriptions;
    Uses m_organisations;
    // While m_textsCurrent, the descriptions in their order, each at its text's place; while
    // m_textsRead, those before m_textsNext.
    std::vector<Uses::iterator> m_descriptionOrder;
    QStringList m_descriptionTexts;
    bool m_textsCurrent = false;
    bool m_textsRead = false;
    Uses::iterator m_textsNext;
    // The descriptions that came in this update, not yet in the texts; their count and that of
    // those gone.
    std::vector<Uses::iterator> m_descriptionsCame;
    std::size_t m_descriptionsGone = 0;
};

} // namespace Orvalin
