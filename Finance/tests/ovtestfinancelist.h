#pragma once

#include "textutils.h"

#include <QByteArray>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace Orvalin {

// Counts the cells a view measures.
class OvTestCountingDelegate : public QStyledItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++m_measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    mutable int m_measured = 0;
};

// An icon by what it draws: each window has icons of its own.
inline std::string ov_test_icon_key(const QIcon& icon)
{
    if (icon.isNull())
        return "-";
    constexpr int kSide = 16;
    const QImage image = icon.pixmap(kSide, kSide).toImage();
    return std::to_string(qHash(QByteArray(reinterpret_cast<const char*>(image.constBits()),
                                           static_cast<int>(image.sizeInBytes()))));
}

// Everything a list's rows show and carry, a line a row: the id, each column's text, icon and
// alignment, and whether the row is selected. Two lists with the same lines look alike to a user
// and to the commands that act on their rows.
inline std::vector<std::string> ov_test_list_rows(const QTreeWidget& list)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list.topLevelItem(i);
        std::string line = std::to_string(item->data(0, Qt::UserRole).toInt());
        for (int column = 0; column < list.columnCount(); ++column) {
            line += " | " + ov_from_qstring(item->text(column)) + " icon " +
                    ov_test_icon_key(item->icon(column));
            if (!item->text(column).isEmpty())
                line += " align " + std::to_string(item->textAlignment(column));
        }
        rows.push_back(line + (item->isSelected() ? " selected" : ""));
    }
    return rows;
}

// The widths of a list's columns, from the first.
inline std::vector<int> ov_test_column_widths(const QTreeWidget& list)
{
    std::vector<int> widths;
    for (int column = 0; column < list.columnCount(); ++column)
        widths.push_back(list.header()->sectionSize(column));
    return widths;
}

// The cells of the rows in view whose contents the view needs more room for than their columns
// give, a line each: an empty list when every cell in view shows whole.
inline std::vector<std::string> ov_test_cut_cells(const QTreeWidget& list)
{
    std::vector<std::string> cut;
    const int count = list.topLevelItemCount();
    const QModelIndex top = list.indexAt(QPoint(0, 0));
    const QModelIndex bottom = list.indexAt(QPoint(0, list.viewport()->height() - 1));
    const int last = bottom.isValid() ? bottom.row() : count - 1;
    for (int row = top.isValid() ? top.row() : 0; row <= last; ++row) {
        for (int column = 0; column < list.columnCount(); ++column) {
            const QModelIndex index = list.model()->index(row, column);
            // The first column also holds the indentation of the tree's top level.
            const int needed = list.sizeHintForIndex(index).width() +
                               (column == 0 && list.rootIsDecorated() ? list.indentation() : 0);
            const int width = list.header()->sectionSize(column);
            if (needed > width)
                cut.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                              " \"" + ov_from_qstring(index.data().toString()) + "\" needs " +
                              std::to_string(needed) + ", has " + std::to_string(width));
        }
    }
    return cut;
}

} // namespace Orvalin
