#pragma once

#include <QHeaderView>
#include <QTreeWidget>

namespace Orvalin {

// Sizes the first columns of a transaction list to their contents, measured on the rows in view
// and this many more: measuring all of a long list's rows cost more than filling it.
constexpr int kOvFinanceSampleRows = 200;

inline void ov_finance_size_columns(QTreeWidget* list, int columns)
{
    list->header()->setResizeContentsPrecision(kOvFinanceSampleRows);
    for (int column = 0; column < columns; ++column)
        list->resizeColumnToContents(column);
}

} // namespace Orvalin
