#pragma once

// The private record of OvDatabase, shared by the sources that implement its operations.

#include "ovcondvar.h"
#include "ovdatabase.h"
#include "ovdbchecker.h"
#include "ovdbconstants.h"
#include "ovdbcontainer.h"
#include "ovdbfilelock.h"
#include "ovdbfilenames.h"
#include "ovdbhistory.h"
#include "ovdbindex.h"
#include "ovdbspeclookup.h"
#include "ovdurablewrite.h"
#include "overrdetails.h"
#include "ovmemoryroom.h"
#include "ovmutex.h"
#include "ovobjectspec.h"
#include "ovptrarrayindex.h"
#include "ovquery.h"

#include <limits>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvalin {

// The refusals every part of the database raises alike.
inline int ov_db_not_loaded(OvErrHere location, const std::string& completeFile)
{
    return ov_err_error(OvErrC_DatabaseNotLoaded, location, "Database file %s not loaded.",
                        completeFile.c_str());
}

inline int ov_db_read_only(OvErrHere location)
{
    return ov_err_error(OvErrC_DatabaseReadOnly, location, "This database was opened read-only.");
}

// An operation that ran out of memory: its failure, by default with the message a commit, an
// undo, a redo or a save gives, as for a file too large to open; fmt may name one text. Raised
// as every error is where memory is short: whole, or in the room kept for it, or without its
// text, or, where not even that can be made, as its value alone.
inline int ov_db_out_of_memory(const char* file, int line,
                               const char* fmt = "The system has run out of memory.",
                               const char* text = "")
{
    return ov_err_message(OvErrC_OutOfMemory, OvErrHere{file, line}, fmt, text);
}

// The last complete write of a database whose files replay what memory holds but whose complete
// file does not (after a journal replay, an undo or a redo): older than every stamp, so that the
// database counts as modified until it is saved, while no object waits for the journal.
// Where the last whole top-level entry of a part of a file ends, for the readers that take a
// file a part at a time (ovdatabasefile.cpp).
size_t ov_db_whole_entries_end(std::string_view text, bool& cut);

inline constexpr OvUpdateStamp OvDB_NoFullWrite = std::numeric_limits<OvUpdateStamp>::min();

// After a block was read into a stored object where it stands (an undo, a redo, a journal's
// replay). The object takes no stamp, since memory is then what the files hold; the main counter
// still moves, so that whatever was derived from the objects as of a counter value is derived
// again. Every other change of an object's values goes through its setters, edits or assignment,
// which stamp it.
inline void ov_db_read_in_place()
{
    OvUpdateCounter::get_main_counter(true);
}

// The undo step of a specification file's import.
inline constexpr char OvDB_ImportSpecFileStep[] = "Import spec file";

struct OvDatabase::ChildMap {
    std::unordered_map<int, std::vector<OvDBObject*>> m_children; // by parent id
};

struct OvDatabase::Impl {
    explicit Impl(const OvDatabase& database) : m_specLookup(database) {}

    // Of the objects in m_object; declared first, so that it outlives the objects that write
    // to it.
    OvDBChangeLog m_changes;
    // The objects read in place, by the main counter after each reading, oldest first; those up
    // to the floor are forgotten.
    std::vector<std::pair<OvUpdateStamp, int>> m_readInPlace;
    OvUpdateStamp m_readInPlaceFloor = 0;
    // Owns every stored object, keyed by id, in the order of their places (store orders): the
    // order a rebuild from the files gives them.
    OvPtrArrayIndex<OvDBObject> m_object{true};
    // The objects of a file closed by close_leaving_objects, owned until the database goes.
    OvPtrArrayIndex<OvDBObject> m_leftObjects{true};
    OvDBContainer<OvObjectSpec> m_objectSpec{OvDB_ObjectSpecTag};
    OvDBContainer<OvQuery> m_query{OvDB_QueryTag};
    int m_uniqueId = 0;
    OvUpdateStamp m_lastFullWrite = 0;
    OvUpdateStamp m_lastPartialWrite = 0;
    // The counter before and after the saves that changed nothing since the last change; no
    // counter stands at -1.
    OvUpdateStamp m_quietFrom = 0;
    OvUpdateStamp m_quietTo = -1;
    bool m_firstPartialWrite = true;
    // Where the batch that an interrupted write cut short at the journal's end begins (-1 for
    // none): the next append cuts it off first, so that it never becomes whole.
    std::int64_t m_journalTornFrom = -1;
    // A failed undo or redo whose taking back failed too (memory ran out again): memory or the
    // index may differ from what the files say the step did. Both are read again from the files
    // before anything changes, and nothing changes until that succeeds.
    bool m_mustReread = false;
    // The journal as this database read or appended to it last: appends go to that file alone.
    OvKnownFile m_journal;
    OvUpdateStamp m_lastStructureChange = 0;
    std::int64_t m_additions = 0; // to m_object in this session: the place after the files'
    // While a block of a file is applied: its place, which an object it adds to m_object takes.
    std::int64_t m_entryPlace = OvDBHistory::kNoPlace;
    // Where the objects' texts stand in the start file and the journal, for undo and redo.
    OvDBHistory m_history;
    // The complete file, journal, partial directory, base copy and transaction index.
    OvDBFileNames m_fileNames;
    bool m_readOnly = false;
    bool m_isLoaded = false;
    bool m_isResolved = false;
    int m_backupCount = 0;
    bool m_backupSaved = false; // for the file open now
    // The file was opened or created for writing: close cleans its side files.
    bool m_ownsSideFiles = false;
    // A journal, index or base copy lies under the file's name that this opening did not load.
    bool m_journalFilesIgnored = false;
    // While create builds the new file, commits go into that file rather than a journal.
    bool m_journalSuspended = false;
    // A file read waits for its journal before the objects' parents are linked: one pass
    // links what both give.
    bool m_linksPending = false;
    // Held from a writable open or a named create to close: no other opening of the file, in
    // this process or another, writes it meanwhile.
    OvDBFileLock m_lock;
    std::string m_appType;
    int m_databaseFileVersion = 0;
    std::string m_comment;
    OvDBIndex m_dbIndex;
    OvDBChecker m_checker;
    OvCondVar m_condVar;
    bool m_recalcRequested = false; // under m_mutex: the tools window's timer polls it
    OvMutex m_mutex;
    OvDBActionManager* m_actionMgr = nullptr; // not owned
    OvDBSpecLookup m_specLookup;
    // Set while a specification file is read: what it adds runs no trigger script.
    bool m_triggersSuspended = false;
    // Objects bound to "Default" because their own specification is gone. While apply_specs
    // collects them they are told in one message at its end; otherwise each at once.
    struct MissingSpecs {
        bool m_collecting = false;
        int m_count = 0;
        int m_objectId = -1; // the first one met
        int m_specId = -1;
    };
    MissingSpecs m_missingSpecs;
    // The last top-level addition and how the database stood before it, for withdraw_added.
    struct Addition {
        int m_id = kNoId;
        int m_objects = 0; // in m_object before
        int m_uniqueId = 0;
        std::int64_t m_additions = 0;
        OvUpdateStamp m_before = 0; // the main counter
        OvUpdateStamp m_databaseStamp = 0;
        OvUpdateStamp m_databaseStampAfter = 0;
        OvUpdateStamp m_structureChange = 0;
    };
    Addition m_lastAddition;
    // The stamps of the objects in an edit begun by id, as the edit found them.
    std::unordered_map<int, OvUpdateStamp> m_stampsBeforeEdit;
};

} // namespace Orvalin
