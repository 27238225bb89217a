/*
 * Keeps a database's objects in one index, sorted by place and searched by id, and holds their
 * containers, parent links, variables and scripts together as objects are added, edited, removed
 * and copied out. The index owns the objects while containers only list them, so an object leaves
 * its container before it is deleted. Changes are told by stamps from a shared counter: a log of
 * changed ids, checked against those stamps, spares the modified test and the variable passes a
 * walk over everything. A removed object leaves a tombstone under its id, which the walks have to
 * skip. Errors travel as return codes or as OvErrDetails exceptions, each handed on with its
 * location.
 */
#include "ovdatabase.h"
#include "ovcast.h"
#include "ovdatabase_p.h"
#include "ovdbactionmanager.h"
#include "ovdbaheadthreads.h"
#include "ovdbscript.h"
#include "ovdump.h"
#include "overrdetails.h"
#include "ovexecutor.h"
#include "ovmutexlocker.h"
#include "ovobjectspecchild.h"
#include "ovsrlvalue.h"
#include "ovvariable.h"
#include "textutils.h"

#include <algorithm>
#include <climits>
#include <new>
#include <ostream>
#include <unordered_map>
#include <unordered_set>

namespace Orvalin {

namespace {

// Registers the creator while the program's statics are initialised, before anything here is
// called. Only the side effect of the call matters, hence maybe_unused.
[[maybe_unused]] const int kRegistered =
    OvObject::register_creator(OvDatabase::kName, &OvDatabase::create_instance);

constexpr unsigned long kBackgroundWaitMs = 10000; // the background loop wakes at least this often
// A wake that comes just before the body waits is lost; stopping repeats it this often.
constexpr unsigned long kStopWakeIntervalMs = 50;
// The severity put into the failure value that the background loop returns for an exception of
// unknown type.
constexpr int kSeverityError = 3;

// Brings a count from a file or a caller into the range 0 to kMaxBackupCount: -3 becomes 0, and
// anything above the limit becomes the limit.
int clamp_backup_count(int count)
{
    return std::clamp(count, 0, OvDBFileNames::kMaxBackupCount);
}

// The tags under which serialise reads and writes the database's own values. Files already written
// carry them, so a changed text would no longer match those files.
const char* const kUniqueIdTag = "UnID";
const char* const kBackupCountTag = "BackupCount";
const char* const kAppTypeTag = "AppType";
const char* const kCommentTag = "Comment";
// Texts given to add_object and delete_object as the name of a transaction; a text that is not
// empty is what makes those calls commit.
const char* const kAddQueryText = "Add query";
const char* const kAddObjectSpecText = "Add objectspec";
const char* const kDeleteQueryText = "Delete query";
// Event names handed to run_trigger: the first when an object has been added, the second from
// recalculate_all, the third from commit_edit while the edit is still open.
const char* const kCreateEvent = "create";
const char* const kRecalculateEvent = "recalculate";
const char* const kEditEvent = "edit";

// The string is built on first use and lives to the program's end, so get_container_tag can give
// out a reference to it.
const std::string& database_tag()
{
    static const std::string tag = OvDB_DatabaseTag;
    return tag;
}

// A value that fails without consulting the error service, for the background thread. A
// negative value stands for the latest recorded error.
bool is_failure_value(int value)
{
    // Values up to information severity count as success, so a task can report something without
    // ending the background loop.
    return value < 0 || OvErrDetails::value_severity(value) > OvErrSeverity_Information;
}

std::string flag_text(bool value)
{
    return value ? "1" : "0";
}

// Runs a step whose out-parameter may hold an object even when the step fails or throws, and
// gives that object to the owner as a member child either way, so nothing is lost or leaked.
template <class Step> int run_giving_result(OvDBObject* owner, Step step)
{
    // Must start as null: a step may fail before it sets the pointer, and the test below decides
    // by it.
    OvDBObject* result = nullptr;
    try {
        const int rc = step(&result);
        // Handed over whatever the return code says, since extract_subtree sets its out-parameter
        // before a child can fail.
        if (result)
            owner->add_member_child(result);
        return rc;
    } catch (...) {
        // The same hand-over on the way out of an exception; without it the partly built object
        // would have no owner.
        if (result)
            owner->add_member_child(result);
        throw;
    }
}

// A mark for each object id: in a list by id when the ids are about as many as the objects, as
// in every file this program writes; in a map otherwise.
class IdMarks
{
public:
    // OnChain marks an object on the chain being walked now; Done marks one whose chain was
    // followed to its end without meeting a cycle.
    enum Mark : char { None, OnChain, Done };

    // The list is taken while idLimit / 4 is at most count + 4096. Ten objects and a limit of
    // 16000 give 4000 against 4106, so a list; a limit of 2000000000 gives 500000000, so a map,
    // which avoids room for two billion marks on the word of one number in a file.
    IdMarks(int idLimit, int count)
        : m_dense(idLimit >= 0 && idLimit / kDenseIdsPerObject <= count + kDenseIdsAlways)
    {
        if (m_dense)
            m_list.assign(static_cast<size_t>(idLimit), None);
        else
            m_map.reserve(static_cast<size_t>(count));
    }
    // An id not marked yet reads as None in both forms: from the initial fill in the list, by its
    // absence in the map.
    Mark get(int id) const
    {
        if (listed(id))
            return m_list[static_cast<size_t>(id)];
        const auto found = m_map.find(id);
        return found == m_map.end() ? None : found->second;
    }
    void set(int id, Mark mark)
    {
        if (listed(id))
            m_list[static_cast<size_t>(id)] = mark;
        else
            m_map[id] = mark;
    }

private:
    // False for a negative id or one at or above the limit even while the list is in use. Both get
    // and set then turn to the map, so such an id is still marked and nothing is touched outside
    // the list.
    bool listed(int id) const
    {
        return m_dense && id >= 0 && static_cast<size_t>(id) < m_list.size();
    }

    static constexpr int kDenseIdsPerObject = 4; // more ids than that is a damaged file's
    // Lets a small database with scattered ids use the list all the same: with a count of 0,
    // limits up to 16387 still do.
    static constexpr int kDenseIdsAlways = 4096;
    bool m_dense;
    std::vector<Mark> m_list;
    std::unordered_map<int, Mark> m_map;
};

// Takes the location from the caller, so that the error is recorded where the id was looked up and
// not in this helper.
int not_found(OvErrHere location, int id)
{
    return ov_err_error(OvErrC_ObjectIdNotFound, location,
                        "Could not delete - Object ID %d not found.", id);
}

// The id says where the walk noticed the cycle. For collect_subtree that is the object to be
// removed, which need not be the one whose link is damaged.
int parent_cycle(OvErrHere location, int id)
{
    return ov_err_error(OvErrC_CorruptDatabase, location,
                        "The parent links of object (ID %d) form a cycle.", id);
}

} // namespace

// --- Construction, copy, destruction -------------------------------------------------------

OvDatabase::OvDatabase(const std::string& appType)
    : OvDBObject(), OvThread(), m_impl(std::make_unique<Impl>(*this))
{
    install_hooks();
    // Must come before the assignments below: init clears the application type along with
    // everything else.
    init(true);
    set_file_names(std::string());
    m_impl->m_appType = appType;
    m_impl->m_checker.set_database(this);
}

// Builds a new, empty database and lets the assignment fill it. The thread part is built afresh,
// so a copy does not start with the other's background loop.
OvDatabase::OvDatabase(const OvDatabase& other)
    : OvDBObject(other), OvThread(), m_impl(std::make_unique<Impl>(*this))
{
    // Gives each member a defined value first; the assignment then replaces the next id that init
    // has already raised to 1.
    init(true);
    *this = other;
    m_impl->m_checker.set_database(this);
}

// Takes over the two containers, the next id, the file names, the settings and m_dbIndex. The
// stored objects, the history and the loaded state are not carried over.
OvDatabase& OvDatabase::operator=(const OvDatabase& other)
{
    if (this == &other)
        return *this;
    OvDBObject::operator=(other);
    Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    d.m_objectSpec = o.m_objectSpec;
    d.m_query = o.m_query;
    d.m_uniqueId = o.m_uniqueId;
    d.m_fileNames = o.m_fileNames;
    d.m_readOnly = o.m_readOnly;
    d.m_backupCount = o.m_backupCount;
    d.m_appType = o.m_appType;
    d.m_databaseFileVersion = o.m_databaseFileVersion;
    d.m_dbIndex = o.m_dbIndex;
    d.m_comment = o.m_comment;
    return *this;
}

OvDatabase::~OvDatabase()
{
    // The background loop waits on a condition variable inside m_impl, so it must have ended
    // before m_impl is destroyed.
    stop_thread();
}

// Both hooks are set for the classes and not for one database. Each construction through the
// application type stores the same two functions again.
void OvDatabase::install_hooks()
{
    OvDBObject::set_structure_change_hook(&OvDatabase::structure_changed);
    OvQuerySpecLookup::set_resolver(&OvDatabase::spec_lookup_of);
}

void OvDatabase::structure_changed(OvDatabase* database, OvUpdateStamp stamp)
{
    database->m_impl->m_lastStructureChange = stamp;
}

// The address of a member: it is valid only as long as the database is.
const OvQuerySpecLookup* OvDatabase::spec_lookup_of(OvDatabase* database)
{
    return &database->m_impl->m_specLookup;
}

// Brings the database to the state of a new one, unloaded and without objects. The id counter
// restarts at 0 and the database takes that id itself, so the first object added to a new database
// gets 1.
int OvDatabase::init(bool resetObjectPart)
{
    Impl& d = *m_impl;
    // Containers list objects without owning them: they are emptied before the objects go.
    if (ov_err_is_error(clear_containers()))
        return ov_err_pass(OV_HERE, nullptr);
    if (resetObjectPart)
        OvDBObject::reset();
    d.m_object.clear();
    d.m_history.clear();
    d.m_uniqueId = 0;
    d.m_lastFullWrite = 0;
    d.m_lastPartialWrite = 0;
    // A range that ends at -1 matches no counter value in use, so get_change_key answers with the
    // counter itself until a quiet range is set.
    d.m_quietFrom = 0;
    d.m_quietTo = -1;
    d.m_lastStructureChange = 0;
    d.m_lastAddition = Impl::Addition();
    d.m_stampsBeforeEdit.clear();
    d.m_firstPartialWrite = true;
    d.m_journalTornFrom = -1;
    d.m_journal = OvKnownFile();
    d.m_fileNames = OvDBFileNames();
    d.m_lock.release();
    d.m_readOnly = false;
    d.m_isLoaded = false;
    d.m_isResolved = false;
    d.m_backupSaved = false;
    d.m_ownsSideFiles = false;
    d.m_journalFilesIgnored = false;
    d.m_journalSuspended = false;
    d.m_backupCount = 0;
    d.m_appType.clear();
    d.m_comment.clear();
    d.m_databaseFileVersion = 0;
    {
        // The flag is also used by request_recalculate and take_recalculate_request under this
        // mutex, possibly from another thread.
        OvMutexLocker locker(&d.m_mutex);
        d.m_recalcRequested = false;
    }
    d.m_dbIndex.reset(true);
    // set_action_manager only stores the pointer, so it is forgotten here and not deleted.
    d.m_actionMgr = nullptr;
    // init can run again on a database that is already set up. A container whose tag already leads
    // to it is not added a second time, or it would be listed twice.
    const auto registerOnce = [this](OvDBContainerBase* container) {
        if (find_container(container->get_tag()) != container)
            add_container(container);
    };
    registerOnce(&d.m_objectSpec);
    registerOnce(&d.m_query);
    // Comes after the counter's reset above, because the database draws its own id from that
    // counter.
    set_id(allocate_id());
    return OvErrC_ok;
}

// Unlike close_leaving_objects, this also deletes the objects that call has moved aside.
int OvDatabase::close()
{
    if (ov_err_is_error(close_leaving_objects()))
        return ov_err_pass(OV_HERE, nullptr);
    m_impl->m_leftObjects.clear();
    return OvErrC_ok;
}

// Closes the file but keeps its objects alive in m_leftObjects until the next closing, so pointers
// to them stay valid that long. If the side files cannot be dealt with it returns early, with the
// lock, the objects and the file names still in place.
int OvDatabase::close_leaving_objects()
{
    Impl& d = *m_impl;
    // Only this opening's own side files go; an ignored journal not yet set aside stays.
    if (d.m_ownsSideFiles && ov_err_is_error(check_leftover_files(d.m_journalFilesIgnored, true)))
        return ov_err_pass(OV_HERE, nullptr);
    // Once this is false, a repeated closing leaves side files alone.
    d.m_ownsSideFiles = false;
    d.m_journalFilesIgnored = false;
    // Released once the side files are gone, so that the next opening finds none of them.
    d.m_lock.release();
    if (ov_err_is_error(clear_containers()))
        return ov_err_pass(OV_HERE, nullptr);
    // Out of sight; those an earlier closing left go now.
    d.m_leftObjects.swap(d.m_object);
    d.m_object.clear();
    d.m_history.clear();
    d.m_isLoaded = false;
    d.m_isResolved = false;
    // The next file's journal starts with the stream header again.
    d.m_firstPartialWrite = true;
    d.m_journalTornFrom = -1;
    d.m_journal = OvKnownFile();
    d.m_fileNames.clear();
    return OvErrC_ok;
}

int OvDatabase::create_instance(OvObject** out, const OvObject* from)
{
    return ov_create_or_copy<OvDatabase>(out, from, kName);
}

// Objects, specifications and queries are compared pairwise by position, so the same objects in
// another order compare as different. The next id, the loaded state and the file version are not
// compared here.
bool OvDatabase::operator==(const OvDatabase& other) const
{
    const Impl& d = *m_impl;
    const Impl& o = *other.m_impl;
    if (!OvDBObject::operator==(other) || d.m_object.length() != o.m_object.length())
        return false;
    for (int i = 0; i < d.m_object.length(); ++i)
        if (!d.m_object[i]->is_equal(*o.m_object[i]))
            return false;
    // Both the container and the specifications it lists are compared. The length test also keeps
    // the paired loop below within both lists.
    const auto& specs = d.m_objectSpec.get_index();
    const auto& otherSpecs = o.m_objectSpec.get_index();
    if (!(d.m_objectSpec == o.m_objectSpec) || specs.length() != otherSpecs.length())
        return false;
    for (int i = 0; i < specs.length(); ++i)
        if (!(*specs[i] == *otherSpecs[i]))
            return false;
    const auto& queries = d.m_query.get_index();
    const auto& otherQueries = o.m_query.get_index();
    if (!(d.m_query == o.m_query) || queries.length() != otherQueries.length())
        return false;
    for (int i = 0; i < queries.length(); ++i)
        if (!(*queries[i] == *otherQueries[i]))
            return false;
    const OvDBFileNames& names = d.m_fileNames;
    const OvDBFileNames& otherNames = o.m_fileNames;
    return names.get_complete_file() == otherNames.get_complete_file() &&
           names.get_partial_file() == otherNames.get_partial_file() &&
           names.get_partial_dir() == otherNames.get_partial_dir() &&
           names.get_base_file() == otherNames.get_base_file() &&
           names.get_index_file() == otherNames.get_index_file() && d.m_readOnly == o.m_readOnly &&
           d.m_backupCount == o.m_backupCount && d.m_appType == o.m_appType &&
           d.m_comment == o.m_comment && d.m_dbIndex == o.m_dbIndex;
}

// --- The database object -------------------------------------------------------------------

std::ostream& OvDatabase::dump(std::ostream& out, int indent) const
{
    const Impl& d = *m_impl;
    OvDump dump(kName, out, indent);
    // Generic, because the stored objects, the specifications and the queries sit in lists of
    // different element types.
    const auto blocks = [&dump](const char* member, const auto& objects) {
        for (int i = 0; i < objects.length(); ++i) {
            std::string block;
            objects[i]->to_string(block);
            dump.entry(member, block, i);
        }
    };
    blocks("impl->m_object", d.m_object);
    blocks("impl->m_objectSpec", d.m_objectSpec.get_index());
    blocks("impl->m_query", d.m_query.get_index());
    dump.entry("impl->m_uniqueId", std::to_string(d.m_uniqueId));
    dump.entry("impl->m_lastFullWrite", std::to_string(d.m_lastFullWrite));
    dump.entry("impl->m_lastPartialWrite", std::to_string(d.m_lastPartialWrite));
    dump.entry("impl->m_firstPartialWrite", flag_text(d.m_firstPartialWrite));
    dump.entry("impl->m_lastStructureChange", std::to_string(d.m_lastStructureChange));
    dump.entry("impl->m_completeFile", d.m_fileNames.get_complete_file());
    dump.entry("impl->m_partialFile", d.m_fileNames.get_partial_file());
    dump.entry("impl->m_partialDir", d.m_fileNames.get_partial_dir());
    dump.entry("impl->m_baseFile", d.m_fileNames.get_base_file());
    dump.entry("impl->m_indexFile", d.m_fileNames.get_index_file());
    dump.entry("impl->m_readOnly", flag_text(d.m_readOnly));
    dump.entry("impl->m_isLoaded", flag_text(d.m_isLoaded));
    dump.entry("impl->m_isResolved", flag_text(d.m_isResolved));
    dump.entry("impl->m_backupCount", std::to_string(d.m_backupCount));
    dump.entry("impl->m_backupSaved", flag_text(d.m_backupSaved));
    dump.entry("impl->m_appType", d.m_appType);
    dump.entry("impl->m_databaseFileVersion", std::to_string(d.m_databaseFileVersion));
    dump.entry("impl->m_comment", d.m_comment);
    d.m_dbIndex.dump(dump.section("impl->m_dbIndex"), indent + 1);
    d.m_checker.dump(dump.section("impl->m_checker"), indent + 1);
    if (d.m_actionMgr)
        d.m_actionMgr->dump(dump.section("impl->m_actionMgr"), indent + 1);
    else
        dump.entry("impl->m_actionMgr", "NULL");
    OvDBObject::dump(dump.section("Base Class"), indent + 1);
    return out;
}

// Reads when in is set and writes when out is. One sequence of calls serves both directions, so a
// value added here is read and written under the same tag.
int OvDatabase::serialise(std::istream* in, std::ostream* out, const std::string& prefix)
{
    Impl& d = *m_impl;
    try {
        // Read through locals, so that a damaged value never reaches the database.
        int uniqueId = d.m_uniqueId;
        int backupCount = d.m_backupCount;
        OvSrlValue<int> uniqueIdValue(uniqueId);
        OvSrlValue<int> backupCountValue(backupCount);
        if (ov_err_is_error(serialise_value(in, out, prefix, kUniqueIdTag, uniqueIdValue)))
            return ov_err_pass(OV_HERE, nullptr);
        // INT_MAX is refused because allocate_id raises the counter after use, and the first
        // object added would overflow it.
        if (in && (uniqueId < 0 || uniqueId == INT_MAX))
            return ov_err_error(OvErrC_FileLineInvalid, OV_HERE,
                                "The stored next object id %d is out of range.", uniqueId);
        // When writing, the local still holds the member's own value, so this assignment changes
        // nothing.
        d.m_uniqueId = uniqueId;
        if (ov_err_is_error(serialise_value(in, out, prefix, kBackupCountTag, backupCountValue)))
            return ov_err_pass(OV_HERE, nullptr);
        // A count out of range is corrected and the file still opens, whereas a bad next id above
        // is an error.
        d.m_backupCount = clamp_backup_count(backupCount);
        if (ov_err_is_error(serialise_string(in, out, prefix, kAppTypeTag, d.m_appType)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(serialise_string(in, out, prefix, kCommentTag, d.m_comment)))
            return ov_err_pass(OV_HERE, nullptr);
        // The stored-object members keep the tags of every other object's block.
        if (ov_err_is_error(OvDBObject::serialise(in, out, prefix)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The static makes the registration run once however often the method is called; the class id is
// taken each time.
void OvDatabase::register_class()
{
    static const int classId = register_creator(kName, &OvDatabase::create_instance);
    take_class_id(classId);
}

bool OvDatabase::uses_object_specs() const
{
    return true;
}

const std::string& OvDatabase::get_container_tag() const
{
    return database_tag();
}

// --- Hooks and factories -------------------------------------------------------------------

int OvDatabase::spare_hook(OvDBObject*, const std::string&, int, OvDBObject**)
{
    return OvErrC_ok;
}

// add_object_spec calls this when the specification is already stored and committed, so a failure
// returned from here would reach the caller without taking the specification out again.
int OvDatabase::object_spec_changed(OvObjectSpec*)
{
    return OvErrC_ok;
}

// Runs at the end of a variable pass, when the values it could draw on are computed. One committed
// edit can bring it here twice, since commit_edit asks for two passes.
int OvDatabase::update_derived_data()
{
    return OvErrC_ok;
}

// Called by body on the background thread after each wait. A failure value returned from here ends
// that loop.
int OvDatabase::background_task()
{
    return OvErrC_ok;
}

// The caller owns the new query until add_query takes it over.
OvQuery* OvDatabase::create_query()
{
    return new OvQuery;
}

OvDatabase* OvDatabase::create_database(const std::string& appType)
{
    return new OvDatabase(appType);
}

// --- Accessors -----------------------------------------------------------------------------

OvDBChecker* OvDatabase::get_checker()
{
    return &m_impl->m_checker;
}

bool OvDatabase::can_undo() const
{
    return m_impl->m_dbIndex.can_undo();
}

bool OvDatabase::can_redo() const
{
    return m_impl->m_dbIndex.can_redo();
}

OvDBActionManager* OvDatabase::get_action_manager() const
{
    return m_impl->m_actionMgr;
}

void OvDatabase::set_action_manager(OvDBActionManager* actionManager)
{
    m_impl->m_actionMgr = actionManager;
}

// Gives the counter's value and then raises it: at 7 it returns 7 and leaves 8. The counter is
// part of the database's own stored block, so the database is marked as updated too.
int OvDatabase::allocate_id()
{
    const int id = m_impl->m_uniqueId++;
    mark_updated();
    return id;
}

int OvDatabase::get_next_id() const
{
    return m_impl->m_uniqueId;
}

// Counts the database object as item 0, before the stored ones, so the object at index k is item k
// + 1. Tombstones are counted as well.
int OvDatabase::get_item_count() const
{
    return m_impl->m_object.length() + 1;
}

// The number must lie from 0 to get_item_count() - 1; it is not checked here. The cast lets the
// passes change the database object through the same walk as the stored objects.
OvDBObject* OvDatabase::item_at(int i) const
{
    return i == 0 ? const_cast<OvDatabase*>(this) : m_impl->m_object[i - 1];
}

// Takes the item number the walks use: at item 0 it fetches the object at index 8, which is item
// 9. Near the end, with nothing that far ahead, it does nothing.
void OvDatabase::prefetch_after(int i) const
{
    constexpr int kAhead = 8; // objects: enough to cover the wait for one
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    if (i + kAhead < objects.length())
        objects[i + kAhead]->prefetch();
}

const std::string& OvDatabase::get_comment() const
{
    return m_impl->m_comment;
}

void OvDatabase::set_comment(const std::string& comment)
{
    m_impl->m_comment = comment;
}

int OvDatabase::get_backup_count() const
{
    return m_impl->m_backupCount;
}

// Clamps as the reading does, and the new stamp makes is_modified report the change.
void OvDatabase::set_backup_count(int count)
{
    m_impl->m_backupCount = clamp_backup_count(count);
    mark_updated();
}

const std::string& OvDatabase::get_app_type() const
{
    return m_impl->m_appType;
}

int OvDatabase::get_database_file_version() const
{
    return m_impl->m_databaseFileVersion;
}

const std::string& OvDatabase::get_complete_file() const
{
    return m_impl->m_fileNames.get_complete_file();
}

bool OvDatabase::is_loaded() const
{
    return m_impl->m_isLoaded;
}

// The newest stamp of the database object and all stored ones, at the cost of a walk over the
// index. Code that wants the database object's own stamp calls OvDBObject::get_last_update, as
// add_object does.
OvUpdateStamp OvDatabase::get_last_update() const
{
    OvUpdateStamp newest = OvDBObject::get_last_update();
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    for (int i = 0; i < objects.length(); ++i)
        newest = std::max(newest, objects[i]->get_last_update());
    return newest;
}

// Takes the stamp the object already has, where mark_structure_change gives its holder a new one.
void OvDatabase::set_last_structure_change(OvDBObject* object)
{
    m_impl->m_lastStructureChange = object->get_last_update();
}

OvUpdateStamp OvDatabase::get_last_structure_change() const
{
    return m_impl->m_lastStructureChange;
}

// Stamps the object whose children changed and records that same stamp, so the two agree.
void OvDatabase::mark_structure_change(OvDBObject* holder)
{
    m_impl->m_lastStructureChange = holder->mark_updated();
}

// --- File names and commit ----------------------------------------------------------------

void OvDatabase::set_file_names(const std::string& completeFile)
{
    m_impl->m_fileNames.set_file_names(completeFile, m_impl->m_dbIndex);
}

bool OvDatabase::partial_file_exists(const std::string& completeFile) const
{
    return m_impl->m_fileNames.partial_file_exists(completeFile);
}

int OvDatabase::check_leftover_files(bool keepJournal, bool deleteFiles)
{
    const Impl& d = *m_impl;
    if (ov_err_is_error(d.m_fileNames.check_leftover_files(d.m_readOnly, keepJournal, deleteFiles)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void OvDatabase::take_into_index(OvDBObject* object, int id)
{
    Impl& d = *m_impl;
    // A block of a file gives the object its place; one made in this session comes after
    // everything the files hold.
    const std::int64_t place = d.m_entryPlace != OvDBHistory::kNoPlace
                                   ? d.m_entryPlace
                                   : OvDBHistory::session_place(++d.m_additions);
    place_into_index(object, id, place);
}

// Keeps the index sorted by store order, which position_in_index depends on. The index owns the
// object from the insertion on.
void OvDatabase::place_into_index(OvDBObject* object, int id, std::int64_t place)
{
    Impl& d = *m_impl;
    object->set_store_order(place);
    object->set_change_log(&d.m_changes);
    OvPtrArrayIndex<OvDBObject>& objects = d.m_object;
    // Nearly always at the end, which is asked first.
    int at = objects.length();
    // The search is needed only for a place before the last one, as when a block read from a file
    // belongs between objects already there.
    if (at > 0 && objects[at - 1]->get_store_order() > place)
        at = position_in_index(place);
    objects.insert(object, at, id);
    // Its stamp may have changed before it stood in the index.
    if (object->get_last_update() > d.m_changes.m_floor)
        d.m_changes.m_ids.push_back(id);
}

// Binary search for the first object whose order is above the place: orders 10, 20, 20, 40 and
// place 20 give 3, so an equal place goes behind those already there. If no order is above it, the
// result is the list's length.
int OvDatabase::position_in_index(std::int64_t place) const
{
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    int low = 0;
    int high = objects.length();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (objects[middle]->get_store_order() <= place)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Answers from the log of changed ids. False means that the log cannot tell and the caller has to
// walk the index; true with an empty list means that nothing changed. With 100 objects, 51 logged
// ids, repeats included, already send the caller to the walk. With firstOnly the first hit is
// enough.
bool OvDatabase::tracked_changes(OvUpdateStamp since, bool firstOnly,
                                 std::vector<OvDBObject*>& changed) const
{
    const Impl& d = *m_impl;
    // Looking up the ids of most objects costs more than visiting them all.
    if (since < d.m_changes.m_answersFrom ||
        d.m_changes.m_ids.size() > static_cast<size_t>(d.m_object.length()) / 2)
        return false;
    for (const int id : d.m_changes.m_ids) {
        OvDBObject* object = d.m_object.find(id);
        // The log can name an object that has gone since, or one whose last change is older than
        // the question.
        if (!object || !object->is_updated_since(since))
            continue;
        changed.push_back(object);
        if (firstOnly)
            return true;
    }
    // Sorting by place gives the order a walk of the index would, and brings the repeats of an
    // object logged more than once together for unique to drop.
    std::sort(changed.begin(), changed.end(), [](const OvDBObject* a, const OvDBObject* b) {
        return a->get_store_order() < b->get_store_order();
    });
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return true;
}

// Shortens the log to the objects changed since the last full write, or since the log's present
// floor if that is later.
void OvDatabase::prune_tracked_changes()
{
    Impl& d = *m_impl;
    // tracked_changes does not consult a log this long, so nothing is lost by starting afresh,
    // except that questions about earlier stamps now need a walk.
    if (d.m_changes.m_ids.size() > static_cast<size_t>(d.m_object.length()) / 2) {
        restart_tracked_changes();
        return;
    }
    const OvUpdateStamp floor = std::max(d.m_changes.m_floor, d.m_lastFullWrite);
    // A save is no change: what changed since a moment before it is still told, as long as
    // what is let go of changed before that moment. An object gone is in no answer.
    OvUpdateStamp answersFrom = d.m_changes.m_answersFrom;
    std::vector<int> kept;
    for (const int id : d.m_changes.m_ids) {
        const OvDBObject* object = d.m_object.find(id);
        if (!object)
            continue;
        // With a floor of 50, an object last changed at 40 is let go and raises answersFrom to at
        // least 40. A question about changes since 40 does not need that object; one about changes
        // since 39 would, and is refused.
        if (object->is_updated_since(floor))
            kept.push_back(id);
        else
            answersFrom = std::max(answersFrom, object->get_last_update());
    }
    // Sorted only to find the repeats; tracked_changes puts its answer into index order itself.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    d.m_changes.m_ids.swap(kept);
    d.m_changes.m_floor = floor;
    d.m_changes.m_answersFrom = answersFrom;
}

// Forgets what changed so far. From now on the log answers only questions that start at the
// present counter value or later, and for earlier ones the callers walk the index.
void OvDatabase::restart_tracked_changes()
{
    Impl& d = *m_impl;
    d.m_changes.m_ids.clear();
    d.m_changes.m_floor = OvUpdateCounter::get_main_counter(false);
    d.m_changes.m_answersFrom = d.m_changes.m_floor;
    d.m_readInPlace.clear();
    d.m_readInPlaceFloor = d.m_changes.m_floor;
}

void OvDatabase::note_read_in_place(int id)
{
    // An undo reads the objects of one step: this many cover any recent reading.
    constexpr size_t kKept = 4096;
    Impl& d = *m_impl;
    // At 4096 entries the older 2048 go. The floor becomes the stamp of the newest one dropped, so
    // read_in_place_since refuses a question whose answer might have included them.
    if (d.m_readInPlace.size() >= kKept) {
        const auto half = d.m_readInPlace.begin() + kKept / 2;
        d.m_readInPlaceFloor = (half - 1)->first;
        d.m_readInPlace.erase(d.m_readInPlace.begin(), half);
    }
    // Appended with the present counter value, which keeps the entries in stamp order; the
    // backward search in read_in_place_since stops early because of it.
    d.m_readInPlace.emplace_back(OvUpdateCounter::get_main_counter(false), id);
}

// Appends the ids newest first, and an id read twice appears twice. False means that entries that
// old may have been dropped; ids is then left as it was.
bool OvDatabase::read_in_place_since(OvUpdateStamp since, std::vector<int>& ids) const
{
    const Impl& d = *m_impl;
    if (since < d.m_readInPlaceFloor)
        return false;
    for (auto read = d.m_readInPlace.rbegin();
         read != d.m_readInPlace.rend() && read->first > since; ++read)
        ids.push_back(read->second);
    return true;
}

// On false, changed says nothing about what changed and the caller has to look at the objects
// itself.
bool OvDatabase::changed_objects_since(OvUpdateStamp since, std::vector<OvDBObject*>& changed) const
{
    return tracked_changes(since, false, changed);
}

// Asks in order of cost: the database's own stamp, the log of changed ids, and last every stored
// object.
bool OvDatabase::changed_since(OvUpdateStamp stamp) const
{
    if (is_updated_since(stamp))
        return true;
    std::vector<OvDBObject*> changed;
    // An answer from the log is final even when it is empty, so no walk follows it.
    if (tracked_changes(stamp, true, changed))
        return !changed.empty();
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    for (int i = 0; i < objects.length(); ++i)
        if (objects[i]->is_updated_since(stamp))
            return true;
    return false;
}

// Measured from the last full write, so changes that only a partial write has taken still count as
// modifications.
bool OvDatabase::is_modified() const
{
    return changed_since(m_impl->m_lastFullWrite);
}

// A key that stays the same over a quiet range. With m_quietFrom 40 and m_quietTo 45, a counter of
// 45 gives 40, as if nothing had happened, and a counter of 46 gives 46.
OvUpdateStamp OvDatabase::get_change_key() const
{
    const OvUpdateStamp now = OvUpdateCounter::get_main_counter(false);
    return now == m_impl->m_quietTo ? m_impl->m_quietFrom : now;
}

// --- The object store ----------------------------------------------------------------------

int OvDatabase::add_object(OvDBObject* object, OvDBObject* parent, const std::string& containerTag,
                           const std::string& memberTag, int specId,
                           const std::string& transactionText)
{
    // On a failure before the index has the object, the object is deleted. On a later one it stays
    // stored, except when applying its specification throws or fails seriously: then it is taken
    // out again. In no case does the caller still own it.
    Impl& d = *m_impl;
    // Counters and stamps as they are before anything changes, for withdraw_added to put back.
    // They are kept in m_lastAddition only if the addition gets to its end.
    const Impl::Addition before{kNoId,
                                d.m_object.length(),
                                d.m_uniqueId,
                                d.m_additions,
                                OvUpdateCounter::get_main_counter(false),
                                OvDBObject::get_last_update(),
                                0,
                                d.m_lastStructureChange};
    // Deletes the object on every failure until the object index has taken it.
    std::unique_ptr<OvDBObject> owned(object);
    try {
        if (!d.m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        if (!object)
            return ov_err_error(OvErrC_NullPointer, OV_HERE, "The supplied object was NULL.");
        if (parent) {
            if (containerTag.empty())
                return ov_err_error(OvErrC_NullPointer, OV_HERE,
                                    "The container tag must be set if a parent is assigned.");
            if (parent->get_id() < 0)
                return ov_err_error(OvErrC_NullPointer, OV_HERE,
                                    "The parent object does not have a valid ID set.");
            object->set_id(allocate_id());
            std::string tag = memberTag;
            // Without a member tag the object goes under the first child that the parent's
            // specification declares, if there is one.
            const OvObjectSpec* parentSpec = get_object_spec(parent->get_spec_id());
            if (tag.empty() && parentSpec && parentSpec->get_child_count() > 0)
                tag = parentSpec->get_child(0)->get_member_tag();
            object->set_parent(parent, containerTag, tag, this);
            OvDBContainerBase* container = parent->find_container(containerTag);
            if (!container)
                return ov_err_error(OvErrC_NullPointer, OV_HERE,
                                    "The parent container tag %s could not be located.",
                                    containerTag.c_str());
            if (ov_err_is_error(container->add(object)))
                return ov_err_pass(OV_HERE, nullptr);
            mark_structure_change(parent);
        } else {
            object->set_id(allocate_id());
            mark_structure_change(this);
        }
        // From here on the index owns the object and owned is empty, so the returns below no
        // longer delete it.
        take_into_index(owned.release(), object->get_id());

        if (ov_err_is_error(object->added_to_database()))
            return ov_err_pass(OV_HERE, nullptr);
        // An object can bring children along, as one from extract_object does. Each is stored
        // beneath it by the same method and gets a new id; the empty transaction text leaves the
        // commit to the outermost call.
        while (OvDBObject* child = object->take_member_child()) {
            const int rc = add_object(child, object, child->get_container_tag(),
                                      child->get_member_tag(), child->get_spec_id(), std::string());
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (object->uses_object_specs()) {
            int rc = OvErrC_ok;
            try {
                rc = apply_spec(object, specId);
            } catch (OvErrDetails& e) {
                // Takes out the object and whatever was added beneath it, so that none of it stays
                // behind without its specification.
                discard_added(object);
                ov_err_rethrow(e, OV_HERE);
            }
            if (ov_err_is_error(rc)) {
                const int passed = ov_err_pass(OV_HERE, nullptr);
                // A lesser failure is recorded but does not end the addition: the object stays,
                // and the call goes on to the create event.
                if (ov_err_is_serious(rc)) {
                    discard_added(object);
                    return passed;
                }
            }
        }
        if (!d.m_triggersSuspended && ov_err_is_error(object->run_trigger(kCreateEvent)))
            return ov_err_pass(OV_HERE, nullptr);
        // Only an addition directly under the database that was not committed can be withdrawn.
        // Children added by the recursion have another parent and do not get here.
        if (parent == this && transactionText.empty()) {
            d.m_lastAddition = before;
            d.m_lastAddition.m_id = object->get_id();
            d.m_lastAddition.m_databaseStampAfter = OvDBObject::get_last_update();
        }
        if (!transactionText.empty() && ov_err_is_error(commit(transactionText)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Takes back the last addition as if it had not happened, and only if nothing else happened since.
// Added to 10 objects at next id 21, the object must be number 21 with 11 objects in the index and
// 22 as the next id. An object that brought children fails this, as their ids raised the counter.
// On false nothing has been altered.
bool OvDatabase::withdraw_added(int id)
{
    Impl& d = *m_impl;
    const Impl::Addition added = d.m_lastAddition;
    OvDBObject* object = d.m_object.find(id);
    if (!d.m_isLoaded || id == kNoId || added.m_id != id || object == nullptr ||
        d.m_object.length() != added.m_objects + 1 || d.m_uniqueId != id + 1 ||
        OvDBObject::get_last_update() != added.m_databaseStampAfter ||
        d.m_lastPartialWrite > added.m_before || d.m_lastFullWrite > added.m_before ||
        object->is_locked())
        return false;
    std::vector<OvDBObject*> changed;
    // If the log cannot tell, every object is asked, so that the answer does not depend on the
    // state of the log.
    if (!tracked_changes(added.m_before, false, changed))
        for (int i = 0; i < d.m_object.length(); ++i)
            if (d.m_object[i]->is_updated_since(added.m_before))
                changed.push_back(d.m_object[i]);
    if (std::any_of(changed.begin(), changed.end(),
                    [object](const OvDBObject* other) { return other != object; }))
        return false;
    // The container only lists the object, so it has to let go of it before the index deletes it.
    if (OvDBContainerBase* container = get_parent_container(id))
        container->remove(object, true);
    d.m_object.remove(id);
    // The id becomes free, and the next object added gets it again. The place counter, the
    // structure stamp and the database's own stamp go back too, so the database reads as
    // unchanged.
    d.m_uniqueId = added.m_uniqueId;
    d.m_additions = added.m_additions;
    d.m_lastStructureChange = added.m_structureChange;
    OvDBObject::set_last_update(added.m_databaseStamp);
    d.m_lastAddition = Impl::Addition();
    return true;
}

// Children are added after their parents, so one forward pass from the object finds everything
// added beneath it; they go children first, each out of its parent's container.
void OvDatabase::discard_added(OvDBObject* object)
{
    OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    const int start = objects.find(object);
    if (start < 0)
        return;
    std::unordered_set<int> added{object->get_id()};
    std::vector<OvDBObject*> discarded{object};
    for (int i = start + 1; i < objects.length(); ++i)
        if (added.count(objects[i]->get_parent_id()) > 0) {
            added.insert(objects[i]->get_id());
            discarded.push_back(objects[i]);
        }
    // Backwards, so that a child's parent is still in the index when get_parent_container looks
    // for it.
    for (auto it = discarded.rbegin(); it != discarded.rend(); ++it) {
        OvDBObject* gone = *it;
        if (OvDBContainerBase* container = get_parent_container(gone->get_id()))
            container->remove(gone, true);
        objects.remove(gone->get_id());
    }
}

// A null query is accepted and ignored. Any other belongs to the database after the call, or has
// been deleted by it, so the caller must not delete it even after a failure.
int OvDatabase::add_query(OvQuery* query)
{
    if (!query)
        return OvErrC_ok;
    if (ov_err_is_error(add_object(query, this, OvDB_QueryTag, std::string(), OvDBObject::kNoId,
                                   kAddQueryText)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::add_object_spec(OvObjectSpec* spec)
{
    if (!spec)
        return OvErrC_ok;
    try {
        if (ov_err_is_error(add_object(spec, this, OvDB_ObjectSpecTag, std::string(),
                                       OvDBObject::kNoId, kAddObjectSpecText)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(object_spec_changed(spec)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Sorts the live objects into lists by parent id, each in index order; objects directly under the
// database stand under the database's own id. Tombstones are left out, so a removal or a copy does
// not meet them as children.
void OvDatabase::gather_children(ChildMap& children) const
{
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    for (int i = 0; i < objects.length(); ++i)
        if (objects[i]->get_state() != kStateDeleted)
            children.m_children[objects[i]->get_parent_id()].push_back(objects[i]);
}

// Collects the subtree, begins an edit on each of its objects, and only then takes them out, so an
// object that refuses an edit stops the removal before anything has changed. The caller gets the
// subtree as one tree and owns it. The pointer can be set after a failure too, when a hook refused
// at the end.
int OvDatabase::remove_object(int id, OvDBObject** removed, bool updateVariables)
{
    *removed = nullptr;
    try {
        if (!m_impl->m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        OvDBObject* object = m_impl->m_object.find(id);
        // A tombstone counts as not found, so an object cannot be removed twice. The database
        // object is not in this index, so its own id is refused as well.
        if (!object || object->get_state() == kStateDeleted)
            return not_found(OV_HERE, id);
        // One pass finds every live child, so removing a subtree stays linear in the index.
        ChildMap children;
        gather_children(children);
        std::vector<OvDBObject*> subtree;
        if (ov_err_is_error(collect_subtree(object, children, subtree)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(lock_subtree(subtree)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(remove_subtree(subtree, removed)))
            return ov_err_pass(OV_HERE, nullptr);
        if (updateVariables && ov_err_is_error(update_all_variables()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Walks with a stack of its own, so a deep tree does not use up the call stack. Parents come
// before their children, which remove_subtree needs when it goes backwards. Children are pushed in
// reverse so that the first comes off first: A with children B and C, and B with child D, gives A,
// B, D, C.
int OvDatabase::collect_subtree(OvDBObject* object, const ChildMap& children,
                                std::vector<OvDBObject*>& subtree) const
{
    const size_t objectCount = static_cast<size_t>(m_impl->m_object.length());
    std::vector<OvDBObject*> pending{object};
    while (!pending.empty()) {
        OvDBObject* next = pending.back();
        pending.pop_back();
        // Each object is met once, unless damaged parent links lead back to the object.
        if (subtree.size() == objectCount)
            return parent_cycle(OV_HERE, object->get_id());
        subtree.push_back(next);
        const auto found = children.m_children.find(next->get_id());
        if (found != children.m_children.end())
            pending.insert(pending.end(), found->second.rbegin(), found->second.rend());
    }
    return OvErrC_ok;
}

// Asks every object with check_edit before it begins any edit, so a refusal there leaves nothing
// to undo. On success the edits stay open, and remove_subtree ends them.
int OvDatabase::lock_subtree(const std::vector<OvDBObject*>& subtree)
{
    for (const OvDBObject* object : subtree)
        if (ov_err_is_error(object->check_edit(kNoId)))
            return ov_err_pass(OV_HERE, nullptr);
    // Beginning an edit can still fail to make its backup copy: the edits begun are then
    // cancelled and given back their stamps, so that nothing reads as changed.
    std::vector<OvUpdateStamp> stamps;
    // stamps has one entry for each edit begun, so its size tells how far to go back; the object
    // whose edit failed is not among them. The old stamp is set after the cancelling, so that it
    // is the one that stands.
    const auto release = [&subtree, &stamps]() {
        for (size_t i = stamps.size(); i-- > 0;) {
            subtree[i]->cancel_edit();
            subtree[i]->set_last_update(stamps[i]);
        }
    };
    try {
        for (OvDBObject* object : subtree) {
            const OvUpdateStamp stamp = object->get_last_update();
            if (ov_err_is_error(object->begin_edit(kNoId))) {
                const int failure = ov_err_pass(OV_HERE, nullptr);
                release();
                return failure;
            }
            stamps.push_back(stamp);
        }
    } catch (OvErrDetails&) {
        release();
        throw;
    }
    return OvErrC_ok;
}

// Puts a tombstone with the same id in each object's stead, so that the id stays known as deleted,
// and joins the removed objects into one tree under the first of them.
int OvDatabase::remove_subtree(const std::vector<OvDBObject*>& subtree, OvDBObject** removed)
{
    Impl& d = *m_impl;
    // Children before their parents, each put in front of its parent's member children, so
    // that these end in insertion order.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        OvDBObject* object = *it;
        const int id = object->get_id();
        // Looked up while the object is still in the index, because get_parent starts from the
        // object's id.
        OvDBObject* parent = get_parent(id);
        if (parent)
            if (OvDBContainerBase* container = parent->find_container(object->get_container_tag()))
                if (ov_err_is_error(container->remove(object, true)))
                    return ov_err_pass(OV_HERE, nullptr);
        mark_structure_change(parent ? parent : this);

        auto tombstone = std::make_unique<OvDBObject>();
        tombstone->set_parent(parent, object->get_container_tag(), object->get_member_tag(), this);
        tombstone->set_id(id);
        tombstone->set_state(kStateDeleted);
        // Takes the object out of the index without deleting it and frees the id, which the
        // tombstone needs below.
        if (!d.m_object.take(id))
            return not_found(OV_HERE, id);
        // The object now lives outside the database, and its further stamps must not enter the log
        // of changes.
        object->set_change_log(nullptr);
        // The first of the subtree is the last to come up here and goes to the caller. The others
        // go to their own parent, which is still in the index because it comes later in this
        // backward walk.
        if (object == subtree.front())
            *removed = object;
        else
            parent->add_member_child(object);
        take_into_index(tombstone.release(), id);
        object->relink_parent(nullptr, this);
        // Ends the edit that lock_subtree began.
        if (ov_err_is_error(object->commit_edit()))
            return ov_err_pass(OV_HERE, nullptr);
    }
    // Told once the whole subtree is out, so that a refusing hook cannot leave it half removed.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        if (ov_err_is_error((*it)->removed_from_database()))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::delete_object(int id, const std::string& transactionText)
{
    try {
        if (!m_impl->m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        OvDBObject* removed = nullptr;
        int rc = OvErrC_ok;
        // remove_object can fail when the subtree is already out of the index and nobody else owns
        // it. So it is deleted after an exception, after an error code and after success alike.
        try {
            rc = remove_object(id, &removed, true);
        } catch (OvErrDetails&) {
            delete removed;
            throw;
        }
        delete removed;
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        if (!transactionText.empty() && ov_err_is_error(commit(transactionText)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Refuses an id that belongs to another kind of object, so that a specification, say, is not
// deleted through this call. A tombstone is refused too, as it is not an OvQuery.
int OvDatabase::delete_query(int id)
{
    if (!get_query(id))
        return ov_err_error(OvErrC_ObjectIdNotFound, OV_HERE,
                            "Could not delete - Object ID %d is not a query.", id);
    if (ov_err_is_error(delete_object(id, kDeleteQueryText)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Gives the values in the order of their first appearance, beginning with the database object's.
// They are compared after the whitespace has been cleaned, so two that differ only in what the
// cleaning removes count as one; empty ones are left out.
int OvDatabase::get_distinct_values(const std::string& variableName,
                                    std::vector<std::string>& values)
{
    values.clear();
    std::unordered_set<std::string> seen;
    for (int i = 0; i < get_item_count(); ++i) {
        const OvVariable* variable = item_at(i)->find_variable(variableName, false);
        if (!variable)
            continue;
        std::string value = variable->get_value();
        ov_clean_whitespace(value, false, false, true, true);
        if (!value.empty() && seen.insert(value).second)
            values.push_back(value);
    }
    return OvErrC_ok;
}

// --- The background thread -----------------------------------------------------------------

int OvDatabase::body()
{
    try {
        while (!stop_requested()) {
            // Returns after a wake as well as after the time has run out, and the task runs in
            // either case.
            m_impl->m_condVar.wait(kBackgroundWaitMs);
            // Asked again because stop_thread uses a wake to end the loop, and that wake must not
            // start another task.
            if (stop_requested())
                break;
            const int rc = background_task();
            if (is_failure_value(rc))
                return rc;
        }
    } catch (const OvErrDetails& e) {
        // The exception becomes the loop's return value; it must not leave the function that the
        // thread runs.
        return e.get_value();
    } catch (...) {
        return OvErrDetails::make_value(OvErrC_Error, kSeverityError);
    }
    return OvErrC_ok;
}

void OvDatabase::wake()
{
    m_impl->m_condVar.wake_all();
}

int OvDatabase::start_thread(int priority)
{
    if (ov_err_is_error(start(priority)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// Wakes the loop every 50 ms until the thread has ended. A single wake that fell between the
// loop's test and its wait would cost the caller up to ten seconds. The call also waits for a task
// that is running.
int OvDatabase::stop_thread()
{
    if (!is_running())
        return OvErrC_ok;
    request_stop();
    do
        wake();
    while (!wait(kStopWakeIntervalMs));
    return OvErrC_ok;
}

int OvDatabase::wake_thread()
{
    wake();
    return OvErrC_ok;
}

// Only sets a flag and does no work here. Requests made before the next take count as one.
void OvDatabase::request_recalculate()
{
    OvMutexLocker locker(&m_impl->m_mutex);
    m_impl->m_recalcRequested = true;
}

// Reads and clears in one locked step, so each request is taken once and one that arrives just
// afterwards is kept for the next call.
bool OvDatabase::take_recalculate_request()
{
    OvMutexLocker locker(&m_impl->m_mutex);
    const bool requested = m_impl->m_recalcRequested;
    m_impl->m_recalcRequested = false;
    return requested;
}

// --- Database-wide passes ------------------------------------------------------------------

// A tombstone stands for a deleted object, which has nothing to recalculate.
int OvDatabase::recalculate_all()
{
    // Goes over the stored objects only, so the database object's own trigger is not run. The
    // length is asked on every turn, so objects put at the end by a trigger would be reached too.
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    try {
        for (int i = 0; i < objects.length(); ++i)
            if (objects[i]->get_state() != kStateDeleted &&
                ov_err_is_error(objects[i]->run_trigger(kRecalculateEvent)))
                return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Starts with the database object as item 0. The first failure ends the pass, and the derived data
// is then not updated.
int OvDatabase::update_all_variables()
{
    try {
        for (int i = 0; i < get_item_count(); ++i) {
            prefetch_after(i);
            if (ov_err_is_error(item_at(i)->update_variables()))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (ov_err_is_error(update_derived_data()))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// With seriousOnly a query that fails for a lesser reason does not keep the others from being
// parsed; without it the first error ends the walk.
int OvDatabase::parse_all_queries(bool seriousOnly)
{
    const auto& queries = m_impl->m_query.get_index();
    try {
        for (int i = 0; i < queries.length(); ++i) {
            const int rc = queries[i]->parse(false, nullptr);
            // A lesser failure stays recorded with the error service and the walk goes on.
            if (seriousOnly ? ov_err_is_serious(rc) : ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Given the script it returned last, it goes on behind that one, so a caller can step through the
// failing scripts; null starts from the beginning. If that script is not found, the search starts
// over instead of ending. The pointer is only compared, so the script may have been deleted. A
// failing script of a specification sets specId, any other sets objectId.
OvDBScript* OvDatabase::find_next_script_error(const OvDBScript* after, int* objectId, int* specId)
{
    *objectId = kNoId;
    *specId = kNoId;
    bool afterMet = false;
    OvDBScript* found = scan_script_errors(after, afterMet, objectId, specId);
    if (!found && after && !afterMet)
        found = scan_script_errors(nullptr, afterMet, objectId, specId);
    return found;
}

OvDBScript* OvDatabase::scan_script_errors(const OvDBScript* after, bool& afterMet, int* objectId,
                                           int* specId)
{
    // True once the search has passed the script it is to go on from; failing scripts met earlier
    // are skipped.
    bool open = !after;
    const auto& specs = m_impl->m_objectSpec.get_index();
    for (int i = 0; i < specs.length(); ++i)
        for (int s = 0; s < specs[i]->get_script_count(); ++s) {
            OvDBScript* script = specs[i]->get_script(s);
            // Tested before the comparison below, so that the script to go on from is not returned
            // again itself.
            if (open && !script->get_error_text().empty()) {
                *specId = specs[i]->get_id();
                return script;
            }
            if (script == after)
                open = afterMet = true;
        }
    // The stored objects in insertion order, then the database object. Specifications were
    // searched first and are not searched again, so that a search chained through every failing
    // script meets each once and ends. Each range of the objects notes its first failing script
    // and whether, and after which failing one, it meets the script after; the answer is then
    // the first that the ranges in order give, as one walk would find it.
    struct Found {
        OvDBScript* script = nullptr;
        int ownerId = kNoId;
        // Keeps the first failing script it is told of and ignores later ones.
        void note(OvDBScript* failing, int owner)
        {
            if (!script) {
                script = failing;
                ownerId = owner;
            }
        }
    };
    struct Range {
        Found first;
        Found firstAfter; // the first after the script after
        bool met = false;
    };
    const int count = get_item_count();
    const size_t ranges = ov_db_walk_range_count(count);
    std::vector<Range> found(ranges);
    // Each range writes only to its own entry of found, so the ranges need no lock between them.
    OvExecOutcome outcome = ov_walk_ranges(count, ranges, [&](size_t range, int begin, int end) {
        Range& r = found[range];
        // Runs one past the end and takes the number modulo count: four items come up as 1, 2, 3,
        // 0, which puts the database object last.
        for (int i = begin + 1; i <= end; ++i) {
            prefetch_after(i);
            OvDBObject* owner = item_at(i % count);
            if (specs.find(owner->get_id()) == owner)
                continue;
            for (int s = 0; s < owner->get_script_count(); ++s) {
                OvDBScript* script = owner->get_script(s);
                if (!script->get_error_text().empty()) {
                    r.first.note(script, owner->get_id());
                    // r.met is still false when the script to go on from comes up, so that one is
                    // not noted as its own successor.
                    if (r.met)
                        r.firstAfter.note(script, owner->get_id());
                }
                if (script == after)
                    r.met = true;
            }
        }
    });
    // The walk only reads and raises nothing; what it throws (out of memory) is thrown again.
    (void)outcome.report();
    for (const Range& r : found) {
        // Say the script to go on from lies in the second of three ranges. The first is passed
        // over. The second answers with what it met behind that script, and if there is nothing,
        // the search is open from then on and the third answers with its first failing script.
        const Found& answer = open ? r.first : r.firstAfter;
        if (open || r.met) {
            open = afterMet = true;
            if (answer.script) {
                *objectId = answer.ownerId;
                return answer.script;
            }
        }
    }
    return nullptr;
}

// --- Specifications and queries by position and name ---------------------------------------

int OvDatabase::get_object_spec_count() const
{
    return m_impl->m_objectSpec.get_index().length();
}

// An index outside the list, negative ones included, gives null.
OvObjectSpec* OvDatabase::get_object_spec_at(int index) const
{
    const auto& specs = m_impl->m_objectSpec.get_index();
    return index >= 0 && index < specs.length() ? specs[index] : nullptr;
}

// Compares whole names in list order, so of two specifications with the same name the first is
// found.
OvObjectSpec* OvDatabase::find_object_spec(const std::string& name) const
{
    const auto& specs = m_impl->m_objectSpec.get_index();
    for (int i = 0; i < specs.length(); ++i)
        if (specs[i]->get_name() == name)
            return specs[i];
    return nullptr;
}

// Includes the database object, which comes last here as item 0, since it can have a specification
// too.
bool OvDatabase::is_object_spec_used(int specId) const
{
    for (int i = get_item_count() - 1; i >= 0; --i)
        if (item_at(i)->get_spec_id() == specId)
            return true;
    return false;
}

// Appends to names, so the text must come in empty if the answer is to be about this specification
// alone. Two that refer to it give "A, B".
bool OvDatabase::get_spec_references(const std::string& specName, std::string& names) const
{
    const auto& specs = m_impl->m_objectSpec.get_index();
    for (int i = 0; i < specs.length(); ++i) {
        if (!specs[i]->refers_to(specName))
            continue;
        if (!names.empty())
            names += ", ";
        names += specs[i]->get_name();
    }
    return !names.empty();
}

int OvDatabase::get_query_count() const
{
    return m_impl->m_query.get_index().length();
}

OvQuery* OvDatabase::get_query_at(int index) const
{
    const auto& queries = m_impl->m_query.get_index();
    return index >= 0 && index < queries.length() ? queries[index] : nullptr;
}

OvQuery* OvDatabase::find_query(const std::string& name) const
{
    const auto& queries = m_impl->m_query.get_index();
    for (int i = 0; i < queries.length(); ++i)
        if (queries[i]->get_name() == name)
            return queries[i];
    return nullptr;
}

// --- Lookup by id --------------------------------------------------------------------------

OvDBObject* OvDatabase::get_object(int id) const
{
    // The database is not in its own index, so its id is tested apart. Tombstones are returned
    // like other objects, and a caller that needs a live one has to look at its state.
    if (id == get_id())
        return const_cast<OvDatabase*>(this);
    return m_impl->m_object.find(id);
}

// Null for an unknown id and for an object of another class alike.
OvQuery* OvDatabase::get_query(int id) const
{
    return dynamic_cast<OvQuery*>(get_object(id));
}

OvObjectSpec* OvDatabase::get_object_spec(int id) const
{
    return ov_cast<OvObjectSpec>(get_object(id));
}

// For an object stored directly under the database this gives the database itself. Null if the id
// is unknown or its parent id leads to nothing.
OvDBObject* OvDatabase::get_parent(int id) const
{
    const OvDBObject* object = get_object(id);
    return object ? get_object(object->get_parent_id()) : nullptr;
}

OvDBContainerBase* OvDatabase::get_parent_container(int id) const
{
    const OvDBObject* object = get_object(id);
    const OvDBObject* parent = get_parent(id);
    return object && parent ? parent->find_container(object->get_container_tag()) : nullptr;
}

// Starts from the parent, so in a sound tree an object does not count as its own descendant.
bool OvDatabase::is_descendant_of(int id, int ancestorId) const
{
    // Parent links of a damaged file may form a loop: no real chain is longer than the items.
    const OvDBObject* parent = get_parent(id);
    for (int steps = 0; parent && steps < get_item_count(); ++steps) {
        if (parent->get_id() == ancestorId)
            return true;
        parent = get_parent(parent->get_id());
    }
    return false;
}

// Looks only at the names in the specification's own inherit list and follows no chain: where C
// lists B and B lists A, C is based on A only if its own list names A as well.
bool OvDatabase::is_spec_based_on(int baseSpecId, int specId) const
{
    const OvObjectSpec* base = get_object_spec(baseSpecId);
    const OvObjectSpec* spec = get_object_spec(specId);
    if (!base || !spec)
        return false;
    if (baseSpecId == specId)
        return true;
    for (int i = 0; i < spec->get_inherit_count(); ++i)
        if (spec->get_inherit(i) == base->get_name())
            return true;
    return false;
}

bool OvDatabase::has_array_children(int id) const
{
    const OvDBObject* object = get_object(id);
    const OvObjectSpec* spec = object ? get_object_spec(object->get_spec_id()) : nullptr;
    if (!spec)
        return false;
    for (int i = 0; i < spec->get_child_count(); ++i)
        if (spec->get_child(i)->is_array())
            return true;
    return false;
}

// With a member tag, the specification of the parent decides: its child entry of that tag names
// the one to use. The top-level specification stands in where no parent is found. Without a tag,
// or without an entry for it, the object's own specification applies.
OvObjectSpec* OvDatabase::get_spec_for_object(const OvDBObject* object) const
{
    OvObjectSpec* own = get_object_spec(object->get_spec_id());
    if (object->get_member_tag().empty())
        return own;
    const OvDBObject* parent = get_parent(object->get_id());
    const OvObjectSpec* parentSpec =
        parent ? get_object_spec(parent->get_spec_id()) : find_object_spec(OvDB_TopLevelSpec);
    const OvObjectSpecChild* child =
        parentSpec ? parentSpec->find_child(object->get_member_tag()) : nullptr;
    return child ? find_object_spec(child->get_spec_name()) : own;
}

// Tells whether the parent would be left without a member that its specification demands: with one
// member under a mandatory tag the answer is true, with two it is false.
bool OvDatabase::is_mandatory_child(int id) const
{
    const OvDBObject* object = get_object(id);
    const OvDBObject* parent = get_parent(id);
    const OvObjectSpec* parentSpec =
        object && parent ? get_object_spec(parent->get_spec_id()) : nullptr;
    const OvObjectSpecChild* child =
        parentSpec ? parentSpec->find_child(object->get_member_tag()) : nullptr;
    constexpr int kMembersToSpareOne = 2; // of two members under a mandatory tag one may go
    return child && child->is_mandatory() &&
           parent->count_members(object->get_member_tag()) < kMembersToSpareOne;
}

// --- Extraction and parent links -----------------------------------------------------------

int OvDatabase::extract_object(int id, OvDBObject** out)
{
    *out = nullptr;
    try {
        if (!m_impl->m_isLoaded)
            return ov_db_not_loaded(OV_HERE, get_complete_file());
        const OvDBObject* object = m_impl->m_object.find(id);
        // Not an error here, unlike in find_for_edit: out stays null and the caller has to test
        // it.
        if (!object)
            return OvErrC_ok;
        ChildMap children;
        gather_children(children);
        if (ov_err_is_error(extract_subtree(object, out, children, 0)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// Clones the object and, by recursion, its live children, which become member children of the
// copy. out is set before the children are tried, so after a failure it holds a partial copy that
// the caller must still delete or hand on.
int OvDatabase::extract_subtree(const OvDBObject* object, OvDBObject** out,
                                const ChildMap& children, int depth) const
{
    // A real tree is not deeper than the number of items, so reaching it means that the parent
    // links lead in a circle; without this test the recursion would not end.
    if (depth >= get_item_count())
        return parent_cycle(OV_HERE, object->get_id());
    OvObject* clone = object->clone();
    OvDBObject* copy = dynamic_cast<OvDBObject*>(clone);
    if (!copy) {
        delete clone;
        return ov_err_error(OvErrC_DynamicCast, OV_HERE, "Could not cast to OvDBObject.");
    }
    *out = copy;
    // The copy carries the original's id; add_object gives it a new one if it is stored again.
    copy->set_id(object->get_id());
    // The copy outlives the objects it came from: it keeps no pointer into the database.
    copy->relink_parent(nullptr, nullptr);
    const auto found = children.m_children.find(object->get_id());
    if (found == children.m_children.end())
        return OvErrC_ok;
    // Backwards, because add_member_child puts each child in front of those before it; the copy's
    // children then end in index order.
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        const OvDBObject* original = *it;
        const int rc = run_giving_result(copy, [&](OvDBObject** child) {
            return extract_subtree(original, child, children, depth + 1);
        });
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

// A removal takes an object's children along, so a live object under a tombstone is as
// lost as one under no object: the open refuses it, and a save never writes it.
int OvDatabase::find_parent(const OvDBObject& object, OvDBObject*& parent) const
{
    // Assigned before the test, so after an error the parent may be null or a tombstone and must
    // not be used.
    parent = get_object(object.get_parent_id());
    if (!parent || parent->get_state() == kStateDeleted)
        return ov_err_error(OvErrC_ObjectIdNotFound, OV_HERE,
                            "Could not find parent (ID %d) of object (ID %d)",
                            object.get_parent_id(), object.get_id());
    return OvErrC_ok;
}

// Each chain is walked once: an object met again on the chain being walked closes a cycle.
int OvDatabase::check_parent_links() const
{
    IdMarks marks(m_impl->m_uniqueId, get_item_count());
    std::vector<int> chain;
    for (int i = 0; i < get_item_count(); ++i) {
        prefetch_after(i);
        chain.clear();
        // With links 5 to 3 to 0, the walk from 5 marks all three as Done, and a later walk from 6
        // with parent 3 marks only 6 and stops. With 5 to 3 and 3 back to 5, the second meeting
        // finds 5 still OnChain and reports the cycle.
        for (const OvDBObject* object = item_at(i); object;) {
            const int id = object->get_id();
            const IdMarks::Mark mark = marks.get(id);
            if (mark == IdMarks::Done)
                break;
            if (mark == IdMarks::OnChain)
                return parent_cycle(OV_HERE, id);
            marks.set(id, IdMarks::OnChain);
            chain.push_back(id);
            // A tombstone ends its chain, because its parent may have been removed as well and is
            // not asked for. A negative parent id is the top of a chain.
            if (object->get_state() == kStateDeleted || object->get_parent_id() < 0)
                break;
            OvDBObject* parent = nullptr;
            if (ov_err_is_error(find_parent(*object, parent)))
                return ov_err_pass(OV_HERE, nullptr);
            object = parent;
        }
        for (int id : chain)
            marks.set(id, IdMarks::Done);
    }
    return OvErrC_ok;
}

// Calls visit for each item with its parent and the container for its tag. An item without a
// parent, or a tombstone, comes with two nulls; a parent that has no such container comes with a
// null container. The count is taken once, so visit must not add or remove objects.
template <class Visit> int OvDatabase::visit_parent_links(Visit visit)
{
    // Most objects share their parent and container with the one before, and with it the very
    // text of the tag, which then needs no comparing.
    OvDBObject* parent = nullptr;
    OvDBContainerBase* container = nullptr;
    // Compared as an address only and not read through, so it does not matter whose text it was.
    const std::string* containerTag = nullptr;
    const int count = get_item_count();
    for (int i = 0; i < count; ++i) {
        prefetch_after(i);
        OvDBObject* item = item_at(i);
        if (item->get_parent_id() < 0 || item->get_state() == kStateDeleted) {
            if (ov_err_is_error(visit(item, nullptr, nullptr)))
                return ov_err_pass(OV_HERE, nullptr);
            continue;
        }
        const std::string& tag = item->get_container_tag();
        if (!parent || parent->get_id() != item->get_parent_id() || !container ||
            (&tag != containerTag && container->get_tag() != tag)) {
            if (ov_err_is_error(find_parent(*item, parent)))
                return ov_err_pass(OV_HERE, nullptr);
            container = parent->find_container(tag);
            containerTag = &tag;
        }
        if (ov_err_is_error(visit(item, parent, container)))
            return ov_err_pass(OV_HERE, nullptr);
    }
    return OvErrC_ok;
}

// Every container is emptied and told how much it is about to list before anything is added,
// so that a list of a million objects and its id index take their room once instead of moving
// about twenty times while they double.
int OvDatabase::link_parents()
{
    struct Room {
        // What one container is about to list: the number of its members and the highest id among
        // them.
        int m_count = 0;
        int m_largestId = OvDBObject::kNoId;
    };
    try {
        m_impl->m_linksPending = false;
        // Comes before anything is emptied, so damaged links are refused while the containers
        // still stand as they were. The walks below also count on each parent being found.
        if (ov_err_is_error(check_parent_links()))
            return ov_err_pass(OV_HERE, nullptr);
        std::unordered_map<OvDBContainerBase*, Room> rooms;
        OvDBContainerBase* counted = nullptr;
        Room* room = nullptr;
        const int cleared =
            visit_parent_links([&](OvDBObject* item, OvDBObject*, OvDBContainerBase* container) {
                // Empties the lists inside the item's containers and leaves the containers
                // themselves, so the pointers gathered in rooms stay valid for the second walk.
                if (ov_err_is_error(item->clear_containers()))
                    return ov_err_pass(OV_HERE, nullptr);
                if (!container)
                    return int(OvErrC_ok);
                // Neighbouring items mostly share a container, so the map is asked only when it
                // changes. The pointer into the map may be kept, because an unordered_map does not
                // move its elements when it grows.
                if (container != counted) {
                    counted = container;
                    room = &rooms[container];
                }
                ++room->m_count;
                room->m_largestId = std::max(room->m_largestId, item->get_id());
                // The cast gives all returns of the lambda the one type that its deduction
                // demands.
                return int(OvErrC_ok);
            });
        if (ov_err_is_error(cleared))
            return ov_err_pass(OV_HERE, nullptr);
        for (const auto& [container, needed] : rooms)
            container->reserve(needed.m_count, needed.m_largestId);
        // Adds in index order, so each container lists its members in that order. An item whose
        // parent has no container for its tag is linked to the parent without being listed.
        const int linked = visit_parent_links(
            [this](OvDBObject* item, OvDBObject* parent, OvDBContainerBase* container) {
                if (!parent)
                    return int(OvErrC_ok);
                if (container && ov_err_is_error(container->add(item)))
                    return ov_err_pass(OV_HERE, nullptr);
                item->relink_parent(parent, this);
                return int(OvErrC_ok);
            });
        if (ov_err_is_error(linked))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The lists of the whole database are rebuilt, since the object has to leave its old container as
// well as enter the new one. It keeps its tags, so the new parent needs a container under the same
// tag to list it.
int OvDatabase::set_object_parent(OvDBObject* object, OvDBObject* parent)
{
    object->set_parent(parent, object->get_container_tag(), object->get_member_tag(), this);
    if (ov_err_is_error(link_parents()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

// --- Editing by id -------------------------------------------------------------------------

int OvDatabase::find_for_edit(int id, OvDBObject** object) const
{
    *object = nullptr;
    if (!m_impl->m_isLoaded)
        return ov_db_not_loaded(OV_HERE, get_complete_file());
    *object = get_object(id);
    // The database's own id is found as well, so its values can be edited in the same way.
    if (!*object)
        return ov_err_error(OvErrC_ObjectIdNotFound, OV_HERE,
                            "Could not edit - Object ID %d not found.", id);
    return OvErrC_ok;
}

int OvDatabase::begin_edit(int id, int owner)
{
    try {
        OvDBObject* object = nullptr;
        if (ov_err_is_error(find_for_edit(id, &object)))
            return ov_err_pass(OV_HERE, nullptr);
        // Read before the edit can change it and stored only once the edit has begun, for
        // cancel_edit to put back.
        const OvUpdateStamp stamp = object->get_last_update();
        if (ov_err_is_error(object->begin_edit(owner)))
            return ov_err_pass(OV_HERE, nullptr);
        m_impl->m_stampsBeforeEdit[id] = stamp;
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

int OvDatabase::commit_edit(int id, const std::string& transactionName)
{
    try {
        OvDBObject* object = nullptr;
        if (ov_err_is_error(find_for_edit(id, &object)))
            return ov_err_pass(OV_HERE, nullptr);
        // Whatever changed since the edit began: the edited object, what was changed through it
        // while it was edited (a parent's variable) and what its trigger script changes.
        const OvUpdateStamp before = object->get_edit_start();
        // Runs while the edit is still open, so what the trigger changes in the object belongs to
        // the same edit. If it fails, the edit stays open.
        if (ov_err_is_error(object->run_trigger(kEditEvent)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(object->commit_edit()))
            return ov_err_pass(OV_HERE, nullptr);
        m_impl->m_stampsBeforeEdit.erase(id);
        // Twice: values computed in the first pass feed the variables that refer to them.
        if (ov_err_is_error(update_variables_of(changed_after(before), 2)))
            return ov_err_pass(OV_HERE, nullptr);
        if (!transactionName.empty() && ov_err_is_error(commit(transactionName)))
            return ov_err_pass(OV_HERE, nullptr);
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        return ov_db_out_of_memory(__FILE__, __LINE__); // the changes wait for the next commit
    }
    return OvErrC_ok;
}

int OvDatabase::cancel_edit(int id)
{
    try {
        OvDBObject* object = nullptr;
        if (ov_err_is_error(find_for_edit(id, &object)))
            return ov_err_pass(OV_HERE, nullptr);
        // The backup restores the object alone: what was changed through it stays changed.
        const OvUpdateStamp before = object->get_edit_start();
        if (ov_err_is_error(object->cancel_edit()))
            return ov_err_pass(OV_HERE, nullptr);
        // Comes before the stamp is set back below, because computing the variables can stamp the
        // object again.
        if (ov_err_is_error(update_variables_of(changed_after(before), 1)))
            return ov_err_pass(OV_HERE, nullptr);
        // What the files hold of the object is what it holds again, unless a write took it in
        // its edit: then the next write must take it as restored.
        Impl& d = *m_impl;
        const auto found = d.m_stampsBeforeEdit.find(id);
        // An edit begun on the object itself and not through begin_edit has no stamp stored here,
        // and the object then keeps its new one.
        if (found != d.m_stampsBeforeEdit.end()) {
            // Say the edit began at 100. With both last writes at 80, the files still hold the
            // restored values, so the old stamp returns and the object reads as unchanged. With a
            // partial write at 110, the files hold values from within the edit, so the new stamp
            // stays and the next write takes the object.
            if (d.m_lastPartialWrite <= before && d.m_lastFullWrite <= before) {
                // Its stamp then no longer shows that its values changed again: it is told as
                // an undo's objects are.
                object->set_last_update(found->second);
                ov_db_read_in_place();
                note_read_in_place(id);
            }
            d.m_stampsBeforeEdit.erase(found);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// What changed after the stamp, the database object standing for every object when it did.
std::vector<OvDBObject*> OvDatabase::changed_after(OvUpdateStamp stamp)
{
    // The database alone in the list tells update_variables_of to compute everything.
    if (is_updated_since(stamp))
        return {this};
    std::vector<OvDBObject*> changed;
    if (tracked_changes(stamp, false, changed))
        return changed;
    const OvPtrArrayIndex<OvDBObject>& objects = m_impl->m_object;
    for (int i = 0; i < objects.length(); ++i)
        if (objects[i]->is_updated_since(stamp))
            changed.push_back(objects[i]);
    return changed;
}

// A variable's text refers to variables of its own object and its ancestors alone, its
// expressions run in a bare script engine that cannot reach the database, and a system value is
// the object's own. So only the variables of the changed objects and of their descendants can
// have changed, and when no changed object has child containers, only the changed objects'.
// Computing them can still change an ancestor: referring to its auto variable counts that up.
// Its other variables, and those of its other descendants, may then show the old count, so
// every object is computed again.
int OvDatabase::update_variables_of(std::vector<OvDBObject*> objects, int passes)
{
    try {
        bool everything =
            std::any_of(objects.begin(), objects.end(), [this](const OvDBObject* object) {
                return object == this || object->has_containers();
            });
        // Puts them into index order, which the binary search in changed_beyond needs. The list
        // came by value, so the caller's own is not disturbed.
        std::sort(objects.begin(), objects.end(), [](const OvDBObject* a, const OvDBObject* b) {
            return a->get_store_order() < b->get_store_order();
        });
        for (int pass = 0; pass < passes; ++pass) {
            if (everything) {
                if (ov_err_is_error(update_all_variables()))
                    return ov_err_pass(OV_HERE, nullptr);
                continue;
            }
            // A mark of this pass's beginning: whatever is stamped while the pass runs compares as
            // later than it.
            const OvUpdateStamp start = OvUpdateCounter::get_main_counter(true);
            for (OvDBObject* object : objects)
                if (object->get_state() != kStateDeleted &&
                    ov_err_is_error(object->update_variables()))
                    return ov_err_pass(OV_HERE, nullptr);
            // Computing reached an object outside the list, so its other variables and its
            // descendants may be out of date. The derived data waits for the full pass that
            // follows.
            if (changed_beyond(objects, start)) {
                everything = true;
                // Makes sure a full pass comes after this one. Of two passes, a finding in the
                // first leaves the count at 2, as the second will cover everything; a finding in
                // the second raises it to 3.
                passes = std::max(passes, pass + 2);
                continue;
            }
            if (ov_err_is_error(update_derived_data()))
                return ov_err_pass(OV_HERE, nullptr);
        }
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

// The objects are in index order. Mostly nothing at all was stamped after the stamp.
bool OvDatabase::changed_beyond(const std::vector<OvDBObject*>& objects, OvUpdateStamp stamp)
{
    if (OvUpdateCounter::get_main_counter(false) == stamp)
        return false;
    const auto earlier = [](const OvDBObject* a, const OvDBObject* b) {
        return a->get_store_order() < b->get_store_order();
    };
    // The search matches by place and not by address: an object counts as in the list if neither
    // order is lower than the other.
    for (const OvDBObject* changed : changed_after(stamp))
        if (!std::binary_search(objects.begin(), objects.end(), changed, earlier))
            return true;
    return false;
}

int OvDatabase::begin_spec_edit(int id, int owner)
{
    if (ov_err_is_error(begin_edit(id, owner)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

} // namespace Orvalin
