#pragma once

#include <iosfwd>

namespace Orvalin {

class OvErrDetails;

// The base of error handlers: which handler passes it takes part in, and whether the error
// service deletes it when it removes it.
class OvErrHandler
{
public:
    OvErrHandler(bool triggerImmediate, bool triggerDelayed, bool manageDeletion);
    OvErrHandler(const OvErrHandler&) = default;
    OvErrHandler& operator=(const OvErrHandler&) = default;
    virtual ~OvErrHandler() = default;

    bool operator==(const OvErrHandler& other) const;

    void reset();

    void set_enabled(bool enabled) { m_enabled = enabled; }
    bool get_enabled() const { return m_enabled; }
    bool get_trigger_immediate() const { return m_triggerImmediate; }
    bool get_trigger_delayed() const { return m_triggerDelayed; }
    bool get_manage_deletion() const { return m_manageDeletion; }

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    // Answers OvErrC_okHandled to end the pass after this handler.
    virtual int handle(OvErrDetails& details);

private:
    bool m_enabled = true;
    bool m_triggerImmediate;
    bool m_triggerDelayed;
    bool m_manageDeletion;
};

} // namespace Orvalin
