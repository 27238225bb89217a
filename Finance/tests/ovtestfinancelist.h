#pragma once

#include "textutils.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace Orvalin {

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

} // namespace Orvalin
