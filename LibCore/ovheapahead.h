#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace Orvalin {

// Readies the heap for the many objects this thread is about to make: the heap grows at once by
// the bytes expected beyond the memory it holds free, and further threads have the system provide
// its fresh pages while this thread makes the objects. The first write to a fresh page costs more
// than making the objects on it (the system clears it, and a virtual machine's host may have to
// provide it too); the readying moves that cost to the other cores. The threads write nothing: they
// only have the pages mapped, so that whatever the heap has handed out meanwhile stays as its owner
// wrote it.
//
// While it lives, the free memory at the heap's end is kept for the objects, and a readying begun
// meanwhile (an open within an open) readies nothing of its own, nor one for fewer fresh bytes
// than kMinBytes. From the first readying on, the heap's thresholds stay where glibc's
// dynamic ones end (blocks up to 32 MB from the heap, 64 MB free at its end kept), since setting
// one ends their adjusting. Where the heap is not glibc's, or cannot grow in one piece at its
// end, nothing is readied and the objects take fresh memory as they would have.
class OvHeapAhead
{
public:
    // Fewer fresh bytes cost less than the threads' start spares.
    static constexpr size_t kMinBytes = 32 * 1024 * 1024;

    OvHeapAhead(size_t bytes, unsigned threads);
    // Stops the threads; what they readied stays for the objects still to come.
    ~OvHeapAhead();
    OvHeapAhead(const OvHeapAhead&) = delete;
    OvHeapAhead& operator=(const OvHeapAhead&) = delete;

    // The bytes given to the threads to ready; 0 where nothing is readied.
    size_t get_readied() const { return static_cast<size_t>(m_end - m_begin); }
    // Waits until the threads have readied every byte they were given, or stopped on a heap that
    // gave memory back.
    void wait();

private:
    void run();

    bool m_active = false; // this one holds the heap's end
    char* m_begin = nullptr;
    char* m_end = nullptr;
    std::atomic<size_t> m_next{0}; // offset of the next step a thread claims
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

} // namespace Orvalin
