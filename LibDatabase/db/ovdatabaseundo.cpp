#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "overrdetails.h"
#include "overror.h"
#include "ovserialisationentry.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <forward_list>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Orvalin {

namespace {

// The step that an undo or a redo changes: the newest done one, or the oldest undone one.
int step_changed(const OvDBIndex& index, bool undo)
{
    if (undo) {
        const OvDBTransaction* newest = index.get_newest_done();
        return newest ? OvDBTransaction::id_from_label(newest->get_label()) : OvDBHistory::kNoStep;
    }
    for (int id = 0; id < index.get_transaction_count(); ++id)
        if (index.get_status(id) == OvDBTransaction::Undone)
            return id;
    return OvDBHistory::kNoStep;
}

// Takes back the change of a step's status that failed, where the index on disk has it changed:
// it is read again first, since a rebuild that failed may have left it part read. False where
// that failed too: the index then may not be what its file says.
bool take_back_step(OvDBIndex& index, bool undo, int step, int status)
{
    if (step == OvDBHistory::kNoStep)
        return true;
    try {
        if (ov_err_is_error(index.read()))
            return false;
        if (index.get_status(step) == status)
            return true;
        return !ov_err_is_error(undo ? index.redo() : index.undo());
    } catch (...) {
        // Out of memory again, or an error that throws: the failure reported is the step's own.
        return false;
    }
}

// A file of the database, opened once for the blocks read back from it.
class BlockFile
{
public:
    explicit BlockFile(const std::string& path) : m_path(path), m_fd(ov_file_open_regular(path)) {}
    ~BlockFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BlockFile(const BlockFile&) = delete;
    BlockFile& operator=(const BlockFile&) = delete;

    // The bytes of the entry at offset, whole.
    bool read(std::int64_t offset, size_t length, std::string& text) const
    {
        text.resize(length);
        for (size_t done = 0; done < length;) {
            const ssize_t got =
                ::pread(m_fd, &text[done], length - done,
                        static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += static_cast<size_t>(got);
        }
        return true;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd;
};

} // namespace

// What an object of the step is to be once the step's status has changed: absent, or the object
// its last applied block makes, at its place.
struct OvDatabase::StepTarget {
    int m_id = kNoId;
    std::int64_t m_place = OvDBHistory::kNoPlace; // none: absent
    bool m_tombstone = false;
    std::string m_entry; // the entry read back, its "@" line first
    std::string_view m_block;
    std::unique_ptr<OvObject> m_fresh; // the block read into a new object
};

// The failure is change_step's own, located there: passing it on here would need memory where
// it may have run out, outside what catches that.
int OvDatabase::undo()
{
    return change_step(true);
}

int OvDatabase::redo()
{
    return change_step(false);
}

// A read-only database is refused before the index records anything, and a change that fails
// takes the status back, so the index never describes a state the database is not in. While the
// files are those the history was made from, only the objects of the step are read back from
// them; otherwise, and when that fails, the database is rebuilt from them.
int OvDatabase::change_step(bool undo)
{
    Impl& d = *m_impl;
    // The step whose status changes and its status before, once known; and whether its objects
    // began to change, which a rebuild that fails puts back as they were then, not as the files
    // say once the status is taken back.
    int step = OvDBHistory::kNoStep;
    int status = -1;
    bool changing = false;
    // Where the step fails: its status is taken back, and memory read again before the next
    // change where it may differ from the files.
    const auto take_back = [&] {
        d.m_mustReread =
            !take_back_step(d.m_dbIndex, undo, step, status) || changing || d.m_mustReread;
    };
    try {
        if (d.m_readOnly)
            return ov_db_read_only(OV_HERE);
        if (ov_err_is_error(reread_after_failed_step()))
            return ov_err_pass(OV_HERE, nullptr);
        if (!(undo ? can_undo() : can_redo()))
            return OvErrC_ok;
        // The step's status goes into the index, and its objects come back from the journal.
        const std::string notOwn = side_file_not_own();
        if (!notOwn.empty())
            return ov_err_error(OvErrC_FileWrite, OV_HERE,
                                "%s is no longer the file this program wrote. Save the file to "
                                "keep the changes.",
                                notOwn.c_str());
        if (!ov_file_exists(start_file()))
            return ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s",
                                  start_file().c_str());
        // Changes not yet committed join the step now newest, and go or stay with it.
        if (changed_since(d.m_lastPartialWrite) && ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        step = step_changed(d.m_dbIndex, undo);
        if (step != OvDBHistory::kNoStep)
            status = d.m_dbIndex.get_status(step);
        const bool known =
            d.m_history.files_unchanged(start_file(), d.m_fileNames.get_partial_file());
        if (ov_err_is_error(undo ? d.m_dbIndex.undo() : d.m_dbIndex.redo()))
            return ov_err_pass(OV_HERE, nullptr);
        // A step that ran out of memory while its objects took their states, some of them
        // changed, is rebuilt from the files as one whose files do not hold what the history
        // says.
        const auto apply = [this, step, &changing] {
            try {
                return apply_step(step, changing);
            } catch (const std::bad_alloc&) {
                return OvErrDetails::make_value(OvErrC_OutOfMemory, OvErrSeverity_Error);
            }
        };
        int rc = OvErrC_ok;
        try {
            rc = known ? apply() : reload();
            if (known && ov_err_is_error(rc)) {
                // What the step read in place before it failed is read again from the files:
                // none of it is a change for the journal.
                d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
                rc = reload();
            }
        } catch (OvErrDetails&) {
            take_back();
            throw;
        }
        if (ov_err_is_error(rc)) {
            const int failure = ov_err_pass(OV_HERE, nullptr);
            take_back();
            return failure;
        }
        // Modified, but not stamped: memory is what the files replay. A stamped database object
        // would make a commit that changes nothing a step, and its block, joined to the newest
        // done step, would override the values of a step redone later.
        d.m_lastFullWrite = OvDB_NoFullWrite;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        take_back();
        return ov_db_out_of_memory(__FILE__, __LINE__);
    }
    return OvErrC_ok;
}

// Each object of the step takes the state a rebuild from the files would give it: the block of
// its last batch that is replayed now (or of the start file), at the place where that rebuild
// puts it, or none at all. Every block is read back and parsed before anything changes, so that
// a failure leaves the database as it was; changing tells when that is no longer so.
int OvDatabase::apply_step(int step, bool& changing)
{
    Impl& d = *m_impl;
    std::vector<StepTarget> targets;
    // Files that do not hold what the history says are rebuilt from, which tells what is
    // wrong with them: this answer is only the failure, told to no one.
    if (!read_step_targets(step, targets))
        return OvErrDetails::make_value(OvErrC_FileInvalid, OvErrSeverity_Error);
    std::vector<OvDBObject*> changed;
    std::vector<OvDBObject*> moved;
    bool everything = false;
    changing = true;
    for (StepTarget& target : targets) {
        if (target.m_id == get_id()) {
            everything = apply_database_target(target) || everything;
            continue;
        }
        bool relink = false;
        OvDBObject* object = apply_target(target, relink);
        if (!object)
            continue;
        changed.push_back(object);
        if (relink)
            moved.push_back(object);
        everything =
            everything || dynamic_cast<OvObjectSpec*>(object) || dynamic_cast<OvQuery*>(object);
    }
    // Once every object of the step is in place, so that a parent of the step is found.
    for (OvDBObject* object : moved)
        if (ov_err_is_error(relink_object(object)))
            return ov_err_pass(OV_HERE, nullptr);
    d.m_checker.reset_schedule();
    // A specification, a query or the variables of the database object concern every object.
    if (everything) {
        if (ov_err_is_error(post_load(true)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    for (OvDBObject* object : changed)
        if (object->get_state() != kStateDeleted &&
            ov_err_is_error(apply_spec(object, object->get_spec_id())))
            return ov_err_pass(OV_HERE, nullptr);
    if (ov_err_is_error(update_variables_of(changed, 1)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

bool OvDatabase::read_step_targets(int step, std::vector<StepTarget>& targets) const
{
    const Impl& d = *m_impl;
    const BlockFile startFile(start_file());
    const BlockFile journal(d.m_fileNames.get_partial_file());
    const std::vector<int> ids = d.m_history.objects_of(step);
    // Room for all at once: a target's block points into its own texts, which stay where they
    // are however the list grows.
    targets.reserve(ids.size());
    for (const int id : ids) {
        StepTarget& target = targets.emplace_back();
        target.m_id = id;
        const std::vector<OvDBHistory::Entry> entries = d.m_history.entries_of(id);
        const OvDBHistory::Entry* last = nullptr;
        bool wasLive = false;
        bool removed = false;
        for (const OvDBHistory::Entry& entry : entries) {
            if (entry.m_step != OvDBHistory::kNoStep &&
                d.m_dbIndex.get_status(entry.m_step) != OvDBTransaction::Done)
                continue;
            // An object stands where it first appears, or, once its removal is replayed, at the
            // end of what was read by then.
            if (!last)
                target.m_place = entry.m_place;
            else if (entry.m_tombstone && wasLive && !removed)
                target.m_place = entry.m_place;
            removed = removed || (entry.m_tombstone && wasLive);
            wasLive = wasLive || !entry.m_tombstone;
            last = &entry;
        }
        if (last) {
            const BlockFile& file = OvDBHistory::in_journal(last->m_place) ? journal : startFile;
            if (!file.read(OvDBHistory::offset_of(last->m_place), last->m_length, target.m_entry))
                return false;
            // The entry's first line is its own and its block closes it: the length holds it.
            const size_t blockStart = target.m_entry.find('\n') + 1;
            if (blockStart == 0 || target.m_entry[0] != '@' || target.m_entry.back() != '\n')
                return false;
            target.m_block = std::string_view(target.m_entry).substr(blockStart);
            OvObject* fresh = nullptr;
            const int rc = OvObject::create_from_text(target.m_block, &fresh);
            target.m_fresh.reset(fresh);
            const auto* read = dynamic_cast<const OvDBObject*>(fresh);
            if (ov_err_is_error(rc) || !read || read->get_id() != id)
                return false;
            target.m_tombstone = read->get_state() == kStateDeleted;
        }
    }
    return true;
}

// The database object reads its block where it is; answers whether its variables changed.
bool OvDatabase::apply_database_target(StepTarget& target)
{
    Impl& d = *m_impl;
    if (target.m_block.empty())
        return false;
    const auto variables = [this] {
        std::string text;
        for (int i = 0; i < get_variable_count(false); ++i)
            text += variable_to_text(*get_variable(i, false)) + '\n';
        return text;
    };
    const std::string before = variables();
    const int uniqueId = d.m_uniqueId;
    OvSrlText in(target.m_block);
    OvObject::read_object(in, nullptr, this);
    // An id handed out stays handed out, as a rebuild keeps it.
    d.m_uniqueId = std::max(d.m_uniqueId, uniqueId);
    return variables() != before;
}

// The object the target makes, in the object index at its place; null when it is to be absent.
// moved tells that it must be listed again in its parent's container.
OvDBObject* OvDatabase::apply_target(StepTarget& target, bool& moved)
{
    Impl& d = *m_impl;
    OvDBObject* current = d.m_object.find(target.m_id);
    moved = true;
    if (target.m_place == OvDBHistory::kNoPlace) {
        if (current)
            drop_from_index(current);
        return nullptr;
    }
    const auto* fresh = dynamic_cast<const OvDBObject*>(target.m_fresh.get());
    const bool currentLive = current && current->get_state() != kStateDeleted;
    if (current && currentLive == !target.m_tombstone) {
        // Read where it is, so that pointers to it stay valid; a tombstone stays as it is.
        moved = current->get_store_order() != target.m_place ||
                current->get_parent_id() != fresh->get_parent_id() ||
                current->get_container_tag() != fresh->get_container_tag();
        if (moved)
            take_from_index(current);
        if (currentLive) {
            OvSrlText in(target.m_block);
            OvObject::read_object(in, nullptr, current);
            ov_db_read_in_place();
            note_read_in_place(target.m_id);
        }
        if (moved)
            place_into_index(current, target.m_id, target.m_place);
        return current;
    }
    auto* made = dynamic_cast<OvDBObject*>(target.m_fresh.release());
    if (current) {
        made->set_last_update(current->get_last_update());
        drop_from_index(current);
    }
    place_into_index(made, target.m_id, target.m_place);
    if (current)
        note_read_in_place(target.m_id);
    return made;
}

void OvDatabase::take_from_index(OvDBObject* object)
{
    Impl& d = *m_impl;
    OvPtrArrayIndex<OvDBObject>& objects = d.m_object;
    if (object->get_state() != kStateDeleted)
        if (OvDBObject* parent = get_object(object->get_parent_id()))
            if (OvDBContainerBase* container = parent->find_container(object->get_container_tag()))
                container->remove(object, true);
    const int at = position_in_index(object->get_store_order()) - 1;
    if (at >= 0 && objects[at] == object)
        objects.take_at(at, object->get_id());
    else
        objects.take(object->get_id());
    object->set_change_log(nullptr);
}

void OvDatabase::drop_from_index(OvDBObject* object)
{
    take_from_index(object);
    delete object;
}

// Its parent pointers and its place in the parent's container, as link_parents gives them.
int OvDatabase::relink_object(OvDBObject* object)
{
    if (object->get_state() == kStateDeleted || object->get_parent_id() < 0)
        return OvErrC_ok;
    OvDBObject* parent = nullptr;
    if (ov_err_is_error(find_parent(*object, parent)))
        return ov_err_pass(OV_HERE, nullptr);
    if (OvDBContainerBase* container = parent->find_container(object->get_container_tag()))
        if (ov_err_is_error(container->place(object)))
            return ov_err_pass(OV_HERE, nullptr);
    object->relink_parent(parent, this);
    return OvErrC_ok;
}

// Rebuilds the database from its start file and the journal's done steps. The objects held
// before are kept aside until the rebuild has read everything, and come back if it fails.
int OvDatabase::reload()
{
    Impl& d = *m_impl;
    try {
        // Only what changed: a batch of no change, joined to the step now newest, would outlast
        // a change of step that fails and is taken back.
        if (changed_since(d.m_lastPartialWrite) && ov_err_is_error(write_partial(std::string())))
            return ov_err_pass(OV_HERE, nullptr);
        std::map<int, OvUpdateStamp> stamps;
        for (int i = 0; i < d.m_object.length(); ++i)
            stamps[d.m_object[i]->get_id()] = d.m_object[i]->get_last_update();
        std::string databaseText;
        if (ov_err_is_error(to_string(databaseText)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(clear_containers()))
            return ov_err_pass(OV_HERE, nullptr);
        OvPtrArrayIndex<OvDBObject> previous(true);
        const bool wasResolved = d.m_isResolved;
        const auto restore = [&]() {
            // Where memory ran out, putting back needs memory too; where it fails, memory is not
            // what the files say, and is read again from them before anything changes.
            const OvMemoryRoom room;
            d.m_mustReread = true;
            clear_containers();
            d.m_object.clear();
            d.m_object.swap(previous);
            d.m_history.clear();
            read_from_string(databaseText);
            link_parents();
            d.m_isLoaded = true;
            d.m_isResolved = wasResolved;
            d.m_mustReread = false;
        };
        previous.swap(d.m_object);
        d.m_isLoaded = false;
        d.m_isResolved = false;
        int rc = OvErrC_ok;
        try {
            // The rebuild holds the same objects but for one step's.
            d.m_object.reserve(previous.length());
            d.m_history.begin(start_file(), d.m_fileNames.get_partial_file());
            rc = read_file(start_file(), false, false, false);
            if (!ov_err_is_error(rc)) {
                d.m_isLoaded = true;
                rc = load_partial(false);
            }
        } catch (...) {
            restore(); // also where memory ran out: the objects it replaced come back whole
            throw;
        }
        if (ov_err_is_error(rc)) {
            const int failure = ov_err_pass(OV_HERE, nullptr);
            restore();
            return failure;
        }
        // The rebuild itself changes nothing: what existed before keeps its stamp, so only
        // what the replay really changed goes into the next journal batch.
        for (int i = 0; i < d.m_object.length(); ++i) {
            OvDBObject* object = d.m_object[i];
            const auto it = stamps.find(object->get_id());
            if (it != stamps.end())
                object->set_last_update(it->second);
        }
        // Every object is a new one with the stamp of the one it replaced.
        d.m_readInPlace.clear();
        d.m_readInPlaceFloor = OvUpdateCounter::get_main_counter(false);
        // The objects are those of the files as the index now describes them, which a caller
        // whose change of step fails then takes back: where what derives from them fails too,
        // memory is read again from the files before the next change. (Not flagged before: what
        // derives from them may commit a specification it makes.)
        int derived = OvErrC_ok;
        try {
            derived = post_load(true);
        } catch (...) {
            d.m_mustReread = true;
            throw;
        }
        if (ov_err_is_error(derived)) {
            d.m_mustReread = true;
            return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Until memory is read again, changes are refused with what stopped the last read: memory's
// own message where it ran out, else that failure (a specification the files hold that cannot
// be used, a file no longer readable) with its message naming the file.
int OvDatabase::reread_after_failed_step()
{
    Impl& d = *m_impl;
    if (!d.m_mustReread)
        return OvErrC_ok;
    int failure = OvErrDetails::make_value(OvErrC_OutOfMemory, OvErrSeverity_Message);
    try {
        // Nothing memory holds now is a change for the journal. While memory is read again, a
        // commit of what derives from it (a specification it makes) reads nothing again.
        d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
        d.m_mustReread = false;
        failure = d.m_dbIndex.read();
        if (!ov_err_is_error(failure)) {
            const bool wasLoaded = d.m_isLoaded;
            d.m_isLoaded = true; // what it holds is set aside, and comes back if the read fails
            failure = reload();
            if (!ov_err_is_error(failure)) {
                d.m_mustReread = false;
                d.m_lastFullWrite = OvDB_NoFullWrite;
                return OvErrC_ok;
            }
            d.m_isLoaded = d.m_isLoaded && wasLoaded;
        }
    } catch (OvErrDetails& e) {
        failure = e.get_value();
    } catch (const std::bad_alloc&) {
        failure = OvErrDetails::make_value(OvErrC_OutOfMemory, OvErrSeverity_Message);
    }
    d.m_mustReread = true;
    // A failure left unrecorded is one whose record memory could not hold.
    OvError* error = OvError::instance();
    if (OvErrDetails::value_code(failure) == OvErrC_OutOfMemory || ov_err_current() != failure)
        return ov_db_out_of_memory(__FILE__, __LINE__,
                                   "An undo or redo of %s ran out of memory, and the file could "
                                   "not be read again since: nothing more changes until it can. "
                                   "Free some memory and try again, or close the file and open "
                                   "it again.",
                                   get_complete_file().c_str());
    try {
        // What the user was told of it, else the first line of what went wrong.
        const std::string& told = ov_err_get_message();
        const std::string& details = ov_err_get_details();
        const std::string cause = told != error->get_default_details(OvErrAspect_Message)
                                      ? told
                                      : details.substr(0, details.find('\n'));
        ov_err_set_message("An undo or redo of %s could not read the file again: %s Nothing more "
                           "changes until it can. Close the file and open it again.",
                           get_complete_file().c_str(), cause.c_str());
    } catch (const std::bad_alloc&) {
        // The failure goes on with the message it has.
    }
    return ov_err_pass(OV_HERE, nullptr);
}

} // namespace Orvalin
