#pragma once

#include <QMutex>
#include <QWaitCondition>

#include <iosfwd>

namespace Orvalin {

// A condition with its own mutex and a timed wait. A wake that comes while nobody waits is
// lost, so waiters use a time-out and check their state again after every wait.
class OvCondVar
{
public:
    OvCondVar();
    // A copy is a new condition with a new mutex.
    OvCondVar(const OvCondVar& other);
    OvCondVar& operator=(const OvCondVar& other);
    virtual ~OvCondVar();

    // Always true: a condition carries no value.
    bool operator==(const OvCondVar& other) const;

    // Waits at most ms milliseconds; true when woken, false when the time ran out.
    bool wait(unsigned long ms);
    // Wakes every thread waiting at this moment.
    void wake_all();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    QWaitCondition m_condition;
    QMutex m_mutex;
};

} // namespace Orvalin
