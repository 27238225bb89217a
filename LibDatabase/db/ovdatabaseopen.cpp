#include "fileutils.h"
#include "ovdatabase.h"
#include "ovdatabase_p.h"
#include "overrdetails.h"
#include "ovwholefile.h"
#include "textutils.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <unistd.h>

namespace Orvalin {

namespace {

int already_loaded(OvErrHere location, const std::string& completeFile)
{
    return ov_err_error(OvErrC_DatabaseAlreadyLoaded, location, "Database file %s already loaded.",
                        completeFile.c_str());
}

// Only a regular file is read as a database, however it is reached: opened to be read, a named
// pipe would hold the open up for ever waiting for a writer. Told on a descriptor opened without
// waiting; the reads that follow open the file in the same way.
int check_regular(const std::string& fileName)
{
    std::string why;
    const int fd = ov_file_open_regular(fileName, &why);
    if (fd >= 0)
        ::close(fd);
    if (why.empty())
        return OvErrC_ok;
    return ov_err_message(OvErrC_FileOpen, OV_HERE, "The file %s cannot be used: it %s.",
                          fileName.c_str(), why.c_str());
}

// Holds commits out of the journal for as long as it lives.
class JournalSuspension
{
public:
    explicit JournalSuspension(bool& suspended) : m_suspended(suspended) { m_suspended = true; }
    ~JournalSuspension() { m_suspended = false; }
    JournalSuspension(const JournalSuspension&) = delete;
    JournalSuspension& operator=(const JournalSuspension&) = delete;

private:
    bool& m_suspended;
};

// Removes a file the call made unless the call got far enough to keep it: a template copied
// under the name of a file whose open then fails is not that file.
class MadeFile
{
public:
    MadeFile() = default;
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    ~MadeFile()
    {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }

    void made(const std::string& path) { m_path = path; }
    void keep() { m_path.clear(); }

private:
    std::string m_path;
};

} // namespace

// Taken before an open or a create changes anything, and put back unless the call keeps what
// it did. Only a call on a database with no file loaded takes one, so the lock it puts back is
// none.
class OvDatabase::Rollback
{
public:
    explicit Rollback(OvDatabase& database)
        : m_database(database), m_d(*database.m_impl), m_fileNames(m_d.m_fileNames),
          m_index(m_d.m_dbIndex), m_uniqueId(m_d.m_uniqueId), m_lastFullWrite(m_d.m_lastFullWrite),
          m_lastPartialWrite(m_d.m_lastPartialWrite),
          m_lastStructureChange(m_d.m_lastStructureChange),
          m_firstPartialWrite(m_d.m_firstPartialWrite), m_readOnly(m_d.m_readOnly),
          m_isResolved(m_d.m_isResolved), m_backupCount(m_d.m_backupCount),
          m_backupSaved(m_d.m_backupSaved), m_ownsSideFiles(m_d.m_ownsSideFiles),
          m_journalFilesIgnored(m_d.m_journalFilesIgnored), m_appType(m_d.m_appType),
          m_comment(m_d.m_comment), m_databaseFileVersion(m_d.m_databaseFileVersion),
          m_journal(m_d.m_journal)
    {
    }
    Rollback(const Rollback&) = delete;
    Rollback& operator=(const Rollback&) = delete;

    ~Rollback()
    {
        if (m_kept)
            return;
        // Where memory ran out, putting back needs memory too.
        const OvMemoryRoom room;
        try {
            restore();
        } catch (OvErrDetails&) {
            // The call's own failure is the one its caller hears of.
        } catch (const std::bad_alloc&) {
            // Put back as far as memory allows: nothing is loaded, and the next open or create
            // sets what did not come back.
            m_d.m_isLoaded = false;
        }
    }

    // An open reads its file into an empty store; create keeps the objects, as they are what
    // it writes.
    int set_objects_aside()
    {
        m_databaseStamp = m_database.OvDBObject::get_last_update();
        if (ov_err_is_error(m_database.to_string(m_databaseText)) ||
            ov_err_is_error(m_database.clear_containers()))
            return ov_err_pass(OV_HERE, nullptr);
        m_objects.swap(m_d.m_object);
        m_objectsAside = true;
        return OvErrC_ok;
    }

    void keep() { m_kept = true; }

private:
    void restore()
    {
        m_d.m_lock.release();
        m_d.m_history.clear();
        if (m_objectsAside) {
            m_database.clear_containers();
            m_d.m_object.clear();
            m_d.m_object.swap(m_objects);
            m_database.read_from_string(m_databaseText);
            m_database.link_parents();
            m_database.OvDBObject::set_last_update(m_databaseStamp);
        }
        m_d.m_fileNames = m_fileNames;
        m_d.m_dbIndex = m_index;
        m_d.m_uniqueId = m_uniqueId;
        m_d.m_lastFullWrite = m_lastFullWrite;
        m_d.m_lastPartialWrite = m_lastPartialWrite;
        m_d.m_lastStructureChange = m_lastStructureChange;
        m_d.m_firstPartialWrite = m_firstPartialWrite;
        m_d.m_readOnly = m_readOnly;
        m_d.m_isLoaded = false;
        m_d.m_isResolved = m_isResolved;
        m_d.m_backupCount = m_backupCount;
        m_d.m_backupSaved = m_backupSaved;
        m_d.m_ownsSideFiles = m_ownsSideFiles;
        m_d.m_journalFilesIgnored = m_journalFilesIgnored;
        m_d.m_appType = m_appType;
        m_d.m_comment = m_comment;
        m_d.m_databaseFileVersion = m_databaseFileVersion;
        m_d.m_journal = m_journal;
    }

    OvDatabase& m_database;
    Impl& m_d;
    bool m_kept = false;
    bool m_objectsAside = false;
    OvPtrArrayIndex<OvDBObject> m_objects{true};
    std::string m_databaseText;
    OvUpdateStamp m_databaseStamp = 0;
    const OvDBFileNames m_fileNames;
    const OvDBIndex m_index;
    const int m_uniqueId;
    const OvUpdateStamp m_lastFullWrite;
    const OvUpdateStamp m_lastPartialWrite;
    const OvUpdateStamp m_lastStructureChange;
    const bool m_firstPartialWrite;
    const bool m_readOnly;
    const bool m_isResolved;
    const int m_backupCount;
    const bool m_backupSaved;
    const bool m_ownsSideFiles;
    const bool m_journalFilesIgnored;
    const std::string m_appType;
    const std::string m_comment;
    const int m_databaseFileVersion;
    const OvKnownFile m_journal;
};

// Every way in: names the files, creates a missing file when asked, takes the lock of a file
// opened for writing, checks the side files of an earlier opening, reads the file, replays the
// journal, checks the application type, reads a specification file and post-loads. Nothing
// reaches the file's journal, and no side file is deleted, before all of that has succeeded,
// so a refused open leaves every file as it was.
int OvDatabase::open(const std::string& fileName, bool readOnly, bool createIfMissing,
                     const std::string& templateFile, bool keepJournal, bool loadJournal,
                     bool deleteLeftovers, const std::string& specFile, bool seriousOnly,
                     bool skipLeftoverCheck)
{
    Impl& d = *m_impl;
    try {
        const std::string expectedType = d.m_appType;
        if (d.m_isLoaded)
            return already_loaded(OV_HERE, get_complete_file());
        Rollback rollback(*this);
        if (ov_err_is_error(rollback.set_objects_aside()))
            return ov_err_pass(OV_HERE, nullptr);
        take_file_name(fileName);
        d.m_readOnly = readOnly;
        if (fileName.empty()) {
            d.m_isLoaded = true;
            if (ov_err_is_error(post_load(seriousOnly)))
                return ov_err_pass(OV_HERE, nullptr);
            rollback.keep();
            return OvErrC_ok;
        }
        const bool exists = ov_file_exists(fileName);
        if (!exists && !createIfMissing)
            return ov_err_message(OvErrC_FileOpen, OV_HERE, "The file %s does not exist.",
                                  fileName.c_str());
        if (!exists && templateFile.empty()) {
            if (ov_err_is_error(create(fileName, false, specFile, seriousOnly)))
                return ov_err_pass(OV_HERE, nullptr);
            rollback.keep();
            return OvErrC_ok;
        }
        // Nothing is read, made or taken before the file is known to be one and its side files
        // the user's own.
        if (exists && ov_err_is_error(check_regular(fileName)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(d.m_fileNames.check_side_files(!readOnly, loadJournal)))
            return ov_err_pass(OV_HERE, nullptr);
        if (!readOnly && ov_err_is_error(d.m_lock.take(fileName, d.m_fileNames.lock_file())))
            return ov_err_pass(OV_HERE, nullptr);
        MadeFile copy;
        if (!exists) {
            if (ov_err_is_error(ov_file_copy(templateFile, fileName, false)))
                return ov_err_pass(OV_HERE, nullptr);
            copy.made(fileName);
        }
        const bool checkLeftovers = !skipLeftoverCheck && !readOnly;
        if (checkLeftovers && !deleteLeftovers &&
            ov_err_is_error(check_leftover_files(keepJournal, false)))
            return ov_err_pass(OV_HERE, nullptr);
        // A journal deleted as a leftover is not replayed. One that is replayed starts from the
        // base copy when there is one: the copy is the file as it was when the journal began,
        // so every done step applies and no saved but undone step comes back.
        const bool journalDeleted = checkLeftovers && deleteLeftovers && !keepJournal;
        bool replay = loadJournal && !journalDeleted && partial_file_exists(std::string());
        // Read first, with its index: one cut short after its index recorded its steps would
        // rebuild an older state than the complete file holds, which the next save would write
        // over it. The file then opens as it was last saved, and the journal goes aside.
        std::unique_ptr<OvWholeFile> journal;
        if (replay && ov_err_is_error(read_journal(journal)))
            return ov_err_pass(OV_HERE, nullptr);
        if (journal && journal_cut_short(journal->text())) {
            ov_err_warning(OvErrC_FileTooShort, OV_HERE,
                           "The journal %s ends before the steps its index records: it was cut "
                           "short after they were written. %s opens as it was last saved; the "
                           "journal is set aside as %s%s<n> before the first change.",
                           d.m_fileNames.get_partial_file().c_str(), fileName.c_str(),
                           d.m_fileNames.get_partial_file().c_str(), OvDB_IgnoredSuffix);
            journal.reset();
            take_file_name(fileName);
        }
        replay = replay && journal;
        const std::string base = d.m_fileNames.base_name();
        const bool fromBase = replay && ov_file_exists(base);
        // Only a file that can change keeps the history its undo steps read back.
        if (!readOnly)
            d.m_history.begin(fromBase ? base : fileName, d.m_fileNames.get_partial_file());
        if (ov_err_is_error(read_file(fromBase ? base : fileName, false, false, !replay)))
            return ov_err_pass(OV_HERE, nullptr);
        d.m_isLoaded = true;
        d.m_lastPartialWrite = OvUpdateCounter::get_main_counter(true);
        d.m_lastFullWrite = d.m_lastPartialWrite;
        if (replay && ov_err_is_error(replay_journal(*journal, !fromBase)))
            return ov_err_pass(OV_HERE, nullptr);
        journal.reset();
        if (!expectedType.empty() && expectedType != d.m_appType)
            return ov_err_message(OvErrC_WrongAppType, OV_HERE,
                                  "%s is not a %s data file (it is a %s data file).",
                                  fileName.c_str(), expectedType.c_str(), d.m_appType.c_str());
        bool specsChanged = false;
        {
            // What the specification file and the post-load pass commit waits until both have
            // succeeded; the import is then one step.
            const JournalSuspension suspension(d.m_journalSuspended);
            const OvUpdateStamp beforeSpecs = OvUpdateCounter::get_main_counter(true);
            if (!specFile.empty() && ov_err_is_error(read_spec_file(specFile)))
                return ov_err_pass(OV_HERE, nullptr);
            specsChanged = changed_since(beforeSpecs);
            if (ov_err_is_error(post_load(seriousOnly)))
                return ov_err_pass(OV_HERE, nullptr);
        }
        if (checkLeftovers && deleteLeftovers &&
            ov_err_is_error(check_leftover_files(keepJournal, true)))
            return ov_err_pass(OV_HERE, nullptr);
        if (fromBase)
            d.m_fileNames.name_base_file();
        d.m_ownsSideFiles = !readOnly;
        d.m_journalFilesIgnored = !readOnly && !replay && d.m_fileNames.has_journal_files();
        if (specsChanged && ov_err_is_error(commit(OvDB_ImportSpecFileStep)))
            return ov_err_pass(OV_HERE, nullptr);
        copy.keep();
        rollback.keep();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    } catch (const std::bad_alloc&) {
        // A file too large for the memory left is a refused open like any other: what the open
        // read and changed went back as the rollback and the copy went, freeing their memory.
        return ov_db_out_of_memory(__FILE__, __LINE__,
                                   "There is not enough memory to open the file %s.",
                                   fileName.c_str());
    }
    return OvErrC_ok;
}

int OvDatabase::open_file(const std::string& fileName, bool createIfMissing,
                          const std::string& templateFile, bool keepJournal, bool loadJournal,
                          bool deleteLeftovers, const std::string& specFile, bool seriousOnly)
{
    if (ov_err_is_error(open(fileName, false, createIfMissing, templateFile, keepJournal,
                             loadJournal, deleteLeftovers, specFile, seriousOnly, false)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::open_read_only(const std::string& fileName, bool keepJournal, bool loadJournal,
                               const std::string& specFile, bool seriousOnly)
{
    if (ov_err_is_error(open(fileName, true, false, std::string(), keepJournal, loadJournal, false,
                             specFile, seriousOnly, false)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvDatabase::create(const std::string& fileName, bool overwrite, const std::string& specFile,
                       bool seriousOnly)
{
    Impl& d = *m_impl;
    try {
        if (d.m_readOnly)
            return ov_db_read_only(OV_HERE);
        if (d.m_isLoaded)
            return already_loaded(OV_HERE, get_complete_file());
        Rollback rollback(*this);
        take_file_name(fileName);
        if (!fileName.empty()) {
            if (!overwrite && ov_file_exists(fileName))
                return ov_err_message(OvErrC_FileExists, OV_HERE, "The file %s already exists",
                                      fileName.c_str());
            if (ov_err_is_error(d.m_fileNames.check_side_files(true, true)) ||
                ov_err_is_error(d.m_lock.take(fileName, d.m_fileNames.lock_file())))
                return ov_err_pass(OV_HERE, nullptr);
            // They may hold the only copy of committed work: recovering or deleting them is
            // the caller's choice, never create's.
            const std::string leftover = d.m_fileNames.first_leftover();
            if (!leftover.empty())
                return ov_err_message(
                    OvErrC_FileExists, OV_HERE,
                    "Cannot create %s: the file %s of an earlier session is still there.",
                    fileName.c_str(), leftover.c_str());
        }
        d.m_isLoaded = true;
        d.m_ownsSideFiles = !fileName.empty();
        // What create adds is the new file's first content, not a step to undo: the journal
        // begins after the file is written.
        const JournalSuspension suspension(d.m_journalSuspended);
        if (!specFile.empty() && ov_err_is_error(read_spec_file(specFile)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(post_load(seriousOnly)))
            return ov_err_pass(OV_HERE, nullptr);
        if (ov_err_is_error(save_file(false)))
            return ov_err_pass(OV_HERE, nullptr);
        rollback.keep();
    } catch (OvErrDetails& e) {
        ov_err_rethrow(e, OV_HERE);
    }
    return OvErrC_ok;
}

std::istream& operator>>(std::istream& in, OvDatabase& database)
{
    database.read_objects(in, false, true);
    return in;
}

void OvDatabase::take_file_name(const std::string& fileName)
{
    Impl& d = *m_impl;
    // Undo steps, rotated backups and side files belong to one file.
    d.m_dbIndex.reset(false);
    set_file_names(fileName);
    d.m_backupSaved = false;
    d.m_ownsSideFiles = false;
    d.m_journalFilesIgnored = false;
    d.m_journalTornFrom = -1;
    d.m_journal = OvKnownFile();
}

const std::string& OvDatabase::start_file() const
{
    const OvDBFileNames& names = m_impl->m_fileNames;
    return names.get_base_file().empty() ? names.get_complete_file() : names.get_base_file();
}

int OvDatabase::set_aside_ignored_journal()
{
    Impl& d = *m_impl;
    if (!d.m_journalFilesIgnored)
        return OvErrC_ok;
    if (ov_err_is_error(d.m_fileNames.set_aside_journal_files()))
        return ov_err_pass(OV_HERE, nullptr);
    d.m_journalFilesIgnored = false;
    // The new journal begins with the stream header.
    d.m_firstPartialWrite = true;
    return OvErrC_ok;
}

} // namespace Orvalin
