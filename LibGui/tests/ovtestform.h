#pragma once

#include "textutils.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QObject>
#include <QString>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

using Change = std::pair<std::string, std::string>;
using Changes = std::vector<Change>;

// Every value_changed (field, value) of a sender, in order.
class ChangeLog
{
public:
    template <class Sender> explicit ChangeLog(Sender* sender)
    {
        QObject::connect(sender, &Sender::value_changed,
                         [this](const QString& f, const QString& v) {
                             changes.emplace_back(ov_from_qstring(f), ov_from_qstring(v));
                         });
    }
    Changes changes;
};

// The widget at a cell of the grid, or null.
inline QWidget* widget_at(QGridLayout* grid, int row, int column)
{
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

} // namespace Orvalin
