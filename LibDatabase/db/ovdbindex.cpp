/*
 * Keeps the undo steps with their status and the save mark in memory, and logs changes to them as
 * records appended to an index file. When read replays the log, a later record for a step replaces
 * an earlier one, so the file's order must be the order of the changes. Records of new steps or of
 * the mark whose append failed, and those made while reading, wait in m_queued and go out ahead of
 * the next append; a failed undo or redo is rolled back instead. A step's id is its position in
 * m_transaction, and undone steps come after the newest done one.
 */
#include "ovdbindex.h"
#include "fileutils.h"
#include "ovdbfilenames.h"
#include "ovdump.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "ovserialisationentry.h"
#include "ovsrlvalue.h"
#include "ovstringstream.h"

#include <algorithm>
#include <memory>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

// take_record tells the records apart by these prefixes and passes over a tag with neither without
// an error, so changing one would silently lose the records of existing files.
const char* const kTransactionRecordTag = "T:";
const char* const kIndexRecordTag = "I:";

// The registration happens in the initialiser; nothing reads the constant, hence maybe_unused.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvDBIndex::kName, &OvDBIndex::create);

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool is_status(int status)
{
    return status == OvDBTransaction::Done || status == OvDBTransaction::Undone ||
           status == OvDBTransaction::Discarded;
}

// One hook for all indexes of the process, called by append_records just before it writes.
OvDBIndex::AppendHook g_appendHook = nullptr;

// The text of an index file without the records that an interrupted append cut short.
struct WholeRecords {
    std::string m_text;
    int m_dropped = 0;
    size_t m_droppedBytes = 0;
};

// A record is an object entry: its "@" line, then a block whose "{" and "}" lines balance. One
// whose block has not closed when the text ends or the next "@" line comes was cut short; what
// lies outside the records goes to the reader as it is, which reports damage.
WholeRecords whole_records(const std::string& text)
{
    WholeRecords whole;
    size_t keptFrom = 0;
    size_t recordStart = std::string::npos;
    int depth = 0;
    bool opened = false;
    // Copies the text kept so far and moves keptFrom past the cut. For a record cut short over
    // bytes 40 to 60, the bytes from keptFrom up to 40 are copied, 20 are counted as dropped, and
    // the next copy starts at 60.
    const auto drop = [&](size_t from, size_t to) {
        whole.m_text.append(text, keptFrom, from - keptFrom);
        ++whole.m_dropped;
        whole.m_droppedBytes += to - from;
        keptFrom = to;
    };
    for (size_t pos = 0; pos < text.size();) {
        const size_t lineEnd = std::min(text.find('\n', pos), text.size());
        // Only the first character of a line counts, so a brace further along in a value does not
        // change the depth.
        const char first = text[pos];
        if (first == '@') {
            if (recordStart != std::string::npos)
                drop(recordStart, pos);
            recordStart = pos;
            depth = 0;
            opened = false;
        } else if (recordStart != std::string::npos) {
            if (first == '{') {
                ++depth;
                opened = true;
            } else if (first == '}') {
                --depth;
            }
            // opened keeps a record tracked between its "@" line and its first "{", where the
            // depth is 0 too. A "}" before any "{" gives depth -1 and ends the tracking without a
            // drop, so that damage stays in the text.
            if (depth < 0 || (opened && depth == 0))
                recordStart = std::string::npos;
        }
        pos = lineEnd + 1;
    }
    if (recordStart != std::string::npos)
        drop(recordStart, text.size());
    // After a drop at the very end keptFrom equals the text's length, a position append accepts
    // and adds nothing from.
    whole.m_text.append(text, keptFrom, std::string::npos);
    return whole;
}

} // namespace

void OvDBIndex::set_append_hook(AppendHook hook)
{
    g_appendHook = hook;
}

OvDBIndex::OvDBIndex()
{
    reset(false);
}

bool OvDBIndex::operator==(const OvDBIndex& other) const
{
    // The queued records, m_sideOf and m_file do not count: an index with records still to be
    // written equals one with the same name, steps and mark.
    return OvObject::operator==(other) && m_fileName == other.m_fileName &&
           m_lastSave == other.m_lastSave && ov_same_items(m_transaction, other.m_transaction);
}

void OvDBIndex::reset(bool resetBase)
{
    if (resetBase)
        OvObject::reset();
    m_fileName.clear();
    m_sideOf.clear();
    m_file = OvKnownFile();
    m_transaction.clear();
    m_lastSave = -1;
    m_queued.clear();
    register_class();
}

int OvDBIndex::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    // Only the mark is written besides the base part: the steps have records of their own, and
    // take_record reads nothing but the mark from an index record.
    OvSrlValue<int> lastSave(m_lastSave);
    int rc = serialise_value(in, out, prefix, "lastSave", lastSave);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return serialise_base(in, out, "OvObject");
}

std::ostream& OvDBIndex::dump(std::ostream& out, int indent) const
{
    OvDump dump(kName, out, indent);
    dump.entry("m_fileName", m_fileName);
    dump.entry("m_lastSave", std::to_string(m_lastSave));
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i])
            m_transaction[i]->dump(dump.section("m_transaction", i), indent + 1);
    return dump_base(dump, indent);
}

int OvDBIndex::set_file_name(const std::string& fileName, const std::string& sideOf)
{
    // Queued records and the known file belong to the old name; kept, they would put one file's
    // steps into another. Setting the same name again keeps both.
    if (fileName != m_fileName) {
        m_queued.clear();
        m_file = OvKnownFile();
    }
    m_fileName = fileName;
    m_sideOf = sideOf;
    return OvErrC_ok;
}

const std::string& OvDBIndex::get_file_name() const
{
    return m_fileName;
}

int OvDBIndex::record_text(const std::string& tag, const OvObject& record, std::string& text) const
{
    OvStringStream out;
    out.exceptions(std::ios::badbit); // a text that cannot grow is out of memory, thrown
    if (ov_err_is_error(ov_srl_write_object(tag, record, out)))
        return ov_err_pass(OV_HERE, nullptr);
    // Added only when the whole record was written out, so a failure leaves the caller's text as
    // it was.
    text += out.text();
    return OvErrC_ok;
}

int OvDBIndex::append_records(const std::string& records)
{
    // Without a name the call succeeds and the records are not kept anywhere; the steps then live
    // in memory alone.
    if (m_fileName.empty())
        return OvErrC_ok;
    // A line cut short by an interrupted append must not swallow the next record's first line.
    const std::string text = (ov_file_ends_mid_line(m_fileName) ? "\n" : "") + m_queued + records;
    // The hook gets exactly the text to be appended: a line break if the file ends mid-line, the
    // queued records, then the new ones.
    if (g_appendHook)
        g_appendHook(m_fileName, text);
    // The records are on disk before the operation that caused them reports success.
    const OvWriteResult appended = ov_file_append_durable(m_fileName, text, m_sideOf, &m_file);
    // On failure m_queued stays for the next append, but the new records are not added to it here:
    // append_or_queue does that for the callers that want it.
    if (!appended)
        return ov_err_error(OvErrC_FileCreate, OV_HERE, "Could not create the file %s (%s)",
                            m_fileName.c_str(), appended.m_text.c_str());
    m_queued.clear();
    return OvErrC_ok;
}

int OvDBIndex::append_transaction_record(OvDBTransaction* transaction)
{
    std::string record;
    if (ov_err_is_error(record_text(kTransactionRecordTag, *transaction, record)) ||
        ov_err_is_error(append_records(record)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::append_index_record()
{
    std::string record;
    if (ov_err_is_error(record_text(kIndexRecordTag, *this, record)) ||
        ov_err_is_error(append_or_queue(record)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// The status changes first because the record is made from the step itself. If the append fails
// the old status returns, so memory never shows an undo or redo that was reported as failed.
int OvDBIndex::set_status_of(OvDBTransaction* transaction, int status)
{
    const int previous = transaction->get_status();
    transaction->set_status(status);
    if (ov_err_is_error(append_transaction_record(transaction))) {
        transaction->set_status(previous);
        return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

// Changes the steps but only collects their records; the caller must append or queue them. With
// step 0 done, 1 and 2 undone and id 3, steps 1 and 2 become discarded and two records are added.
int OvDBIndex::discard_undone_before(int id, std::string& records)
{
    for (int i = 0; i < id && i < m_transaction.length(); ++i) {
        OvDBTransaction* step = m_transaction[i];
        if (step && step->get_status() == OvDBTransaction::Undone) {
            step->set_status(OvDBTransaction::Discarded);
            if (ov_err_is_error(record_text(kTransactionRecordTag, *step, records)))
                return ov_err_pass(OV_HERE, nullptr);
        }
    }
    return OvErrC_ok;
}

std::string OvDBIndex::next_label(const std::string& operation) const
{
    // A throw-away step with the id the next one will get, so its label is formed by the same code
    // as the real step's.
    return OvDBTransaction(m_transaction.length(), operation).get_label();
}

int OvDBIndex::append_or_queue(const std::string& records)
{
    if (ov_err_is_error(append_records(records))) {
        // The step or mark is already changed in memory, so its records must not be lost. The
        // error is still passed on, and a caller that appended the same records again would write
        // them twice.
        m_queued += records;
        return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

int OvDBIndex::take_new_step(const std::string& operation, int status, std::string& records)
{
    // The list's length before the add is the new id, which keeps ids equal to positions.
    auto* transaction = new OvDBTransaction(m_transaction.length(), operation);
    transaction->set_status(status);
    m_transaction.add(transaction);
    // The step's own record goes before the discards it causes. An append cut between them leaves
    // undone steps older than a done one, which the end of read puts right.
    if (ov_err_is_error(record_text(kTransactionRecordTag, *transaction, records)))
        return ov_err_pass(OV_HERE, nullptr);
    // A new done step cuts off every step that could still have been redone.
    if (status == OvDBTransaction::Done &&
        ov_err_is_error(discard_undone_before(transaction->get_id(), records)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::add_transaction(const std::string& operation, std::string& label)
{
    // Must come before take_new_step: with 4 steps in the list the label is for id 4, afterwards
    // it would be for id 5.
    label = next_label(operation);
    std::string records;
    if (ov_err_is_error(take_new_step(operation, OvDBTransaction::Done, records)) ||
        ov_err_is_error(append_or_queue(records)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::add_failed_transaction(const std::string& operation)
{
    std::string records;
    // Discarded from the start, the step uses up an id but neither undo nor redo finds it, and
    // older undone steps can still be redone, since only a done step cuts them off.
    if (ov_err_is_error(take_new_step(operation, OvDBTransaction::Discarded, records)) ||
        ov_err_is_error(append_or_queue(records)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::adopt_transaction(const std::string& label)
{
    // Only a label with the very next id is adopted. With 3 steps, "3:move" becomes a done step
    // with the operation "move", while "2:move", "5:move" or a label without a colon changes
    // nothing and is no error. The first colon splits, so an operation may hold more of them.
    const size_t colon = label.find(':');
    if (colon == std::string::npos ||
        label.compare(0, colon, std::to_string(m_transaction.length())) != 0)
        return OvErrC_ok;
    std::string records;
    if (ov_err_is_error(take_new_step(label.substr(colon + 1), OvDBTransaction::Done, records)))
        return ov_err_pass(OV_HERE, nullptr);
    // Nothing is written here: the records go out with the next append that succeeds.
    m_queued += records;
    return OvErrC_ok;
}

int OvDBIndex::undo()
{
    // The cast takes off only the const that get_newest_done adds to a step of this index's own
    // list. With no done step the call changes nothing and succeeds.
    auto* step = const_cast<OvDBTransaction*>(get_newest_done());
    if (step && ov_err_is_error(set_status_of(step, OvDBTransaction::Undone)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDBIndex::redo()
{
    // Searched from the front, the reverse of undo: of steps 0 to 3, two undos mark 3 and then 2,
    // and the first redo must bring back 2 before 3.
    for (int i = 0; i < m_transaction.length(); ++i) {
        OvDBTransaction* step = m_transaction[i];
        if (step && step->get_status() == OvDBTransaction::Undone) {
            int rc = set_status_of(step, OvDBTransaction::Done);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
            return OvErrC_ok;
        }
    }
    return OvErrC_ok;
}

// The mark is the first undone step, since undone steps are always the last ones: the saved
// file holds every step before it, and a step redone after the save is replayed from the journal.
int OvDBIndex::mark_saved()
{
    // Five steps with 3 and 4 undone give the mark 3, with none undone 5. The -1 that reset sets
    // stands for no save recorded.
    m_lastSave = m_transaction.length();
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Undone) {
            m_lastSave = i;
            break;
        }
    // If this fails the mark stays set in memory, and its record is queued for the next append.
    if (ov_err_is_error(append_index_record()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

bool OvDBIndex::can_undo() const
{
    return get_newest_done() != nullptr;
}

bool OvDBIndex::can_redo() const
{
    for (int i = 0; i < m_transaction.length(); ++i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Undone)
            return true;
    return false;
}

int OvDBIndex::get_status(int id) const
{
    // An id outside the list, such as -1, counts as done, so a step the index does not know is not
    // taken for an undone one.
    if (id < 0 || id >= m_transaction.length() || !m_transaction[id])
        return OvDBTransaction::Done;
    return m_transaction[id]->get_status();
}

int OvDBIndex::get_last_save() const
{
    return m_lastSave;
}

const OvDBTransaction* OvDBIndex::get_newest_done() const
{
    // From the end, passing over undone and discarded steps.
    for (int i = m_transaction.length() - 1; i >= 0; --i)
        if (m_transaction[i] && m_transaction[i]->get_status() == OvDBTransaction::Done)
            return m_transaction[i];
    return nullptr;
}
int OvDBIndex::get_transaction_count() const
{
    return m_transaction.length();
}

const OvDBTransaction* OvDBIndex::get_transaction(int id) const
{
    return id >= 0 && id < m_transaction.length() ? m_transaction[id] : nullptr;
}

int OvDBIndex::read()
{
    if (m_fileName.empty())
        return OvErrC_ok;
    int fd = -1;
    struct stat info = {};
    if (ov_err_is_error(OvDBFileNames::open_side_file(m_sideOf, m_fileName, fd, info, &m_file)))
        return ov_err_pass(OV_HERE, nullptr);
    // A missing file is no error, and it returns before the list is cleared, so steps already in
    // memory stay.
    if (fd < 0)
        return OvErrC_ok;
    std::string onDisk;
    bool read = false;
    // Growing the string can throw, and the plain descriptor has no owner that would close it
    // then.
    try {
        read = ov_file_read(fd, onDisk);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (!read)
        return ov_err_error(OvErrC_FileRead, OV_HERE, "Could not read the file %s",
                            m_fileName.c_str());
    // The length is that of the text as read, not of what whole_records leaves, because it
    // describes the file on disk.
    m_file.take(info, static_cast<std::int64_t>(onDisk.size()));
    const WholeRecords whole = whole_records(onDisk);
    if (whole.m_dropped > 0)
        ov_err_warning(OvErrC_FileTooShort, OV_HERE,
                       "Dropped %d record(s) of %zu bytes from %s, cut short by an interrupted "
                       "write.",
                       whole.m_dropped, whole.m_droppedBytes, m_fileName.c_str());
    // The records still queued come after everything the file holds.
    const bool lineEnded = whole.m_text.empty() || whole.m_text.back() == '\n';
    // The added line break keeps the first queued record's "@" at the start of a line, where the
    // reader looks for it. m_queued is not emptied, as these records are still not in the file.
    const std::string text = whole.m_text + (lineEnded ? "" : "\n") + m_queued;
    // Cleared only after the file was read, so one that cannot be opened or read leaves the steps
    // alone. An error further down leaves just the records applied before it.
    m_transaction.clear();
    m_lastSave = -1;
    // Every record takes several lines, so no honest id reaches the file's line count.
    const int lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::istringstream in(text);
    in.exceptions(std::ios::badbit); // a record that cannot be held is out of memory, thrown
    try {
        int rc = read_entries(in);
        if (ov_err_is_error(rc)) {
            clear_read_entries();
            return ov_err_pass(OV_HERE, nullptr);
        }
        // Walked by position and dropped together: taking from the front would be quadratic.
        for (int i = 0; i < read_entry_count(); ++i) {
            const OvSerialisationEntry* entry = read_entry(i);
            if (entry->get_type() != OvSrlEntry_Object)
                continue;
            OvObject* object = nullptr;
            rc = OvObject::create_from_string(entry->get_value(), &object);
            // take_record owns the object from the call on, even when it fails; the delete covers
            // only an object that was never handed over.
            if (!ov_err_is_error(rc))
                rc = take_record(object, entry->get_tag(), lineCount);
            else
                delete object;
            if (ov_err_is_error(rc)) {
                clear_read_entries();
                return ov_err_pass(OV_HERE, nullptr);
            }
        }
        clear_read_entries();
    } catch (OvErrDetails& e) {
        clear_read_entries();
        ov_err_rethrow(e, OV_HERE);
    }
    // Undone steps are always the newest: one older than a done step was discarded by it, in
    // records that an interrupted append cut off after the done step's own.
    const OvDBTransaction* newestDone = get_newest_done();
    std::string discards;
    // With step 0 done, 1 undone and 2 done, step 1 becomes discarded here; otherwise redo would
    // pick it although a newer step is done.
    if (newestDone && ov_err_is_error(discard_undone_before(newestDone->get_id(), discards)))
        return ov_err_pass(OV_HERE, nullptr);
    m_queued += discards;
    return OvErrC_ok;
}

// Applies one record read from the file and takes ownership of object.
int OvDBIndex::take_record(OvObject* object, const std::string& tag, int lineCount)
{
    // Frees the object on each return below, unless the list takes it over.
    std::unique_ptr<OvObject> owned(object);
    if (starts_with(tag, kTransactionRecordTag)) {
        auto* record = dynamic_cast<OvDBTransaction*>(object);
        if (!record)
            return ov_err_error(OvErrC_DynamicCast, OV_HERE,
                                "Could not cast to a OvDBTransaction.");
        const int id = record->get_id();
        if (id < 0)
            return OvErrC_ok;
        // The bound keeps a damaged id, such as 2000000000, from making the loop below add that
        // many steps. The record is skipped with a warning and the rest of the file is still used.
        if (id >= lineCount || !is_status(record->get_status())) {
            ov_err_warning(OvErrC_FileLineInvalid, OV_HERE,
                           "Skipped a corrupt step record (id %d, status %d) in %s", id,
                           record->get_status(), m_fileName.c_str());
            return OvErrC_ok;
        }
        // Fills the ids that have no record, so that position and id still match: with 2 steps and
        // a record for id 5, steps 2, 3 and 4 are added with an empty operation before it.
        while (id > m_transaction.length())
            m_transaction.add(new OvDBTransaction(m_transaction.length(), std::string()));
        if (id == m_transaction.length()) {
            m_transaction.add(record);
            // The list owns the step now, so it must not be freed here as well. A step already in
            // the list is overwritten by a copy instead, and the record read is freed.
            owned.release();
        } else {
            *m_transaction[id] = *record;
        }
        return OvErrC_ok;
    }
    if (starts_with(tag, kIndexRecordTag)) {
        auto* record = dynamic_cast<OvDBIndex*>(object);
        if (!record)
            return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to a OvDBIndex.");
        // Each index record replaces the mark, so the last one in the file holds.
        m_lastSave = record->m_lastSave;
    }
    return OvErrC_ok;
}

} // namespace Orvalin
