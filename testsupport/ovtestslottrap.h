#pragma once

#include <QtGlobal>

namespace Orvalin {

// Fails the running test on the toolkit's warning that a slot named for a signal
// (on_<object>_<signal>) found no such signal while a form connected its slots by name: a
// renamed widget or a mistyped slot would otherwise leave a control that silently does nothing.
// Every other message goes on to the handler installed before. Traps may nest; the message
// handler is the process's, so only the test's own thread may make one.
class OvTestSlotTrap
{
public:
    OvTestSlotTrap();
    ~OvTestSlotTrap();
    OvTestSlotTrap(const OvTestSlotTrap&) = delete;
    OvTestSlotTrap& operator=(const OvTestSlotTrap&) = delete;
};

} // namespace Orvalin
