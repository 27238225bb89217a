#include "ovheapahead.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <system_error>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Orvalin {

namespace {

// A thread claims one large page at a time, the unit in which the system provides the heap.
constexpr size_t kStep = 2 * 1024 * 1024;
// glibc's dynamic thresholds end at the first setting of any; these are the values they reach:
// a block of up to 32 MB comes from the heap, and up to 64 MB free at its end stay there.
constexpr size_t kMmapThreshold = 32 * 1024 * 1024;
constexpr size_t kTrimThreshold = 2 * kMmapThreshold;
constexpr size_t kTopPad = 128 * 1024; // glibc's default growth beyond a request
// Blocks the heap gives from its end, up to a free end this long.
constexpr size_t kProbe = kMmapThreshold / 2;
constexpr int kMaxProbes = 8;
#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14
#endif

std::atomic<bool> g_heldEnd{false}; // some readying holds the heap's end

int as_setting(size_t bytes)
{
    return static_cast<int>(std::min<size_t>(bytes, INT_MAX));
}

// Takes blocks from the heap's free end until the heap grows, by the extra bytes besides, and
// gives them back; whether the first began at the free end, as in a heap that is glibc's own.
bool grow_free_end(std::uintptr_t freeBegin, size_t freeEnd, size_t extra)
{
    void* probes[kMaxProbes] = {};
    int count = 0;
    ::mallopt(M_TOP_PAD, as_setting(extra));
    for (size_t taken = 0; count < kMaxProbes && taken <= freeEnd; ++count) {
        const size_t size = std::min(kProbe, freeEnd + 1 - taken);
        probes[count] = std::malloc(size);
        if (probes[count] == nullptr)
            break;
        taken += size;
    }
    ::mallopt(M_TOP_PAD, as_setting(kTopPad));
    const auto first = reinterpret_cast<std::uintptr_t>(probes[0]);
    const bool atEnd = first >= freeBegin && first <= freeBegin + freeEnd;
    // In the reverse order, so that each joins the free end again.
    while (count > 0)
        std::free(probes[--count]);
    return atEnd;
}

} // namespace

OvHeapAhead::OvHeapAhead(size_t bytes, unsigned threads)
{
    if (bytes < kMinBytes || threads == 0)
        return;
    // The memory the heap holds free was written before: only the rest is fresh.
    const struct mallinfo2 held = ::mallinfo2();
    if (held.fordblks + kMinBytes > bytes || g_heldEnd.exchange(true))
        return;
    const size_t fresh = bytes - held.fordblks;
    m_active = true;
    ::mallopt(M_MMAP_THRESHOLD, as_setting(kMmapThreshold));
    // The readied end must outlast the frees of the objects' making.
    ::mallopt(M_TRIM_THRESHOLD, as_setting(bytes + kTrimThreshold));
    const size_t freeEnd = held.keepcost;
    const auto oldBreak = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t freeBegin = oldBreak - freeEnd;
    if (!grow_free_end(freeBegin, freeEnd, fresh))
        return;
    char* const newBreak = static_cast<char*>(::sbrk(0));
    const auto end = reinterpret_cast<std::uintptr_t>(newBreak);
    if (end < oldBreak + fresh / 2)
        return; // the heap grew apart from its end
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    m_begin = newBreak - (end - freeBegin / page * page);
    m_end = newBreak;
    try {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back(&OvHeapAhead::run, this);
    } catch (const std::system_error&) {
        // Those that started ready it; with none, the objects take fresh memory as before.
    }
}

OvHeapAhead::~OvHeapAhead()
{
    m_stop = true;
    for (std::thread& thread : m_threads)
        thread.join();
    if (!m_active)
        return;
    ::mallopt(M_TRIM_THRESHOLD, as_setting(kTrimThreshold));
    g_heldEnd = false;
}

void OvHeapAhead::wait()
{
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void OvHeapAhead::run()
{
    const size_t size = get_readied();
    while (!m_stop.load(std::memory_order_relaxed)) {
        const size_t at = m_next.fetch_add(kStep);
        if (at >= size)
            return;
        // A heap that gave memory back meanwhile ends the readying.
        if (::madvise(m_begin + at, std::min(kStep, size - at), MADV_POPULATE_WRITE) != 0)
            return;
    }
}

} // namespace Orvalin
