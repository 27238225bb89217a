#pragma once

#include "ovdbaheadthreads.h"
#include "ovstringstream.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Orvalin {

class OvObject;

// Writes the entries of a run of objects, each as ov_srl_write_object writes it, in their order,
// with workers beside the writing: the objects go in chunks, which the executor maps in order
// (OvExecMapInOrder), a worker writing a chunk into a text of its own while the writing puts the
// texts to the stream, and writing straight to the stream a chunk it comes to before any worker
// did. The bytes are those one thread writes, whoever wrote each chunk. A chunk a worker fails
// to write, whatever it raised or threw, the writing writes itself, and what fails there is the
// write's error, reported on the writing's thread once. The workers write only chunks whose
// objects are all of classes with a known form (OvKnownForm), whose writing reads the object
// alone; the writing writes any other chunk itself, and everything for a short run or without
// workers.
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
    OvDBWriteAhead(const OvDBWriteAhead&) = delete;
    OvDBWriteAhead& operator=(const OvDBWriteAhead&) = delete;

    // Writes every object's entry to out, once; the first error is passed on.
    int write(std::ostream& out);

private:
    // A chunk's text as a worker wrote it; not written where a worker leaves the chunk to the
    // writing.
    struct Text {
        OvStringStream m_text;
        bool m_written = false;
    };

    size_t chunk_count() const { return (m_objects.size() + m_chunk - 1) / m_chunk; }
    int write_chunk(size_t chunk, std::ostream& out) const;
    void write_ahead(size_t chunk, Text& text) const;

    const std::vector<const OvObject*>& m_objects;
    std::string m_tag;
    size_t m_chunk;
    std::optional<OvExecMapInOrder<Text>> m_ahead; // last: its workers end first
};

} // namespace Orvalin
