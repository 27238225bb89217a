#pragma once

#include <algorithm>
#include <thread>

namespace Orvalin {

// Beyond this many threads beside the reading (or the writing) of a large file, the work left to
// the reading's own thread, making every object or putting every text to the file, bounds it.
constexpr unsigned kDBAheadMaxThreads = 3;

// The threads that read or write a large file's blocks beside the reading or the writing: one for
// each further core, up to kDBAheadMaxThreads; none on a machine of one core.
inline unsigned ov_db_ahead_threads()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 2 ? 0 : std::min(cores - 1, kDBAheadMaxThreads);
}

} // namespace Orvalin
