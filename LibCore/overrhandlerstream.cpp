/*
 * Puts the message text of an error on a stream held by pointer, so that stream must outlive the
 * handler. OvError::run_handlers calls handle in the passes that the trigger flags given to the
 * constructor select.
 */
#include "overrhandlerstream.h"
#include "overrdetails.h"
#include "ovindent.h"

#include <ostream>

namespace Orvalin {

OvErrHandlerStream::OvErrHandlerStream(std::ostream& stream, bool triggerImmediate,
                                       bool triggerDelayed, bool manageDeletion)
    : OvErrHandler(triggerImmediate, triggerDelayed, manageDeletion), m_stream(&stream)
{
}

OvErrHandlerStream& OvErrHandlerStream::operator=(const OvErrHandlerStream& other)
{
    OvErrHandler::operator=(other);
    return *this;
}

bool OvErrHandlerStream::operator==(const OvErrHandlerStream& other) const
{
    return OvErrHandler::operator==(other);
}

void OvErrHandlerStream::reset(bool resetBase)
{
    if (resetBase)
        OvErrHandler::reset();
}

int OvErrHandlerStream::handle(OvErrDetails& details)
{
    *m_stream << details.get_details(OvErrAspect_Message) << std::endl;
    // Not OvErrC_okHandled, so the handlers still to be asked, the echo and the severity's action
    // get their turn.
    return OvErrC_ok;
}

std::ostream& OvErrHandlerStream::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvErrHandlerStream" << std::endl;
    out << pad << " Base Class" << std::endl;
    return OvErrHandler::dump(out, indent + 1);
}

} // namespace Orvalin
