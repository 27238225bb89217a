#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvalin {

// Number keys (object ids) to pointers in flat arrays of slots: a store of a million objects
// indexes them without a heap node per entry. Ids are handed out one after another, so small
// keys, up to about twice the number of entries, stand directly at their own position, in
// neighbouring memory as their objects were made; any other key is hashed into a table with
// linear probing, where a removal shifts the entries after it back, so lookups never step over
// dead slots. One large key takes no more room than any other. The interface is the part of
// std::unordered_map that the pointer arrays use; iteration order is the slots' order.
template <class K, class T> class OvIdMap
{
    static_assert(std::is_integral_v<K>, "OvIdMap hashes integral keys");

public:
    using key_type = K;
    using mapped_type = T*;
    using value_type = std::pair<K, T*>;
    using size_type = std::size_t;

    // Entries can be read, never changed through it: a key written in place would stand in the
    // wrong slot.
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = OvIdMap::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        iterator() = default;
        reference operator*() const { return m_map->slot(m_at); }
        pointer operator->() const { return &m_map->slot(m_at); }
        iterator& operator++()
        {
            m_at = m_map->next_used(m_at + 1);
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const iterator& other) const { return m_at != other.m_at; }

    private:
        friend class OvIdMap;
        iterator(const OvIdMap* map, size_type at) : m_map(map), m_at(at) {}
        const OvIdMap* m_map = nullptr;
        size_type m_at = 0;
    };
    using const_iterator = iterator;

    OvIdMap() = default;
    OvIdMap(const OvIdMap&) = default;
    OvIdMap& operator=(const OvIdMap&) = default;
    OvIdMap(OvIdMap&& other) noexcept { swap(other); }
    OvIdMap& operator=(OvIdMap&& other) noexcept
    {
        OvIdMap(std::move(other)).swap(*this);
        return *this;
    }

    iterator begin() const { return iterator(this, next_used(0)); }
    iterator end() const { return iterator(this, position_count()); }

    size_type size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The number of hashed slots: a power of two, or 0 while no key is hashed.
    size_type bucket_count() const { return m_slots.size(); }
    // The keys from 0 below it stand directly at their own place.
    size_type direct_count() const { return m_direct.size(); }

    iterator find(K key) const
    {
        if (in_direct(key)) {
            const auto at = static_cast<size_type>(key);
            return m_directUsed[at] ? iterator(this, at) : end();
        }
        if (m_slots.empty())
            return end();
        for (size_type at = home_of(key);; at = (at + 1) & mask())
            if (!m_used[at])
                return end();
            else if (m_slots[at].first == key)
                return iterator(this, direct_count() + at);
    }

    // As the standard maps: the entry of key, and whether it is new; an existing one keeps its
    // value.
    std::pair<iterator, bool> try_emplace(K key, T* value)
    {
        if (!in_direct(key) && belongs_direct(key))
            widen_direct(static_cast<size_type>(key) + 1);
        if (in_direct(key)) {
            const auto at = static_cast<size_type>(key);
            if (m_directUsed[at])
                return {iterator(this, at), false};
            m_direct[at] = value_type(key, value);
            m_directUsed[at] = true;
            ++m_size;
            return {iterator(this, at), true};
        }
        if (!m_slots.empty()) {
            const size_type at = slot_for(key);
            if (m_used[at])
                return {iterator(this, direct_count() + at), false};
            if (!too_full(m_hashed + 1))
                return {iterator(this, direct_count() + occupy(at, key, value)), true};
        }
        grow_for(m_hashed + 1);
        return {iterator(this, direct_count() + occupy(slot_for(key), key, value)), true};
    }

    std::pair<iterator, bool> insert_or_assign(K key, T* value)
    {
        auto placed = try_emplace(key, value);
        if (!placed.second)
            slot(placed.first.m_at).second = value;
        return placed;
    }

    size_type erase(K key)
    {
        const iterator it = find(key);
        if (it == end())
            return 0;
        erase(it);
        return 1;
    }

    void erase(iterator it)
    {
        if (it.m_at < direct_count()) {
            m_directUsed[it.m_at] = false;
            m_direct[it.m_at] = value_type();
            --m_size;
            return;
        }
        size_type hole = it.m_at - direct_count();
        // Each entry after the hole, up to the first free slot, moves back into it unless that
        // would put it before its home slot.
        for (size_type at = (hole + 1) & mask(); m_used[at]; at = (at + 1) & mask()) {
            const size_type home = home_of(m_slots[at].first);
            if (((at - home) & mask()) >= ((at - hole) & mask())) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_used[hole] = false;
        m_slots[hole] = value_type();
        --m_hashed;
        --m_size;
    }

    // Room for count entries with the keys ids have, from 0 up, without growing; never shrinks.
    void reserve(size_type count)
    {
        if (count > direct_count())
            widen_direct(count);
    }

    // Room for count entries in all whose keys reach no further than largest, as the ids of one
    // kind of object do among those of others: keys from 0 to largest stand directly as far as
    // the room stays proportional to the entries, so that filling in the rest does not widen the
    // direct slots again and again. Never shrinks.
    void reserve(size_type count, K largest)
    {
        if (!below(largest, std::numeric_limits<size_type>::max()))
            return;
        const size_type reach =
            std::min(static_cast<size_type>(largest) + 1, 2 * count + kDirectSlack);
        if (reach > direct_count())
            widen_direct(reach);
    }

    // The slots stay: a map emptied is usually filled again to about the same size.
    void clear()
    {
        if (m_size == 0)
            return;
        std::fill(m_directUsed.begin(), m_directUsed.end(), false);
        std::fill(m_direct.begin(), m_direct.end(), value_type());
        std::fill(m_used.begin(), m_used.end(), false);
        std::fill(m_slots.begin(), m_slots.end(), value_type());
        m_size = m_hashed = 0;
    }

    void swap(OvIdMap& other) noexcept
    {
        m_direct.swap(other.m_direct);
        m_directUsed.swap(other.m_directUsed);
        m_slots.swap(other.m_slots);
        m_used.swap(other.m_used);
        std::swap(m_size, other.m_size);
        std::swap(m_hashed, other.m_hashed);
        std::swap(m_shift, other.m_shift);
    }

private:
    static constexpr size_type kMinCapacity = 8;
    // Three quarters full at most: longer runs of probes cost more than the memory saved.
    static constexpr size_type kLoadNumerator = 3;
    static constexpr size_type kLoadDenominator = 4;
    // 2^64 divided by the golden ratio: consecutive and evenly strided ids land far apart.
    static constexpr std::uint64_t kFibonacci = 0x9E3779B97F4A7C15ull;
    static constexpr unsigned kHashBits = 64;

    // Keys from 0 below twice the entries (and a few more) stand directly: the room stays
    // proportional to the entries whatever the keys.
    static constexpr size_type kDirectSlack = 64;

    size_type mask() const { return bucket_count() - 1; }
    // Positions: the direct slots, then the hashed ones.
    size_type position_count() const { return direct_count() + bucket_count(); }
    const value_type& slot(size_type at) const
    {
        return at < direct_count() ? m_direct[at] : m_slots[at - direct_count()];
    }
    value_type& slot(size_type at)
    {
        return at < direct_count() ? m_direct[at] : m_slots[at - direct_count()];
    }
    bool used(size_type at) const
    {
        return at < direct_count() ? bool(m_directUsed[at]) : bool(m_used[at - direct_count()]);
    }
    static bool below(K key, size_type bound)
    {
        if constexpr (std::is_signed_v<K>)
            if (key < 0)
                return false;
        return static_cast<std::uint64_t>(key) < bound;
    }
    bool in_direct(K key) const { return below(key, direct_count()); }
    bool belongs_direct(K key) const { return below(key, 2 * (m_size + 1) + kDirectSlack); }

    // The direct slots grow to hold at least count keys, doubling; hashed keys now below them
    // move there.
    void widen_direct(size_type count)
    {
        const size_type wanted = std::max({count, 2 * direct_count(), kMinCapacity});
        m_direct.resize(wanted);
        m_directUsed.resize(wanted, false);
        if (m_hashed == 0)
            return;
        std::vector<value_type> hashed;
        for (size_type at = 0; at < bucket_count(); ++at)
            if (m_used[at])
                hashed.push_back(m_slots[at]);
        std::fill(m_used.begin(), m_used.end(), false);
        std::fill(m_slots.begin(), m_slots.end(), value_type());
        m_size -= m_hashed;
        m_hashed = 0;
        for (const value_type& entry : hashed)
            try_emplace(entry.first, entry.second);
    }

    size_type home_of(K key) const
    {
        const auto bits = static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<K>>(key));
        return static_cast<size_type>((bits * kFibonacci) >> m_shift);
    }

    // The slot holding key, or the free slot where it would go.
    size_type slot_for(K key) const
    {
        size_type at = home_of(key);
        while (m_used[at] && m_slots[at].first != key)
            at = (at + 1) & mask();
        return at;
    }

    size_type next_used(size_type at) const
    {
        while (at < position_count() && !used(at))
            ++at;
        return at;
    }

    bool too_full(size_type count) const
    {
        return count * kLoadDenominator > bucket_count() * kLoadNumerator;
    }

    size_type occupy(size_type at, K key, T* value)
    {
        m_slots[at] = value_type(key, value);
        m_used[at] = true;
        ++m_hashed;
        ++m_size;
        return at;
    }

    void grow_for(size_type count)
    {
        size_type wanted = bucket_count() == 0 ? kMinCapacity : bucket_count() * 2;
        while (count * kLoadDenominator > wanted * kLoadNumerator)
            wanted *= 2;
        std::vector<value_type> oldSlots(wanted);
        std::vector<bool> oldUsed(wanted, false);
        oldSlots.swap(m_slots);
        oldUsed.swap(m_used);
        unsigned bits = 0;
        while ((size_type(1) << bits) < wanted)
            ++bits;
        m_shift = kHashBits - bits;
        m_size -= m_hashed;
        m_hashed = 0;
        for (size_type at = 0; at < oldSlots.size(); ++at)
            if (oldUsed[at])
                occupy(slot_for(oldSlots[at].first), oldSlots[at].first, oldSlots[at].second);
    }

    std::vector<value_type> m_direct;
    std::vector<bool> m_directUsed;
    std::vector<value_type> m_slots;
    std::vector<bool> m_used;
    size_type m_size = 0;   // entries in all
    size_type m_hashed = 0; // of them in the hashed slots
    unsigned m_shift = kHashBits;
};

} // namespace Orvalin
