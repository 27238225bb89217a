/*
 * Checks that an OvSetCursorQt object overrides the application cursor for its scope and takes the
 * override back when it is destroyed, whether the scope ends normally or by an exception.
 */
#include "ovsetcursorqt.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Orvalin;

namespace {

// Answers BlankCursor when no override is set, a shape that none of these tests sets, so a missing
// cursor fails the comparison.
Qt::CursorShape current_shape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;
}

} // namespace

TEST(SetCursor, NestedCursorsRestoreInOrder)
{
    ASSERT_EQ(nullptr, QApplication::overrideCursor());
    {
        OvSetCursorQt wait(QCursor(Qt::WaitCursor));
        EXPECT_EQ(Qt::WaitCursor, current_shape());
        {
            OvSetCursorQt busy(QCursor(Qt::BusyCursor));
            EXPECT_EQ(Qt::BusyCursor, current_shape());
        }
        EXPECT_EQ(Qt::WaitCursor, current_shape());
    }
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST(SetCursor, CursorComesBackWhenTheWorkThrows)
{
    EXPECT_THROW(
        {
            OvSetCursorQt wait(QCursor(Qt::WaitCursor));
            throw std::runtime_error("work failed");
        },
        std::runtime_error);
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}
