#pragma once

#include "overrdetails.h"
#include "overrhandler.h"

#include <vector>

namespace Orvalin {

// The error handler GUI tests install in place of OvErrHandlerQt. It takes part in the same
// pass, the delayed one, and answers as that handler does, ending a running event loop after an
// error or a fatal error; but it keeps a copy of each error instead of showing the dialog, which
// would wait for a user. The test owns it: the error service never deletes it.
class OvTestErrHandler : public OvErrHandler
{
public:
    OvTestErrHandler();

    int handle(OvErrDetails& details) override;

    // What the dialog would have shown, oldest first.
    const std::vector<OvErrDetails>& errors() const { return m_errors; }
    void clear() { m_errors.clear(); }

private:
    std::vector<OvErrDetails> m_errors;
};

} // namespace Orvalin
