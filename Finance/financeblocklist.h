#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Orvalin {

// A list that grows by blocks, each as large as all before it together, and never moves what it
// holds: a reading of a million transactions then touches only the memory its entries fill,
// where a doubling vector copies them into fresh memory at every growth. Emptied, it keeps its
// blocks for the next reading.
template <class T> class FinanceBlockList
{
public:
    void push_back(const T& value)
    {
        if (m_filled == m_blocks.size() ||
            m_blocks[m_filled].size() == m_blocks[m_filled].capacity())
            next_block();
        std::vector<T>& block = m_blocks[m_filled];
        block.push_back(value);
        ++m_size;
        // Many lists fill at once, each in its own fresh memory: the next line of this one is
        // asked for now, so that it is at hand when this list's turn comes again.
        if (block.size() + kAhead < block.capacity())
            __builtin_prefetch(block.data() + block.size() + kAhead, 1);
    }
    void clear()
    {
        for (std::vector<T>& block : m_blocks)
            block.clear();
        m_filled = 0;
        m_size = 0;
    }
    bool empty() const { return m_size == 0; }
    size_t size() const { return m_size; }
    // Calls visit on each value in order.
    template <class Visit> void for_each(Visit visit) const
    {
        for (const std::vector<T>& block : m_blocks)
            for (const T& value : block)
                visit(value);
    }
    template <class Visit> void for_each(Visit visit)
    {
        for (std::vector<T>& block : m_blocks)
            for (T& value : block)
                visit(value);
    }
    // Whether some value meets the test, trying them in order up to the first that does.
    template <class Test> bool any_of(Test test) const
    {
        for (const std::vector<T>& block : m_blocks)
            for (const T& value : block)
                if (test(value))
                    return true;
        return false;
    }

private:
    static constexpr size_t kFirstBlock = 64;
    static constexpr size_t kCacheLine = 64;
    static constexpr size_t kAhead = kCacheLine / sizeof(T) + 1; // values to the next line

    void next_block()
    {
        if (m_filled < m_blocks.size() && !m_blocks[m_filled].empty())
            ++m_filled;
        if (m_filled == m_blocks.size()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(kFirstBlock, m_size));
        }
    }

    std::vector<std::vector<T>> m_blocks;
    size_t m_filled = 0; // the block values go to
    size_t m_size = 0;
};

} // namespace Orvalin
