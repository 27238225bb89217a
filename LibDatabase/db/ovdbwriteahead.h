#pragma once

#include "ovdbaheadthreads.h"
#include "ovstringstream.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace Orvalin {

class OvObject;

// Writes the entries of a run of objects, each as ov_srl_write_object writes it, in their order,
// with workers beside the writing: the objects go in chunks, and each chunk is written by whoever
// claims it first, a worker into a text of its own, or the writing straight to the stream when it
// comes to a chunk no thread has claimed. The threads claim the chunks in order, so where they are
// quick the writing only puts their texts to the stream; while it waits for one, it writes a later
// chunk into a text as a thread does. The bytes are those one thread writes, whoever wrote each
// chunk. A chunk a worker fails to write, whatever it raised or threw, the writing writes itself,
// and what fails there is the write's error, reported on the writing's thread once. The texts that
// wait for the stream are at most four a thread: a thread claims a chunk only once the chunk that
// many before it has been put to the stream. The threads write only chunks whose objects are all of
// classes with a known form (OvKnownForm), whose writing reads the object alone; the writing writes
// any other chunk itself, and everything for a short run or without threads.
class OvDBWriteAhead
{
public:
    static constexpr size_t kChunk = 512;

    // The objects outlive the writer and do not change while it lasts. Up to the given number of
    // workers start beside the writing, none for a run of fewer than three chunks; a worker the
    // pool has not free is left out, and the writing does its share.
    OvDBWriteAhead(const std::vector<const OvObject*>& objects, std::string tag,
                   size_t chunk = kChunk,
                   unsigned threads = ov_exec_workers(kDBWriteAheadMaxThreads));
    // Stops the workers, whether the run was written, failed part way or never began.
    ~OvDBWriteAhead();
    OvDBWriteAhead(const OvDBWriteAhead&) = delete;
    OvDBWriteAhead& operator=(const OvDBWriteAhead&) = delete;

    // Writes every object's entry to out, once; the first error is passed on.
    int write(std::ostream& out);

private:
    enum Owner { kFree, kWriting, kThread };
    // A text a thread writes a chunk into, and the chunk it holds (-1 none), both under the lock
    // but the text itself, which only the chunk's claimer and then the writing touch.
    struct Slot {
        OvStringStream m_text;
        long m_chunk = -1;
        bool m_written = false; // false: the writing writes the chunk itself
    };

    size_t chunk_count() const { return (m_objects.size() + m_chunk - 1) / m_chunk; }
    Slot& slot_of(size_t chunk) { return m_slots[chunk % m_slotCount]; }
    int write_chunk(size_t chunk, std::ostream& out) const;
    // A thread's own, and the writing's while it waits for a thread.
    void run();
    void claim(size_t chunk);
    void write_ahead(size_t chunk);

    const std::vector<const OvObject*>& m_objects;
    std::string m_tag;
    size_t m_chunk;
    std::vector<std::atomic<int>> m_owner; // each chunk's Owner; empty without threads
    std::atomic<size_t> m_next{0};         // the next chunk a thread tries to claim
    std::unique_ptr<Slot[]> m_slots;
    size_t m_slotCount = 0;
    std::mutex m_guard;
    std::condition_variable m_changed;
    size_t m_put = 0;    // under the lock: the chunks the writing has put to the stream
    bool m_stop = false; // under the lock
    OvExecTasks m_tasks; // last: ended first, while what the tasks use still lasts
};

} // namespace Orvalin
