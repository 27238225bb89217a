/*
 * Keeps the four flags shared by error handlers and supplies defaults for derived classes to
 * override or extend. The flags are only stored, compared and printed here; acting on them is left
 * to the code that runs the handlers.
 */
#include "overrhandler.h"
#include "overrdetails.h"
#include "ovindent.h"

#include <ostream>

namespace Orvalin {

OvErrHandler::OvErrHandler(bool triggerImmediate, bool triggerDelayed, bool manageDeletion)
    : m_triggerImmediate(triggerImmediate), m_triggerDelayed(triggerDelayed),
      m_manageDeletion(manageDeletion)
{
}

bool OvErrHandler::operator==(const OvErrHandler& other) const
{
    return m_enabled == other.m_enabled && m_triggerImmediate == other.m_triggerImmediate &&
           m_triggerDelayed == other.m_triggerDelayed && m_manageDeletion == other.m_manageDeletion;
}

// Sets fixed defaults, not the values given to the constructor: afterwards the handler is enabled
// and takes part in the delayed pass only.
void OvErrHandler::reset()
{
    m_enabled = true;
    m_triggerImmediate = false;
    m_triggerDelayed = true;
    m_manageDeletion = true;
}

// The default leaves the record untouched and answers its packed value.
int OvErrHandler::handle(OvErrDetails& details)
{
    return details.get_value();
}

std::ostream& OvErrHandler::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvErrHandler" << std::endl;
    out << pad << " Enabled:          " << m_enabled << std::endl;
    out << pad << " TriggerImmediate: " << m_triggerImmediate << std::endl;
    out << pad << " TriggerDelayed:   " << m_triggerDelayed << std::endl;
    out << pad << " ManageDeletion:   " << m_manageDeletion << std::endl;
    out << pad << " Base Class" << std::endl;
    return out;
}

} // namespace Orvalin
