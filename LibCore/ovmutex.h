#pragma once

#include <QMutex>

#include <iosfwd>

namespace Orvalin {

// A non-recursive lock: a thread that holds it must not lock it again. Hold it for short
// sections, through OvMutexLocker. A mutex is never copied: a copy is a new, unlocked mutex.
class OvMutex
{
public:
    OvMutex();
    OvMutex(const OvMutex& other);
    OvMutex& operator=(const OvMutex& other);
    virtual ~OvMutex();

    // Always true: a mutex carries no value.
    bool operator==(const OvMutex& other) const;

    // Blocks until the mutex is held.
    int lock();
    int unlock();
    // Takes the mutex only when it is free at once; false also when the caller holds it.
    bool try_lock();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    QMutex m_mutex;
};

} // namespace Orvalin
