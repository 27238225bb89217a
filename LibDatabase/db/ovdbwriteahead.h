#pragma once

#include "ovstringstream.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Orvalin {

class OvObject;

// Writes the entries of a run of objects, each as ov_srl_write_object writes it, in their order,
// on a second thread too: the objects go in chunks, and the thread writes every other chunk into
// a text of its own while the writing writes the chunk before it to the stream, which then takes
// the thread's text. The thread writes only chunks whose objects are all of classes with a known
// form (OvKnownForm), whose writing reads the object alone; the writing writes any other chunk
// itself, and everything on a machine of one core or for a short run.
class OvDBWriteAhead
{
public:
    static constexpr size_t kChunk = 512;

    // The objects outlive the writer and do not change while it lasts.
    OvDBWriteAhead(const std::vector<const OvObject*>& objects, std::string tag,
                   size_t chunk = kChunk);
    ~OvDBWriteAhead();
    OvDBWriteAhead(const OvDBWriteAhead&) = delete;
    OvDBWriteAhead& operator=(const OvDBWriteAhead&) = delete;

    // Writes every object's entry to out; the first error is passed on.
    int write(std::ostream& out);

private:
    // A text the thread writes a chunk into, and the chunk it holds (-1 none).
    struct Slot {
        OvStringStream m_text;
        long m_chunk = -1;
        bool m_written = false; // false: the writing writes the chunk itself
    };

    size_t chunk_count() const { return (m_objects.size() + m_chunk - 1) / m_chunk; }
    Slot& slot_of(size_t chunk) { return m_slots[(chunk / 2) % 2]; }
    int write_chunk(size_t chunk, std::ostream& out) const;
    void run();

    const std::vector<const OvObject*>& m_objects;
    std::string m_tag;
    size_t m_chunk;
    std::thread m_thread;
    std::mutex m_guard;
    std::condition_variable m_changed;
    Slot m_slots[2];
    bool m_stop = false; // under the lock
};

} // namespace Orvalin
