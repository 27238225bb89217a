#pragma once

#include "ovdate.h"
#include "ovptrarray.h"
#include "ovupdatecounter.h"

#include <QIcon>
#include <QString>
#include <QTreeWidget>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Orvalin {

class OvDatabase;
class QtData;
class Transaction;

// A transaction list's columns are sized to the rows in view and as many around them as make this
// many rows: a scroll near them finds their cells whole, and measuring every row of a long list
// would cost more than filling it.
constexpr int kOvFinanceSampleRows = 200;

// Sizes the columns of a transaction list, every item of which is a FinanceListItem, to the cells
// of those rows and to the headers, after a fill or a change alike; a scroll alone leaves them as
// they are. A cell is measured once after it was written.
void ov_finance_size_columns(QTreeWidget& list);
// Scrolls the row into view, the columns sized to the rows it is among, with the viewport and the
// scroll bars those widths leave.
void ov_finance_scroll_to(QTreeWidget& list, QTreeWidgetItem* row);

// A row of a transaction list: what it shows is made of the transaction as its stamp says and of
// the balance after it, within the list's context.
struct FinanceListRow {
    int id = -1;             // the transaction's, or the id of a row of the list's own
    OvUpdateStamp stamp = 0; // the transaction's stamp when the row was made
    double running = 0;      // the balance after the row
};

// The record a transaction list shows the transactions of: an account, or a budget where the
// account is -1.
struct FinanceListSide {
    int account = -1;
    int budget = -1;

    // The id whose side of a transaction the list shows.
    int id() const { return account >= 0 ? account : budget; }
    // 1 where the transaction moves money into the record, -1 out of it, 0 neither.
    int direction(const Transaction& t) const;
    // The rows of the transactions that keep passes, in their order, each with the balance after
    // it counted from start, and the transactions they show (null for the carried-over row).
    // The row carriedOverId, showing start, comes first when given; newestFirst reverses all.
    void make_rows(const OvPtrArray<Transaction>& transactions, double start,
                   std::optional<int> carriedOverId, bool newestFirst,
                   const std::function<bool(const Transaction&)>& keep,
                   std::vector<FinanceListRow>& rows, std::vector<const Transaction*>& shown) const;
};

// A row's item in a transaction list of six columns: the state icon, the date, the details, the
// debit, the credit and the balance after the row. It keeps what it shows as values and makes the
// texts when the view asks for them, which it does for the rows in view: a list of 50,000 rows
// costs their values, not their texts. The details are copied, so that the row shows what it was
// written with whatever later becomes of the transaction; a row written again copies them into
// the room it has.
class FinanceListItem : public QTreeWidgetItem
{
public:
    enum Column {
        kStateColumn = 0,
        kDateColumn,
        kDetailsColumn,
        kDebitColumn,
        kCreditColumn,
        kBalanceColumn,
        kColumnCount
    };

    FinanceListItem();

    // The row of the transaction, or with none the "Balance Carried Over" row. A row in a list
    // tells the list's view unless told not to, where the list's writer tells the view itself.
    void set(int id, const Transaction* t, const FinanceListSide& side, const QtData& icons,
             double running, bool tell = true);
    // The balance after the row alone.
    void set_running(double running, bool tell = true);

    QVariant data(int column, int role) const override;

    // The width the cell of the column needs, as measure() gives it: measured again only after
    // the cell was written.
    template <class Measure> int cell_width(int column, Measure measure)
    {
        std::uint16_t& kept = m_widths[static_cast<std::size_t>(column)];
        if (kept == kUnmeasured)
            kept = static_cast<std::uint16_t>(std::clamp(measure(), 0, kUnmeasured - 1));
        return kept;
    }

private:
    static constexpr int kUnmeasured = 0xFFFF;

    // A row in a list tells the list's view what changed; one outside a list has nobody to tell.
    void changed(bool tell);

    int m_id = -1;
    int m_way = 0; // as FinanceListSide::direction; 0 shows no amount and no icon
    bool m_dated = false;
    OvDate m_date;
    double m_amount = 0;
    double m_running = 0;
    std::string m_details;
    QIcon m_icon;
    std::array<std::uint16_t, kColumnCount> m_widths;
};

// What decides the rows beyond each row's own: the listed record and the View choices.
using FinanceListContext = std::array<int, 4>;

// The rows a transaction list shows, kept with it, so that after a change only the rows that
// changed are written: a row of the same transaction with the same stamp and balance, not read
// anew by an undo or a redo since, keeps its item as it is, one whose balance alone moved gets
// that balance anew, and rows of other transactions are written whole, into the items of rows
// that went where there are any. A list of another context reuses the items of the rows it had.
// The items of rows that went are kept for the rows that come later: a list of 100,000 rows
// shown again after a short one is written into the items it had, not made anew. Where the kept
// items cover the rows of another context, the list's rows are kept whole instead, and a list of
// their context shown next gets them back to follow as its own: going back to the list shown
// before writes the rows that changed since, not every row. The list shows the same rows as one
// filled anew. Every item of the list is a FinanceListItem that it made.
class FinanceListRows
{
public:
    // Makes the list show the rows of the database's transactions, shown[i] the transaction of
    // rows[i] (null for a row of the list's own, the carried-over balance), each as the side's
    // list shows it.
    void show(QTreeWidget& list, const OvDatabase& db, const FinanceListContext& context,
              std::vector<FinanceListRow> rows, const std::vector<const Transaction*>& shown,
              const FinanceListSide& side, const QtData& icons);
    // Empties the list.
    void clear(QTreeWidget& list);
    // In the order of the list's items.
    const std::vector<FinanceListRow>& rows() const { return m_shown.rows; }
    // Makes at most most items more, until the list's and the kept ones are as many as rows: a
    // large list's first fill then writes them rather than making them. True once they are.
    bool prepare(std::size_t rows, std::size_t most);
    // Writes the rows of a context the list does not show into kept items, as show would: the
    // list's first fill of the context then follows them as its own. Nothing where the context's
    // rows are kept already, where the kept items do not cover them, or where as many lists as
    // are kept are; true where it wrote them.
    bool write_ahead(const FinanceListContext& context, std::vector<FinanceListRow> rows,
                     const std::vector<const Transaction*>& shown, const FinanceListSide& side,
                     const QtData& icons);
    // Whether the rows of the context are the list's or kept whole.
    bool keeps(const FinanceListContext& context) const;
    // Makes the list show the rows of the context kept whole, as they were written, the list's
    // own kept in their place: what show gives where nothing changed since they were written.
    void take_back(QTreeWidget& list, const FinanceListContext& context);
    // The items kept out of the list, those of the rows kept whole included.
    std::size_t kept_items() const;

private:
    // The rows of a context with the items they were written into, in order.
    struct Written {
        std::optional<FinanceListContext> context;
        std::vector<FinanceListRow> rows;
        // The main counter when the rows were written: an undo reads transactions anew after it
        // without new stamps.
        OvUpdateStamp written = 0;
        std::vector<std::unique_ptr<QTreeWidgetItem>> items;
    };

    // Before a list of the context with newCount rows: the rows kept of the context come back,
    // else the list's are kept whole where the spare items cover the new ones.
    void keep_or_take_back(QTreeWidget& list, const FinanceListContext& context,
                           std::size_t newCount);
    // The list's rows go whole to the kept ones, the list left empty.
    void keep_shown(QTreeWidget& list);
    // The items of the kept rows from the index on serve as spare items.
    void release_from(std::size_t index);
    // An item out of the list: one kept, or a new one.
    QTreeWidgetItem* take_item();
    void keep_item(QTreeWidgetItem* item);

    // Items out of any list, each a FinanceListItem.
    std::vector<std::unique_ptr<QTreeWidgetItem>> m_spare;
    // The list's own rows; their items are the list's.
    Written m_shown;
    // The rows of the contexts shown before or written ahead, with their items out of the list,
    // the one shown last first.
    std::vector<Written> m_away;
};

} // namespace Orvalin
