#include "financelistqt.h"

#include "financemoney.h"
#include "ovdatabase.h"
#include "textutils.h"
#include "transaction.h"
#include "transactionqt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QList>
#include <QMetaObject>
#include <QPoint>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Orvalin {

namespace {

// A row taken out of the list or put in costs a move of every row after it: up to this many rows
// (or an eighth of the list) go and come in place, more are taken out of the list with the rows
// kept, written and put back at once.
constexpr std::size_t kInPlaceRows = 64;

// The lists whose rows are kept with their items out of the list: the one shown before, to go
// back to, and one more written ahead.
constexpr std::size_t kKeptLists = 2;

// Transactions lie scattered over the heap: each one's memory is asked for this many rows ahead
// of its row, enough to cover the wait for one.
constexpr std::size_t kPrefetchRows = 8;

constexpr const char* kDateFormat = "%d-%b-%Y";
constexpr int kAmountAlignment = Qt::AlignRight | Qt::AlignVCenter;

QString money_text(double amount)
{
    return ov_to_qstring("$" + ov_money_to_text(amount));
}

// The first and the last row the columns are sized to: those in view, and around them as many as
// make kOvFinanceSampleRows, centred on them where the list allows.
std::pair<int, int> sampled_rows(const QTreeWidget& list)
{
    const int count = list.topLevelItemCount();
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    const QModelIndex bottom = list.indexAt(QPoint(0, list.viewport()->height() - 1));
    const int first = top.isValid() ? top.row() : 0;
    const int last = bottom.isValid() ? bottom.row() : count - 1;
    const int size = std::min(count, std::max(kOvFinanceSampleRows, last - first + 1));
    const int start = std::clamp(first - (size - (last - first + 1)) / 2, 0, count - size);
    return {start, start + size - 1};
}

// The view lays out its scroll bars and its viewport after a change of its rows or its columns'
// widths only once the event loop comes back to it; until then a row scrolled to the bottom edge
// falls out of view when a scroll bar comes.
void settle_geometry(QTreeWidget& list)
{
    // The window's layouts give the list its size: a pane beside it may have grown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The scroll ranges of the rows and columns as they are now, then the scroll bars and the
    // viewport those ranges ask for.
    QMetaObject::invokeMethod(&list, "updateGeometries", Qt::DirectConnection);
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(&list, &layout);
}

} // namespace

void ov_finance_size_columns(QTreeWidget& list)
{
    const int count = list.topLevelItemCount();
    QHeaderView& header = *list.header();
    const QAbstractItemModel& model = *list.model();
    list.ensurePolished();
    const auto [first, last] = count > 0 ? sampled_rows(list) : std::pair<int, int>(0, -1);
    // The column the tree's lines are drawn in is as wide again as the indentation of a top-level
    // row, as the view measures it.
    const int treeColumn = list.treePosition() >= 0 ? list.treePosition() : header.logicalIndex(0);
    const int indent = list.rootIsDecorated() ? list.indentation() : 0;
    for (int column = 0; column < FinanceListItem::kColumnCount; ++column) {
        int width = header.isHidden() ? 0 : header.sectionSizeHint(column);
        for (int row = first; row <= last; ++row) {
            auto* item = static_cast<FinanceListItem*>(list.topLevelItem(row));
            width = std::max(width, item->cell_width(column, [&] {
                return list.sizeHintForIndex(model.index(row, column)).width();
            }) + (column == treeColumn ? indent : 0));
        }
        header.resizeSection(column, width);
    }
}

void ov_finance_scroll_to(QTreeWidget& list, QTreeWidgetItem* row)
{
    list.scrollToItem(row);
    ov_finance_size_columns(list);
    settle_geometry(list);
    list.scrollToItem(row);
}

int FinanceListSide::direction(const Transaction& t) const
{
    if ((account >= 0 && t.get_to_account() == account) ||
        (budget >= 0 && t.get_to_budget() == budget))
        return 1;
    if ((account >= 0 && t.get_from_account() == account) ||
        (budget >= 0 && t.get_from_budget() == budget))
        return -1;
    return 0;
}

void FinanceListSide::make_rows(const OvPtrArray<Transaction>& transactions, double start,
                                std::optional<int> carriedOverId, bool newestFirst,
                                const std::function<bool(const Transaction&)>& keep,
                                std::vector<FinanceListRow>& rows,
                                std::vector<const Transaction*>& shown) const
{
    const auto count = static_cast<std::size_t>(transactions.length());
    rows.clear();
    shown.clear();
    rows.reserve(count + 1);
    shown.reserve(count + 1);
    if (carriedOverId) {
        rows.push_back({*carriedOverId, 0, start});
        shown.push_back(nullptr);
    }
    OvMoneySum balance;
    balance.add(start);
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = [&transactions](std::size_t index) {
            return transactions[static_cast<int>(index)];
        };
        if (i + kPrefetchRows < count && at(i + kPrefetchRows) != nullptr)
            at(i + kPrefetchRows)->prefetch_values();
        const Transaction* t = at(i);
        if (t == nullptr || !keep(*t))
            continue;
        if (const int way = direction(*t))
            balance.add(way > 0 ? t->get_amount() : -t->get_amount());
        rows.push_back({t->get_id(), t->get_last_update(), balance.value()});
        shown.push_back(t);
    }
    if (newestFirst) {
        std::reverse(rows.begin(), rows.end());
        std::reverse(shown.begin(), shown.end());
    }
}

namespace {

// The count of columns an item tells (columnCount) is that of the values its base holds, and the
// list's model tells its view of a changed item over those columns only: none without. Every row
// shares the values of this one, which a copy takes without making its own.
const QTreeWidgetItem& six_columns()
{
    static const QTreeWidgetItem item = [] {
        QTreeWidgetItem made;
        made.setData(FinanceListItem::kBalanceColumn, Qt::TextAlignmentRole, kAmountAlignment);
        return made;
    }();
    return item;
}

} // namespace

FinanceListItem::FinanceListItem() : QTreeWidgetItem(six_columns())
{
    m_widths.fill(kUnmeasured);
}

void FinanceListItem::set(int id, const Transaction* t, const FinanceListSide& side,
                          const QtData& icons, double running, bool tell)
{
    m_id = id;
    m_running = running;
    m_way = t != nullptr ? side.direction(*t) : 0;
    m_dated = t != nullptr;
    m_date = t != nullptr ? t->get_time() : OvDate();
    m_amount = t != nullptr ? t->get_amount() : 0.0;
    if (t != nullptr)
        t->write_display_text(m_details);
    else
        m_details.assign("Balance Carried Over");
    m_icon = m_way != 0 ? icons.get_icon(t->get_state(side.id())) : QIcon();
    m_widths.fill(kUnmeasured);
    changed(tell);
}

void FinanceListItem::set_running(double running, bool tell)
{
    m_running = running;
    m_widths[kBalanceColumn] = kUnmeasured;
    changed(tell);
}

void FinanceListItem::changed(bool tell)
{
    if (tell && treeWidget() != nullptr)
        emitDataChanged();
}

QVariant FinanceListItem::data(int column, int role) const
{
    switch (role) {
    case Qt::UserRole:
        if (column == kStateColumn)
            return m_id;
        break;
    case Qt::DecorationRole:
        if (column == kStateColumn)
            return m_icon;
        break;
    case Qt::TextAlignmentRole:
        if (column >= kDebitColumn && column <= kBalanceColumn)
            return kAmountAlignment;
        break;
    case Qt::DisplayRole:
    case Qt::EditRole: {
        // A negative amount shows in the other column, with its sign.
        const bool credit = (m_way > 0) == (m_amount >= 0);
        switch (column) {
        case kDateColumn:
            return m_dated ? ov_to_qstring(m_date.format(kDateFormat)) : QString();
        case kDetailsColumn:
            return ov_to_qstring(m_details);
        case kDebitColumn:
            return m_way != 0 && !credit ? money_text(m_amount) : QString();
        case kCreditColumn:
            return m_way != 0 && credit ? money_text(m_amount) : QString();
        case kBalanceColumn:
            return money_text(m_running);
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QTreeWidgetItem::data(column, role);
}

void FinanceListRows::show(QTreeWidget& list, const OvDatabase& db,
                           const FinanceListContext& context, std::vector<FinanceListRow> rows,
                           const std::vector<const Transaction*>& shown,
                           const FinanceListSide& side, const QtData& icons)
{
    // Every item of these lists is one of this class's.
    // Every row is written quietly: outside the list, or in it with the view told once after.
    const auto write = [&](QTreeWidgetItem& item, std::size_t index, bool runningOnly) {
        auto& row = static_cast<FinanceListItem&>(item);
        if (runningOnly)
            row.set_running(rows[index].running, false);
        else
            row.set(rows[index].id, shown[index], side, icons, rows[index].running, false);
    };
    keep_or_take_back(list, context, rows.size());
    std::vector<FinanceListRow>& had = m_shown.rows;
    // The transactions an undo or a redo read anew keep their stamps.
    std::vector<int> read;
    const bool readKnown = db.read_in_place_since(m_shown.written, read);
    std::sort(read.begin(), read.end());
    m_shown.written = OvUpdateCounter::get_main_counter(false);
    const std::size_t oldCount = had.size();
    const std::size_t newCount = rows.size();
    const bool same = readKnown && m_shown.context == context &&
                      static_cast<std::size_t>(list.topLevelItemCount()) == oldCount;
    // The rows of the same transactions at both ends are kept; those between are made anew.
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    if (same) {
        const std::size_t common = std::min(oldCount, newCount);
        while (prefix < common && had[prefix].id == rows[prefix].id)
            ++prefix;
        while (suffix < common - prefix &&
               had[oldCount - 1 - suffix].id == rows[newCount - 1 - suffix].id)
            ++suffix;
    }
    const std::size_t newEnd = newCount - suffix;
    const auto old_index = [&](std::size_t index) {
        return index < prefix ? index : index - newCount + oldCount;
    };
    // Whether a kept row is written whole (changed) or its balance alone (moved).
    const auto changed = [&](std::size_t index) {
        return had[old_index(index)].stamp != rows[index].stamp ||
               std::binary_search(read.begin(), read.end(), rows[index].id);
    };
    const auto moved = [&](std::size_t index) {
        return had[old_index(index)].running != rows[index].running;
    };
    // The rows that go or come between the kept ends; a row taken out or put in moves every row
    // after it in the list's model.
    const std::size_t moves = (oldCount - prefix - suffix) + (newEnd - prefix);
    if (same && moves <= std::max(kInPlaceRows, newCount / 8)) {
        for (std::size_t gone = prefix; gone < oldCount - suffix; ++gone)
            keep_item(list.takeTopLevelItem(static_cast<int>(prefix)));
        QList<QTreeWidgetItem*> added;
        for (std::size_t index = prefix; index < newEnd; ++index) {
            QTreeWidgetItem* item = take_item();
            write(*item, index, false);
            added.append(item);
        }
        list.insertTopLevelItems(static_cast<int>(prefix), added);
        // A row written in the list tells its model, which finds the row's place by a search
        // once the rows before it moved, and the view, which asks the row's size again: a change
        // early in a long list moves the balance of every row after it. The rows are written
        // quietly and the view is told once; its rows keep their one height.
        bool written = false;
        for (std::size_t index = 0; index < newCount; ++index) {
            if (index >= prefix && index < newEnd)
                continue;
            QTreeWidgetItem& item = *list.topLevelItem(static_cast<int>(index));
            if (changed(index))
                write(item, index, false);
            else if (moved(index))
                write(item, index, true);
            else
                continue;
            written = true;
        }
        if (written)
            list.viewport()->update();
    } else {
        // Items outside a list are written without a signal each.
        const QList<QTreeWidgetItem*> old = list.invisibleRootItem()->takeChildren();
        // The items of the rows that went, or of every row for another context.
        int spare = same ? static_cast<int>(prefix) : 0;
        const int spareEnd = same ? static_cast<int>(oldCount - suffix) : old.size();
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<int>(newCount));
        for (std::size_t index = 0; index < newCount; ++index) {
            if (index + kPrefetchRows < newCount && shown[index + kPrefetchRows] != nullptr)
                shown[index + kPrefetchRows]->prefetch_values();
            QTreeWidgetItem* item = nullptr;
            if (index < prefix || index >= newEnd) {
                item = old[static_cast<int>(old_index(index))];
                if (changed(index))
                    write(*item, index, false);
                else if (moved(index))
                    write(*item, index, true);
            } else {
                item = spare < spareEnd ? old[spare++] : take_item();
                write(*item, index, false);
            }
            items.append(item);
        }
        for (; spare < spareEnd; ++spare)
            keep_item(old[spare]);
        list.addTopLevelItems(items);
    }
    had = std::move(rows);
    m_shown.context = context;
}

void FinanceListRows::keep_or_take_back(QTreeWidget& list, const FinanceListContext& context,
                                        std::size_t newCount)
{
    if (keeps(context)) {
        take_back(list, context);
        return;
    }
    // The rows kept longest serve as spare items until those cover the new rows.
    while (m_spare.size() < newCount && !m_away.empty())
        release_from(m_away.size() - 1);
    if (m_spare.size() >= newCount)
        keep_shown(list);
}

bool FinanceListRows::keeps(const FinanceListContext& context) const
{
    return m_shown.context == context ||
           std::any_of(m_away.begin(), m_away.end(),
                       [&](const Written& kept) { return kept.context == context; });
}

void FinanceListRows::take_back(QTreeWidget& list, const FinanceListContext& context)
{
    const auto back = std::find_if(m_away.begin(), m_away.end(),
                                   [&](const Written& kept) { return kept.context == context; });
    if (m_shown.context == context || back == m_away.end())
        return;
    Written kept = std::move(*back);
    m_away.erase(back);
    keep_shown(list);
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(kept.items.size()));
    for (auto& item : kept.items)
        items.append(item.release());
    list.addTopLevelItems(items);
    kept.items.clear();
    m_shown = std::move(kept);
}

void FinanceListRows::keep_shown(QTreeWidget& list)
{
    if (!m_shown.context)
        return;
    Written leaving{m_shown.context, std::move(m_shown.rows), m_shown.written, {}};
    for (QTreeWidgetItem* item : list.invisibleRootItem()->takeChildren())
        leaving.items.emplace_back(item);
    m_shown = Written();
    m_away.insert(m_away.begin(), std::move(leaving));
    if (m_away.size() > kKeptLists)
        release_from(kKeptLists);
}

bool FinanceListRows::write_ahead(const FinanceListContext& context,
                                  std::vector<FinanceListRow> rows,
                                  const std::vector<const Transaction*>& shown,
                                  const FinanceListSide& side, const QtData& icons)
{
    if (keeps(context) || m_spare.size() < rows.size() || m_away.size() >= kKeptLists)
        return false;
    Written made{context, {}, OvUpdateCounter::get_main_counter(false), {}};
    made.items.reserve(rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (index + kPrefetchRows < rows.size() && shown[index + kPrefetchRows] != nullptr)
            shown[index + kPrefetchRows]->prefetch_values();
        auto* item = static_cast<FinanceListItem*>(take_item());
        item->set(rows[index].id, shown[index], side, icons, rows[index].running, false);
        made.items.emplace_back(item);
    }
    made.rows = std::move(rows);
    m_away.push_back(std::move(made));
    return true;
}

std::size_t FinanceListRows::kept_items() const
{
    std::size_t items = m_spare.size();
    for (const Written& away : m_away)
        items += away.items.size();
    return items;
}

void FinanceListRows::release_from(std::size_t index)
{
    for (std::size_t away = index; away < m_away.size(); ++away)
        for (auto& item : m_away[away].items)
            m_spare.push_back(std::move(item));
    m_away.erase(m_away.begin() + static_cast<std::ptrdiff_t>(index), m_away.end());
}

void FinanceListRows::clear(QTreeWidget& list)
{
    for (QTreeWidgetItem* item : list.invisibleRootItem()->takeChildren())
        keep_item(item);
    m_shown.rows.clear();
    m_shown.context.reset();
}

bool FinanceListRows::prepare(std::size_t rows, std::size_t most)
{
    const std::size_t have = m_shown.rows.size() + kept_items();
    if (have >= rows)
        return true;
    const std::size_t made = std::min(most, rows - have);
    m_spare.reserve(m_spare.size() + made);
    for (std::size_t i = 0; i < made; ++i)
        m_spare.emplace_back(new FinanceListItem);
    return have + made >= rows;
}

QTreeWidgetItem* FinanceListRows::take_item()
{
    if (m_spare.empty())
        return new FinanceListItem;
    QTreeWidgetItem* item = m_spare.back().release();
    m_spare.pop_back();
    return item;
}

void FinanceListRows::keep_item(QTreeWidgetItem* item)
{
    m_spare.emplace_back(item);
}

} // namespace Orvalin
