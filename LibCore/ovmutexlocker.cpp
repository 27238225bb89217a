/*
 * Ties a lock to a scope: set_mutex locks, the destructor unlocks. The mutex must outlive its
 * locker, which keeps only a pointer.
 */
#include "ovmutexlocker.h"
#include "ovmutex.h"

namespace Orvalin {

OvMutexLocker::OvMutexLocker(OvMutex* mutex)
{
    set_mutex(mutex);
}

OvMutexLocker::OvMutexLocker() = default;

OvMutexLocker::~OvMutexLocker()
{
    if (m_mutex)
        m_mutex->unlock();
}

void OvMutexLocker::set_mutex(OvMutex* mutex)
{
    if (m_mutex || !mutex)
        return;
    m_mutex = mutex;
    m_mutex->lock();
}

} // namespace Orvalin
