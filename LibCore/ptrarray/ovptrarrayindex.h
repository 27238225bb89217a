#pragma once

#include "ovidmap.h"
#include "ovptrarray.h"

#include <algorithm>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Orvalin {

// A pointer array that also maps keys to its elements, so that elements can be found, taken or
// removed by key while the array keeps them in insertion order. The positional operations of the
// base leave the map alone: callers that use them keep the map right themselves. Number keys
// (object ids) are hashed into one flat table, so a lookup costs the same in any size of array
// and an entry costs no allocation of its own; other keys are ordered.
template <class T, class K = int> class OvPtrArrayIndex : public OvPtrArray<T>
{
public:
    using Map = std::conditional_t<std::is_integral_v<K>, OvIdMap<K, T>, std::map<K, T*>>;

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
        // In key order whatever the map's own, so that a corrupt map is met at the same key.
        std::vector<std::pair<K, T*>> keyed(other.m_index.begin(), other.m_index.end());
        if constexpr (std::is_integral_v<K>) {
            std::sort(keyed.begin(), keyed.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            m_index.reserve(keyed.size());
        }
        for (const auto& [key, item] : keyed) {
            auto it = counterpart.find(item);
            if (it == counterpart.end()) {
                ov_err_error(OvErrC_MapCorrupt, OV_HERE, "Corrupt map.");
                return *this;
            }
            m_index.insert_or_assign(key, it->second);
        }
        return *this;
    }

    void add(T* item, const K& key)
    {
        OvPtrArray<T>::add(item);
        m_index.insert_or_assign(key, item);
    }

    // As add when no item has the key yet; otherwise nothing changes. Answers the item the key
    // names now: one lookup where a find and an add would take two.
    T* add_if_free(T* item, const K& key)
    {
        const auto [it, added] = m_index.try_emplace(key, item);
        if (added)
            OvPtrArray<T>::add(item);
        return it->second;
    }

    // At a position, keyed: what add does at the end.
    void insert(T* item, int index, const K& key)
    {
        OvPtrArray<T>::insert(item, index);
        m_index.insert_or_assign(key, item);
    }

    // The item at the position, which is the one keyed by key, out of the array and the map
    // without deleting it: take without the search for the position.
    T* take_at(int index, const K& key)
    {
        m_index.erase(key);
        return OvPtrArray<T>::take(index);
    }

    T* find(const K& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

    T* take(const K& key) { return take_keyed(key, false); }
    void remove(const K& key) { take_keyed(key, true); }

    // Room for count keyed items in the array and the map.
    void reserve(int count)
    {
        OvPtrArray<T>::reserve(count);
        if constexpr (std::is_integral_v<K>)
            if (count > 0)
                m_index.reserve(static_cast<size_t>(count));
    }

    // As reserve, for number keys that reach no further than largest.
    void reserve(int count, K largest)
    {
        static_assert(std::is_integral_v<K>, "only number keys have a largest");
        OvPtrArray<T>::reserve(count);
        if (count > 0)
            m_index.reserve(static_cast<size_t>(count), largest);
    }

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

    const Map& index() const { return m_index; }

private:
    T* take_keyed(const K& key, bool destroy)
    {
        auto it = m_index.find(key);
        if (it == m_index.end()) {
            ov_err_error(OvErrC_ArrayBounds, OV_HERE, "Value not found.");
            return nullptr;
        }
        T* item = it->second;
        // One pass, from the end: the item may stand in the array more than once.
        for (int pos = this->length() - 1; pos >= 0; --pos)
            if ((*this)[pos] == item)
                OvPtrArray<T>::take(pos);
        m_index.erase(it);
        if (destroy && this->is_managed()) {
            delete item;
            return nullptr;
        }
        return item;
    }

    Map m_index;
};

} // namespace Orvalin
