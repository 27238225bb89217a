#pragma once

#include "ovdbobject.h"
#include "ovstored.h"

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

} // namespace Orvalin
