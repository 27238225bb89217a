#pragma once

#include "ovptrarray.h"

#include <map>
#include <unordered_map>

namespace Orvalin {

// A pointer array that also maps keys to its elements, so that elements can be found, taken or
// removed by key while the array keeps them in insertion order. The positional operations of the
// base leave the map alone: callers that use them keep the map right themselves.
template <class T, class K = int> class OvPtrArrayIndex : public OvPtrArray<T>
{
public:
    using OvPtrArray<T>::add;
    using OvPtrArray<T>::find;

    explicit OvPtrArrayIndex(bool managed = true) : OvPtrArray<T>(managed) {}
    OvPtrArrayIndex(const OvPtrArrayIndex& other) : OvPtrArray<T>(other.is_managed())
    {
        *this = other;
    }

    OvPtrArrayIndex& operator=(const OvPtrArrayIndex& other)
    {
        if (this == &other)
            return *this;
        clear();
        OvPtrArray<T>::operator=(other);
        // The copy stands at the same positions as the source: one pass maps each source item
        // to its counterpart.
        std::unordered_map<const T*, T*> counterpart;
        counterpart.reserve(static_cast<size_t>(other.length()));
        for (int i = other.length() - 1; i >= 0; --i)
            counterpart[other[i]] = (*this)[i];
        for (const auto& [key, item] : other.m_index) {
            auto it = counterpart.find(item);
            if (it == counterpart.end()) {
                ov_err_error(OvErrC_MapCorrupt, OV_HERE, "Corrupt map.");
                return *this;
            }
            m_index[key] = it->second;
        }
        return *this;
    }

    void add(T* item, const K& key)
    {
        OvPtrArray<T>::add(item);
        m_index[key] = item;
    }

    T* find(const K& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

    T* take(const K& key) { return take_keyed(key, false); }
    void remove(const K& key) { take_keyed(key, true); }

    void clear()
    {
        m_index.clear();
        OvPtrArray<T>::clear();
    }

    void swap(OvPtrArrayIndex& other) noexcept
    {
        OvPtrArray<T>::swap(other);
        m_index.swap(other.m_index);
    }

    const std::map<K, T*>& index() const { return m_index; }

private:
    int position_of(const T* item) const
    {
        for (int i = 0; i < this->length(); ++i)
            if ((*this)[i] == item)
                return i;
        return -1;
    }

    T* take_keyed(const K& key, bool destroy)
    {
        auto it = m_index.find(key);
        if (it == m_index.end()) {
            ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Value not found.");
            return nullptr;
        }
        T* item = it->second;
        for (int pos = position_of(item); pos >= 0; pos = position_of(item))
            OvPtrArray<T>::take(pos);
        m_index.erase(it);
        if (destroy && this->is_managed()) {
            delete item;
            return nullptr;
        }
        return item;
    }

    std::map<K, T*> m_index;
};

} // namespace Orvalin
