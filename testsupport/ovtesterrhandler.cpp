/*
 * Keeps a copy of each error it handles and passes a serious one's value to the event loop as exit
 * code.
 */
#include "ovtesterrhandler.h"

#include "overrcodes.h"

#include <QCoreApplication>

namespace Orvalin {

OvTestErrHandler::OvTestErrHandler() : OvErrHandler(false, true, false) {}

int OvTestErrHandler::handle(OvErrDetails& details)
{
    m_errors.push_back(details);
    const int severity = details.get_severity();
    // Exit does nothing when no loop runs.
    if (severity == OvErrSeverity_Error || severity == OvErrSeverity_Fatal)
        QCoreApplication::exit(details.get_value());
    return details.get_value();
}

} // namespace Orvalin
