#pragma once

#include <memory>

namespace Orvalin {

class OvError;

// While it lasts, what its thread raises goes to an error service of the scope's own, which has no
// handler, echo stream or action: the process's handlers, streams and stack of errors are the
// main thread's. A walk over ranges on several threads at once that meets an error notes it here
// and does the work again on its own thread, where the error is reported as it always is.
class OvErrThreadScope
{
public:
    OvErrThreadScope();
    ~OvErrThreadScope();
    OvErrThreadScope(const OvErrThreadScope&) = delete;
    OvErrThreadScope& operator=(const OvErrThreadScope&) = delete;

    // Whether anything was raised on the thread while the scope lasted, a message included, also
    // when it was taken off the stack again.
    bool raised() const;

    // The error service of the innermost scope on the calling thread; null outside every scope.
    static OvError* thread_error();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    OvError* m_outer;
};

} // namespace Orvalin
