/*
 * Pairs add_handler with remove_handler on the same pointer, so nested scopes remove their
 * handlers in reverse order.
 */
#include "overrhandlerscope.h"
#include "overror.h"

namespace Orvalin {

OvErrHandlerScope::OvErrHandlerScope(OvErrHandler* handler) : m_handler(handler)
{
    OvError::instance()->add_handler(m_handler);
}

OvErrHandlerScope::~OvErrHandlerScope()
{
    OvError::instance()->remove_handler(m_handler);
}

} // namespace Orvalin
