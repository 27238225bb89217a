/*
 * Tests of a lock that records the id of its owner. A lock is taken with lock(), tested with
 * check_free() and given up with unlock() or reset(); a refused call must leave owner and state as
 * they were. Errors are thrown unless return_on_all() was called first, so the tests that inspect
 * return codes begin with it. Code and message of the latest error are read through the fixture's
 * error object.
 */
#include "overrfunctions.h"
#include "ovlockable.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Orvalin {

class ObjectLock : public OvErrorFixture
{
protected:
    int latest_code() const { return m_error->get_code(); }
    std::string latest_message() const { return m_error->get_details(OvErrAspect_Details); }
};

TEST_F(ObjectLock, SecondOwnerIsRefusedAndFirstKeepsTheLock)
{
    return_on_all();
    OvLockable lock;
    EXPECT_FALSE(lock.is_locked());
    EXPECT_EQ(lock.lock(5), OvErrC_ok);
    EXPECT_TRUE(lock.is_locked());
    EXPECT_EQ(lock.get_owner(), 5);

    // The holder itself, 5, is refused just like the stranger 7: the lock does not nest. The
    // message names the id that asked, not the one that holds the lock.
    for (int owner : {5, 7}) {
        SCOPED_TRACE(owner);
        const int rc = lock.lock(owner);
        EXPECT_TRUE(ov_err_is_error(rc));
        EXPECT_EQ(latest_code(), OvErrC_ObjectLocked);
        EXPECT_EQ(latest_message(), "Could not lock for ID " + std::to_string(owner));
        EXPECT_EQ(lock.get_owner(), 5);
        EXPECT_TRUE(lock.is_locked());
    }
}

TEST_F(ObjectLock, RefusalIsThrownByDefault)
{
    OvLockable lock;
    lock.lock(1);
    // Without return_on_all() the refusal arrives as an exception, yet the error is still recorded
    // and owner 1 keeps the lock.
    EXPECT_THROW(lock.lock(2), OvErrDetails);
    EXPECT_EQ(latest_code(), OvErrC_ObjectLocked);
    EXPECT_NE(m_error->get_location().find("ovlockable"), std::string::npos);
    EXPECT_EQ(lock.get_owner(), 1);
}

TEST_F(ObjectLock, CheckRefusesAsLockingWouldAndTakesNothing)
{
    return_on_all();
    OvLockable lock;
    // A successful check reserves nothing, so a caller still has to call lock() and handle its
    // refusal.
    EXPECT_EQ(lock.check_free(4), OvErrC_ok);
    EXPECT_FALSE(lock.is_locked());
    ASSERT_EQ(lock.lock(5), OvErrC_ok);
    const int rc = lock.check_free(-1);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(latest_code(), OvErrC_ObjectLocked);
    EXPECT_EQ(latest_message(), "Could not lock for ID -1");
    EXPECT_EQ(lock.get_owner(), 5);
    EXPECT_TRUE(lock.is_locked());
}

TEST_F(ObjectLock, ReleaseFreesForTheNextOwner)
{
    OvLockable lock;
    // An owner id of -1 is allowed although get_owner() also gives -1 for a free lock. Only
    // is_locked() tells the two apart.
    EXPECT_EQ(lock.lock(-1), OvErrC_ok);
    EXPECT_TRUE(lock.is_locked());
    EXPECT_EQ(lock.get_owner(), -1);
    EXPECT_EQ(lock.unlock(), OvErrC_ok);
    EXPECT_FALSE(lock.is_locked());
    EXPECT_EQ(lock.lock(3), OvErrC_ok);
    EXPECT_EQ(lock.get_owner(), 3);
    EXPECT_EQ(lock.unlock(), OvErrC_ok);
    EXPECT_EQ(lock.get_owner(), -1);
}

TEST_F(ObjectLock, UnlockingAFreeLockFails)
{
    return_on_all();
    OvLockable lock;
    EXPECT_TRUE(ov_err_is_error(lock.unlock()));
    EXPECT_EQ(latest_code(), OvErrC_ObjectNotLocked);
    EXPECT_EQ(latest_message(), "Object already unlocked.");
    EXPECT_FALSE(lock.is_locked());
    EXPECT_EQ(lock.get_owner(), -1);
}

TEST_F(ObjectLock, CopiesHaveLocksOfTheirOwn)
{
    OvLockable original;
    original.lock(4);
    // A copy starts free, whatever the state of its source; were the owner copied, the copy would
    // be held by someone who never locked it.
    OvLockable copy(original);
    EXPECT_FALSE(copy.is_locked());
    EXPECT_EQ(copy.lock(9), OvErrC_ok);
    EXPECT_EQ(original.get_owner(), 4);

    OvLockable target;
    target = original;
    EXPECT_FALSE(target.is_locked());
    // Assignment leaves the target's lock alone in both directions: a held source does not lock a
    // free target, and a free source does not release owner 9.
    copy = OvLockable();
    EXPECT_TRUE(copy.is_locked());
    EXPECT_EQ(copy.get_owner(), 9);
}

TEST_F(ObjectLock, ResetFreesWithoutReport)
{
    OvLockable lock;
    lock.lock(2);
    // Unlike unlock(), which reports an error on a free lock, reset() just puts the lock back to
    // free with owner -1 and adds nothing to the error count.
    lock.reset();
    EXPECT_FALSE(lock.is_locked());
    EXPECT_EQ(lock.get_owner(), -1);
    EXPECT_EQ(m_error->get_error_count(), 0);
}

TEST_F(ObjectLock, DumpShowsOwnerAndFreeFlag)
{
    OvLockable lock;
    std::ostringstream free;
    lock.dump(free, 1);
    // The state is a free flag, so 1 means free and 0 means held. Depth 1 indents the whole dump
    // by four spaces.
    EXPECT_EQ(free.str(), "    OvLockable\n     id:    -1\n     state: 1\n");
    lock.lock(6);
    std::ostringstream held;
    lock.dump(held, 0);
    EXPECT_EQ(held.str(), "OvLockable\n id:    6\n state: 0\n");
}

} // namespace Orvalin
