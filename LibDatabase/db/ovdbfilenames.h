#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

namespace Orvalin {

class OvDBIndex;
struct OvKnownFile;

// The names of a database's side files, derived from its complete file and partial directory,
// and the check for (or clean-up of) side files left by an earlier opening. A complete file
// that is a symbolic link is resolved once, when it is named: saves replace the link's target,
// and every side file is named after the target, beside it (or in the partial directory), so
// the link stays a link and a file has the same side files by whichever name it is opened.
class OvDBFileNames
{
public:
    // More rotated backups than anyone keeps: a stored count above it is damage.
    static constexpr int kMaxBackupCount = 99;

    // An empty name clears the complete and journal names and keeps the others.
    void set_file_names(const std::string& completeFile, OvDBIndex& index);
    void clear();

    // The journal's name for a complete file under the current partial directory: the one rule
    // for finding, replaying and discarding a journal.
    std::string partial_name_for(const std::string& completeFile) const;
    // The journal, index and base copy of a complete file under the current partial directory:
    // the set that a discarded journal takes with it.
    std::vector<std::string> journal_names_for(const std::string& completeFile) const;
    // With an empty argument the open file's journal.
    bool partial_file_exists(const std::string& completeFile) const;
    int check_leftover_files(bool readOnly, bool keepJournal, bool deleteFiles) const;
    // Refuses the complete file when a side file it would use is none of the user's own, before
    // anything is read or changed: every side file of a file opened or created for writing, and
    // the journal, index and base copy of one whose journal is read. The journal, index, base
    // copy and backups are read back as the file's own data (a file another user put there
    // would replace the user's records), so each must be a regular file owned by the user that
    // no one may write who may not write the file itself; at the other names (lock, ".new",
    // ".old") any regular file is taken as the leftover rules say, but a link, a pipe, a device
    // or a folder is refused: none is ever opened, so none can hold the open up. A file opened
    // for writing whose side-file names are longer than its folder holds is refused too, as it
    // could be opened but never saved.
    int check_side_files(bool forWriting, bool journalRead) const;
    // The one check of each side file behind check_side_files, also for the lock taken on its
    // own: with own, the rule for the files read back, otherwise only that it is a regular file.
    // "The file %s cannot be used: its side file %s is a named pipe." (OvErrC_SideFileRefused,
    // severity 1), or OvErrC_ok when the side file is not there.
    static int check_side_file(const std::string& completeFile, const std::string& sideFile,
                               bool own);
    // Opens the journal or the index to be read, and checks the descriptor that is then read,
    // so that no file put in its place after any earlier look is read as the user's records: a
    // regular file of the user's own, under this one name, that no one may write who may not
    // write the file itself. fd is -1 when there is none, which is no error; a refusal is
    // worded as check_side_file words it.
    // Given what is known of the file (one this database read or wrote before), only that file
    // is read.
    static int open_side_file(const std::string& completeFile, const std::string& sideFile, int& fd,
                              struct stat& info, const OvKnownFile* known = nullptr);
    // Told of each journal or index just before open_side_file opens it; a test installs one to
    // put another file in its place there.
    using OpenHook = void (*)(const std::string& sideFile);
    static void set_open_hook(OpenHook hook);

    // The name as given; the target is the file that saves replace.
    const std::string& get_complete_file() const { return m_completeFile; }
    const std::string& get_target_file() const { return m_targetFile; }
    const std::string& get_partial_file() const { return m_partialFile; }
    const std::string& get_index_file() const { return m_indexFile; }
    const std::string& get_base_file() const { return m_baseFile; }
    const std::string& get_partial_dir() const { return m_partialDir; }
    void set_partial_dir(const std::string& dir) { m_partialDir = dir; }
    // The base copy lives where the journal does.
    std::string base_name() const;
    void name_base_file();
    std::string new_file() const;
    std::string old_file() const;
    // Held while the file is open for writing, so that no second opening writes it too.
    std::string lock_file() const;
    // Backup number n of the complete file; 0 is the newest.
    std::string backup_file(int n) const;
    // The backups that lie beside the file numbered first and above, as a rotation names them
    // (what a lowered backup count leaves behind).
    std::vector<std::string> backups_from(int first) const;
    // The first side file of an earlier session under the complete file's name (".new",
    // ".old", journal, index, base copy), or empty.
    std::string first_leftover() const;
    // True when a journal, index or base copy lies under the complete file's name.
    bool has_journal_files() const;
    // Moves the journal, the index and the base copy that a session did not load out of the
    // way, to the same free number n: "<name>.ignored-<n>". They belong together, and a new
    // journal must never be mixed with them.
    int set_aside_journal_files() const;
    // True when what lies at backup n is no backup a rotation may move along: what the open
    // refuses at a backup's name (check_side_file), or a file with a name the save did not give
    // it (a backup shares its data with the base copy at most). Told on a descriptor that
    // follows no link and never waits; false when nothing is there.
    bool is_foreign_backup(int n) const;
    // Moves the entry out of the way, to "<path>.ignored-<n>" with the first free n, as a journal
    // no session loaded is moved: nothing of it is lost, and it takes no name the file uses.
    int set_aside(const std::string& path) const;

    // The base copy is no longer where the journal began: the journal starts again from the
    // complete file.
    void forget_base_file() { m_baseFile.clear(); }

private:
    static int refuse(const std::string& completeFile, const std::string& sideFile,
                      const std::string& why);
    // What others may write of a side file: as much as they may write the file itself.
    static int writers_of(const std::string& completeFile);
    int check_name_lengths() const;
    std::string side_name(const std::string& completeFile, const char* suffix) const;

    std::string m_completeFile;
    std::string m_targetFile;
    std::string m_partialFile;
    std::string m_partialDir;
    std::string m_baseFile;
    std::string m_indexFile;
};

} // namespace Orvalin
