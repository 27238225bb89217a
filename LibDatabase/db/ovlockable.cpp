#include "ovlockable.h"

#include "overrfunctions.h"
#include "ovindent.h"
#include "ovmutex.h"
#include "ovmutexlocker.h"

#include <ostream>

namespace Orvalin {

namespace {

constexpr int kNoOwner = -1; // the owner id of a free lock
constexpr int kFree = 1;     // free flag values, as the dump shows them
constexpr int kHeld = 0;

// Raised once the mutex is released: at severity 3 the error is thrown.
int refuse_lock(int ownerId)
{
    return ov_err_error(OvErrC_ObjectLocked, OV_HERE, "Could not lock for ID %d", ownerId);
}

} // namespace

struct OvLockable::Record {
    int m_ownerId = kNoOwner;
    int m_free = kFree;
    OvMutex m_mutex; // guards the test and change of the two fields above
};

OvLockable::OvLockable() : m_record(std::make_unique<Record>()) {}

OvLockable::OvLockable(const OvLockable&) : m_record(std::make_unique<Record>()) {}

OvLockable& OvLockable::operator=(const OvLockable&)
{
    return *this;
}

OvLockable::~OvLockable() = default;

int OvLockable::lock(int ownerId)
{
    bool taken = false;
    {
        OvMutexLocker locker(&m_record->m_mutex);
        if (m_record->m_free == kFree) {
            m_record->m_ownerId = ownerId;
            m_record->m_free = kHeld;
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
        OvMutexLocker locker(&m_record->m_mutex);
        held = m_record->m_free == kHeld;
    }
    if (held)
        return refuse_lock(ownerId);
    return OvErrC_ok;
}

int OvLockable::unlock()
{
    bool released = false;
    {
        OvMutexLocker locker(&m_record->m_mutex);
        if (m_record->m_free == kHeld) {
            m_record->m_ownerId = kNoOwner;
            m_record->m_free = kFree;
            released = true;
        }
    }
    if (!released)
        return ov_err_error(OvErrC_ObjectNotLocked, OV_HERE, "Object already unlocked.");
    return OvErrC_ok;
}

bool OvLockable::is_locked() const
{
    return m_record->m_free == kHeld;
}

int OvLockable::get_owner() const
{
    return m_record->m_ownerId;
}

void OvLockable::reset()
{
    m_record->m_ownerId = kNoOwner;
    m_record->m_free = kFree;
}

std::ostream& OvLockable::dump(std::ostream& out, int indent) const
{
    const std::string margin = ov_indent_text(indent);
    out << margin << "OvLockable\n";
    out << margin << " id:    " << m_record->m_ownerId << '\n';
    out << margin << " state: " << m_record->m_free << '\n';
    return out;
}

} // namespace Orvalin
