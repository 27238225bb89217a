#pragma once

#include <cstddef>
#include <functional>

namespace Orvalin {

// A walk over many items split into ranges that run at once, one on the caller's thread and each
// other on a thread of its own: a walk over a million objects mostly waits on each one's memory,
// and the waits of several threads overlap.

// The ranges for count items and up to threads further threads, each of at least minLength
// items; one when there are fewer.
size_t ov_walk_range_count(int count, int minLength, unsigned threads);
// The first item of the range; ov_walk_range_begin(count, ranges, ranges) is count.
int ov_walk_range_begin(int count, size_t ranges, size_t range);

// Calls walk(range, begin, end) for each range of count items and returns once every call has.
// A range for which no thread can start is walked on the caller's thread. What a call throws is
// thrown again once every call ended, the first range's first.
void ov_walk_ranges(int count, size_t ranges,
                    const std::function<void(size_t range, int begin, int end)>& walk);

} // namespace Orvalin
