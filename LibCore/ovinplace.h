#pragma once

#include <cstddef>
#include <new>

namespace Orvalin {

// A class's private part kept inside the object rather than on the heap. Like a pointer to an
// implementation, it keeps the part's members out of the header; unlike one, it costs no
// allocation of its own and no second place in memory to fetch, which counts for objects made
// by the million. The part is complete only where its owner is defined, so the owner names room
// enough for it and defines its constructors and destructor there, where the size is checked.
template <class T, std::size_t Size, std::size_t Align = alignof(std::max_align_t)> class OvInPlace
{
public:
    OvInPlace()
    {
        static_assert(sizeof(T) <= Size, "OvInPlace: too little room for the part");
        static_assert(Align % alignof(T) == 0, "OvInPlace: the part needs a stricter alignment");
        new (m_storage) T();
    }
    ~OvInPlace() { get()->~T(); }
    OvInPlace(const OvInPlace&) = delete;
    OvInPlace& operator=(const OvInPlace&) = delete;

    // As through the pointer it stands for, a const owner reaches its part unchanged in kind:
    // const members that keep caches or hand out their parts stay as they were written.
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }

private:
    T* get() const { return std::launder(reinterpret_cast<T*>(m_storage)); }

    alignas(Align) mutable unsigned char m_storage[Size];
};

} // namespace Orvalin
