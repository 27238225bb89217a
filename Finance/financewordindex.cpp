/*
 * Counts the descriptions and organisations of a list of transactions in two sorted maps and
 * answers the dialogs' questions from those counts. The entry of a transaction holds iterators
 * into both maps, so its words can be released later without reading the transaction. update()
 * forgets and counts entries, noting each description that appears or vanishes, and
 * follow_descriptions() then brings the Qt texts in line. Those texts are either current, read up
 * to m_textsNext, or dropped; read_texts() takes them back to current.
 */
#include "financewordindex.h"

#include "textutils.h"
#include "transaction.h"

#include <algorithm>
#include <cassert>

namespace Orvalin {

namespace {

// Each text put in its place moves those after it: past these many in an update, reading them
// all again is the cheaper.
constexpr std::size_t kFollowedChanges = 32;

} // namespace

void FinanceWordIndex::update(const OvPtrArray<Transaction>& transactions,
                              std::vector<const Transaction*> changed, int count)
{
    std::sort(changed.begin(), changed.end());
    const int described = count < 0 ? transactions.length() : count;
    const auto newCount = static_cast<std::size_t>(described);
    const std::size_t oldCount = m_entries.size();
    // Read in parts, the entries would be moved at each growth.
    m_entries.reserve(static_cast<std::size_t>(transactions.length()));
    const auto at = [&](std::size_t index) { return transactions[static_cast<int>(index)]; };
    // The same transactions at both ends are kept; those between left or joined.
    const FinanceCommonEnds ends = ov_finance_common_ends(
        static_cast<int>(oldCount),
        [this](int i) { return m_entries[static_cast<std::size_t>(i)].transaction; }, transactions,
        described);
    // With A B C D indexed and A X Y D given, both ends are 1 long: B and C are forgotten, X and Y
    // are read, and A and D stay unless they are among the changed.
    const auto prefix = static_cast<std::size_t>(ends.prefix);
    const auto suffix = static_cast<std::size_t>(ends.suffix);
    const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(prefix);
    const auto last = m_entries.begin() + static_cast<std::ptrdiff_t>(oldCount - suffix);
    // forget() goes by the entry's iterators alone, so a transaction that left is not
    // dereferenced. A description whose one holder left and which a joined one brings back falls
    // to 0, is erased and starts again at 1: it counts as gone and as come.
    std::for_each(first, last, [this](const Entry& entry) { forget(entry); });
    std::vector<Entry> joined;
    joined.reserve(newCount - suffix - prefix);
    for (std::size_t index = prefix; index < newCount - suffix; ++index)
        joined.push_back(entry_of(at(index)));
    m_entries.insert(m_entries.erase(first, last), joined.begin(), joined.end());
    const auto kept = [&](std::size_t index) {
        Entry& entry = m_entries[index];
        const Transaction* transaction = entry.transaction;
        if (!std::binary_search(changed.begin(), changed.end(), transaction))
            return;
        // The old words are released while the entry still points at them; its iterators may be
        // invalid until the assignment below replaces them.
        forget(entry);
        entry = entry_of(transaction);
    };
    for (std::size_t index = 0; index < prefix; ++index)
        kept(index);
    for (std::size_t index = newCount - suffix; index < newCount; ++index)
        kept(index);
    // This waits until every entry is counted, and also clears the tallies of this update for the
    // next one.
    follow_descriptions();
    if (count < 0)
        read_texts(-1);
}

void FinanceWordIndex::reset()
{
    m_entries.clear();
    m_descriptions.clear();
    m_organisations.clear();
    m_descriptionOrder.clear();
    drop_texts();
    m_descriptionsCame.clear();
    m_descriptionsGone = 0;
}

void FinanceWordIndex::descriptions(std::vector<std::string>& out) const
{
    out.clear();
    out.reserve(m_descriptions.size());
    for (const auto& use : m_descriptions)
        out.push_back(use.first);
}

void FinanceWordIndex::organisations(std::vector<std::string>& out,
                                     const std::string& description) const
{
    out.clear();
    const auto byText = [](const std::string* a, const std::string* b) { return *a < *b; };
    std::vector<const std::string*> usedWith;
    const auto used = m_descriptions.find(description);
    if (used != m_descriptions.end())
        for (const Entry& entry : m_entries)
            if (entry.description == used)
                usedWith.push_back(&entry.organisation->first);
    std::sort(usedWith.begin(), usedWith.end(), byText);
    // Equal texts share one map node, so comparing pointers is enough: Acme, Zeta, Zeta becomes
    // Acme, Zeta.
    usedWith.erase(std::unique(usedWith.begin(), usedWith.end()), usedWith.end());
    out.reserve(m_organisations.size());
    for (const std::string* organisation : usedWith)
        out.push_back(*organisation);
    for (const auto& use : m_organisations)
        if (!std::binary_search(usedWith.begin(), usedWith.end(), &use.first, byText))
            out.push_back(use.first);
}

const Transaction* FinanceWordIndex::latest(const Transaction& like, bool exact) const
{
    const auto organisation = m_organisations.find(like.get_organisation());
    const auto description = m_descriptions.find(like.get_description());
    if (organisation == m_organisations.end() || (exact && description == m_descriptions.end()))
        return nullptr;
    const char type = like.get_type();
    const Entry* model = nullptr;
    for (const Entry& entry : m_entries) {
        if (entry.transaction == &like || entry.organisation != organisation ||
            entry.type != type || (exact && entry.description != description))
            continue;
        if (!model || model->time <= entry.time)
            model = &entry;
    }
    return model ? model->transaction : nullptr;
}

FinanceWordIndex::Entry FinanceWordIndex::entry_of(const Transaction* transaction)
{
    const auto use = [](Uses& uses, const std::string& text) {
        // A text already there keeps its count, so 1 after the increment means that it is new. Map
        // iterators stay valid while other texts come and go, which is why entries can hold them.
        const auto found = uses.try_emplace(text, 0).first;
        ++found->second;
        return found;
    };
    const auto description = use(m_descriptions, transaction->get_description());
    if (description->second == 1)
        description_came(description);
    return {transaction, description, use(m_organisations, transaction->get_organisation()),
            FinanceRecordIndex::key_of(transaction->get_time()),
            static_cast<char>(transaction->get_type())};
}

void FinanceWordIndex::forget(const Entry& entry)
{
    // A count of 1 makes this the last holder. The texts are told first, because they compare the
    // text in the node that release() then erases.
    if (entry.description->second == 1)
        description_goes(entry.description);
    release(m_descriptions, entry.description);
    release(m_organisations, entry.organisation);
}

void FinanceWordIndex::release(Uses& uses, Uses::iterator use)
{
    if (--use->second == 0)
        uses.erase(use);
}

namespace {

template <class Iterator> bool by_text(const Iterator& a, const Iterator& b)
{
    return a->first < b->first;
}

} // namespace

// Tells whether the text's place lies in the part already read: with m_textsNext at Fuel, Food
// does and Gas does not. Ask it only while the texts are current or being read, as m_textsNext may
// be invalid otherwise.
bool FinanceWordIndex::is_text_read(Uses::iterator use) const
{
    return m_textsCurrent || m_textsNext == m_descriptions.end() || use->first < m_textsNext->first;
}

void FinanceWordIndex::description_came(Uses::iterator use)
{
    // Up to 32 can wait for follow_descriptions(); one more drops the texts, and with both flags
    // false later calls in the update end here too.
    if (!(m_textsCurrent || m_textsRead) || m_descriptionsCame.size() >= kFollowedChanges) {
        drop_texts();
        return;
    }
    // While the texts are read in parts, one still ahead of the reading is read in its turn.
    if (is_text_read(use))
        m_descriptionsCame.push_back(use);
}

void FinanceWordIndex::description_goes(Uses::iterator use)
{
    if (!(m_textsCurrent || m_textsRead) || ++m_descriptionsGone > kFollowedChanges) {
        drop_texts();
        return;
    }
    // The node to be read next is about to be erased, so the reading steps past it. If the same
    // update brings the text back, it counts as read and is put in by follow_descriptions().
    if (!m_textsCurrent && use == m_textsNext) {
        ++m_textsNext;
        return;
    }
    if (!is_text_read(use))
        return;
    // Every description in the order is still held, this one until it is released; one that came
    // in an update belongs to an entry that the update does not forget again.
    const auto at = std::lower_bound(m_descriptionOrder.begin(), m_descriptionOrder.end(), use,
                                     by_text<Uses::iterator>);
    assert(at != m_descriptionOrder.end() && *at == use);
    m_descriptionTexts.removeAt(static_cast<int>(at - m_descriptionOrder.begin()));
    m_descriptionOrder.erase(at);
}

void FinanceWordIndex::follow_descriptions()
{
    if (m_textsCurrent || m_textsRead)
        for (const Uses::iterator use : m_descriptionsCame) {
            const auto at = std::lower_bound(m_descriptionOrder.begin(), m_descriptionOrder.end(),
                                             use, by_text<Uses::iterator>);
            // Text and iterator go in at the same index, the iterator last because its insertion
            // invalidates at. Gas coming to Fuel, Rent lands at 1 in both lists.
            m_descriptionTexts.insert(static_cast<int>(at - m_descriptionOrder.begin()),
                                      ov_to_qstring(use->first));
            m_descriptionOrder.insert(at, use);
        }
    m_descriptionsCame.clear();
    m_descriptionsGone = 0;
}

void FinanceWordIndex::drop_texts()
{
    // A text read or being read may be of a description that is gone: they are read anew.
    m_textsCurrent = false;
    // The order may hold iterators of erased texts from now on; with both flags false it is not
    // looked into before read_texts() clears it.
    m_textsRead = false;
    m_descriptionsCame.clear();
}

bool FinanceWordIndex::read_texts(int most)
{
    if (m_textsCurrent)
        return true;
    if (!m_textsRead) {
        m_descriptionOrder.clear();
        m_descriptionOrder.reserve(m_descriptions.size());
        m_descriptionTexts = QStringList();
        m_descriptionTexts.reserve(static_cast<int>(m_descriptions.size()));
        m_textsNext = m_descriptions.begin();
        m_textsRead = true;
    }
    // With 250 descriptions and a most of 100, two calls return false after 100 and 200 texts, and
    // the third reads the last 50 and returns true.
    for (int read = 0; m_textsNext != m_descriptions.end() && (most < 0 || read < most);
         ++m_textsNext, ++read) {
        m_descriptionOrder.push_back(m_textsNext);
        m_descriptionTexts.append(ov_to_qstring(m_textsNext->first));
    }
    if (m_textsNext != m_descriptions.end())
        return false;
    m_textsRead = false;
    m_textsCurrent = true;
    return true;
}

} // namespace Orvalin
