#include "overrdetails.h"
#include "ovtestguifixture.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <new>

using namespace Orvalin;

using QtAppEvents = OvGuiFixture;

// A command, or any other handler of an event, that runs out of memory fails with the message a
// failed allocation has, shown once as a command's failure; the program goes on with the next
// event.
TEST_F(QtAppEvents, AHandlerThatRunsOutOfMemoryIsShownAndTheProgramGoesOn)
{
    return_on_all();
    QObject receiver;
    bool next = false;
    QTimer::singleShot(0, &receiver, [] { throw std::bad_alloc(); });
    QTimer::singleShot(0, &receiver, [&next] { next = true; });
    for (int round = 0; round < 100 && !next; ++round)
        QCoreApplication::processEvents();
    EXPECT_TRUE(next);
    ASSERT_EQ(1u, shown_errors().size());
    EXPECT_EQ(OvErrC_OutOfMemory, shown_errors()[0].get_code());
    EXPECT_EQ("The system has run out of memory.",
              shown_errors()[0].get_details(OvErrAspect_Details));
}
