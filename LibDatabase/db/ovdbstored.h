#pragma once

#include "ovdbobject.h"
#include "ovstored.h"

#include <ostream>

namespace Orvalin {

// OvStored for a stored database record: the database and the member children compare it by all
// of its members, as Derived's operator== does.
template <class Derived, class Base = OvDBObject> class OvDBStored : public OvStored<Derived, Base>
{
public:
    bool is_equal(const OvDBObject& other) const override
    {
        return OvDBObject::is_equal_as(static_cast<const Derived&>(*this), other);
    }

protected:
    using OvStored<Derived, Base>::OvStored;
    OvDBStored() = default;
    OvDBStored(const OvDBStored& other) = default;
    OvDBStored& operator=(const OvDBStored& other) = default;
    ~OvDBStored() override = default;
};

// A stored record streams as its block of the text format, as every stored object does, not as
// OvStored's dump.
template <class Derived, class Base>
std::ostream& operator<<(std::ostream& out, const OvDBStored<Derived, Base>& object)
{
    object.write(out);
    return out;
}

} // namespace Orvalin
