/*
 * Runs real threads through their life: start, the body's work, a stop request with its wake, the
 * wait for the end, and the result left behind. The plain functions are bodies handed to
 * start_function, each ending in another way: success, a raised warning, a failure value or a
 * thrown error. WaitingThread overrides the body instead and records what it sees in atomics,
 * which the test reads from its own thread. The last tests cover the condition variable, the mutex
 * and its scoped locker.
 */
#include "ovcondvar.h"
#include "overrdetails.h"
#include "overrfunctions.h"
#include "ovmutex.h"
#include "ovmutexlocker.h"
#include "ovtesterror.h"
#include "ovthread.h"

#include <atomic>
#include <sstream>

using namespace Orvalin;

namespace {

// A body that waits for work until it is asked to stop, as the database's loop does.
class WaitingThread : public OvThread
{
public:
    // The body uses the members below, so the thread has to end here, before they are destroyed; a
    // base class destructor would run after they are gone.
    ~WaitingThread() override { stop(); }

    int body() override
    {
        m_seenId = current_id();
        m_priority = priority();
        // The request is tested again after each wait, so a wait that merely times out goes round
        // once more, and m_woken keeps how the last one ended.
        while (!stop_requested()) {
            m_waiting = true;
            m_woken = m_work.wait(kLongWaitMs);
        }
        return OvErrC_okFinished;
    }
    void wake() override { m_work.wake_all(); }

    void wait_until_waiting() const
    {
        while (!m_waiting)
            QThread::msleep(1); // the body sets it before its first wait
    }

    static constexpr unsigned long kLongWaitMs = 10000; // the database's wait for work
    OvCondVar m_work;
    std::atomic<bool> m_waiting{false};
    std::atomic<bool> m_woken{false};
    std::atomic<long> m_seenId{-1};
    std::atomic<int> m_priority{-1};
};

int succeed(void*)
{
    return OvErrC_ok;
}

// The argument is the data pointer given to start_function, here the test's own int, which has to
// outlive the thread.
int warn(void* counter)
{
    ++*static_cast<int*>(counter);
    return ov_err_warning(OvErrC_FileRead, "worker.cpp:7", "Could not read %s", "x");
}

// Builds a result from a code and severity 3 without raising anything, so no error handling sees
// it.
int answer_failure(void*)
{
    return OvErrDetails::make_value(OvErrC_InvalidState, 3);
}

int throw_error(void*)
{
    return ov_err_error(OvErrC_InvalidValue, "worker.cpp:9", "Bad value");
}

class Threads : public OvErrorFixture
{
};

} // namespace

TEST_F(Threads, IdsFollowConstructionOrder)
{
    OvThread first;
    OvThread second;
    EXPECT_EQ(first.get_id() + 1, second.get_id());
    const int before = second.get_id();
    // Clearing the state gives the object a new number, so an id must not be kept across it.
    second.clear_state();
    EXPECT_GT(second.get_id(), before);
    std::ostringstream out;
    first.dump(out, 1);
    EXPECT_EQ("    OvThread\n     ID: " + std::to_string(first.get_id()) + "\n", out.str());
}

TEST_F(Threads, FunctionResultBecomesTheThreadResult)
{
    // Makes a raise return its value to the caller, so warn ends through its return statement
    // rather than by an exception.
    return_on_all();
    OvThread thread;
    EXPECT_EQ(OvErrC_ok, thread.start(0));
    thread.wait_finish();
    EXPECT_EQ(OvErrC_ok, thread.get_result()); // no function: nothing to do

    EXPECT_EQ(OvErrC_ok, thread.start_function(nullptr, succeed, 0));
    thread.wait_finish();
    EXPECT_EQ(OvErrC_ok, thread.get_result());

    int calls = 0;
    thread.start_function(&calls, warn, 0);
    thread.wait_finish();
    EXPECT_EQ(1, calls);
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_FileRead, 2), thread.get_result());
    // A find result of 0 means the text starts with this: the place of the raise comes first, then
    // the thread code that passed it on.
    EXPECT_EQ(0u, ov_err_get_location().find("worker.cpp:7, ovthread.cpp:"));
    EXPECT_FALSE(thread.is_running());
    EXPECT_FALSE(thread.stop_requested());
}

TEST_F(Threads, AFailureAnsweredWithoutARaiseStaysAFailure)
{
    OvThread thread;
    thread.start_function(nullptr, answer_failure, 0);
    thread.wait_finish();
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_InvalidState, 3), thread.get_result());
}

TEST_F(Threads, AThrownErrorEndsOnlyTheThread)
{
    OvThread thread;
    // The throw happens on the other thread, so it has to be caught there and turned into the
    // result: code OvErrC_InvalidValue with severity 3.
    thread.start_function(nullptr, throw_error, 0);
    thread.wait_finish();
    EXPECT_EQ(OvErrDetails::make_value(OvErrC_InvalidValue, 3), thread.get_result());
    EXPECT_EQ(0u, ov_err_get_location().find("worker.cpp:9, ovthread.cpp:"));
}

TEST_F(Threads, StopWakesAWaitingBodyAndKeepsItsResult)
{
    WaitingThread thread;
    thread.start(0);
    // The body stores its id and priority before it sets m_waiting, so both can be read once this
    // returns.
    thread.wait_until_waiting();
    EXPECT_TRUE(thread.is_running());
    EXPECT_EQ(OvErrC_ok, thread.stop());
    EXPECT_FALSE(thread.is_running());
    EXPECT_TRUE(thread.m_woken); // ended by the wake, not by the 10 s time-out
    EXPECT_EQ(OvErrC_okFinished, thread.get_result());
    EXPECT_FALSE(thread.stop_requested());
    EXPECT_EQ(thread.get_id(), thread.m_seenId);
    // The test's own thread is not an OvThread, so it has no number and gets 0.
    EXPECT_EQ(0, OvThread::current_id());
}

TEST_F(Threads, PriorityIndexPicksTheToolkitPriority)
{
    // Only 1 to 3 choose a priority; 0 and values outside the range, such as 4 and -1, inherit
    // that of the starting thread.
    const std::pair<int, QThread::Priority> cases[] = {
        {1, QThread::TimeCriticalPriority}, {2, QThread::LowestPriority},
        {3, QThread::IdlePriority},         {0, QThread::InheritPriority},
        {4, QThread::InheritPriority},      {-1, QThread::InheritPriority},
    };
    for (const auto& [index, priority] : cases) {
        SCOPED_TRACE(index);
        WaitingThread thread;
        thread.start(index);
        thread.wait_until_waiting();
        EXPECT_EQ(priority, thread.m_priority);
    }
}

TEST_F(Threads, ABodyThatStopsItselfEndsNormally)
{
    class SelfStopping : public OvThread
    {
    public:
        int body() override
        {
            // Called from the body itself, so it must not wait for the thread to end, which would
            // never happen. The request stays set, and the body answers OvErrC_okFinished.
            stop();
            return stop_requested() ? OvErrC_okFinished : OvErrC_okFailed;
        }
    };
    SelfStopping thread;
    thread.start(0);
    thread.wait_finish();
    EXPECT_EQ(OvErrC_okFinished, thread.get_result());
}

TEST_F(Threads, StopOfAnIdleThreadOnlyClearsTheRequest)
{
    OvThread thread;
    // The thread was never started, so stop has nothing to wait for and just takes the request
    // back.
    thread.request_stop();
    EXPECT_TRUE(thread.stop_requested());
    EXPECT_EQ(OvErrC_ok, thread.stop());
    EXPECT_FALSE(thread.stop_requested());
    EXPECT_EQ(OvErrC_ok, thread.wait_finish());
}

TEST(CondVar, TimedWaitRunsOutWithoutAWake)
{
    OvCondVar condition;
    condition.wake_all(); // nobody waits: the wake is lost
    EXPECT_FALSE(condition.wait(10));
    OvCondVar copy(condition);
    EXPECT_TRUE(copy == condition);
    std::ostringstream out;
    copy.dump(out, 1);
    EXPECT_EQ("    OvCondVar\n", out.str());
}

TEST(Mutex, LockerHoldsTheMutexForItsScope)
{
    OvMutex mutex;
    {
        OvMutexLocker locker(&mutex);
        // The try fails even on the thread that holds the lock, so the tests can tell from one
        // thread whether the mutex is locked.
        EXPECT_FALSE(mutex.try_lock());
    }
    ASSERT_TRUE(mutex.try_lock());

    // A locker without a mutex unlocks nothing.
    {
        OvMutexLocker none;
    }
    // Still locked by the try_lock before the block, which the empty locker left alone.
    EXPECT_FALSE(mutex.try_lock());
    EXPECT_EQ(OvErrC_ok, mutex.unlock());

    OvMutex other;
    {
        OvMutexLocker later;
        later.set_mutex(&mutex);
        later.set_mutex(&other); // keeps the first
        EXPECT_FALSE(mutex.try_lock());
        EXPECT_TRUE(other.try_lock());
        other.unlock();
    }
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

TEST(Mutex, ACopyIsANewUnlockedMutex)
{
    OvMutex mutex;
    mutex.lock();
    // Copied while the original is locked; the copy can be locked all the same, so the lock state
    // is not carried over.
    OvMutex copy(mutex);
    EXPECT_TRUE(copy.try_lock());
    copy.unlock();
    EXPECT_TRUE(copy == mutex);
    mutex.unlock();
    std::ostringstream out;
    mutex.dump(out, 0);
    EXPECT_EQ("OvMutex\n", out.str());
}
