#pragma once

namespace Orvalin {

class OvMutex;

// Holds an OvMutex for the lifetime of the locker.
class OvMutexLocker
{
public:
    // Locks the mutex at once.
    explicit OvMutexLocker(OvMutex* mutex);
    // Holds nothing until set_mutex.
    OvMutexLocker();
    OvMutexLocker(const OvMutexLocker&) = delete;
    OvMutexLocker& operator=(const OvMutexLocker&) = delete;
    virtual ~OvMutexLocker();

    // Locks and holds the mutex when the locker holds none yet; a locker that already holds one
    // keeps it.
    void set_mutex(OvMutex* mutex);

private:
    OvMutex* m_mutex = nullptr;
};

} // namespace Orvalin
