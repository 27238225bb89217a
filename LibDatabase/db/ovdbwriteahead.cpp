#include "ovdbwriteahead.h"
#include "overrfunctions.h"
#include "ovobject.h"
#include "ovserialisationentry.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace Orvalin {

OvDBWriteAhead::OvDBWriteAhead(const std::vector<const OvObject*>& objects, std::string tag,
                               size_t chunk)
    : m_objects(objects), m_tag(std::move(tag)), m_chunk(std::max<size_t>(chunk, 1))
{
    if (chunk_count() < 3 || std::thread::hardware_concurrency() < 2)
        return;
    try {
        m_thread = std::thread(&OvDBWriteAhead::run, this);
    } catch (const std::system_error&) {
        // The writing writes every chunk, as on one core.
    }
}

OvDBWriteAhead::~OvDBWriteAhead()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(m_guard);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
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
        if (!m_thread.joinable() || chunk % 2 == 0) {
            if (ov_err_is_error(write_chunk(chunk, out)))
                return ov_err_pass(OV_HERE, nullptr);
            continue;
        }
        Slot& slot = slot_of(chunk);
        std::unique_lock<std::mutex> lock(m_guard);
        m_changed.wait(lock, [&] { return slot.m_chunk == static_cast<long>(chunk); });
        lock.unlock();
        const int rc =
            slot.m_written ? ov_srl_write_lines(slot.m_text.text(), out) : write_chunk(chunk, out);
        lock.lock();
        slot.m_chunk = -1;
        lock.unlock();
        m_changed.notify_all();
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

void OvDBWriteAhead::run()
{
    for (size_t chunk = 1; chunk < chunk_count(); chunk += 2) {
        Slot& slot = slot_of(chunk);
        {
            std::unique_lock<std::mutex> lock(m_guard);
            m_changed.wait(lock, [&] { return m_stop || slot.m_chunk == -1; });
            if (m_stop)
                return;
        }
        const size_t end = std::min(m_objects.size(), (chunk + 1) * m_chunk);
        bool known = true;
        for (size_t i = chunk * m_chunk; i < end && known; ++i)
            known = m_objects[i]->has_known_form();
        slot.m_text.text().clear();
        bool written = false;
        try {
            written = known && !ov_err_is_error(write_chunk(chunk, slot.m_text));
        } catch (const std::bad_alloc&) {
            // The writing writes the chunk, and says so if it cannot either.
        }
        {
            const std::lock_guard<std::mutex> lock(m_guard);
            slot.m_written = written;
            slot.m_chunk = static_cast<long>(chunk);
        }
        m_changed.notify_all();
    }
}

} // namespace Orvalin
