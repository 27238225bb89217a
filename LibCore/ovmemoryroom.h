#pragma once

namespace Orvalin {

// Room for telling that memory ran out. The report of a failed allocation needs memory of its
// own (its message, its location, the handlers' texts), which a full heap no longer has: a few
// blocks are kept from the start for it. While an OvMemoryRoom lives one of them is free for the
// report; it is taken again when the room goes, or by keep once memory is back.
class OvMemoryRoom
{
public:
    OvMemoryRoom();
    ~OvMemoryRoom();

    // Takes the block again where the end of a room could not.
    static void keep();
    OvMemoryRoom(const OvMemoryRoom&) = delete;
    OvMemoryRoom& operator=(const OvMemoryRoom&) = delete;
};

} // namespace Orvalin
