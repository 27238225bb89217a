#include "fileutils.h"
#include "ovcast.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "ovdbpartreader.h"
#include "ovdbreadahead.h"
#include "ovdbwriteahead.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "ovfilewindow.h"
#include "ovserialisationentry.h"
#include "ovstringstream.h"
#include "ovwholefile.h"
#include "textutils.h"

#include <algorithm>
#include <climits>
#include <forward_list>
#include <istream>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

constexpr int kFileVersion = 0; // the only format version written and read
// How a transaction line begins: a batch of a named step starts with it.
const std::string kTransactionLineStart = std::string("!") + OvDB_TransactionTag + "!";

int not_a_database(OvErrHere location)
{
    return ov_err_error(OvErrC_NotADatabase, location,
                        "The file you are opening is not a database file.");
}

// Whether a stored object read is a database object. Blocks mostly come many of one class in a
// row, so the answer for the class last asked about is kept rather than searched for again.
bool is_database_object(const OvDBObject& object)
{
    thread_local const std::type_info* lastClass = nullptr;
    thread_local bool lastAnswer = false;
    const std::type_info& type = typeid(object);
    if (&type != lastClass) {
        lastAnswer = dynamic_cast<const OvDatabase*>(&object) != nullptr;
        lastClass = &type;
    }
    return lastAnswer;
}

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A journal is appended to by several sessions; each one's first batch starts with the header,
// whose magic line is where reading picks up again after a batch that a crash cut short.
bool is_magic_line(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == OvDB_Magic;
}

// The parts of a journal's text to read: everything but the batches that an interrupted write
// left incomplete.
struct JournalParts {
    std::vector<std::pair<size_t, size_t>> m_kept; // [begin, end) offsets
    int m_droppedBatches = 0;
    size_t m_droppedBytes = 0;
    size_t m_tornTail = std::string_view::npos; // where a batch cut short at the end begins
};

// Follows the lines as the entry reader does (at the top level "@" opens an object entry whose
// block counts "{" and "}" lines) and finds the incomplete batches: an object entry whose block
// is still open when the text ends or a new session's magic line comes, or a last line without
// its line end. A batch starts at the session's magic line or at its transaction line; where the
// incomplete line is the only line of its top-level entry, that line is all the batch wrote.
void find_torn_batches(std::string_view text, JournalParts& parts)
{
    size_t keptFrom = 0;
    size_t batchStart = 0;
    size_t entryStart = 0;
    bool entryIsObject = false;
    bool blockOpen = false;
    int depth = 0;
    int opened = 0;
    const auto drop = [&](size_t from, size_t to) {
        parts.m_kept.emplace_back(keptFrom, from);
        ++parts.m_droppedBatches;
        parts.m_droppedBytes += to - from;
        keptFrom = to;
    };
    size_t pos = 0;
    bool lastLineEnded = true;
    while (pos < text.size()) {
        const size_t end = text.find('\n', pos);
        lastLineEnded = end != std::string::npos;
        const size_t lineEnd = lastLineEnded ? end : text.size();
        const std::string_view line(text.data() + pos, lineEnd - pos);
        if (is_magic_line(line)) {
            if (blockOpen)
                drop(batchStart, pos);
            blockOpen = entryIsObject = false;
            batchStart = entryStart = pos;
        } else if (blockOpen) {
            if (starts_with(line, "{")) {
                ++depth;
                ++opened;
            } else if (starts_with(line, "}")) {
                --depth;
            }
            // A block that closes before it opens is damage, which the entry reader reports.
            blockOpen = depth >= 0 && !(depth == 0 && opened > 0);
        } else {
            entryStart = pos;
            if (starts_with(line, kTransactionLineStart))
                batchStart = pos;
            entryIsObject = blockOpen = starts_with(line, "@");
            depth = opened = 0;
        }
        pos = lastLineEnded ? end + 1 : lineEnd;
    }
    if (blockOpen || !lastLineEnded) {
        parts.m_tornTail = entryIsObject ? batchStart : entryStart;
        drop(parts.m_tornTail, text.size());
    }
    parts.m_kept.emplace_back(keptFrom, text.size());
}

// An object entry of a skipped batch keeps its id handed out: an undone creation's id must never
// go to another object, which a redo of that step would then meet. A damaged block that is never
// applied cannot stop a read: only its id line is looked at.
void reserve_skipped_id(std::string_view block, int& nextId)
{
    const int id = OvDBObject::id_of_block(block);
    if (id >= 1 && id < INT_MAX && id >= nextId)
        nextId = id + 1;
}

// What the journal's text holds whole of its count steps: for each, how many lines name it (its
// own batch's, then those of the batches that join it), and the step named by the text's last
// line, -1 for none. A batch cut short at the end, which the reading drops, holds none.
struct StepsHeld {
    std::vector<int> m_lines;
    int m_lastLine = -1;
};

StepsHeld steps_held(std::string_view text, int count)
{
    JournalParts parts;
    find_torn_batches(text, parts);
    StepsHeld held;
    held.m_lines.assign(static_cast<size_t>(std::max(count, 0)), 0);
    size_t keptEnd = 0;
    for (const auto& [begin, end] : parts.m_kept)
        if (end > begin)
            keptEnd = end;
    for (const auto& [begin, end] : parts.m_kept) {
        const std::string_view part = text.substr(begin, end - begin);
        for (size_t at = part.find(kTransactionLineStart); at != std::string_view::npos;
             at = part.find(kTransactionLineStart, at + 1)) {
            if (at > 0 && part[at - 1] != '\n')
                continue;
            const size_t from = at + kTransactionLineStart.size();
            const size_t lineEnd = part.find('\n', from);
            const int id =
                OvDBTransaction::id_from_label(std::string(part.substr(from, lineEnd - from)));
            if (id < 0 || id >= count)
                continue;
            ++held.m_lines[static_cast<size_t>(id)];
            if (lineEnd != std::string_view::npos && begin + lineEnd + 1 == keptEnd)
                held.m_lastLine = id;
        }
    }
    return held;
}

void warn_dropped(int batches, size_t bytes)
{
    ov_err_warning(OvErrC_FileTooShort, OV_HERE,
                   "Dropped %d journal batch(es) of %zu bytes cut short by an interrupted write.",
                   batches, bytes);
}

} // namespace

// Where the last whole top-level entry of the text ends, 0 for none, counting blocks as the
// entry reader does: a line that begins with "{" opens one, a line that begins with "}" closes
// one. The text is cut only where it has the plain shape the database writes: cut is false for a
// block opened at the top level without its "@" line, a closing line at the top level, or a
// brace after a CR, where the reader is left to take the rest whole.
size_t ov_db_whole_entries_end(std::string_view text, bool& cut)
{
    cut = true;
    size_t end = 0;
    int depth = 0;
    const auto next = [&text](char brace, size_t from) {
        return from < text.size() ? text.find(brace, from) : std::string_view::npos;
    };
    size_t open = next('{', 0);
    size_t close = next('}', 0);
    while (open != std::string_view::npos || close != std::string_view::npos) {
        const bool opens = open < close;
        const size_t at = opens ? open : close;
        if (opens)
            open = next('{', at + 1);
        else
            close = next('}', at + 1);
        if (at > 0 && text[at - 1] == '\r') {
            cut = false;
            return end;
        }
        if (at > 0 && text[at - 1] != '\n')
            continue; // within a line
        if (opens) {
            if (depth == 0) {
                const size_t lineStart = at < 2 ? std::string_view::npos : text.rfind('\n', at - 2);
                const size_t previous = lineStart == std::string_view::npos ? 0 : lineStart + 1;
                if (at == 0 || text[previous] != '@') {
                    cut = false;
                    return end;
                }
            }
            ++depth;
            continue;
        }
        if (depth == 0) {
            cut = false;
            return end;
        }
        if (--depth == 0) {
            const size_t lineEnd = text.find('\n', at);
            if (lineEnd == std::string_view::npos)
                return end;
            end = lineEnd + 1;
        }
    }
    return end;
}

namespace {

int read_failed(OvErrHere location)
{
    return ov_err_error(OvErrC_FileRead, location, "Could not read from the file.");
}

// A named batch opens a new undo step, except the first of a database not yet stamped: that one
// is the whole database.
bool opens_step(const std::string& transactionName, OvUpdateStamp since)
{
    return !transactionName.empty() && since >= 1;
}

// Gives the place for as long as it lives: objects added meanwhile take it.
class EntryPlace
{
public:
    EntryPlace(std::int64_t& current, std::int64_t place) : m_current(current), m_before(current)
    {
        m_current = place;
    }
    ~EntryPlace() { m_current = m_before; }
    EntryPlace(const EntryPlace&) = delete;
    EntryPlace& operator=(const EntryPlace&) = delete;

private:
    std::int64_t& m_current;
    const std::int64_t m_before;
};

} // namespace

// --- The database stream -------------------------------------------------------------------

int OvDatabase::write_objects(std::ostream& out, OvUpdateStamp since, bool writeHeader,
                              const std::string& transactionName)
{
    if (ov_err_is_error(write_stream(out, since, writeHeader, transactionName, std::string())))
        return ov_err_pass(OV_HERE, nullptr);
    std::string label;
    if (opens_step(transactionName, since) &&
        ov_err_is_error(m_impl->m_dbIndex.add_transaction(transactionName, label)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::write_stream(std::ostream& out, OvUpdateStamp since, bool writeHeader,
                             const std::string& transactionName, const std::string& joinedLabel)
{
    Impl& d = *m_impl;
    if (d.m_readOnly)
        return ov_db_read_only(OV_HERE);
    try {
        if (since == 0 || writeHeader) {
            out << OvDB_Magic << '\n';
            if (ov_err_is_error(
                    ov_srl_write_format(OvDB_VersionTag, out, "%d", d.m_databaseFileVersion)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        // The step itself is recorded by the caller, once the batch is where it belongs.
        const bool opensStep = opens_step(transactionName, since);
        if (opensStep) {
            const std::string label = d.m_dbIndex.next_label(transactionName);
            if (ov_err_is_error(ov_srl_write_value(OvDB_TransactionTag, label, out)))
                return ov_err_pass(OV_HERE, nullptr);
        } else if (!joinedLabel.empty() &&
                   ov_err_is_error(ov_srl_write_value(OvDB_TransactionTag, joinedLabel, out))) {
            return ov_err_pass(OV_HERE, nullptr);
        }
        // A step's own batch always holds an entry after its line, even when written with
        // nothing changed: the open takes a journal that ends with that line for one cut short.
        const OvDBObject& self = *this;
        if ((since == 0 || is_updated_since(since) || (opensStep && !changed_since(since))) &&
            ov_err_is_error(ov_srl_write_object(OvDB_ObjectTag, self, out)))
            return ov_err_pass(OV_HERE, nullptr);
        if (since < 0)
            return OvErrC_ok;
        std::vector<OvDBObject*> changed;
        if (since > 0 && tracked_changes(since, false, changed)) {
            for (const OvDBObject* object : changed)
                if (ov_err_is_error(ov_srl_write_object(OvDB_ObjectTag, *object, out)))
                    return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
        const OvPtrArrayIndex<OvDBObject>& objects = d.m_object;
        std::vector<const OvObject*> wanted;
        wanted.reserve(static_cast<size_t>(objects.length()));
        for (int i = 0; i < objects.length(); ++i) {
            prefetch_after(i);
            const OvDBObject* object = objects[i];
            if (since == 0 ? object->get_state() != kStateDeleted : object->is_updated_since(since))
                wanted.push_back(object);
        }
        OvDBWriteAhead writer(wanted, OvDB_ObjectTag);
        if (ov_err_is_error(writer.write(out)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

std::ostream& operator<<(std::ostream& out, OvDatabase& database)
{
    database.write_objects(out, 0, true, std::string());
    return out;
}

int OvDatabase::read_objects(std::istream& in, bool journalMode, bool skipBeforeLastSave)
{
    // Objects that come from no file of the database's: an undo cannot read them back.
    m_impl->m_history.clear();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (ov_err_is_error(read_text(text, journalMode, skipBeforeLastSave, false, true)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// What a read of a database text carries from one part of the text to the next.
struct OvDatabase::TextReading {
    bool m_journalMode = false;
    bool m_skipBeforeLastSave = false;
    bool m_fromFile = false;
    int m_lastSave = 0;
    // Whether the batch being read is one the complete file already holds, and whether its
    // objects are left out.
    bool m_saved = false;
    bool m_skipping = false;
    int m_nextId = 0;
    std::string m_databaseText;
    BlockOrigin m_origin;
    // The blocks of the part being read that a second thread read ahead, when one does.
    OvDBReadAhead::Part* m_ahead = nullptr;
};

OvDatabase::TextReading OvDatabase::start_reading(bool journalMode, bool skipBeforeLastSave,
                                                  bool fromFile) const
{
    TextReading reading;
    reading.m_journalMode = journalMode;
    reading.m_skipBeforeLastSave = skipBeforeLastSave;
    reading.m_fromFile = fromFile;
    reading.m_lastSave = m_impl->m_dbIndex.get_last_save();
    // What the complete file already holds: those batches are no part of the history.
    reading.m_saved = journalMode && skipBeforeLastSave && reading.m_lastSave > 0;
    reading.m_skipping = reading.m_saved;
    reading.m_nextId = m_impl->m_uniqueId;
    reading.m_origin.m_inJournal = journalMode;
    return reading;
}

int OvDatabase::read_header(std::string_view text, bool journalMode, bool& readOn,
                            size_t& restOffset)
{
    readOn = false;
    const size_t firstEnd = text.find('\n');
    const bool lineEnded = firstEnd != std::string_view::npos;
    std::string first(text.substr(0, firstEnd));
    ov_clean_whitespace(first, false, true, false, true);
    // A journal without a whole first line is its first batch cut short: nothing in it was
    // ever committed.
    if (journalMode && !lineEnded && first != OvDB_Magic) {
        warn_dropped(1, first.size());
        return OvErrC_ok;
    }
    // One that a later session went on with holds that part on a line of its own, before the
    // later session's header.
    if (journalMode && lineEnded && !first.empty() && first != OvDB_Magic &&
        starts_with(OvDB_Magic, first)) {
        const std::string_view later = text.substr(firstEnd + 1);
        if (is_magic_line(later.substr(0, later.find('\n')))) {
            warn_dropped(1, firstEnd + 1);
            const int rc = read_header(later, journalMode, readOn, restOffset);
            restOffset += firstEnd + 1;
            return rc;
        }
    }
    if (text.empty() || first != OvDB_Magic)
        return not_a_database(OV_HERE);
    readOn = true;
    restOffset = lineEnded ? firstEnd + 1 : text.size();
    return OvErrC_ok;
}

// One pass over the text where it lies: each object entry's block is read straight into its
// object.
int OvDatabase::read_text(std::string_view text, bool journalMode, bool skipBeforeLastSave,
                          bool fromFile, bool linkParents)
{
    try {
        bool readOn = false;
        size_t restOffset = 0;
        if (ov_err_is_error(read_header(text, journalMode, readOn, restOffset)))
            return ov_err_pass(OV_HERE, nullptr);
        // A journal with nothing whole in it has nothing to read, and its read ends as any other.
        const std::string_view rest = readOn ? text.substr(restOffset) : std::string_view();
        JournalParts parts;
        if (!readOn)
            parts.m_tornTail = text.empty() ? std::string_view::npos : 0;
        else if (journalMode)
            find_torn_batches(rest, parts);
        else
            parts.m_kept.emplace_back(0, rest.size());
        if (parts.m_droppedBatches > 0)
            warn_dropped(parts.m_droppedBatches, parts.m_droppedBytes);
        if (journalMode && fromFile)
            m_impl->m_journalTornFrom =
                parts.m_tornTail == std::string_view::npos
                    ? -1
                    : static_cast<std::int64_t>(restOffset + parts.m_tornTail);
        TextReading reading = start_reading(journalMode, skipBeforeLastSave, fromFile);
        for (const auto& [begin, end] : parts.m_kept)
            if (ov_err_is_error(read_part(rest.substr(begin, end - begin),
                                          static_cast<std::int64_t>(restOffset + begin), reading)))
                return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(finish_reading(reading, linkParents)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::read_file_in_parts(OvFileWindow& file, bool linkParents)
{
    try {
        // The header's line whole first.
        while (!file.at_end() && file.text().find('\n') == std::string_view::npos)
            if (!file.read_more())
                return read_failed(OV_HERE);
        bool readOn = false;
        size_t restOffset = 0;
        if (ov_err_is_error(read_header(file.text(), false, readOn, restOffset)))
            return ov_err_pass(OV_HERE, nullptr);
        if (!file.take(restOffset))
            return read_failed(OV_HERE);
        TextReading reading = start_reading(false, false, true);
        OvDBReadAhead ahead(OvDB_ObjectTag);
        OvDBPartReader parts(file, ov_exec_workers(kDBPartReaderMaxThreads) > 0);
        std::string_view whole;
        std::int64_t offset = 0;
        while (parts.next(whole, offset)) {
            OvDBReadAhead::Part part(ahead, whole);
            reading.m_ahead = &part;
            const int rc = read_part(whole, offset, reading);
            reading.m_ahead = nullptr;
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (parts.failed())
            return read_failed(OV_HERE);
        if (ov_err_is_error(finish_reading(reading, linkParents)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::read_part(std::string_view text, std::int64_t offset, TextReading& reading)
{
    Impl& d = *m_impl;
    BlockOrigin& origin = reading.m_origin;
    const bool journalMode = reading.m_journalMode;
    OvSrlEntryView entry;
    std::forward_list<std::string> owned;
    OvSrlText part(text);
    std::string refusedTag;
    std::string refusedText;
    OvObject::take_refused_value(refusedTag, refusedText); // one noted before this part
    for (;; owned.clear()) {
        const size_t at = part.position();
        // The object a block holds is read as the block is found, unless it is skipped.
        OvObject* created = nullptr;
        const int rc =
            OvDBReadAhead::read_entry_object(reading.m_ahead, part, entry, owned, OvDB_ObjectTag,
                                             reading.m_skipping ? nullptr : &created);
        std::unique_ptr<OvObject> read(created);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // A stray closing line at the top level ends nothing.
        if (rc == OvErrC_okEndOfRecord) {
            if (part.failed())
                return OvErrC_ok;
            continue;
        }
        const std::string_view tag = entry.m_tag;
        if (entry.m_type == OvSrlEntry_Value && tag == OvDB_VersionTag) {
            // A header begins a batch that belongs to no step unless a step line follows.
            reading.m_saved = reading.m_skipping =
                journalMode && reading.m_skipBeforeLastSave && reading.m_lastSave > 0;
            origin.m_step = OvDBHistory::kNoStep;
            d.m_databaseFileVersion = ov_text_to_int(std::string(entry.m_value));
            if (d.m_databaseFileVersion != kFileVersion)
                return ov_err_error(
                    OvErrC_InvalidDatabaseVersion, OV_HERE,
                    "Does not handle database version %d (max version handled is %d)",
                    d.m_databaseFileVersion, kFileVersion);
        } else if (entry.m_type == OvSrlEntry_Value && tag == OvDB_TransactionTag) {
            if (!journalMode)
                continue;
            // The index may not hold the step yet: the journal decides what was committed.
            const std::string label(entry.m_value);
            if (ov_err_is_error(d.m_dbIndex.adopt_transaction(label)))
                return ov_err_pass(OV_HERE, nullptr);
            const int id = OvDBTransaction::id_from_label(label);
            reading.m_saved = reading.m_skipBeforeLastSave && id < reading.m_lastSave;
            reading.m_skipping =
                reading.m_saved || d.m_dbIndex.get_status(id) != OvDBTransaction::Done;
            origin.m_step = id;
        } else if (entry.m_type == OvSrlEntry_Object && starts_with(tag, OvDB_ObjectTag)) {
            origin.m_offset = offset + static_cast<std::int64_t>(at);
            origin.m_length = part.position() - at;
            origin.m_noted = reading.m_fromFile && !reading.m_saved && d.m_history.is_known();
            const BlockOrigin* placed = reading.m_fromFile ? &origin : nullptr;
            if (reading.m_skipping && origin.m_noted)
                note_block(origin, OvDBObject::id_of_block(entry.m_value),
                           OvDBObject::is_tombstone_block(entry.m_value));
            if (reading.m_skipping)
                reserve_skipped_id(entry.m_value, reading.m_nextId);
            else if (ov_err_is_error(apply_object_entry(entry.m_value, std::move(read), placed,
                                                        reading.m_nextId, reading.m_databaseText)))
                return ov_err_pass(OV_HERE, nullptr);
            // A value that a member refused would leave the object as it was before, or as a new
            // one is: the reading stops and says so, rather than go on in silence.
            if (!reading.m_skipping && OvObject::take_refused_value(refusedTag, refusedText))
                return ov_err_error(OvErrC_FileLineInvalid, OV_HERE,
                                    "The value %s of %s in the object ID %d cannot be read.",
                                    refusedText.c_str(), refusedTag.c_str(),
                                    OvDBObject::id_of_block(entry.m_value));
        }
    }
}

int OvDatabase::finish_reading(TextReading& reading, bool linkParents)
{
    Impl& d = *m_impl;
    // The database object's attributes go last, whatever the position of its entry.
    if (!reading.m_databaseText.empty() &&
        ov_err_is_error(read_from_string(reading.m_databaseText)))
        return ov_err_pass(OV_HERE, nullptr);
    if (reading.m_nextId > d.m_uniqueId)
        d.m_uniqueId = reading.m_nextId;
    if (!linkParents)
        d.m_linksPending = true;
    else if (ov_err_is_error(link_parents()))
        return ov_err_pass(OV_HERE, nullptr);
    // Everything read has just changed: tracking it one by one would cost more than visiting
    // every object, so the next commit starts from a short list.
    restart_tracked_changes();
    return OvErrC_ok;
}

std::int64_t OvDatabase::BlockOrigin::place() const
{
    return m_inJournal ? OvDBHistory::journal_place(m_offset) : OvDBHistory::start_place(m_offset);
}

void OvDatabase::note_block(const BlockOrigin& origin, int id, bool tombstone)
{
    OvDBHistory& history = m_impl->m_history;
    if (!origin.m_noted)
        return;
    if (origin.m_inJournal)
        history.note_journal(id, origin.m_offset, origin.m_length, origin.m_step, tombstone);
    else
        history.note_start(id, origin.m_offset, origin.m_length);
}

int OvDatabase::apply_object_entry(std::string_view block, std::unique_ptr<OvObject> owned,
                                   const BlockOrigin* origin, int& nextId,
                                   std::string& databaseText)
{
    if (!owned) {
        OvObject* made = nullptr;
        const int rc = OvObject::create_from_text(block, &made);
        owned.reset(made);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    OvObject* created = owned.get();
    // A file holds many blocks of each of a few classes.
    thread_local OvCastByClass<OvDBObject, OvObject> castBlock;
    OvDBObject* object = castBlock(created);
    if (!object)
        return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to a OvDBObject.");
    const int id = object->get_id();
    const bool isDatabase = is_database_object(*object);
    // Id 0 is the database object's and no other's; a stored object's id must leave room for
    // the next one.
    if ((id == get_id()) != isDatabase || (!isDatabase && (id < 1 || id == INT_MAX)))
        return ov_err_error(OvErrC_FileInvalid, OV_HERE,
                            "The stream holds a %s block with the invalid id %d.",
                            object->class_name().c_str(), id);
    if (origin)
        note_block(*origin, id, object->get_state() == kStateDeleted);
    if (isDatabase) {
        databaseText = block;
        return OvErrC_ok;
    }
    // What the block adds to the object index stands at the block's place.
    const EntryPlace place(m_impl->m_entryPlace, origin ? origin->place() : OvDBHistory::kNoPlace);
    OvDBObject* existing = m_impl->m_object.find(id);
    if (!existing) {
        owned.release();
        take_into_index(object, id);
    } else if (object->get_state() == kStateDeleted) {
        // A deleted parent takes its children along: their own tombstones then find tombstones.
        if (existing->get_state() != kStateDeleted) {
            // The removal takes the subtree out of its parents' containers.
            if (m_impl->m_linksPending && ov_err_is_error(link_parents()))
                return ov_err_pass(OV_HERE, nullptr);
            OvDBObject* removed = nullptr;
            const int removal = remove_object(id, &removed, false);
            delete removed;
            if (ov_err_is_error(removal))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } else {
        // Read in place, so that pointers to the object stay valid.
        OvSrlText in(block);
        const int read = OvObject::read_object(in, nullptr, existing);
        ov_db_read_in_place();
        note_read_in_place(id);
        if (ov_err_is_error(read))
            return ov_err_pass(OV_HERE, nullptr);
    }
    if (id >= nextId)
        nextId = id + 1;
    return OvErrC_ok;
}

// --- Journal and commit --------------------------------------------------------------------

int OvDatabase::commit(const std::string& transactionName)
{
    const Impl& d = *m_impl;
    if (ov_err_is_error(reread_after_failed_step()))
        return ov_err_pass(OV_HERE, nullptr);
    if (!d.m_isLoaded)
        return ov_db_not_loaded(OV_HERE, get_complete_file());
    if (d.m_readOnly || !changed_since(d.m_lastPartialWrite))
        return OvErrC_ok;
    if (ov_err_is_error(write_partial(transactionName)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::write_partial(const std::string& transactionName)
{
    Impl& d = *m_impl;
    if (d.m_readOnly)
        return ov_db_read_only(OV_HERE);
    if (!d.m_isLoaded)
        return ov_db_not_loaded(OV_HERE, get_complete_file());
    if (get_complete_file().empty() || d.m_journalSuspended)
        return OvErrC_ok;
    if (ov_err_is_error(set_aside_ignored_journal()))
        return ov_err_pass(OV_HERE, nullptr);
    const std::string& journal = d.m_fileNames.get_partial_file();
    const OvUpdateStamp since = d.m_lastPartialWrite;
    // A journal that is no longer the one this database wrote (removed, replaced, given another
    // name) takes no batch: a batch after what another hand left would make a journal the
    // program cannot read. Until the journal is back as it was, only a save keeps the changes.
    const auto failed = [&](const OvWriteResult& result) {
        return ov_err_error(OvErrC_FileWrite, OV_HERE,
                            d.m_journal.m_lost
                                ? "Failed write of %s (%s). Save the file to keep the changes."
                                : "Failed write of %s (%s)",
                            journal.c_str(), result.m_text.c_str());
    };
    std::int64_t offset = -1; // where the batch goes, once known
    bool onDisk = false;      // the whole batch is in the journal
    try {
        OvStringStream batch;
        batch.exceptions(std::ios::badbit); // a batch that cannot grow is out of memory, thrown
        struct stat before = {};
        const bool exists = d.m_journal.m_known || ::stat(journal.c_str(), &before) == 0;
        std::int64_t size =
            d.m_journal.m_known ? d.m_journal.m_size : static_cast<std::int64_t>(before.st_size);
        // The batch cut short at the end is no part of the journal: a batch appended after it
        // would complete its last line, and it would then read as whole.
        if (exists && d.m_journalTornFrom >= 0 && size > d.m_journalTornFrom) {
            const OvWriteResult cut =
                ov_file_truncate_durable(journal, d.m_journalTornFrom, &d.m_journal);
            if (!cut)
                return failed(cut);
            size = d.m_journalTornFrom;
        }
        d.m_journalTornFrom = -1;
        offset = exists ? size : 0;
        // A line cut short by an interrupted write must not swallow the batch's first line.
        if (ov_file_ends_mid_line(journal))
            batch << '\n';
        // A batch without a step name carries the header too, so that every batch begins with
        // a line a reader can find when the batch is cut short. It joins the newest done step,
        // so it is replayed exactly when that step is; before any, it belongs to no step.
        const bool header = d.m_firstPartialWrite || transactionName.empty();
        const OvDBTransaction* joined =
            transactionName.empty() ? d.m_dbIndex.get_newest_done() : nullptr;
        const std::string joinedLabel = joined ? joined->get_label() : std::string();
        if (ov_err_is_error(write_stream(batch, since, header, transactionName, joinedLabel)))
            return ov_err_pass(OV_HERE, nullptr);
        const OvWriteResult appended = ov_file_append_durable(
            journal, batch.text(), d.m_fileNames.get_target_file(), &d.m_journal);
        if (!appended) {
            // Part of the batch may be on disk: the next append cuts it off and starts again
            // with the header, and the step it named never counts as done. Its changes go with
            // the next batch.
            d.m_firstPartialWrite = true;
            d.m_journalTornFrom = offset;
            if (opens_step(transactionName, since))
                d.m_dbIndex.add_failed_transaction(transactionName);
            return failed(appended);
        }
        onDisk = true;
        d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
        d.m_firstPartialWrite = false;
        const std::string stepLabel = opens_step(transactionName, since)
                                          ? d.m_dbIndex.next_label(transactionName)
                                          : joinedLabel;
        note_batch(batch.text(), offset,
                   stepLabel.empty() ? OvDBHistory::kNoStep
                                     : OvDBTransaction::id_from_label(stepLabel));
        d.m_history.journal_changed(journal);
        prune_tracked_changes();
        // The step goes into the index only once its batch is on disk; a crash in between
        // leaves a batch that the replay takes as committed.
        std::string label;
        if (opens_step(transactionName, since) &&
            ov_err_is_error(d.m_dbIndex.add_transaction(transactionName, label)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        // Before the batch is whole on disk, as a failed append: the next append cuts off what
        // of it may be there, and its changes go with the next batch. After, the batch stays:
        // the index may already name its step, and a replay takes it as committed. Either way
        // what the history learnt of it is no longer known to be right.
        if (offset >= 0)
            d.m_history.clear();
        if (offset >= 0 && !onDisk) {
            d.m_firstPartialWrite = true;
            d.m_journalTornFrom = offset;
            d.m_lastPartialWrite = since;
        }
        return ov_db_out_of_memory(__FILE__, __LINE__);
    }
    return OvErrC_ok;
}

// The objects of the batch now stand in the journal: those made in this session take their
// places there, which keeps their order, and the history learns where each one's text is.
void OvDatabase::note_batch(std::string_view batch, std::int64_t offset, int step)
{
    Impl& d = *m_impl;
    OvSrlText in(batch);
    OvSrlEntryView entry;
    std::forward_list<std::string> owned;
    for (;; owned.clear()) {
        const size_t at = in.position();
        const int rc = ov_srl_read_entry(in, entry, owned);
        if (rc == OvErrC_okEndOfRecord && in.failed())
            return;
        // A batch this database wrote reads back whole; one that does not is known no more.
        if (ov_err_is_error(rc)) {
            d.m_history.clear();
            return;
        }
        if (rc != OvErrC_ok || entry.m_type != OvSrlEntry_Object)
            continue;
        const int id = OvDBObject::id_of_block(entry.m_value);
        const std::int64_t start = offset + static_cast<std::int64_t>(at);
        d.m_history.note_journal(id, start, in.position() - at, step,
                                 OvDBObject::is_tombstone_block(entry.m_value));
        OvDBObject* object = d.m_object.find(id);
        if (object && object->get_store_order() >= OvDBHistory::session_place(0))
            object->set_store_order(OvDBHistory::journal_place(start));
    }
}

int OvDatabase::load_partial(bool skipBeforeLastSave)
{
    Impl& d = *m_impl;
    if (!d.m_isLoaded)
        return ov_db_not_loaded(OV_HERE, get_complete_file());
    try {
        std::unique_ptr<OvWholeFile> journal;
        if (!get_complete_file().empty() && ov_err_is_error(read_journal(journal)))
            return ov_err_pass(OV_HERE, nullptr);
        if (!journal)
            return d.m_linksPending && ov_err_is_error(link_parents())
                       ? ov_err_pass(OV_HERE, nullptr)
                       : OvErrC_ok;
        if (ov_err_is_error(replay_journal(*journal, skipBeforeLastSave)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::read_journal(std::unique_ptr<OvWholeFile>& journal)
{
    Impl& d = *m_impl;
    const std::string& name = d.m_fileNames.get_partial_file();
    int fd = -1;
    struct stat info = {};
    if (ov_err_is_error(
            OvDBFileNames::open_side_file(get_complete_file(), name, fd, info, &d.m_journal)))
        return ov_err_pass(OV_HERE, nullptr);
    if (fd < 0)
        return OvErrC_ok;
    try {
        journal = std::make_unique<OvWholeFile>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (!journal->is_open())
        return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s", name.c_str());
    d.m_journal.take(info, static_cast<std::int64_t>(journal->text().size()));
    if (ov_err_is_error(d.m_dbIndex.read()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::replay_journal(const OvWholeFile& journal, bool skipBeforeLastSave)
{
    Impl& d = *m_impl;
    if (ov_err_is_error(
            read_file(d.m_fileNames.get_partial_file(), true, skipBeforeLastSave, true, &journal)))
        return ov_err_pass(OV_HERE, nullptr);
    // The replayed changes are not in the complete file: the database counts as modified. They
    // are in the journal, so nothing is stamped for the next batch.
    d.m_lastFullWrite = OvDB_NoFullWrite;
    return OvErrC_ok;
}

bool OvDatabase::journal_cut_short(std::string_view journal) const
{
    const OvDBIndex& index = m_impl->m_dbIndex;
    const int count = index.get_transaction_count();
    const StepsHeld held = steps_held(journal, count);
    const auto recorded = [&index](int id) {
        const int status = index.get_status(id);
        return status == OvDBTransaction::Done || status == OvDBTransaction::Undone;
    };
    for (int id = 0; id < count; ++id)
        if (recorded(id) && held.m_lines[static_cast<size_t>(id)] == 0)
            return true;
    // A commit writes only what changed, so a step's own batch holds an entry after its line:
    // a journal that ends with that line lost them. A batch that joins the step comes after
    // the step's own line.
    const int last = held.m_lastLine;
    return last >= 0 && held.m_lines[static_cast<size_t>(last)] == 1 && recorded(last);
}

int OvDatabase::read_file(const std::string& path, bool journalMode, bool skipBeforeLastSave,
                          bool linkParents, const OvWholeFile* journal)
{
    // A journal is read whole, to find the batches an interrupted write cut short; a complete
    // file, by far the longer, a part at a time.
    std::unique_ptr<OvFileWindow> parts;
    if (!journalMode)
        parts = std::make_unique<OvFileWindow>(path);
    if (journalMode ? !journal || !journal->is_open() : !parts->is_open())
        return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s", path.c_str());
    int rc = OvErrC_ok;
    try {
        rc = journalMode
                 ? read_text(journal->text(), journalMode, skipBeforeLastSave, true, linkParents)
                 : read_file_in_parts(*parts, linkParents);
    } catch (OvErrDetails& e) {
        ov_err_set_message("%s contains invalid data.", path.c_str());
        ov_err_rethrow(e, OV_HERE);
    }
    if (ov_err_is_error(rc)) {
        const int passed = ov_err_pass(OV_HERE, nullptr);
        ov_err_set_message("%s contains invalid data.", path.c_str());
        return passed;
    }
    return OvErrC_ok;
}

int OvDatabase::discard_partial_file(const std::string& fileName)
{
    Impl& d = *m_impl;
    if (d.m_readOnly)
        return ov_db_read_only(OV_HERE);
    if (!fileName.empty()) {
        // The index and base copy belong to that journal: left behind, they would outlive
        // every later clean closing of the file.
        for (const std::string& name : d.m_fileNames.journal_names_for(fileName))
            if (ov_err_is_error(ov_file_delete(name, false)))
                return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    if (get_complete_file().empty())
        return OvErrC_ok;
    if (ov_err_is_error(ov_file_delete(d.m_fileNames.get_partial_file(), false)))
        return ov_err_pass(OV_HERE, nullptr);
    d.m_firstPartialWrite = true;
    d.m_journalTornFrom = -1;
    d.m_journal = OvKnownFile();
    return OvErrC_ok;
}

const std::string& OvDatabase::get_partial_dir() const
{
    return m_impl->m_fileNames.get_partial_dir();
}

void OvDatabase::set_partial_dir(const std::string& dir)
{
    m_impl->m_fileNames.set_partial_dir(dir);
}

} // namespace Orvalin
