/*
 * Redirects a thread's errors to a private OvError for as long as a scope lives, by way of a
 * thread-local pointer that OvError::instance asks first. A handler in that service keeps a copy
 * of the first report, so an error popped later can still be told.
 */
#include "overrthreadscope.h"
#include "overrhandler.h"
#include "overror.h"

#include <optional>

namespace Orvalin {

namespace {

thread_local OvError* t_error = nullptr;

// Notes every report, whatever becomes of the error afterwards, and keeps the first.
class RaiseNoted : public OvErrHandler
{
public:
    // Immediate pass only, and no managed deletion: it is a member of Impl, which remove_handler
    // must not delete.
    RaiseNoted() : OvErrHandler(true, false, false) {}

    const OvErrDetails* first() const { return m_first ? &*m_first : nullptr; }

    int handle(OvErrDetails& details) override
    {
        if (!m_first)
            m_first.emplace(details);
        return OvErrC_ok;
    }

private:
    std::optional<OvErrDetails> m_first;
};

} // namespace

struct OvErrThreadScope::Impl {
    // Declared first: the error service takes its handlers off when it ends.
    RaiseNoted noted;
    OvError error;
};

OvErrThreadScope::OvErrThreadScope() : m_impl(std::make_unique<Impl>()), m_outer(t_error)
{
    OvError& error = m_impl->error;
    for (int severity = 0; severity < kOvErrSeverityCount; ++severity) {
        error.set_stream(nullptr, severity);
        // Keeps even the severest error from throwing or aborting inside the scope.
        error.set_action(OvErrAction_Return, severity);
    }
    error.add_handler(&m_impl->noted);
    t_error = &error;
}

OvErrThreadScope::~OvErrThreadScope()
{
    // Restores the enclosing scope, so nested scopes must end in reverse order on their own
    // thread.
    t_error = m_outer;
}

bool OvErrThreadScope::raised() const
{
    return m_impl->noted.first() != nullptr;
}

const OvErrDetails* OvErrThreadScope::error() const
{
    const OvError& error = m_impl->error;
    return error.has_error() ? error.get_error() : m_impl->noted.first();
}

OvError* OvErrThreadScope::thread_error()
{
    return t_error;
}

} // namespace Orvalin
