#include "ovdbwriteahead.h"
#include "overrfunctions.h"
#include "ovobject.h"
#include "ovserialisationentry.h"

#include <algorithm>
#include <utility>

namespace Orvalin {

namespace {

constexpr size_t kMinThreadedChunks = 3; // a shorter run is written before a worker would help

} // namespace

OvDBWriteAhead::OvDBWriteAhead(const std::vector<const OvObject*>& objects, std::string tag,
                               size_t chunk, unsigned threads)
    : m_objects(objects), m_tag(std::move(tag)), m_chunk(std::max<size_t>(chunk, 1))
{
    if (threads > 0 && chunk_count() >= kMinThreadedChunks)
        m_ahead.emplace(chunk_count(), threads, kDBAheadPartsPerThread * threads,
                        [this](size_t part, Text& text) { write_ahead(part, text); });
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
        // What a worker's writing of the chunk raised or threw is dropped: the writing writes
        // the chunk again, and reports there what fails.
        OvExecOutcome failed;
        Text* text = m_ahead ? m_ahead->take(chunk, failed) : nullptr;
        const int rc = text && text->m_written ? ov_srl_write_lines(text->m_text.text(), out)
                                               : write_chunk(chunk, out);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

void OvDBWriteAhead::write_ahead(size_t chunk, Text& text) const
{
    const size_t end = std::min(m_objects.size(), (chunk + 1) * m_chunk);
    bool known = true;
    for (size_t i = chunk * m_chunk; i < end && known; ++i)
        known = m_objects[i]->has_known_form();
    text.m_text.text().clear();
    text.m_text.clear(); // a chunk that failed in this text before left its stream bad
    text.m_written = known && !ov_err_is_error(write_chunk(chunk, text.m_text));
}

} // namespace Orvalin
