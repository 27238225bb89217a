#include "financelistqt.h"

#include "ovdatabase.h"

#include <QList>

#include <algorithm>
#include <utility>

namespace Orvalin {

namespace {

// An item written in the list costs a signal of its model and a row changed there costs a move
// of every row after it: up to this many rows (or an eighth of the list) are changed in place,
// more are taken out of the list, written and put back at once.
constexpr std::size_t kInPlaceRows = 64;

} // namespace

bool FinanceListRows::show(QTreeWidget& list, const OvDatabase& db,
                           const FinanceListContext& context, std::vector<FinanceListRow> rows,
                           const Write& write)
{
    // The transactions an undo or a redo read anew keep their stamps.
    std::vector<int> read;
    const bool readKnown = db.read_in_place_since(m_written, read);
    std::sort(read.begin(), read.end());
    m_written = OvUpdateCounter::get_main_counter(false);
    const std::size_t oldCount = m_rows.size();
    const std::size_t newCount = rows.size();
    const bool same = readKnown && m_context == context &&
                      static_cast<std::size_t>(list.topLevelItemCount()) == oldCount;
    // The rows of the same transactions at both ends are kept; those between are made anew.
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    if (same) {
        const std::size_t common = std::min(oldCount, newCount);
        while (prefix < common && m_rows[prefix].id == rows[prefix].id)
            ++prefix;
        while (suffix < common - prefix &&
               m_rows[oldCount - 1 - suffix].id == rows[newCount - 1 - suffix].id)
            ++suffix;
    }
    const std::size_t newEnd = newCount - suffix;
    const auto old_index = [&](std::size_t index) {
        return index < prefix ? index : index - newCount + oldCount;
    };
    // Whether a kept row is written whole (changed) or its balance alone (moved).
    const auto changed = [&](std::size_t index) {
        return m_rows[old_index(index)].stamp != rows[index].stamp ||
               std::binary_search(read.begin(), read.end(), rows[index].id);
    };
    const auto moved = [&](std::size_t index) {
        return m_rows[old_index(index)].running != rows[index].running;
    };
    std::size_t writes = (oldCount - prefix - suffix) + (newEnd - prefix);
    for (std::size_t index = 0; same && index < newCount; ++index)
        if ((index < prefix || index >= newEnd) && (changed(index) || moved(index)))
            ++writes;
    if (same && writes <= std::max(kInPlaceRows, newCount / 8)) {
        for (std::size_t gone = prefix; gone < oldCount - suffix; ++gone)
            delete list.takeTopLevelItem(static_cast<int>(prefix));
        QList<QTreeWidgetItem*> added;
        for (std::size_t index = prefix; index < newEnd; ++index) {
            auto* item = new QTreeWidgetItem;
            write(*item, rows[index], index, false);
            added.append(item);
        }
        list.insertTopLevelItems(static_cast<int>(prefix), added);
        for (std::size_t index = 0; index < newCount; ++index) {
            if (index >= prefix && index < newEnd)
                continue;
            QTreeWidgetItem& item = *list.topLevelItem(static_cast<int>(index));
            if (changed(index))
                write(item, rows[index], index, false);
            else if (moved(index))
                write(item, rows[index], index, true);
        }
    } else {
        // Items outside a list are written without a signal each.
        const QList<QTreeWidgetItem*> old = list.invisibleRootItem()->takeChildren();
        // The items of the rows that went, or of every row for another context.
        int spare = same ? static_cast<int>(prefix) : 0;
        const int spareEnd = same ? static_cast<int>(oldCount - suffix) : old.size();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<int>(newCount));
        for (std::size_t index = 0; index < newCount; ++index) {
            QTreeWidgetItem* item = nullptr;
            if (index < prefix || index >= newEnd) {
                item = old[static_cast<int>(old_index(index))];
                if (changed(index))
                    write(*item, rows[index], index, false);
                else if (moved(index))
                    write(*item, rows[index], index, true);
            } else {
                item = spare < spareEnd ? old[spare++] : new QTreeWidgetItem;
                write(*item, rows[index], index, false);
            }
            items.append(item);
        }
        for (; spare < spareEnd; ++spare)
            delete old[spare];
        list.addTopLevelItems(items);
    }
    m_rows = std::move(rows);
    const bool anew = !(m_context == context);
    m_context = context;
    return anew;
}

void FinanceListRows::clear(QTreeWidget& list)
{
    list.clear();
    m_rows.clear();
    m_context.reset();
}

} // namespace Orvalin
