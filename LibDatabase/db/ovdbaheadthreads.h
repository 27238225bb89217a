#pragma once

#include "ovwalkranges.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Orvalin {

// Beyond this many threads beside the reading of a large file, the work left to the reading's own
// thread, making every object, bounds it.
constexpr unsigned kDBReadAheadMaxThreads = 3;
// The writing's own thread only puts the texts to the file, so that up to about one thread for
// each core makes a save quicker: at a million objects on eight cores, seven wrote the file in
// 250-280 ms, against 300-350 with five and 410-460 with three.
constexpr unsigned kDBWriteAheadMaxThreads = 7;
// A save's check makes no object of a block the threads match with the object of its id, so that
// the threads' reading bounds it: at a million objects on eight cores, seven checked the file in
// 300-350 ms, against 370-440 with four and 460-550 with three.
constexpr unsigned kDBCheckAheadMaxThreads = 7;
// A walk that only reads every object, as the integrity check's, the search for failing scripts
// and the finance record index's reading, waits on each one's memory: ranges of them walked on
// threads at once overlap the waits. At a million objects on eight cores, with seven threads
// beside the walk's own, the check took 10-12 ms, the search 7-9 and the reading 28-36, against
// 18-23, 11-12 and 38-47 with three and 46-70, 34-45 and 83-115 with none. A range of fewer
// objects is walked quicker on the walk's own thread than a thread starts.
constexpr unsigned kDBWalkMaxThreads = 7;
constexpr int kDBWalkMinRangeLength = 16384;
// One thread reads a file's parts from the file and cuts them ahead of the reading.
constexpr unsigned kDBPartReaderMaxThreads = 1;
// Three threads ready a large file's fresh memory quicker than its reading fills it.
constexpr unsigned kDBHeapAheadMaxThreads = 3;
// The heap a file's objects take, for each byte of its text: a million transactions of 332 bytes
// each took 460 MB.
constexpr double kDBHeapPerTextByte = 1.5;

// The threads that read or write a large file's blocks beside the reading or the writing: one for
// each further core, up to most; none on a machine of one core.
inline unsigned ov_db_ahead_threads(unsigned most)
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 0 : std::min(cores - 1, most);
}

// The ranges a walk that only reads count objects takes, one on the walk's own thread and each
// other on a thread of its own.
inline size_t ov_db_walk_range_count(int count)
{
    return ov_walk_range_count(count, kDBWalkMinRangeLength,
                               ov_db_ahead_threads(kDBWalkMaxThreads));
}

// Turns a thread waiting for another takes before it sleeps: the other's work between two waits
// is short, and a thread woken from sleep starts late on many machines, a virtual one above all.
constexpr unsigned kDBAheadWaitTurns = 2000;

// Waits under lock until ready() holds, giving its turn away for a while before it sleeps on
// changed, which whoever makes ready() hold notifies.
template <class Ready>
void ov_db_ahead_wait(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                      Ready ready)
{
    for (unsigned turn = 0; turn < kDBAheadWaitTurns && !ready(); ++turn) {
        lock.unlock();
        std::this_thread::yield();
        lock.lock();
    }
    changed.wait(lock, ready);
}

// Sets end under lock, so that no thread misses it between a look and a sleep, wakes the threads
// and waits for each to end.
inline void ov_db_ahead_end(std::mutex& guard, std::condition_variable& changed, bool& end,
                            std::vector<std::thread>& threads)
{
    if (threads.empty())
        return;
    {
        const std::lock_guard<std::mutex> lock(guard);
        end = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace Orvalin
