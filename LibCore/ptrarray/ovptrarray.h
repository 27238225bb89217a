#pragma once

#include "overrfunctions.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Orvalin {

namespace ptrarray_detail {
template <class T, class = void> struct has_clone : std::false_type {
};
template <class T>
struct has_clone<T, std::void_t<decltype(std::declval<const T&>().clone())>>
    : std::is_pointer<decltype(std::declval<const T&>().clone())> {
};
} // namespace ptrarray_detail

// A growable array of pointers. A managed array owns its items: it deletes what it loses and
// copies items when assigned; an unmanaged one only lists pointers that others own. An index
// outside the items raises OvErrC_ArrayBounds, in operator[] too, which then answers null. Three
// are lenient: insert also takes the end, a search of an empty array may start at 0, and a sort's
// last index, negative or past the end, means the last item (fewer than two items are never
// sorted, whatever the range). Appends are amortised constant: the slots grow geometrically.
template <class T> class OvPtrArray
{
public:
    // fn(a, b) answers non-zero when a belongs at or after b.
    using CompareFunction = int (*)(const T*, const T*);

    explicit OvPtrArray(bool managed = true) : m_managed(managed) {}
    OvPtrArray(const OvPtrArray& other) : m_managed(other.m_managed) { *this = other; }
    virtual ~OvPtrArray() { clear(); }

    OvPtrArray& operator=(const OvPtrArray& other)
    {
        if (this == &other)
            return *this;
        clear();
        m_items.reserve(other.m_items.size());
        for (T* item : other.m_items)
            m_items.push_back((item && m_managed) ? copy_of(*item) : item);
        return *this;
    }

    // Exchanges the items (and the ownership of them) with the other array.
    void swap(OvPtrArray& other) noexcept
    {
        std::swap(m_managed, other.m_managed);
        m_items.swap(other.m_items);
    }

    int length() const { return static_cast<int>(m_items.size()); }
    bool is_managed() const { return m_managed; }
    int capacity() const { return static_cast<int>(m_items.capacity()); }
    T* operator[](int index) const { return get(index); }

    T* get(int index) const
    {
        if (index < 0 || index >= length()) {
            bounds_error(index);
            return nullptr;
        }
        return m_items[static_cast<size_t>(index)];
    }

    void add(T* item) { m_items.push_back(item); }

    // Room for count items without moving the array again.
    void reserve(int count)
    {
        if (count > 0)
            m_items.reserve(static_cast<size_t>(count));
    }

    int insert(T* item, int index)
    {
        if (index < 0 || index > length())
            return bounds_error(index);
        m_items.insert(m_items.begin() + index, item);
        return OvErrC_ok;
    }

    void remove(int index)
    {
        T* item = take(index);
        if (item && m_managed)
            delete item;
    }

    T* take(int index)
    {
        if (index < 0 || index >= length()) {
            bounds_error(index);
            return nullptr;
        }
        T* item = m_items[static_cast<size_t>(index)];
        m_items.erase(m_items.begin() + index);
        return item;
    }

    int find(const T* item, int start = 0) const
    {
        if (start < 0 || (length() > 0 && start >= length())) {
            bounds_error(start);
            return -1;
        }
        for (int i = start; i < length(); ++i)
            if (m_items[static_cast<size_t>(i)] == item)
                return i;
        return -1;
    }

    // Stable and ascending: equal items keep their order. A negative last means the last item.
    int sort(CompareFunction fn, int first = 0, int last = -1)
    {
        if (length() < 2)
            return OvErrC_ok;
        if (first < 0 || first >= length())
            return bounds_error(first);
        if (!fn)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "Null function pointer");
        return sort_range(first, last, [fn](const T* a, const T* b) { return fn(a, b) == 0; });
    }

    int sort(int first = 0, int last = -1)
    {
        if (length() < 2)
            return OvErrC_ok;
        if (first < 0 || first >= length())
            return bounds_error(first);
        return sort_range(first, last, [](const T* a, const T* b) { return *a < *b; });
    }

    void set_managed(bool managed)
    {
        if (!m_items.empty()) {
            ov_err_error(OvErrC_ArrayFull, OV_HERE, "The array already contains values.");
            return;
        }
        m_managed = managed;
    }

    // Empties the array; the slots stay allocated for the next fill.
    void clear()
    {
        for (T*& slot : m_items) {
            T* item = slot;
            slot = nullptr;
            if (m_managed)
                delete item;
        }
        m_items.clear();
    }

protected:
    int bounds_error(int index) const
    {
        return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Element %d out of bounds (%d items)",
                            index, length());
    }

private:
    // A copy with the item's own class: an item of a derived class is copied through its virtual
    // clone where it has one, so a managed copy never slices it.
    static T* copy_of(const T& item)
    {
        if constexpr (ptrarray_detail::has_clone<T>::value) {
            if (typeid(item) != typeid(T)) {
                std::unique_ptr<std::remove_pointer_t<decltype(item.clone())>> copy(item.clone());
                T* typed = dynamic_cast<T*>(copy.get());
                if (typed)
                    copy.release();
                return typed;
            }
        }
        return new T(item);
    }

    template <class Less> int sort_range(int first, int last, Less less)
    {
        if (last < 0 || last >= length())
            last = length() - 1;
        if (first < last)
            std::stable_sort(m_items.begin() + first, m_items.begin() + last + 1, less);
        return OvErrC_ok;
    }

    std::vector<T*> m_items;
    bool m_managed;
};

// Whether both hold equal items in the same order, compared by value (a null item equals only a
// null one).
template <class T> bool ov_same_items(const OvPtrArray<T>& a, const OvPtrArray<T>& b)
{
    if (a.length() != b.length())
        return false;
    for (int i = 0; i < a.length(); ++i) {
        const T* mine = a[i];
        const T* theirs = b[i];
        if ((mine == nullptr) != (theirs == nullptr) || (mine && !(*mine == *theirs)))
            return false;
    }
    return true;
}

// The item at index, or null outside the array, which is then no error.
template <class T> T* ov_item_or_null(const OvPtrArray<T>& array, int index)
{
    return index >= 0 && index < array.length() ? array[index] : nullptr;
}

} // namespace Orvalin
