#pragma once

#include "overrhandler.h"

namespace Orvalin {

// Writes the user text of every error it is offered to a stream it does not own.
class OvErrHandlerStream : public OvErrHandler
{
public:
    OvErrHandlerStream(std::ostream& stream, bool triggerImmediate, bool triggerDelayed,
                       bool manageDeletion);
    OvErrHandlerStream(const OvErrHandlerStream&) = default;
    OvErrHandlerStream& operator=(const OvErrHandlerStream& other);

    bool operator==(const OvErrHandlerStream& other) const;

    void reset(bool resetBase);

    std::ostream& dump(std::ostream& out, int indent) const override;
    int handle(OvErrDetails& details) override;

private:
    std::ostream* m_stream;
};

} // namespace Orvalin
