#pragma once

#include <iosfwd>
#include <memory>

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
    struct Record;
    std::unique_ptr<Record> m_record;
};

} // namespace Orvalin
