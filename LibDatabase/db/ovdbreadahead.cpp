#include "ovdbreadahead.h"
#include "overrcodes.h"

#include <algorithm>
#include <utility>

namespace Orvalin {

OvDBReadAhead::OvDBReadAhead(std::string_view objectTag, size_t slice, unsigned threads,
                             Match match)
    : m_marker("\n@"), m_slice(std::max<size_t>(slice, 1)), m_wanted(threads),
      m_match(std::move(match))
{
    m_marker.append(objectTag);
}

OvDBReadAhead::~OvDBReadAhead()
{
    ov_db_ahead_end(m_guard, m_changed, m_quit, m_tasks);
}

OvDBReadAhead::Part::Part(OvDBReadAhead& ahead, std::string_view text, bool aheadFirst)
    : m_ahead(ahead)
{
    m_ahead.begin_part(text, aheadFirst);
}

OvDBReadAhead::Part::~Part()
{
    m_ahead.end_part();
}

OvObject* OvDBReadAhead::Part::take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId)
{
    if (sameId)
        *sameId = OvDBObject::kNoId;
    return m_ahead.take(at, entry, length, sameId);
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

void OvDBReadAhead::begin_part(std::string_view text, bool aheadFirst)
{
    const size_t count = (text.size() + m_slice - 1) / m_slice;
    if (count < 2)
        return;
    while (m_tasks.started() < m_wanted)
        if (!m_tasks.start([this] { run(); }))
            m_wanted = static_cast<unsigned>(m_tasks.started()); // those that started read ahead
    if (m_tasks.started() == 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_text = text;
        // Kept from part to part, and with room for a slice of small blocks from the start: a
        // thread that grows its own heap waits for every other thread that maps memory.
        if (count > m_sliceRoom) {
            m_slices = std::make_unique<Slice[]>(count);
            m_sliceRoom = count;
            for (size_t i = 0; i < count; ++i)
                m_slices[i].m_read.reserve(m_slice / kSmallBlock);
        }
        for (size_t i = 0; i < count; ++i) {
            Slice& slice = m_slices[i];
            slice.m_owner = kFree;
            slice.m_done = false;
            slice.m_taken = false;
            slice.m_next = 0;
            slice.m_read.clear();
        }
        m_sliceCount = count;
        // The reading begins at once with the first slice; the threads, reading the whole part
        // first, with it.
        m_aheadNext = aheadFirst ? 0 : 1;
        m_stop = false;
        m_left = 0;
        ++m_serial;
    }
    m_changed.notify_all();
    if (aheadFirst) {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [this] { return m_left == m_tasks.started(); });
    }
}

void OvDBReadAhead::end_part()
{
    if (m_sliceCount == 0)
        return;
    m_stop = true;
    std::unique_lock<std::mutex> lock(m_guard);
    m_changed.wait(lock, [this] { return m_inPart == 0; });
    m_text = std::string_view();
    m_sliceCount = 0;
}

OvObject* OvDBReadAhead::take(size_t at, OvSrlEntryView& entry, size_t& length, int* sameId)
{
    const size_t index = at / m_slice;
    if (index >= m_sliceCount)
        return nullptr;
    Slice& slice = m_slices[index];
    int owner = slice.m_owner.load(std::memory_order_acquire);
    if (owner == kFree && slice.m_owner.compare_exchange_strong(owner, kReading))
        return nullptr;
    if (owner == kReading)
        return nullptr;
    if (!slice.m_taken) {
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [&slice] { return slice.m_done; });
        slice.m_taken = true;
    }
    const std::vector<Read>& reads = slice.m_read;
    while (slice.m_next < reads.size() && reads[slice.m_next].m_at < at)
        ++slice.m_next;
    if (slice.m_next == reads.size() || reads[slice.m_next].m_at != at)
        return nullptr;
    const Read& found = reads[slice.m_next++];
    entry = found.m_entry;
    length = found.m_length;
    if (sameId && found.m_sameId != OvDBObject::kNoId) {
        *sameId = found.m_sameId;
        return nullptr;
    }
    return found.m_form->make(found.m_values);
}

void OvDBReadAhead::run()
{
    unsigned seen = 0;
    std::unique_lock<std::mutex> lock(m_guard);
    for (;;) {
        m_changed.wait(lock, [&] { return m_quit || m_serial != seen; });
        if (m_quit)
            return;
        seen = m_serial;
        // A part that ended before the thread came to it is passed over.
        if (!m_stop) {
            ++m_inPart;
            lock.unlock();
            read_slices();
            lock.lock();
            --m_inPart;
        }
        if (seen == m_serial)
            ++m_left;
        m_changed.notify_all();
    }
}

// A slice the reading has claimed is passed over: the reading has come to it first.
void OvDBReadAhead::read_slices()
{
    for (size_t index = m_aheadNext.fetch_add(1);
         index < m_sliceCount && !m_stop.load(std::memory_order_relaxed);
         index = m_aheadNext.fetch_add(1)) {
        Slice& slice = m_slices[index];
        int free = kFree;
        if (!slice.m_owner.compare_exchange_strong(free, kAhead))
            continue;
        const size_t begin = index * m_slice;
        read_slice(slice, begin, std::min(m_text.size(), begin + m_slice));
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            slice.m_done = true;
        }
        m_changed.notify_all();
    }
}

void OvDBReadAhead::read_slice(Slice& slice, size_t begin, size_t end)
{
    const std::string_view tag = std::string_view(m_marker).substr(2);
    try {
        for (size_t at = next_block(begin); at < end && !m_stop.load(std::memory_order_relaxed);) {
            Read& read = slice.m_read.emplace_back();
            read.m_form = OvObject::read_known_entry(m_text.substr(at), tag, read.m_entry,
                                                     read.m_length, read.m_values);
            if (!read.m_form) {
                slice.m_read.pop_back();
                at = next_block(at + 1);
                continue;
            }
            read.m_at = at;
            read.m_sameId = m_match ? m_match(*read.m_form, read.m_values) : OvDBObject::kNoId;
            at += read.m_length;
        }
    } catch (...) {
        // What the worker could not read, out of memory or whatever it threw, the reading reads,
        // and says so if it cannot either; the slice is done all the same, or the reading would
        // wait for it for ever.
    }
}

size_t OvDBReadAhead::next_block(size_t from) const
{
    const std::string_view line = std::string_view(m_marker).substr(1);
    if (from == 0 && m_text.substr(0, line.size()) == line)
        return 0;
    const size_t found = m_text.find(m_marker, from == 0 ? 0 : from - 1);
    return found == std::string_view::npos ? m_text.size() : found + 1;
}

} // namespace Orvalin
