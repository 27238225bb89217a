#pragma once

#include "ovmutex.h"

#include <iosfwd>

namespace Orvalin {

// The edit lock of a stored object: beginning an edit takes it, committing or cancelling the
// edit releases it, so a second edit of an object already being edited is refused. A lock
// belongs to one object: a copy starts with a free lock of its own and assignment keeps the
// target's, so a backup clone is never locked and restoring from it leaves the lock as it was.
class OvLockable
{
public:
    OvLockable();
    OvLockable(const OvLockable& other);
    OvLockable& operator=(const OvLockable& other);
    virtual ~OvLockable();

    // Takes the lock for the owner; a held lock fails with OvErrC_ObjectLocked and is unchanged.
    int lock(int ownerId);
    // Releases the lock whoever holds it; a free lock fails with OvErrC_ObjectNotLocked.
    int unlock();
    // Refuses as lock would when the lock is held, and takes nothing either way.
    int check_free(int ownerId) const;

    bool is_locked() const;
    int get_owner() const;
    void reset();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    static constexpr int kNoOwner = -1; // the owner id of a free lock
    static constexpr int kFree = 1;     // free flag values, as the dump shows them
    static constexpr int kHeld = 0;

    // In the object itself: every stored object has a lock, and an open makes a million.
    int m_ownerId = kNoOwner;
    int m_free = kFree;
    mutable OvMutex m_mutex; // guards the test and change of the two fields above
};

} // namespace Orvalin
