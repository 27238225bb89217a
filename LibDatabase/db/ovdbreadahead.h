#pragma once

#include "ovdbaheadthreads.h"
#include "ovdbobject.h"
#include "ovobject.h"
#include "ovserialisationentry.h"

#include <cstddef>
#include <forward_list>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvalin {

// Reads the blocks of a part of a file on workers too, while the reading takes the part's
// blocks in order: the part goes in slices, which the executor maps in order (OvExecMapInOrder),
// the workers reading each slice's blocks just ahead of the reading, so that the reading makes
// objects from what they read while they read on, and reads a slice itself where it comes to one
// before any worker did. The workers read only blocks of a class's known form, into their values
// (OvObject::read_known_entry); where the reading comes to a slice a worker has read, it makes
// each object from its values instead of reading its block. The values read from a block depend
// on its text alone, and every object is made on the reading's thread, so the reading gets what
// it would have read itself. Without workers (a machine of one core), or for a part of one slice,
// the reading reads everything.
class OvDBReadAhead
{
public:
    // Bytes of a part that one of the two reads at a time.
    static constexpr size_t kSlice = 64 * 1024;

    // Tells, on the workers, whether the values read from a block store what an object the
    // reading holds stores: that object's id, or OvDBObject::kNoId where it cannot tell. Called
    // while nothing changes the objects it looks at.
    using Match = std::function<int(const OvKnownForm& form, const OvKnownForm::Room& values)>;

    // Blocks of entries whose tag begins with objectTag are read ahead, a slice of the given
    // bytes at a time, by up to the given number of workers, in a part of two slices or more.
    // With a match, each block read ahead is also matched there.
    explicit OvDBReadAhead(std::string_view objectTag, size_t slice = kSlice,
                           unsigned threads = ov_exec_workers(kDBReadAheadMaxThreads),
                           Match match = Match());

    // The time of one part, which outlives it: the workers read ahead in it until the part ends,
    // and what they read and nobody took then goes.
    class Part
    {
    public:
        // With aheadFirst every slice is read ahead, as by far quicker workers: where the reading
        // comes to a slice no worker has begun, it reads the slice ahead itself.
        Part(const OvDBReadAhead& ahead, std::string_view text, bool aheadFirst = false);
        Part(const Part&) = delete;
        Part& operator=(const Part&) = delete;

        // The object of the block that begins at offset at of the part, made from the values
        // read ahead, with the block's entry and length; null when none were, and the block is
        // then read as any other. Asked at each block in the part's order. With sameId, a block
        // the match found the same as a held object gives no object: its entry, its length and
        // in *sameId the object's id, which is OvDBObject::kNoId otherwise.
        OvObject* take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId = nullptr);

    private:
        struct Read {
            size_t m_at = 0;
            size_t m_length = 0;
            OvSrlEntryView m_entry;
            const OvKnownForm* m_form = nullptr;
            OvKnownForm::Room m_values;
            int m_sameId = OvDBObject::kNoId; // what the match found
        };
        // The blocks read ahead in one slice, with room for a slice of small blocks from the
        // start, made on the reading's thread.
        struct Slice {
            explicit Slice(size_t room) { m_read.reserve(room); }
            std::vector<Read> m_read;
        };

        void read_slice(size_t index, Slice& slice) const;
        size_t next_block(size_t from) const;

        const OvDBReadAhead& m_ahead;
        std::string_view m_text;
        OvExecUnbegun m_unbegun;
        // The reading's: the slice it is in, what was read ahead there (null where nothing was)
        // and the first read not yet passed.
        size_t m_index = static_cast<size_t>(-1);
        const Slice* m_slice = nullptr;
        size_t m_next = 0;
        std::optional<OvExecMapInOrder<Slice>> m_slices; // last: its workers end first
    };

    // OvObject::read_entry_object over the text of the part, taking the object read ahead where
    // there is one; without a part, or without object, as read_entry_object alone. With sameId,
    // a block the match found the same as a held object is passed over without an object, its
    // id in *sameId, which is OvDBObject::kNoId for every other entry.
    static int read_entry_object(Part* part, OvSrlText& in, OvSrlEntryView& entry,
                                 std::forward_list<std::string>& owned, std::string_view objectTag,
                                 OvObject** object, int* sameId = nullptr);

private:
    static constexpr size_t kSmallBlock = 256; // bytes: a record of a few short values
    // The workers read up to a file window's text ahead of the reading: with a quarter of it, at
    // a hundred thousand objects on eight cores, the open took a quarter longer.
    static constexpr size_t kAheadBytes = 4 * 1024 * 1024;

    std::string m_marker; // a line feed and the first characters of a block's entry line
    size_t m_slice;
    unsigned m_threads;
    Match m_match;
};

} // namespace Orvalin
