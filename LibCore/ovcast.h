#pragma once

#include <cstddef>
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

// dynamic_cast for a place that casts objects of a few classes over and over, as a file's reading
// casts the object of every block: the step from an object to its T part is the same for every
// object of one class, so it is kept for the class seen last and only an object of another class
// is cast by dynamic_cast. From must stand once in each class cast, as a root class does.
template <class T, class From> class OvCastByClass
{
public:
    T* operator()(From* from)
    {
        if (!from)
            return nullptr;
        const std::type_info& type = typeid(*from);
        if (!m_type || *m_type != type) {
            T* cast = dynamic_cast<T*>(from);
            m_type = &type;
            m_casts = cast != nullptr;
            m_step = cast ? address(cast) - address(from) : 0;
            return cast;
        }
        return m_casts ? reinterpret_cast<T*>(address(from) + m_step) : nullptr;
    }

private:
    template <class P> static char* address(P* pointer)
    {
        return const_cast<char*>(reinterpret_cast<const volatile char*>(pointer));
    }

    const std::type_info* m_type = nullptr;
    bool m_casts = false;
    std::ptrdiff_t m_step = 0;
};

} // namespace Orvalin
