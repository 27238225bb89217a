#pragma once

#include "ovexecutor.h"

#include <cstddef>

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
// The parts a reading or a writing lets the executor map ahead of the part it holds, for each
// worker: a worker goes on while the reading or the writing does a part itself.
constexpr size_t kDBAheadPartsPerThread = 4;
// One worker reads a file's parts from the file and cuts them ahead of the reading.
constexpr unsigned kDBPartReaderMaxThreads = 1;
// The ranges a walk that only reads count objects takes, one on the walk's own thread and each
// other on a worker.
inline size_t ov_db_walk_range_count(int count)
{
    return ov_walk_range_count(count, kDBWalkMinRangeLength, ov_exec_workers(kDBWalkMaxThreads));
}

} // namespace Orvalin
