/*
 * Overrides the application cursor on construction and restores the previous one on destruction.
 */
#include "ovsetcursorqt.h"

#include <QApplication>
#include <QCursor>

namespace Orvalin {

OvSetCursorQt::OvSetCursorQt(const QCursor& cursor)
{
    QApplication::setOverrideCursor(cursor);
}

OvSetCursorQt::~OvSetCursorQt()
{
    QApplication::restoreOverrideCursor();
}

} // namespace Orvalin
