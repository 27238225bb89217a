#pragma once

#include "ovdbobject.h"
#include "ovthread.h"
#include "ovupdatecounter.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Orvalin {

class OvDBActionManager;
class OvFileWindow;
class OvWholeFile;
class OvDBChecker;
class OvDBContainerBase;
class OvDBReadAhead;
class OvDBScript;
class OvObjectSpec;
class OvObjectSpecChild;
class OvQuery;
class OvQuerySpecLookup;

// The in-memory database of one file. It owns every stored object, in insertion order and
// keyed by id, and is itself a stored object: the database object, id 0, the root of the object
// tree, whose containers "OS" and "QU" list the object specifications and the stored queries.
// It keeps the names of its files, the transaction index and the consistency checker, and
// carries a background thread that nothing in the program starts.
//
// Items: item 0 is the database object, item i the stored object at position i - 1 of the
// insertion order. A removed object leaves a tombstone (a plain OvDBObject with state 'D')
// under its id at the end of that order, so an id is never handed out twice in one file.
//
// Everything runs on the GUI thread except body(), which only waits and calls
// background_task() (whose override keeps off the error service as body does), and the
// recalculation-request flag, which lives under its own lock.
class OvDatabase : public virtual OvDBObject, public OvThread
{
public:
    static constexpr const char* kName = "OvDatabase";

    // The database object's id, not the thread's.
    using OvDBObject::get_id;

    explicit OvDatabase(const std::string& appType = std::string());
    // An unloaded database with the other's settings, file names and transaction index, and
    // none of its objects.
    OvDatabase(const OvDatabase& other);
    OvDatabase& operator=(const OvDatabase& other);
    // Stops a running background thread before anything is freed.
    ~OvDatabase() override;

    // The database objects, the stored objects pair by pair in insertion order (each through
    // its own class's is_equal), the specifications, the queries, the file names and settings,
    // and the transaction index.
    bool operator==(const OvDatabase& other) const;

    // The database object.
    std::ostream& dump(std::ostream& out, int indent) const override;
    int serialise(std::istream* in, std::ostream* out, const std::string& prefix) override;
    void register_class() override;
    bool uses_object_specs() const override;
    // "DB".
    const std::string& get_container_tag() const override;

    // The background loop: waits on the wake-up condition (at most 10 s at a time) and calls
    // background_task after each wake-up, until a stop is requested or the task fails. The loop
    // itself never touches the error service, which is not thread-safe: it tells a failure of
    // the task, a value or a thrown error, by the value alone, which becomes its result. An
    // override of background_task runs on this thread and must keep that rule.
    int body() override;
    void wake() override;

    // Hooks and factories for derived databases. The bases succeed and do nothing, except the
    // factories: create_query answers a new empty query, create_database a new database of
    // that type, each owned by the caller.
    // spare_hook may make a missing member child under the parent and name it in *child,
    // which the caller has cleared; the child then belongs to the database.
    virtual int spare_hook(OvDBObject* parent, const std::string& memberTag, int specId,
                           OvDBObject** child);
    virtual int object_spec_changed(OvObjectSpec* spec);
    virtual int update_derived_data();
    // Runs on the background thread: an override must not touch the error service either (raise,
    // pass or test a value through it), and answers a failure as a value of its own making.
    virtual int background_task();
    virtual OvQuery* create_query();
    virtual OvDatabase* create_database(const std::string& appType);
    // After a file was read, created or reloaded: resolves every specification, applies them
    // all and parses every query; with seriousOnly only failures of severity 3 and above stop
    // it.
    virtual int post_load(bool seriousOnly);
    // Binds an object to the specification with that id, else to its own, else (when it has
    // none) to "Default", and its member children to the specifications their parent's child
    // definitions name. Objects that use no specifications are left alone. An object whose own
    // specification is gone is bound to "Default" and told of in a severity-1 message.
    virtual int apply_spec(OvDBObject* object, int specId);

    // Every member back to its start value; the stored objects are deleted.
    int init(bool resetObjectPart);
    // Deletes the side files of a writable file, releases its lock, empties the database and
    // forgets the file's names; the settings, the transaction index and the database object stay.
    int close();
    // The same, the stored objects kept out of sight until the database goes, or the process
    // ends: a program that quits does not wait for a million objects to be freed one by one.
    // The database reads as closed and empty.
    int close_leaving_objects();
    static int create_instance(OvObject** out, const OvObject* from);

    OvDBChecker* get_checker();
    bool can_undo() const;
    bool can_redo() const;
    // Not owned.
    OvDBActionManager* get_action_manager() const;
    void set_action_manager(OvDBActionManager* actionManager);

    // Ids, items and the database-wide attributes.
    // Hands out the next id and stamps the database object.
    int allocate_id();
    int get_next_id() const;
    int get_item_count() const;
    // i must lie in 0 .. get_item_count() - 1.
    OvDBObject* item_at(int i) const;
    // A walk over every item asks for the memory of one some places after i while it looks at
    // i: a walk over a million objects otherwise waits on each one's memory in turn. An index of
    // the stored objects alone, one less, serves as well.
    void prefetch_after(int i) const;
    const std::string& get_comment() const;
    // Not stamped: a comment alone does not make the database modified.
    void set_comment(const std::string& comment);
    int get_backup_count() const;
    void set_backup_count(int count);
    const std::string& get_app_type() const;
    int get_database_file_version() const;
    const std::string& get_complete_file() const;
    bool is_loaded() const;
    // The newest stamp of the database object and every stored object. It hides the
    // database object's own stamp, which OvDBObject::get_last_update still answers.
    OvUpdateStamp get_last_update() const;
    void set_last_structure_change(OvDBObject* object);
    OvUpdateStamp get_last_structure_change() const;

    // File names and side files.
    void set_file_names(const std::string& completeFile);
    // With an empty name, the open file's journal.
    bool partial_file_exists(const std::string& completeFile) const;
    int check_leftover_files(bool keepJournal, bool deleteFiles);

    // Commit and the change test. A commit of a database without a file writes nothing.
    int commit(const std::string& transactionName);
    // The database object or a stored object (tombstones included) changed after the stamp.
    bool changed_since(OvUpdateStamp stamp) const;
    bool is_modified() const;
    // A stamp that moves with every change of the database, for what is kept while nothing
    // changes: the change counter, except that saves which changed nothing leave the stamp as it
    // stood before them (their check moves the counter with the objects it makes from the file).
    OvUpdateStamp get_change_key() const;
    // The ids of the stored objects read anew from a block after the counter value (by an undo,
    // a redo or a journal's replay) or given back their stamps by a cancelled edit, which keep
    // their stamps though their values may have changed; repeats allowed. False when they are no
    // longer known that far back (the last few thousand are, and none from before the last open):
    // then any object may have changed.
    bool read_in_place_since(OvUpdateStamp since, std::vector<int>& ids) const;
    // The stored objects (tombstones included) stamped after the counter value, in index order.
    // False when the changes are not tracked that far back or most objects changed: then any
    // object may have.
    bool changed_objects_since(OvUpdateStamp since, std::vector<OvDBObject*>& changed) const;

    // The database stream and the journal (ovdatabasefile.cpp).
    // A complete stream (since 0: the header, the database object and every live object) or a
    // journal batch: what changed after since, tombstones included, under a new undo step when
    // the name is not empty and since is 1 or more.
    int write_objects(std::ostream& out, OvUpdateStamp since, bool writeHeader,
                      const std::string& transactionName);
    // Applies a stream on top of what the database holds. In journal mode the batches of undone
    // and discarded steps (with skipBeforeLastSave also those the complete file holds) are left
    // out, and a batch cut short by an interrupted write is dropped with a warning.
    int read_objects(std::istream& in, bool journalMode, bool skipBeforeLastSave);
    // Appends one batch to the journal and makes it durable, whether or not anything changed.
    int write_partial(const std::string& transactionName);
    int load_partial(bool skipBeforeLastSave);
    // With a name, that file's journal, with its index and base copy, where partial_file_exists
    // looks for it (in the partial directory when one is set); with none, the open file's own
    // journal, its index kept.
    int discard_partial_file(const std::string& fileName);
    const std::string& get_partial_dir() const;
    // Takes effect when the file names are next derived.
    void set_partial_dir(const std::string& dir);

    // Editing by id: the object's own edit, bracketed by its edit trigger, the variable passes
    // and, given a name, the commit that makes the edit one undo step.
    using OvDBObject::begin_edit;
    using OvDBObject::cancel_edit;
    using OvDBObject::commit_edit;
    int begin_edit(int id, int owner);
    // A failing edit trigger leaves the object in its edit, so that it can still be cancelled.
    int commit_edit(int id, const std::string& transactionName);
    // The object back as the edit found it; unless a commit or save wrote the object meanwhile,
    // it also gets back the stamp it had, so that it does not read as changed.
    int cancel_edit(int id);
    int begin_spec_edit(int id, int owner);

    // Opening and creating (ovdatabaseopen.cpp). An empty file name gives an unnamed database
    // in memory, loaded and post-loaded. A loaded journal whose base copy is beside the file is
    // replayed in full on top of that copy, so a saved step undone before a crash stays undone.
    // A writable open and a named create hold the file's lock until close: while any opening,
    // in this process or another, holds it, they are refused with OvErrC_DatabaseOpenElsewhere.
    // A lock that no live run of the program holds is taken over (OvDBFileLock).
    // Neither a refused open nor a refused create changes a file of the refused one, or leaves
    // the database loaded or holding its names. A refused open leaves the database as it was
    // before the call: it reads into an empty store, and the objects held before are put back
    // (and dropped when it succeeds). A refused create keeps what the database holds.
    int open(const std::string& fileName, bool readOnly, bool createIfMissing,
             const std::string& templateFile, bool keepJournal, bool loadJournal,
             bool deleteLeftovers, const std::string& specFile, bool seriousOnly,
             bool skipLeftoverCheck);
    int open_file(const std::string& fileName, bool createIfMissing,
                  const std::string& templateFile, bool keepJournal, bool loadJournal,
                  bool deleteLeftovers, const std::string& specFile, bool seriousOnly);
    int open_read_only(const std::string& fileName, bool keepJournal, bool loadJournal,
                       const std::string& specFile, bool seriousOnly);
    // Writes a new file from what the database holds. Refuses while side files of an earlier
    // session lie under the name: whether to recover or delete them is the caller's choice.
    int create(const std::string& fileName, bool overwrite, const std::string& specFile,
               bool seriousOnly);

    // Saving (ovdatabasesave.cpp). The file on disk is at every instant either the previous
    // complete file or the new one, verified by reading it back before it takes the name.
    int save();
    // A piece of the text a save wrote, as it went to the new file: its length and its hash.
    struct WrittenPiece {
        size_t m_length;
        std::uint64_t m_hash;
    };
    // Where the check found an object's block in the file it read back.
    struct WrittenPlace {
        int m_id;
        std::int64_t m_offset;
        size_t m_length;
    };
    // The places the check found, in the order found; lost where memory ran out while noting
    // them, since only the history that begins at the save needs them.
    struct WrittenPlaces {
        std::vector<WrittenPlace> m_places;
        bool m_lost = false;
        void note(int id, std::int64_t offset, size_t length) noexcept;
    };
    // Reads the file back object by object and compares each with this database's object of
    // its id: directly where the class's comparison covers all it stores, else by their texts;
    // the file must be of that application type and hold every live object.
    int verify_written(const std::string& fileName, const std::string& appType);
    // Called with the name of each step a save has finished; a test installs one to stop the
    // process there.
    using SaveStepHook = void (*)(const char* step);
    static void set_save_step_hook(SaveStepHook hook);

    // Undo, redo and reload (ovdatabaseundo.cpp). An undo or a redo gives the objects of its
    // step the states a rebuild from the start file and the journal would, reading back only
    // their blocks, and changes nothing else: an object the step edited is read in place, one
    // it added or removed goes or comes back. When the files are no longer those this
    // database read and wrote, it rebuilds from them instead, as a reload does; pointers to
    // stored objects taken before a rebuild are invalid afterwards. A reload that fails leaves
    // the objects and the undo statuses as they were.
    int undo();
    int redo();
    int reload();
    // What a failed undo or redo left unlike the files, read again from them first.
    int reread_after_failed_step();

    // The object store. add_object owns the object from the call on, whatever fails: the
    // caller never deletes it. It gives the object and the member children it carries fresh
    // ids, hangs it under its parent (top level without one), applies its specification and
    // commits when given a transaction text.
    int add_object(OvDBObject* object, OvDBObject* parent, const std::string& containerTag,
                   const std::string& memberTag, int specId, const std::string& transactionText);
    int add_query(OvQuery* query);
    int add_object_spec(OvObjectSpec* spec);
    // Takes back the top-level object that add_object added last, without a tombstone, as if it
    // had never been added: its id is handed out again and the database object gets back its
    // stamp, so that a database unchanged before the addition reads as unchanged. Only while the
    // object has no children and nothing else was added, changed, committed or saved since;
    // false otherwise, and the caller removes the object as any other (delete_object).
    bool withdraw_added(int id);
    // Takes the object and its live descendants out, leaving a tombstone for each, and hands
    // the object back with its descendants as member children. The subtree goes whole or not
    // at all: when any of its objects is being edited, the removal is refused with the lock's
    // error and nothing changes. *removed is set once the object has left the object index;
    // from then on it is the caller's, whatever fails later (a refusing removal hook, told
    // once the whole subtree is out).
    int remove_object(int id, OvDBObject** removed, bool updateVariables);
    int delete_object(int id, const std::string& transactionText);
    // Refuses an id that is not a query's.
    int delete_query(int id);
    // The trimmed, non-empty values of every item's own variable of that name, each once, in
    // order of first appearance.
    int get_distinct_values(const std::string& variableName, std::vector<std::string>& values);

    // The background thread and the recalculation request.
    int start_thread(int priority);
    // Stops and joins a running thread; returns at once when none runs.
    int stop_thread();
    int wake_thread();
    void request_recalculate();
    // Answers the flag and clears it.
    bool take_recalculate_request();

    // Database-wide passes; each stops at its first failure.
    int recalculate_all();
    int update_all_variables();
    int parse_all_queries(bool seriousOnly);
    // The next script, after the script after (from the start when null or not found), whose
    // last run failed: the specifications' scripts, then the other stored objects', then the
    // database object's. *specId or *objectId tells whose it is; the other stays -1.
    OvDBScript* find_next_script_error(const OvDBScript* after, int* objectId, int* specId);

    // Resolution and application of the specifications (ovdatabasespecs.cpp).
    // Parses the specification anew, merges what it inherits (its bases resolved first) and
    // binds its child definitions to the specifications they name. A missing name or a cycle
    // of inheritance is a severity-1 message; failingLine receives the line of a failing
    // statement or child definition, -1 after a success.
    int resolve_spec(OvObjectSpec* spec, int* failingLine = nullptr);
    // Every specification in order; with seriousOnly lesser failures stay recorded and the
    // walk goes on.
    int resolve_specs(bool seriousOnly);
    // Adds "Default" and "TopLevel" when they are missing.
    int create_default_specs();
    // After any change of the specifications: generates the missing ones, binds every item to
    // its specification, updates all variables and makes the checker's next run cover all.
    int apply_specs();
    int reapply_specs();
    // The named specification (unless baseOnly) and every one that inherits it, directly or
    // not, each once; nothing for a name no specification has.
    void get_derived_spec_names(const std::string& specName, OvPtrArray<std::string>& names,
                                bool withBaseOnly, bool withDefunct) const;
    // Restores the specification being edited from its backup, resolves it and applies all.
    int cancel_spec_edit(int specId);
    int delete_spec(int specId);

    // Specification files: blocks "{name" ... "}" of specifications and "<name" ... ">" of
    // queries. Reading adds what is new and replaces the text of what exists, runs no trigger
    // script, and commits all of it as one undo step; it neither resolves nor applies.
    int read_spec_file(const std::string& fileName);
    // Every specification, then every query; a text the block form cannot carry is refused and
    // the file is left as it was.
    int export_specs(const std::string& fileName);
    // Reads the file into a scratch database holding copies of the specifications and
    // post-loads it; this database does not change.
    int check_spec_file(const std::string& fileName);
    int import_spec_file(const std::string& fileName);

    // Specifications and queries by position and by exact name.
    int get_object_spec_count() const;
    OvObjectSpec* get_object_spec_at(int index) const;
    OvObjectSpec* find_object_spec(const std::string& name) const;
    bool is_object_spec_used(int specId) const;
    // Appends the names of the specifications that inherit the name or name it for a child,
    // joined by ", "; true when names is not empty afterwards.
    bool get_spec_references(const std::string& specName, std::string& names) const;
    int get_query_count() const;
    OvQuery* get_query_at(int index) const;
    OvQuery* find_query(const std::string& name) const;

    // Lookup by id: the database object for its own id, tombstones included.
    OvDBObject* get_object(int id) const;
    OvQuery* get_query(int id) const;
    OvObjectSpec* get_object_spec(int id) const;
    OvDBObject* get_parent(int id) const;
    OvDBContainerBase* get_parent_container(int id) const;
    bool is_descendant_of(int id, int ancestorId) const;
    // The same specification, or the second directly inherits the first's name.
    bool is_spec_based_on(int baseSpecId, int specId) const;
    bool has_array_children(int id) const;
    OvObjectSpec* get_spec_for_object(const OvDBObject* object) const;
    bool is_mandatory_child(int id) const;

    // A free-standing deep copy, owned by the caller, that keeps the ids of what it copies and
    // carries every live descendant as a member child of its copied parent; null for an id
    // the object index does not hold. On failure *out may hold a partial copy to delete.
    int extract_object(int id, OvDBObject** out);
    // Refills every container and parent pointer from the stored parent ids; a live object's
    // parent that is missing or deleted, or parent links that form a cycle, fail it.
    int link_parents();
    int set_object_parent(OvDBObject* object, OvDBObject* parent);

private:
    // write_objects, where a batch without a new step can name the step it joins.
    int write_stream(std::ostream& out, OvUpdateStamp since, bool writeHeader,
                     const std::string& transactionName, const std::string& joinedLabel);
    // Reads a complete file or the journal into the database; a failure carries the user
    // message "<path> contains invalid data.". A read that a journal's replay follows leaves
    // the parents to be linked after it.
    int read_file(const std::string& path, bool journalMode, bool skipBeforeLastSave,
                  bool linkParents, const OvWholeFile* journal = nullptr);
    // Reads the journal, checked on the descriptor read, and then the index; journal stays
    // empty when there is none.
    int read_journal(std::unique_ptr<OvWholeFile>& journal);
    // Replays the journal's text read by read_journal.
    int replay_journal(const OvWholeFile& journal, bool skipBeforeLastSave);
    // Whether the journal lacks the batch of a step its index holds as done or undone, or ends
    // with the line of such a step's own batch: it was cut short after the index recorded them,
    // which no interrupted write does.
    bool journal_cut_short(std::string_view journal) const;
    // The journal or the index when it is no longer the file this database wrote (or there is
    // a file where it wrote none); empty while both are its own.
    std::string side_file_not_own() const;
    // After a save that found them not its own: the journal, index and base copy go aside, and
    // the journal starts again from the file just saved.
    int restart_journal();
    // read_objects on a stream's whole text, or a file's: the blocks of the database's own
    // files are noted in the history when it is kept, and give the objects they add their
    // places.
    int read_text(std::string_view text, bool journalMode, bool skipBeforeLastSave, bool fromFile,
                  bool linkParents);
    // read_file for a complete file, read a part at a time, each part ending with a whole entry.
    int read_file_in_parts(OvFileWindow& file, bool linkParents);
    // What a read carries from one part of a text to the next.
    struct TextReading;
    TextReading start_reading(bool journalMode, bool skipBeforeLastSave, bool fromFile) const;
    // Checks the text's first line, the header, and tells where the rest begins; readOn is
    // false for a journal whose first batch was cut short, which holds nothing to read.
    int read_header(std::string_view text, bool journalMode, bool& readOn, size_t& restOffset);
    // Reads the entries of a part of a text that begins at offset in its file.
    int read_part(std::string_view text, std::int64_t offset, TextReading& reading);
    // After the last part: the database object's own attributes, the ids and the parents.
    int finish_reading(TextReading& reading, bool linkParents);
    // Where a block of a file stands: its offset and length, whether in the journal and under
    // which step, and whether the history notes it.
    struct BlockOrigin {
        std::int64_t m_offset = 0;
        size_t m_length = 0;
        bool m_inJournal = false;
        int m_step = -1;
        bool m_noted = false;
        std::int64_t place() const;
    };
    void note_block(const BlockOrigin& origin, int id, bool tombstone);
    // After the batch was appended to the journal at offset, under the step (-1 none).
    void note_batch(std::string_view batch, std::int64_t offset, int step);
    // Names the files of the file opened or created, forgetting what belonged to the last one.
    void take_file_name(const std::string& fileName);
    // What an open or a create changes in the database, put back when the call is refused.
    class Rollback;
    // The file a rebuild starts from: the base copy, or the complete file before there is one.
    const std::string& start_file() const;
    // A journal, index or base copy that this opening did not load goes out of the way before
    // the first write, so that nothing new is mixed with it.
    int set_aside_ignored_journal();
    // The complete save; create's own save takes no base copy, since a file it overwrites
    // is not this database's.
    int save_file(bool mayTakeBaseCopy);
    // Verifies the written new file, which is to hold the pieces, and, before it takes the
    // name, keeps the previous one.
    int keep_previous_file(const std::string& newFile, const std::vector<WrittenPiece>& pieces,
                           bool mayTakeBaseCopy, WrittenPlaces* places);
    // The file, read back a part at a time, is the pieces one after the other and holds this
    // database as compare_written finds it; the place of each object block read goes to places
    // when given.
    int check_written_parts(const std::string& fileName, OvFileWindow& file,
                            const std::vector<WrittenPiece>& pieces, WrittenPlaces* places) const;
    // The database stream text, as the file of that name holds it, against this database; with
    // blocksAreOwn each object's block is the text this database wrote for it.
    int compare_written(const std::string& fileName, std::string_view text,
                        const std::string& appType, bool blocksAreOwn) const;
    // The same for whole top-level entries of the text, after its header: the ids of the held
    // objects found go to seen; held_all_seen then tells whether every live one was. With
    // places, the text begins at offset in its file, and each object block's place goes there
    // (an id of kNoId for a block the history could not name).
    int compare_blocks(const std::string& fileName, std::string_view text,
                       const std::string& appType, bool blocksAreOwn, std::vector<int>& seen,
                       OvDBReadAhead* ahead, std::int64_t offset = 0,
                       WrittenPlaces* places = nullptr) const;
    // After a save that began the journal anew from the file just written: the history begins
    // with that file, where the check found each object, as an open of it would; it stays
    // cleared unless every object's place is known.
    void begin_history_from_saved(const WrittenPlaces& places);
    int held_all_seen(std::vector<int>& seen) const;
    int rotate_backups();
    int change_step(bool undo);
    // Undo and redo while the files are those the history was made from (ovdatabaseundo.cpp).
    struct StepTarget;
    int apply_step(int step, bool& changing);
    bool read_step_targets(int step, std::vector<StepTarget>& targets) const;
    bool apply_database_target(StepTarget& target);
    OvDBObject* apply_target(StepTarget& target, bool& moved);
    // Out of the object index and its parent's container, kept or deleted.
    void take_from_index(OvDBObject* object);
    void drop_from_index(OvDBObject* object);
    int relink_object(OvDBObject* object);
    // The variables of the objects, in index order, in as many passes, then the derived data.
    // An object with child containers, or the database object, concerns every object: then all
    // are computed, as they are once a pass changed an object beyond the given ones.
    int update_variables_of(std::vector<OvDBObject*> objects, int passes);
    std::vector<OvDBObject*> changed_after(OvUpdateStamp stamp);
    // Whether an object that is not one of them (in index order) changed after the stamp.
    bool changed_beyond(const std::vector<OvDBObject*>& objects, OvUpdateStamp stamp);
    // One "O:" entry of a stream; the database object's block is kept for the end of the read.
    // The object is the block's, read already, or null to read it from the block.
    int apply_object_entry(std::string_view block, std::unique_ptr<OvObject> object,
                           const BlockOrigin* origin, int& nextId, std::string& databaseText);
    // The object to edit by id, or the refusal.
    int find_for_edit(int id, OvDBObject** object) const;
    // An object bound to "Default" because its own specification is gone; apply_specs tells
    // what it collected in one message at its end.
    void report_missing_spec(const OvDBObject* object);
    void report_collected_missing_specs();
    // The first of the object's members under the child definition's tag whose specification
    // is not based on the child's, which applying the object's specification binds anew.
    const OvDBObject* first_member_to_bind(const OvDBObject& object,
                                           const OvObjectSpecChild& child) const;
    // Installed on the modules that cannot know this class.
    static void install_hooks();
    static void structure_changed(OvDatabase* database, OvUpdateStamp stamp);
    // Every addition to the object index goes through here, so that the index order and the
    // changed objects stay known.
    void take_into_index(OvDBObject* object, int id);
    // At the place given, among the others by theirs.
    void place_into_index(OvDBObject* object, int id, std::int64_t place);
    // Where an object of that place stands in the object index: after those of places up to it.
    int position_in_index(std::int64_t place) const;
    // The stored objects changed after the stamp, in index order (only the first with
    // firstOnly). False when the changes tracked do not reach back that far: the caller then
    // visits every object.
    bool tracked_changes(OvUpdateStamp since, bool firstOnly,
                         std::vector<OvDBObject*>& changed) const;
    // After a journal write: keeps tracking only what changed since the last full write, or
    // starts afresh when nearly everything changed.
    void prune_tracked_changes();
    // Tracks afresh from the main counter's present value, which no object's stamp exceeds.
    void restart_tracked_changes();
    // After an object was given a block's values where it stands, without a stamp, or a new
    // object took the stamp of the one it replaced.
    void note_read_in_place(int id);
    static const OvQuerySpecLookup* spec_lookup_of(OvDatabase* database);

    // The database object, or the parent, marked updated as the last change of the tree.
    void mark_structure_change(OvDBObject* holder);
    // The live children of every object, in insertion order, gathered in one pass.
    struct ChildMap;
    void gather_children(ChildMap& children) const;
    // The object and its live descendants, each before its children, siblings in insertion
    // order.
    int collect_subtree(OvDBObject* object, const ChildMap& children,
                        std::vector<OvDBObject*>& subtree) const;
    // Begins the edit of every object or of none: an object being edited refuses before any
    // lock is taken, and a later failure gives back the locks taken.
    int lock_subtree(const std::vector<OvDBObject*>& subtree);
    int remove_subtree(const std::vector<OvDBObject*>& subtree, OvDBObject** removed);
    int extract_subtree(const OvDBObject* object, OvDBObject** out, const ChildMap& children,
                        int depth) const;
    // Takes an object whose specification failed out again with the members added beneath it.
    void discard_added(OvDBObject* object);
    // The rule of the parent links that an open holds a file to (link_parents), and a save
    // what it writes: every live object's parent is a live object, and no chain of parents
    // closes a cycle.
    int check_parent_links() const;
    int find_parent(const OvDBObject& object, OvDBObject*& parent) const;
    // Hands visit every object in store order with its parent and the container that lists it,
    // both null for an object without a live parent (the container alone for a tag the parent
    // lacks); the pair is found once for each run of objects that share it.
    template <class Visit> int visit_parent_links(Visit visit);
    OvDBScript* scan_script_errors(const OvDBScript* after, bool& afterMet, int* objectId,
                                   int* specId);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The whole database as a complete stream; the write's error value is dropped.
std::ostream& operator<<(std::ostream& out, OvDatabase& database);
// Reads a complete stream into the database; the read's error value is dropped.
std::istream& operator>>(std::istream& in, OvDatabase& database);

} // namespace Orvalin
