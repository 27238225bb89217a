/*
 * Turns a sufficiently severe error into text with the record's stream operator and writes it to
 * the named file in one call. The answer is the error's own value whether the record was skipped,
 * written or could not be written.
 */
#include "overrhandlerlogfile.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "ovindent.h"

#include <iostream>
#include <sstream>

namespace Orvalin {

namespace {
constexpr int kFirstLoggedSeverity = 2; // information and user messages are not logged
}

OvErrHandlerLogfile::OvErrHandlerLogfile(const std::string& logName, bool triggerImmediate,
                                         bool triggerDelayed, bool manageDeletion)
    : OvErrHandler(triggerImmediate, triggerDelayed, manageDeletion), m_logName(logName)
{
}

bool OvErrHandlerLogfile::operator==(const OvErrHandlerLogfile& other) const
{
    return OvErrHandler::operator==(other) && m_logName == other.m_logName;
}

void OvErrHandlerLogfile::reset(bool resetBase)
{
    // The name is cleared in either case; resetBase decides only whether the base flags return to
    // their defaults too.
    m_logName.clear();
    if (resetBase)
        OvErrHandler::reset();
}

int OvErrHandlerLogfile::handle(OvErrDetails& details)
{
    // Returning before the write leaves the record of an earlier, more severe error in the file.
    if (details.get_severity() < kFirstLoggedSeverity)
        return details.get_value();
    std::ostringstream record;
    record << details;
    // A handler must never raise: a log that cannot be written is said on the error stream.
    const OvWriteResult written = ov_file_write_durable(m_logName, record.str());
    if (!written)
        std::cerr << "Could not write the error log " << m_logName << ": " << written.m_text
                  << std::endl;
    return details.get_value();
}

std::ostream& OvErrHandlerLogfile::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvErrHandlerLogfile" << std::endl;
    out << pad << " LogName: " << m_logName << std::endl;
    out << pad << " Base Class" << std::endl;
    // The base prints its own block one level deeper, beneath the heading above.
    return OvErrHandler::dump(out, indent + 1);
}

} // namespace Orvalin
