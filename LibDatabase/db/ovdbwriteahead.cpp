#include "ovdbwriteahead.h"
#include "overrfunctions.h"
#include "overrthreadscope.h"
#include "ovobject.h"
#include "ovserialisationentry.h"

#include <algorithm>
#include <utility>

namespace Orvalin {

namespace {

constexpr size_t kMinThreadedChunks = 3; // a shorter run is written before a thread would help
constexpr size_t kSlotsPerThread = 4;    // a thread goes on while the writing writes a chunk itself

} // namespace

OvDBWriteAhead::OvDBWriteAhead(const std::vector<const OvObject*>& objects, std::string tag,
                               size_t chunk, unsigned threads)
    : m_objects(objects), m_tag(std::move(tag)), m_chunk(std::max<size_t>(chunk, 1))
{
    if (threads == 0 || chunk_count() < kMinThreadedChunks)
        return;
    // Every chunk begins kFree: a vector's atomics are value-initialised, to zero.
    m_owner = std::vector<std::atomic<int>>(chunk_count());
    m_slotCount = kSlotsPerThread * threads;
    m_slots = std::make_unique<Slot[]>(m_slotCount);
    // The writing writes the chunks a worker that is not free would have claimed.
    for (unsigned i = 0; i < threads && m_tasks.start([this] { run(); }); ++i) {
    }
}

OvDBWriteAhead::~OvDBWriteAhead()
{
    ov_db_ahead_end(m_guard, m_changed, m_stop, m_tasks);
}

int OvDBWriteAhead::write_chunk(size_t chunk, std::ostream& out) const
{
    const size_t end = std::min(m_objects.size(), (chunk + 1) * m_chunk);
    for (size_t i = chunk * m_chunk; i < end; ++i)
        if (ov_err_is_error(ov_srl_write_object(m_tag, *m_objects[i], out)))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBWriteAhead::write(std::ostream& out)
{
    for (size_t chunk = 0; chunk < chunk_count(); ++chunk) {
        int owner = kFree;
        if (m_tasks.started() == 0 || m_owner[chunk].compare_exchange_strong(owner, kWriting)) {
            if (ov_err_is_error(write_chunk(chunk, out)))
                return ov_err_pass(OV_HERE, nullptr);
        } else {
            // The thread that claimed the chunk writes it without waiting for anything, so the
            // writing always gets it. Until then the writing writes a later chunk ahead too, as a
            // thread does, where one is left whose slot is free.
            Slot& slot = slot_of(chunk);
            bool written = false;
            {
                std::unique_lock<std::mutex> lock(m_guard);
                while (slot.m_chunk != static_cast<long>(chunk)) {
                    size_t next = m_next.load();
                    if (next < chunk_count() && next < m_put + m_slotCount &&
                        m_next.compare_exchange_strong(next, next + 1)) {
                        lock.unlock();
                        claim(next);
                        lock.lock();
                        continue;
                    }
                    m_changed.wait(lock, [&] { return slot.m_chunk == static_cast<long>(chunk); });
                }
                written = slot.m_written;
            }
            const int rc =
                written ? ov_srl_write_lines(slot.m_text.text(), out) : write_chunk(chunk, out);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (m_tasks.started() == 0)
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            m_put = chunk + 1;
        }
        m_changed.notify_all();
    }
    return OvErrC_ok;
}

void OvDBWriteAhead::run()
{
    for (;;) {
        const size_t chunk = m_next.fetch_add(1);
        if (chunk >= chunk_count())
            return;
        {
            // The chunk's slot is free once the chunk that many before it is on the stream.
            std::unique_lock<std::mutex> lock(m_guard);
            m_changed.wait(lock, [&] { return m_stop || chunk < m_put + m_slotCount; });
            if (m_stop)
                return;
        }
        claim(chunk);
    }
}

void OvDBWriteAhead::claim(size_t chunk)
{
    int owner = kFree;
    if (m_owner[chunk].compare_exchange_strong(owner, kThread))
        write_ahead(chunk);
}

void OvDBWriteAhead::write_ahead(size_t chunk)
{
    Slot& slot = slot_of(chunk);
    const size_t end = std::min(m_objects.size(), (chunk + 1) * m_chunk);
    bool known = true;
    for (size_t i = chunk * m_chunk; i < end && known; ++i)
        known = m_objects[i]->has_known_form();
    slot.m_text.text().clear();
    slot.m_text.clear(); // a chunk that failed in this slot before left its stream bad
    bool written = false;
    try {
        // What fails here is reported where the writing writes the chunk again, so the scope
        // keeps it, also on the writing's own thread.
        const OvErrThreadScope scope;
        written = known && !ov_err_is_error(write_chunk(chunk, slot.m_text)) && !scope.raised();
    } catch (...) {
        // Out of memory or anything else: the writing writes the chunk, and says so if it cannot
        // either. The slot is given back whatever happened, or the writing would wait for ever.
    }
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        slot.m_written = written;
        slot.m_chunk = static_cast<long>(chunk);
    }
    m_changed.notify_all();
}

} // namespace Orvalin
