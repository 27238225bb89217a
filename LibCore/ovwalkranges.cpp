/*
 * Cuts a count of items into contiguous ranges of near-equal length and walks them in parallel.
 * Both ends of a range come from one formula, so neighbours meet without gap or overlap.
 */
#include "ovwalkranges.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace Orvalin {

size_t ov_walk_range_count(int count, int minLength, unsigned threads)
{
    const size_t fitting = static_cast<size_t>(std::max(count, 0) / std::max(minLength, 1));
    // Ten items with minLength 4 and 3 threads give 10 / 4 = 2 ranges; no items still give one,
    // empty range.
    return std::clamp<size_t>(fitting, 1, size_t{threads} + 1);
}

int ov_walk_range_begin(int count, size_t ranges, size_t range)
{
    // Multiplied in 64 bits, as count * range can exceed an int; 10 items in 3 ranges begin at 0,
    // 3 and 6.
    return static_cast<int>(static_cast<std::int64_t>(count) * static_cast<std::int64_t>(range) /
                            static_cast<std::int64_t>(ranges));
}

void ov_walk_ranges(int count, size_t ranges,
                    const std::function<void(size_t range, int begin, int end)>& walk)
{
    // One slot per range, so threads store without a lock.
    std::vector<std::exception_ptr> thrown(ranges);
    const auto walk_range = [&](size_t range) {
        try {
            walk(range, ov_walk_range_begin(count, ranges, range),
                 ov_walk_range_begin(count, ranges, range + 1));
        } catch (...) {
            thrown[range] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(ranges > 0 ? ranges - 1 : 0);
    // When a start throws, this stays at the first range without a thread.
    size_t started = 1;
    try {
        for (; started < ranges; ++started)
            helpers.emplace_back(walk_range, started);
    } catch (const std::system_error&) {
        // The ranges no thread could take are walked on this one.
    }
    if (ranges > 0)
        walk_range(0);
    for (size_t range = started; range < ranges; ++range)
        walk_range(range);
    // Joined before any rethrow: helpers use this frame's locals, and destroying a joinable thread
    // terminates the program.
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& error : thrown)
        if (error)
            std::rethrow_exception(error);
}

} // namespace Orvalin
