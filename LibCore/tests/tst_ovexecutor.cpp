#include "overrfunctions.h"
#include "ovexecutor.h"
#include "ovtestallocfail.h"
#include "ovtestchild.h"
#include "ovtesterror.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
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
            const OvExecOutcome outcome =
                ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
                    for (int i = begin; i < end; ++i)
                        ++visits[static_cast<size_t>(i)]; // each range its own items
                    const std::lock_guard<std::mutex> lock(guard);
                    walked.emplace_back(range, begin, end);
                });
            EXPECT_FALSE(outcome.failed());
            ASSERT_EQ(ranges, walked.size());
            std::sort(walked.begin(), walked.end());
            int next = 0;
            for (size_t range = 0; range < ranges; ++range) {
                const auto [index, begin, end] = walked[range];
                EXPECT_EQ(range, index);
                EXPECT_EQ(next, begin);
                EXPECT_LE(begin, end);
                EXPECT_EQ(ov_walk_range_begin(count, ranges, range), begin);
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

// What ranges throw comes out once every range ended, the first range's first, on the caller's
// thread.
TEST(WalkRanges, FirstRangesThrowIsThrownOnceEveryRangeEnded)
{
    std::mutex guard;
    int ended = 0;
    OvExecOutcome outcome = ov_walk_ranges(100, 4, [&](size_t range, int, int) {
        {
            const std::lock_guard<std::mutex> lock(guard);
            ++ended;
        }
        if (range >= 1)
            throw std::runtime_error("range " + std::to_string(range));
    });
    EXPECT_EQ(4, ended);
    ASSERT_TRUE(outcome.failed());
    try {
        (void)outcome.report();
        ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("range 1", e.what());
    }
    EXPECT_EQ(OvErrC_ok, outcome.report()); // once
}

// Reports the errors that reach the process's service, with the thread each reached it on.
class ThreadNotingCounter : public OvReportCounter
{
public:
    int handle(OvErrDetails& details) override
    {
        m_threads.push_back(std::this_thread::get_id());
        return OvReportCounter::handle(details);
    }
    std::vector<std::thread::id> m_threads;
};

using Executor = OvErrorFixture;

// Ranges that raise errors, with the process's actions (an error throws) or with every action
// "return": nothing reaches the process while the ranges run, on whatever thread; afterwards the
// first failing range's error reaches it once, on the caller's thread, with its text and where it
// was raised, and is thrown there where the caller's action throws.
TEST_F(Executor, RangesRaiseReachesTheCallerOnceOnItsOwnThread)
{
    for (const bool throws : {true, false}) {
        SCOPED_TRACE(throws ? "errors throw" : "errors return");
        if (!throws)
            return_on_all();
        ThreadNotingCounter counter;
        const int ranges = 4;
        OvExecOutcome outcome = ov_walk_ranges(400, ranges, [&](size_t range, int, int) {
            if (range >= 2)
                ov_err_error(OvErrC_FileOpen, ov_err_location("walk.cpp", int(range), nullptr),
                             "range %zu", range);
        });
        EXPECT_EQ(0, counter.reports());
        EXPECT_FALSE(m_error->has_error());
        ASSERT_TRUE(outcome.failed());
        int rc = OvErrC_ok;
        bool thrown = false;
        try {
            rc = outcome.report();
        } catch (const OvErrDetails& e) {
            thrown = true;
            EXPECT_EQ("range 2", e.get_details(OvErrAspect_Details));
        }
        EXPECT_EQ(throws, thrown);
        EXPECT_EQ(!throws, ov_err_is_error(rc));
        ASSERT_EQ(1, counter.reports());
        EXPECT_EQ(std::this_thread::get_id(), counter.m_threads[0]);
        EXPECT_EQ("range 2", ov_err_get_details());
        EXPECT_EQ("walk.cpp:2", ov_err_get_location().substr(0, 10));
        EXPECT_EQ(OvErrC_ok, outcome.report());
        EXPECT_EQ(1, counter.reports());
        m_error->clear();
    }
}

// A task on a worker that raises or throws ends as a failed task, the program running; what it
// did is its outcome, the first task's first, and a task that failed in no way gives none.
TEST_F(Executor, TasksThatRaiseOrThrowEndAsTheirOutcome)
{
    OvReportCounter counter;
    OvExecTasks tasks;
    std::vector<int> done(3, 0);
    const std::function<void()> bodies[] = {
        [&] { done[0] = 1; },
        [&] {
            done[1] = 1;
            throw std::bad_alloc();
        },
        [&] {
            done[2] = 1;
            ov_err_error(OvErrC_FileWrite, OV_HERE, "Write operation failed.");
        },
    };
    size_t onWorkers = 0;
    for (const std::function<void()>& body : bodies) {
        if (!tasks.start(body))
            break; // a machine whose pool has no free worker
        ++onWorkers;
    }
    OvExecOutcome outcome = tasks.wait();
    EXPECT_EQ(0, counter.reports());
    for (size_t i = 0; i < onWorkers; ++i)
        EXPECT_EQ(1, done[i]) << i;
    EXPECT_EQ(onWorkers >= 2, outcome.failed());
    if (onWorkers >= 2) {
        EXPECT_THROW((void)outcome.report(), std::bad_alloc);
    }
    EXPECT_FALSE(tasks.wait().failed()); // each outcome is given once
    EXPECT_EQ(0, counter.reports());
}

// A part's result as the tests map it: its part's number, in room made from the number given.
struct MappedPart {
    explicit MappedPart(int unset) : m_value(unset) {}
    int m_value;
};

constexpr int kUnset = -7;
int mapped_value(size_t part)
{
    return static_cast<int>(part) * 3 + 1;
}

const unsigned kMapWorkers[] = {0, 1, 3, 7};

// Whatever the workers, the window and the parts passed over, each part the caller takes gives its
// own result or is the caller's own, which nobody maps; no part is mapped twice, nor beyond the
// window of the part the caller holds.
TEST(MapInOrder, EachPartTakenGivesItsOwnResultOrIsTheCallersOwn)
{
    for (const unsigned workers : kMapWorkers) {
        for (const size_t ahead : {1, 2, 8}) {
            for (const size_t parts : {0, 1, 5, 200}) {
                for (const bool passOver : {false, true}) {
                    for (const OvExecUnbegun unbegun :
                         {OvExecUnbegun::kCallersOwn, OvExecUnbegun::kMapHere}) {
                        SCOPED_TRACE(
                            testing::Message()
                            << workers << " workers, " << ahead << " ahead, " << parts << " parts"
                            << (passOver ? ", some passed over" : "")
                            << (unbegun == OvExecUnbegun::kMapHere ? ", mapped here" : ""));
                        std::vector<std::atomic<int>> maps(parts);
                        std::atomic<size_t> held{0};
                        std::atomic<int> beyond{0};
                        std::vector<int> own;
                        {
                            OvExecMapInOrder<MappedPart> map(
                                parts, workers, ahead,
                                [&](size_t part, MappedPart& result) {
                                    if (part >= held.load() + ahead)
                                        ++beyond;
                                    ++maps[part];
                                    result.m_value = mapped_value(part);
                                },
                                kUnset);
                            for (size_t part = 0; part < parts; part += passOver ? 3 : 1) {
                                held = part;
                                OvExecOutcome failure;
                                const MappedPart* result = map.take(part, failure, unbegun);
                                EXPECT_FALSE(failure.failed());
                                if (result) {
                                    EXPECT_EQ(mapped_value(part), result->m_value) << part;
                                } else {
                                    own.push_back(static_cast<int>(part));
                                }
                                EXPECT_TRUE(result || unbegun == OvExecUnbegun::kCallersOwn);
                            }
                            // Past the last part, as a reading at the end of its text asks.
                            OvExecOutcome failure;
                            EXPECT_EQ(nullptr, map.take(parts, failure, unbegun));
                            EXPECT_FALSE(failure.failed());
                        }
                        EXPECT_EQ(0, beyond.load());
                        for (size_t part = 0; part < parts; ++part)
                            EXPECT_GE(1, maps[part].load()) << part;
                        for (const int part : own)
                            EXPECT_EQ(0, maps[static_cast<size_t>(part)].load()) << part;
                        if (workers == 0) {
                            // Nobody but the caller maps, and only where it is told to.
                            EXPECT_EQ(unbegun == OvExecUnbegun::kCallersOwn
                                          ? (parts + (passOver ? 2 : 0)) / (passOver ? 3 : 1)
                                          : 0,
                                      own.size());
                        }
                    }
                }
            }
        }
    }
}

// A map that raises or throws, on a worker or on the caller's thread, with the process's actions
// (an error throws): nothing reaches the process while the parts are mapped, the parts after it
// are mapped as any other, and the caller gets no result of that part but what it raised or
// threw, which it reports once, on its own thread.
TEST_F(Executor, PartThatFailsGivesItsOutcomeToTheCallerOnly)
{
    for (const unsigned workers : kMapWorkers) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        ThreadNotingCounter counter;
        OvExecMapInOrder<MappedPart> map(
            40, workers, 4,
            [](size_t part, MappedPart& result) {
                if (part == 2)
                    ov_err_error(OvErrC_FileRead, OV_HERE, "part %zu", part);
                if (part == 5)
                    throw std::runtime_error("part 5");
                result.m_value = mapped_value(part);
            },
            kUnset);
        for (size_t part = 0; part < 40; ++part) {
            OvExecOutcome failure;
            const MappedPart* result = map.take(part, failure, OvExecUnbegun::kMapHere);
            EXPECT_EQ(part > 2 ? 1 : 0, counter.reports());
            EXPECT_FALSE(m_error->has_error());
            EXPECT_EQ(part == 2 || part == 5, failure.failed()) << part;
            EXPECT_EQ(failure.failed(), result == nullptr) << part;
            if (result) {
                EXPECT_EQ(mapped_value(part), result->m_value);
            }
            if (part == 2) {
                EXPECT_THROW((void)failure.report(), OvErrDetails);
                ASSERT_EQ(1, counter.reports());
                EXPECT_EQ(std::this_thread::get_id(), counter.m_threads[0]);
                EXPECT_EQ("part 2", ov_err_get_details());
                m_error->clear();
            }
            if (part == 5) {
                EXPECT_THROW((void)failure.report(), std::runtime_error);
            }
            EXPECT_EQ(OvErrC_ok, failure.report()); // once
        }
    }
}

// A map the caller leaves after its first part, or before it took any, ends once the parts its
// workers were mapping are mapped, whatever they were waiting for.
TEST(MapInOrder, MapLeftEarlyEndsItsWorkers)
{
    for (const unsigned workers : kMapWorkers) {
        for (const size_t taken : {0, 1}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << taken << " taken");
            std::atomic<int> mapped{0};
            {
                OvExecMapInOrder<MappedPart> map(
                    1000, workers, 8, [&](size_t, MappedPart&) { ++mapped; }, kUnset);
                for (size_t part = 0; part < taken; ++part) {
                    OvExecOutcome failure;
                    (void)map.take(part, failure);
                }
            }
            EXPECT_GE(8, mapped.load());
        }
    }
}

// The executor's three kinds of work, each on 3 workers: tasks, a walk and a map taken to its end.
// Each answers the number of things it found wrong: a task not run once, a range walked twice
// or, in a walk that did not fail, not at all, a part that gave neither its own result nor a
// failure.
int run_tasks()
{
    std::atomic<int> runs{0};
    OvExecTasks tasks;
    for (int i = 0; i < 3; ++i)
        if (!tasks.start([&runs] { ++runs; }))
            ++runs; // the caller's share
    // A task whose scope could not be made failed, and did not run.
    const OvExecOutcome outcome = tasks.wait();
    return runs == 3 || (runs < 3 && outcome.failed()) ? 0 : 1;
}

int run_walk()
{
    std::vector<std::atomic<int>> walked(4);
    const OvExecOutcome outcome =
        ov_walk_ranges(400, walked.size(), [&](size_t range, int, int) { ++walked[range]; });
    // A walk that failed has not walked each range.
    return static_cast<int>(std::count_if(walked.begin(), walked.end(), [&](const auto& w) {
        return w > 1 || (w == 0 && !outcome.failed());
    }));
}

int run_map()
{
    constexpr size_t kParts = 30;
    int wrong = 0;
    OvExecMapInOrder<MappedPart> map(
        kParts, 3, 4, [](size_t part, MappedPart& result) { result.m_value = mapped_value(part); },
        kUnset);
    for (size_t part = 0; part < kParts; ++part) {
        OvExecOutcome failure;
        const MappedPart* result = map.take(part, failure, OvExecUnbegun::kMapHere);
        if (result ? result->m_value != mapped_value(part) : !failure.failed())
            ++wrong;
        try {
            (void)failure.report();
        } catch (const std::bad_alloc&) {
            // the part's own failure, given to the caller
        }
    }
    return wrong;
}

const std::function<int()> kExecutorWork[] = {run_tasks, run_walk, run_map};

// Work whose workers never begin, as where the system cannot make a worker's thread and the pool
// holds the task all the same: every piece ends, the caller doing what no worker began, each
// once, on its own thread; the held tasks that begin later find theirs done. A map left before
// its first take ends too.
TEST(ExecutorStarts, WorkNoWorkerBeganIsTheCallersAndEnds)
{
    EXPECT_EQ("0 0 0 0 0", ov_test_child_answer([] {
                  ov_exec_test_hold_starts(true);
                  std::string told;
                  for (const std::function<int()>& work : kExecutorWork)
                      told += std::to_string(work()) + " ";
                  std::thread::id ranOn;
                  int runs = 0;
                  {
                      OvExecTasks tasks;
                      (void)tasks.start([&] {
                          ++runs;
                          ranOn = std::this_thread::get_id();
                      });
                      (void)tasks.wait();
                  }
                  {
                      OvExecMapInOrder<MappedPart> left(
                          100, 3, 4, [](size_t, MappedPart&) {}, kUnset);
                  }
                  ov_exec_test_hold_starts(false);
                  told += std::to_string(runs == 1 && ranOn == std::this_thread::get_id() ? 0 : 1);
                  told += runs == 1 ? " 0" : " 1";
                  return told;
              }));
}

// A failed allocation at each step of the work in turn, on the caller's thread (the starts of
// the workers, the map's ring, the scopes): the work throws it or gives every result, or its
// outcome holds it, and it never waits for a worker that was not started. The workers are made
// first, as a program makes them at its start.
TEST(ExecutorStarts, FailedAllocationAtEachStepEndsTheWork)
{
    EXPECT_EQ("0 0 0 ", ov_test_child_answer([] {
                  ov_exec_make_workers();
                  std::string told;
                  for (const std::function<int()>& work : kExecutorWork) {
                      int wrong = 0;
                      for (size_t step = 0; step < 10000; ++step) {
                          const OvTestAllocFail fail(step);
                          try {
                              wrong += work();
                          } catch (const std::bad_alloc&) {
                              // the work's failure, told its caller
                          }
                          if (!fail.failed())
                              break;
                      }
                      told += std::to_string(wrong) + " ";
                  }
                  return told;
              }));
}

} // namespace Orvalin
