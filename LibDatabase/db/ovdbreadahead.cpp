/*
 * Splits a text part into slices, parses their known blocks into values on workers, and gives the
 * reading finished objects in text order. Each slice is filled by read_slice; take finds the block
 * at the reading's position and makes its object, and read_entry_object reads normally where take
 * has nothing. Both sides name a block by its byte offset in the part, so offsets must be asked
 * for in ascending order.
 */
#include "ovdbreadahead.h"
#include "overrcodes.h"

#include <algorithm>
#include <utility>

namespace Orvalin {

OvDBReadAhead::OvDBReadAhead(std::string_view objectTag, size_t slice, unsigned threads,
                             Match match)
    : m_marker("\n@"), m_slice(std::max<size_t>(slice, 1)), m_threads(threads),
      m_match(std::move(match))
{
    // The whole marker finds a block after a line feed; from index 1 it matches one at the text's
    // start, and from index 2 it is the bare tag.
    m_marker.append(objectTag);
}

OvDBReadAhead::Part::Part(const OvDBReadAhead& ahead, std::string_view text, bool aheadFirst)
    : m_ahead(ahead), m_text(text),
      m_unbegun(aheadFirst ? OvExecUnbegun::kMapHere : OvExecUnbegun::kCallersOwn)
{
    // Rounds up so that a short last slice counts: 130 KiB at 64 KiB a slice gives 3.
    const size_t count = (text.size() + ahead.m_slice - 1) / ahead.m_slice;
    if (count < 2 || ahead.m_threads == 0)
        return;
    m_slices.emplace(
        count, ahead.m_threads, std::min(count, std::max<size_t>(kAheadBytes / ahead.m_slice, 1)),
        [this](size_t index, Slice& slice) { read_slice(index, slice); },
        ahead.m_slice / kSmallBlock);
}

OvObject* OvDBReadAhead::Part::take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId)
{
    if (sameId)
        *sameId = OvDBObject::kNoId;
    if (!m_slices)
        return nullptr;
    const size_t index = at / m_ahead.m_slice;
    if (index != m_index) {
        // What a worker's reading of the slice raised or threw is dropped: the reading reads the
        // slice's blocks itself, and says so if it cannot either.
        OvExecOutcome failed;
        m_slice = m_slices->take(index, failed, m_unbegun);
        m_index = index;
        m_next = 0;
    }
    if (!m_slice)
        return nullptr;
    const std::vector<Read>& reads = m_slice->m_read;
    // Steps over blocks read ahead that the reading passed without asking for; within a slice
    // m_next never goes back.
    while (m_next < reads.size() && reads[m_next].m_at < at)
        ++m_next;
    if (m_next == reads.size() || reads[m_next].m_at != at)
        return nullptr;
    const Read& found = reads[m_next++];
    entry = found.m_entry;
    length = found.m_length;
    // Null here means a match, not a miss: read_entry_object tells the two apart by *sameId.
    if (sameId && found.m_sameId != OvDBObject::kNoId) {
        *sameId = found.m_sameId;
        return nullptr;
    }
    return found.m_form->make(found.m_values);
}

int OvDBReadAhead::read_entry_object(Part* part, OvSrlText& in, OvSrlEntryView& entry,
                                     std::forward_list<std::string>& owned,
                                     std::string_view objectTag, OvObject** object, int* sameId)
{
    if (sameId)
        *sameId = OvDBObject::kNoId;
    const size_t at = in.position();
    size_t length = 0;
    OvObject* taken = part && object ? part->take(at, entry, length, sameId) : nullptr;
    if (taken || (sameId && *sameId != OvDBObject::kNoId)) {
        *object = taken;
        in.skip_seen_plain_lines(at + length);
        return OvErrC_ok;
    }
    return OvObject::read_entry_object(in, entry, owned, objectTag, object);
}

// A block belongs to the slice it begins in. The text given to the parser is not cut at the
// slice's end, so a block running across it is still read whole.
void OvDBReadAhead::Part::read_slice(size_t index, Slice& slice) const
{
    const std::string_view tag = std::string_view(m_ahead.m_marker).substr(2);
    const size_t begin = index * m_ahead.m_slice;
    const size_t end = std::min(m_text.size(), begin + m_ahead.m_slice);
    slice.m_read.clear();
    for (size_t at = next_block(begin); at < end;) {
        Read& read = slice.m_read.emplace_back();
        read.m_form = OvObject::read_known_entry(m_text.substr(at), tag, read.m_entry,
                                                 read.m_length, read.m_values);
        if (!read.m_form) {
            slice.m_read.pop_back();
            // Starting one byte further keeps the search from finding the refused block again.
            at = next_block(at + 1);
            continue;
        }
        read.m_at = at;
        read.m_sameId =
            m_ahead.m_match ? m_ahead.m_match(*read.m_form, read.m_values) : OvDBObject::kNoId;
        at += read.m_length;
    }
}

size_t OvDBReadAhead::Part::next_block(size_t from) const
{
    const std::string_view line = std::string_view(m_ahead.m_marker).substr(1);
    if (from == 0 && m_text.substr(0, line.size()) == line)
        return 0;
    // Searching from one byte earlier finds a block that begins exactly at from: for 65536, a line
    // feed at 65535 gives 65536.
    const size_t found = m_text.find(m_ahead.m_marker, from == 0 ? 0 : from - 1);
    return found == std::string_view::npos ? m_text.size() : found + 1;
}

} // namespace Orvalin
