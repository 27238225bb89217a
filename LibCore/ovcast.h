#pragma once

#include <typeinfo>

namespace Orvalin {

// dynamic_cast for a pointer that mostly points at an object of exactly the class asked for, as
// the records of one container or the specifications a database looks up do: that case is told
// by the object's type alone, without searching its class's bases. Any other object is cast as
// dynamic_cast casts it, so the answer is always dynamic_cast's.
template <class T, class From> T* ov_cast(From* from)
{
    if (from && typeid(*from) == typeid(T))
        return static_cast<T*>(from);
    return dynamic_cast<T*>(from);
}

} // namespace Orvalin
