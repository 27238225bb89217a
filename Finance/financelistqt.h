#pragma once

#include "ovupdatecounter.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace Orvalin {

class OvDatabase;

// Sizes the first columns of a transaction list to their contents, measured on the rows in view
// and this many more: measuring all of a long list's rows cost more than filling it.
constexpr int kOvFinanceSampleRows = 200;

inline void ov_finance_size_columns(QTreeWidget* list, int columns)
{
    list->header()->setResizeContentsPrecision(kOvFinanceSampleRows);
    for (int column = 0; column < columns; ++column)
        list->resizeColumnToContents(column);
}

// A row of a transaction list: what it shows is made of the transaction as its stamp says and of
// the balance after it, within the list's context.
struct FinanceListRow {
    int id = -1;             // the transaction's, or the id of a row of the list's own
    OvUpdateStamp stamp = 0; // the transaction's stamp when the row was made
    double running = 0;      // the balance after the row
};

// What decides the rows beyond each row's own: the listed record and the View choices.
using FinanceListContext = std::array<int, 4>;

// The rows a transaction list shows, kept with it, so that after a change only the rows that
// changed are written: a row of the same transaction with the same stamp and balance, not read
// anew by an undo or a redo since, keeps its item and texts, one whose balance alone moved gets
// that text anew, and rows of other transactions are written whole, into the items of rows that
// went where there are any. A list of another context reuses the items of the rows it had. The list
// shows the same rows as one filled anew.
class FinanceListRows
{
public:
    // Writes a row into its item: every column (a reused item may show another row), or with
    // runningOnly the balance alone.
    using Write = std::function<void(QTreeWidgetItem& item, const FinanceListRow& row,
                                     std::size_t index, bool runningOnly)>;

    // Makes the list show the rows of the database's transactions; true when it was filled for
    // another context than before, so that the caller sizes its columns.
    bool show(QTreeWidget& list, const OvDatabase& db, const FinanceListContext& context,
              std::vector<FinanceListRow> rows, const Write& write);
    // Empties the list.
    void clear(QTreeWidget& list);
    // In the order of the list's items.
    const std::vector<FinanceListRow>& rows() const { return m_rows; }

private:
    std::optional<FinanceListContext> m_context;
    std::vector<FinanceListRow> m_rows;
    // The main counter when the rows were written: an undo reads transactions anew after it
    // without new stamps.
    OvUpdateStamp m_written = 0;
};

} // namespace Orvalin
