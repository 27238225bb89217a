#pragma once

#include <memory>

namespace Orvalin {

class OvErrDetails;
class OvError;

// While it lasts, what its thread raises goes to an error service of the scope's own, which has no
// handler, echo stream or action: the process's handlers, streams and stack of errors are the
// main thread's. Every task of the executor (ovexecutor.h) runs in one, and what it raised there
// is reported on its caller's thread once the task has ended.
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
    // The newest error left on the scope's stack, or else the first one raised and taken off
    // again; null when nothing was raised.
    const OvErrDetails* error() const;

    // The error service of the innermost scope on the calling thread; null outside every scope.
    static OvError* thread_error();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    OvError* m_outer;
};

} // namespace Orvalin
