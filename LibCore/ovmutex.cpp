/*
 * Wraps a QMutex so that classes holding one can still be copied and compared; the lock state
 * never takes part in either.
 */
#include "ovmutex.h"
#include "overrcodes.h"
#include "ovindent.h"

#include <ostream>

namespace Orvalin {

OvMutex::OvMutex() = default;

// The QMutex member is default-constructed, so the copy starts unlocked even while the source is
// held.
OvMutex::OvMutex(const OvMutex&) {}

OvMutex& OvMutex::operator=(const OvMutex&)
{
    return *this;
}

OvMutex::~OvMutex() = default;

bool OvMutex::operator==(const OvMutex&) const
{
    return true;
}

int OvMutex::lock()
{
    m_mutex.lock();
    return OvErrC_ok;
}

int OvMutex::unlock()
{
    m_mutex.unlock();
    return OvErrC_ok;
}

bool OvMutex::try_lock()
{
    return m_mutex.tryLock();
}

std::ostream& OvMutex::dump(std::ostream& out, int indent) const
{
    return out << ov_indent_text(indent) << "OvMutex\n";
}

} // namespace Orvalin
