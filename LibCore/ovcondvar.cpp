/*
 * Pairs a Qt wait condition with its own mutex: wait holds the mutex except while asleep, when Qt
 * releases it, and copying carries nothing over because neither Qt member can be copied.
 */
#include "ovcondvar.h"
#include "ovindent.h"

#include <QMutexLocker>

#include <ostream>

namespace Orvalin {

OvCondVar::OvCondVar() = default;

OvCondVar::OvCondVar(const OvCondVar&) {}

OvCondVar& OvCondVar::operator=(const OvCondVar&)
{
    return *this;
}

OvCondVar::~OvCondVar() = default;

bool OvCondVar::operator==(const OvCondVar&) const
{
    return true;
}

bool OvCondVar::wait(unsigned long ms)
{
    QMutexLocker locker(&m_mutex);
    return m_condition.wait(&m_mutex, ms);
}

void OvCondVar::wake_all()
{
    m_condition.wakeAll();
}

std::ostream& OvCondVar::dump(std::ostream& out, int indent) const
{
    return out << ov_indent_text(indent) << "OvCondVar\n";
}

} // namespace Orvalin
