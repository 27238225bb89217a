#pragma once

class QCursor;

namespace Orvalin {

// Sets the application-wide cursor for exactly its own lifetime, so the cursor comes back
// however the work around it ends. The windows put one with the wait cursor on their stack
// around long work. Objects may nest: each destruction undoes one construction, in order.
class OvSetCursorQt
{
public:
    explicit OvSetCursorQt(const QCursor& cursor);
    virtual ~OvSetCursorQt();

    OvSetCursorQt(const OvSetCursorQt&) = delete;
    OvSetCursorQt& operator=(const OvSetCursorQt&) = delete;
};

} // namespace Orvalin
