/*
 * Implements the lock as an owner id and a free flag, which lock and unlock change together under
 * a mutex. Each decides inside a short scope, notes the outcome in a local and reports a failure
 * after the scope has ended. A caller does not wait for a held lock to become free but gets the
 * error at once.
 */
#include "ovlockable.h"

#include "overrfunctions.h"
#include "ovindent.h"
#include "ovmutexlocker.h"

#include <ostream>

namespace Orvalin {

namespace {

// Raised once the mutex is released: at severity 3 the error is thrown.
int refuse_lock(int ownerId)
{
    return ov_err_error(OvErrC_ObjectLocked, OV_HERE, "Could not lock for ID %d", ownerId);
}

} // namespace

OvLockable::OvLockable() = default;

OvLockable::OvLockable(const OvLockable&) {}

OvLockable& OvLockable::operator=(const OvLockable&)
{
    return *this;
}

OvLockable::~OvLockable() = default;

int OvLockable::lock(int ownerId)
{
    bool taken = false;
    {
        OvMutexLocker locker(&m_mutex);
        // The owner is not compared, so the lock is not recursive: after lock(5) succeeds, a
        // second lock(5) is refused as well.
        if (m_free == kFree) {
            m_ownerId = ownerId;
            m_free = kHeld;
            taken = true;
        }
    }
    if (!taken)
        return refuse_lock(ownerId);
    return OvErrC_ok;
}

int OvLockable::check_free(int ownerId) const
{
    bool held = false;
    {
        OvMutexLocker locker(&m_mutex);
        // The answer holds only for this moment. Another thread may take the lock right after it,
        // so the result of lock still decides.
        held = m_free == kHeld;
    }
    if (held)
        return refuse_lock(ownerId);
    return OvErrC_ok;
}

int OvLockable::unlock()
{
    bool released = false;
    {
        OvMutexLocker locker(&m_mutex);
        if (m_free == kHeld) {
            m_ownerId = kNoOwner;
            m_free = kFree;
            released = true;
        }
    }
    if (!released)
        return ov_err_error(OvErrC_ObjectNotLocked, OV_HERE, "Object already unlocked.");
    return OvErrC_ok;
}

bool OvLockable::is_locked() const
{
    return m_free == kHeld;
}

int OvLockable::get_owner() const
{
    return m_ownerId;
}

void OvLockable::reset()
{
    m_ownerId = kNoOwner;
    m_free = kFree;
}

std::ostream& OvLockable::dump(std::ostream& out, int indent) const
{
    const std::string margin = ov_indent_text(indent);
    out << margin << "OvLockable\n";
    out << margin << " id:    " << m_ownerId << '\n';
    out << margin << " state: " << m_free << '\n';
    return out;
}

} // namespace Orvalin
