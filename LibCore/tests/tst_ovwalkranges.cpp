/*
 * Checks how a number of items is cut into ranges and how a function is run over them. One
 * function picks the number of ranges, another gives the first item of a range, and ov_walk_ranges
 * calls the function once for each range with its index, begin and end. The calls may overlap in
 * time, so the tests guard what the ranges share with a mutex.
 */
#include "ovwalkranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace Orvalin {

namespace {

struct CountCase {
    int count;
    int minLength;
    unsigned threads;
    size_t ranges;
};

// The number is count / minLength, rounded down, but at least 1 and at most threads + 1. So 47
// items of at least 16 make 2 ranges, and 1000 items would fit 62 but stop at 4 with 3 threads. A
// least length of 0 and a negative count are accepted too.
const CountCase kCountCases[] = {
    {0, 16, 7, 1},    {15, 16, 7, 1}, {32, 16, 7, 2}, {1000, 16, 3, 4},
    {1000, 16, 0, 1}, {100, 0, 3, 4}, {-5, 16, 7, 1}, {47, 16, 7, 2},
};

} // namespace

TEST(WalkRanges, AsManyRangesAsFitTheirLeastLengthUpToOneAThread)
{
    for (const CountCase& c : kCountCases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, " << c.minLength << " at least, "
                                        << c.threads << " threads");
        EXPECT_EQ(c.ranges, ov_walk_range_count(c.count, c.minLength, c.threads));
    }
}

// Every item lies in exactly one range, the ranges in order and none empty where there are as
// many items as ranges.
TEST(WalkRanges, EveryItemIsWalkedOnceInRangesThatFollowEachOther)
{
    for (const int count : {0, 1, 7, 1000}) {
        for (const size_t ranges : {1, 2, 3, 8}) {
            SCOPED_TRACE(testing::Message() << count << " items in " << ranges << " ranges");
            std::mutex guard;
            std::vector<std::tuple<size_t, int, int>> walked;
            std::vector<int> visits(static_cast<size_t>(count));
            ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
                for (int i = begin; i < end; ++i)
                    ++visits[static_cast<size_t>(i)]; // each range its own items
                const std::lock_guard<std::mutex> lock(guard);
                walked.emplace_back(range, begin, end);
            });
            // The function is called for empty ranges as well, so even 0 items in 8 ranges give 8
            // calls.
            ASSERT_EQ(ranges, walked.size());
            // Ranges may end in any order; the tuples sort by range index first.
            std::sort(walked.begin(), walked.end());
            int next = 0;
            for (size_t range = 0; range < ranges; ++range) {
                const auto [index, begin, end] = walked[range];
                EXPECT_EQ(range, index);
                EXPECT_EQ(next, begin);
                EXPECT_LE(begin, end);
                EXPECT_EQ(ov_walk_range_begin(count, ranges, range), begin);
                // One item in 8 ranges leaves some of them empty, so begin may equal end there.
                if (static_cast<size_t>(count) >= ranges) {
                    EXPECT_LT(begin, end);
                }
                next = end;
            }
            EXPECT_EQ(count, next);
            EXPECT_EQ(std::vector<int>(static_cast<size_t>(count), 1), visits);
        }
    }
}

// What ranges throw comes out once every range ended, the first range's first.
TEST(WalkRanges, FirstRangesThrowIsThrownOnceEveryRangeEnded)
{
    std::mutex guard;
    int ended = 0;
    try {
        ov_walk_ranges(100, 4, [&](size_t range, int, int) {
            {
                // Each range counts itself before it may throw. Ranges 1, 2 and 3 all throw, yet
                // all four are counted and only the exception of range 1 arrives.
                const std::lock_guard<std::mutex> lock(guard);
                ++ended;
            }
            if (range >= 1)
                throw std::runtime_error("range " + std::to_string(range));
        });
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("range 1", e.what());
    }
    EXPECT_EQ(4, ended);
}

} // namespace Orvalin
