#pragma once

#include "overrfunctions.h"

#include <algorithm>
#include <cstring>

namespace Orvalin {

// A growable array of pointers. A managed array owns its items: it deletes what it loses and
// copies items when assigned; an unmanaged one only lists pointers that others own. Every index
// operation checks its bounds and raises OvErrC_ArrayBounds.
template <class T>
class OvPtrArray
{
public:
    // fn(a, b) answers non-zero when a belongs at or after b.
    using CompareFunction = int (*)(const T*, const T*);

    explicit OvPtrArray(bool managed = true) : m_managed(managed) {}
    OvPtrArray(const OvPtrArray& other) : m_managed(other.m_managed) { *this = other; }
    virtual ~OvPtrArray()
    {
        clear();
        delete[] m_items;
    }

    OvPtrArray& operator=(const OvPtrArray& other)
    {
        if (this == &other)
            return *this;
        clear();
        m_count = other.m_count;
        grow();
        for (int i = 0; i < m_count; ++i) {
            T* item = other.m_items[i];
            m_items[i] = (item && m_managed) ? new T(*item) : item;
        }
        return *this;
    }

    // Exchanges the items (and the ownership of them) with the other array.
    void swap(OvPtrArray& other) noexcept
    {
        std::swap(m_managed, other.m_managed);
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

    int length() const { return m_count; }
    bool is_managed() const { return m_managed; }
    int capacity() const { return m_capacity; }
    T* operator[](int index) const { return m_items[index]; }

    T* get(int index) const
    {
        if (index < 0 || index >= m_count) {
            bounds_error(index);
            return nullptr;
        }
        return m_items[index];
    }

    void add(T* item)
    {
        ++m_count;
        grow();
        m_items[m_count - 1] = item;
    }

    int insert(T* item, int index)
    {
        if (index < 0 || index > m_count)
            return bounds_error(index);
        ++m_count;
        grow();
        std::memmove(m_items + index + 1, m_items + index,
                     sizeof(T*) * static_cast<size_t>(m_count - 1 - index));
        m_items[index] = item;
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
        if (index < 0 || index >= m_count) {
            bounds_error(index);
            return nullptr;
        }
        T* item = m_items[index];
        std::memmove(m_items + index, m_items + index + 1,
                     sizeof(T*) * static_cast<size_t>(m_count - 1 - index));
        m_items[--m_count] = nullptr;
        return item;
    }

    int find(const T* item, int start = 0) const
    {
        if (start < 0 || (m_count > 0 && start >= m_count)) {
            bounds_error(start);
            return -1;
        }
        for (int i = start; i < m_count; ++i)
            if (m_items[i] == item)
                return i;
        return -1;
    }

    // Stable and ascending: equal items keep their order. A negative last means the last item.
    int sort(CompareFunction fn, int first = 0, int last = -1)
    {
        if (m_count < 2)
            return OvErrC_ok;
        if (first < 0 || first >= m_count)
            return bounds_error(first);
        if (!fn)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "Null function pointer");
        return sort_range(first, last,
                          [fn](const T* a, const T* b) { return fn(a, b) == 0; });
    }

    int sort(int first = 0, int last = -1)
    {
        if (m_count < 2)
            return OvErrC_ok;
        if (first < 0 || first >= m_count)
            return bounds_error(first);
        return sort_range(first, last, [](const T* a, const T* b) { return *a < *b; });
    }

    void set_managed(bool managed)
    {
        if (m_count > 0) {
            ov_err_error(OvErrC_ArrayFull, OV_HERE, "The array already contains values.");
            return;
        }
        m_managed = managed;
    }

    void clear()
    {
        for (int i = 0; i < m_count; ++i) {
            T* item = m_items[i];
            m_items[i] = nullptr;
            if (m_managed)
                delete item;
        }
        m_count = 0;
    }

protected:
    int bounds_error(int index) const
    {
        return ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Element %d out of bounds (%d items)",
                            index, m_count);
    }

private:
    static constexpr int kGrowthStep = 10; // slots are added ten at a time

    template <class Less>
    int sort_range(int first, int last, Less less)
    {
        if (last < 0 || last >= m_count)
            last = m_count - 1;
        if (first < last)
            std::stable_sort(m_items + first, m_items + last + 1, less);
        return OvErrC_ok;
    }

    // Called after the count was raised: the next multiple of ten above the count.
    void grow()
    {
        if (m_capacity >= m_count)
            return;
        const int capacity = (m_count / kGrowthStep * 5 + 5) * 2;
        T** items = new T*[capacity]();
        if (m_items)
            std::copy(m_items, m_items + m_capacity, items);
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
    }

    T** m_items = nullptr;
    int m_count = 0;
    int m_capacity = 0;
    bool m_managed;
};

} // namespace Orvalin
