#pragma once

#include "overrhandler.h"

#include <string>

namespace Orvalin {

// Rewrites a log file with the latest error of severity 2 or above, so it holds that one record.
class OvErrHandlerLogfile : public OvErrHandler
{
public:
    OvErrHandlerLogfile(const std::string& logName, bool triggerImmediate, bool triggerDelayed,
                        bool manageDeletion);
    OvErrHandlerLogfile(const OvErrHandlerLogfile&) = default;
    OvErrHandlerLogfile& operator=(const OvErrHandlerLogfile&) = default;

    bool operator==(const OvErrHandlerLogfile& other) const;

    void set_log_name(const std::string& logName) { m_logName = logName; }
    const std::string& get_log_name() const { return m_logName; }
    void reset(bool resetBase);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int handle(OvErrDetails& details) override;

private:
    std::string m_logName;
};

} // namespace Orvalin
