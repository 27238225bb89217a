#pragma once

#include "overrhandler.h"

#include <iosfwd>

namespace Orvalin {

class OvErrDetails;

// The error handler of GUI programs: in the delayed pass it shows the error dialog, and after an
// error or a fatal error it ends the event loop with the error's value, so the program closes.
class OvErrHandlerQt : public OvErrHandler
{
public:
    OvErrHandlerQt();
    OvErrHandlerQt(const OvErrHandlerQt& other);
    OvErrHandlerQt& operator=(const OvErrHandlerQt& other);
    ~OvErrHandlerQt() override;

    bool operator==(const OvErrHandlerQt& other) const;

    void reset(bool resetBase);

    std::ostream& dump(std::ostream& out, int indent) const override;
    // Never answers OvErrC_okHandled: the stream and log-file handlers still run.
    int handle(OvErrDetails& details) override;

    // Shows the dialog for details, a null record showing nothing, and waits until the user has
    // closed it. The long form's "Email Report" hands a report to the desktop's mail client.
    static int show_error_dialog(OvErrDetails* details);
};

std::ostream& operator<<(std::ostream& out, const OvErrHandlerQt& handler);

} // namespace Orvalin
