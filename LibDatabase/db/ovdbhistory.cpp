/*
 * Maps each object id to the blocks that hold its text, and each undo step to the ids its batches
 * touched. begin records the identity, size and time of the two files, note_start and note_journal
 * then fill the tables, and objects_of and entries_of read them. The note methods do nothing
 * before begin, and one id or length out of range empties everything, so is_known turns false
 * rather than a partial map staying in use. Offsets of both files share one number line, the
 * journal's shifted past the start file's.
 */
#include "ovdbhistory.h"

#include <algorithm>
#include <cstdint>

#include <sys/stat.h>

namespace Orvalin {

namespace {

constexpr std::int64_t kJournalPlaces = std::int64_t(1) << 48; // past any start file's offset
constexpr std::int64_t kSessionPlaces = std::int64_t(1) << 60; // past any journal's
// Ids beyond this are no file this program wrote: such a file is rebuilt on undo, as before.
constexpr int kMaxKnownId = 1 << 26;
constexpr size_t kMaxLength = UINT32_MAX; // of one block
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

} // namespace

std::int64_t OvDBHistory::start_place(std::int64_t offset)
{
    return offset;
}

std::int64_t OvDBHistory::journal_place(std::int64_t offset)
{
    return kJournalPlaces + offset;
}

std::int64_t OvDBHistory::session_place(std::int64_t count)
{
    return kSessionPlaces + count;
}

bool OvDBHistory::in_journal(std::int64_t place)
{
    return place >= kJournalPlaces && place < kSessionPlaces;
}

std::int64_t OvDBHistory::offset_of(std::int64_t place)
{
    // Only the journal's shift is taken off: place 2^48 + 100 gives 100 and a start file's 100
    // stays 100, but a session place comes back whole, as it has no offset in a file.
    return in_journal(place) ? place - kJournalPlaces : place;
}

bool OvDBHistory::FileState::operator==(const FileState& other) const
{
    return m_exists == other.m_exists && m_device == other.m_device && m_inode == other.m_inode &&
           m_size == other.m_size && m_modified == other.m_modified;
}

OvDBHistory::FileState OvDBHistory::state_of(const std::string& path)
{
    FileState state;
    struct stat info = {};
    // A file that stat cannot reach keeps the default state, so a journal missing at begin and
    // still missing later compares as unchanged.
    if (::stat(path.c_str(), &info) != 0)
        return state;
    state.m_exists = true;
    state.m_device = static_cast<std::uint64_t>(info.st_dev);
    state.m_inode = static_cast<std::uint64_t>(info.st_ino);
    state.m_size = static_cast<std::int64_t>(info.st_size);
    state.m_modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * kNanosecondsPerSecond +
                       info.st_mtim.tv_nsec;
    return state;
}

void OvDBHistory::clear()
{
    m_known = false;
    m_start.clear();
    // clear alone would keep the memory, which grows with the highest id noted.
    m_start.shrink_to_fit();
    m_startLength.clear();
    m_startLength.shrink_to_fit();
    m_inJournal.clear();
    m_steps.clear();
}

bool OvDBHistory::is_known() const
{
    return m_known;
}

void OvDBHistory::begin(const std::string& startFile, const std::string& journal)
{
    clear();
    m_known = true;
    m_startState = state_of(startFile);
    m_journalState = state_of(journal);
}

void OvDBHistory::journal_changed(const std::string& journal)
{
    m_journalState = state_of(journal);
}

bool OvDBHistory::files_unchanged(const std::string& startFile, const std::string& journal) const
{
    // The start file must exist, while the journal may be missing both times.
    return m_known && m_startState.m_exists && state_of(startFile) == m_startState &&
           state_of(journal) == m_journalState;
}

void OvDBHistory::note_start(int id, std::int64_t offset, size_t length)
{
    if (!m_known)
        return;
    if (id < 0 || id >= kMaxKnownId || length > kMaxLength) {
        clear();
        return;
    }
    const size_t at = static_cast<size_t>(id);
    if (at >= m_start.size()) {
        // With 100 slots, id 100 grows them to 200 and id 500 to 501; the new ones hold kNoPlace,
        // so ids skipped over read as having no block.
        const size_t size = std::max(at + 1, m_start.size() * 2);
        m_start.resize(size, kNoPlace);
        m_startLength.resize(size, 0);
    }
    m_start[at] = start_place(offset);
    m_startLength[at] = static_cast<std::uint32_t>(length);
}

void OvDBHistory::note_journal(int id, std::int64_t offset, size_t length, int step, bool tombstone)
{
    if (!m_known)
        return;
    if (id < 0 || id >= kMaxKnownId || length > kMaxLength) {
        clear();
        return;
    }
    // Blocks are kept in call order and not sorted by place, so they must be noted in journal
    // order for entries_of to return them that way.
    m_inJournal[id].push_back(
        Entry{journal_place(offset), static_cast<std::uint32_t>(length), step, tombstone});
    if (step != kNoStep)
        m_steps[step].push_back(id);
}

std::vector<int> OvDBHistory::objects_of(int step) const
{
    const auto found = m_steps.find(step);
    if (found == m_steps.end())
        return std::vector<int>();
    // An object of several batches of the step is listed once.
    std::vector<int> objects = found->second;
    // unique drops only neighbouring duplicates, hence the sort: 7, 3, 7 becomes 3, 7, 7 and then
    // 3, 7.
    std::sort(objects.begin(), objects.end());
    objects.erase(std::unique(objects.begin(), objects.end()), objects.end());
    return objects;
}

std::vector<OvDBHistory::Entry> OvDBHistory::entries_of(int id) const
{
    std::vector<Entry> entries;
    const size_t at = static_cast<size_t>(id);
    if (id >= 0 && at < m_start.size() && m_start[at] != kNoPlace)
        entries.push_back(Entry{m_start[at], m_startLength[at], kNoStep, false});
    const auto found = m_inJournal.find(id);
    if (found != m_inJournal.end())
        entries.insert(entries.end(), found->second.begin(), found->second.end());
    return entries;
}

} // namespace Orvalin
