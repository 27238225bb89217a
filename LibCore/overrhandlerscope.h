#pragma once

namespace Orvalin {

class OvErrHandler;

// Installs a handler for the duration of a block, also when an exception leaves it.
class OvErrHandlerScope
{
public:
    explicit OvErrHandlerScope(OvErrHandler* handler);
    ~OvErrHandlerScope();
    OvErrHandlerScope(const OvErrHandlerScope&) = delete;
    OvErrHandlerScope& operator=(const OvErrHandlerScope&) = delete;

private:
    OvErrHandler* m_handler;
};

} // namespace Orvalin
