#include "ovdbfilenames.h"
#include "fileutils.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "textutils.h"

#include <QDir>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Orvalin {

namespace {

// Ignored journals kept beside one file before setting another aside is refused.
constexpr int kMaxIgnoredSets = 999;
constexpr size_t kIgnoredSetDigits = 3; // of the highest number
// The longest ending a side file adds to its file's name: the index set aside under the highest
// number. The lock moved aside (".lock.stale-" and a process id), a base copy being linked
// (".ovdbbase.link") and a temporary of the clipboard are shorter.
constexpr size_t kLongestSideEnding =
    sizeof OvDB_IndexSuffix - 1 + sizeof OvDB_IgnoredSuffix - 1 + kIgnoredSetDigits;
// Digits of the highest backup number looked for; longer is no name a rotation gave.
constexpr size_t kMaxBackupDigits = 9;

std::string ignored_name(const std::string& name, int n)
{
    return name + OvDB_IgnoredSuffix + std::to_string(n);
}

// Why a side file, as lstat or fstat tells of it, is none the file may use: with own, the rule
// for the files read back as the file's own data, otherwise only that it is a regular file.
std::string not_side_file(const std::string& completeFile, const struct stat& info, bool own)
{
    // Others may write a side file only as far as they may write the file itself.
    return own ? ov_file_not_own(info, ov_side_file_mode_limit(completeFile) & (S_IWGRP | S_IWOTH))
               : ov_file_not_regular(info);
}

OvDBFileNames::OpenHook g_openHook = nullptr;

} // namespace

std::string OvDBFileNames::side_name(const std::string& completeFile, const char* suffix) const
{
    if (m_partialDir.empty())
        return completeFile + suffix;
    return m_partialDir + "/" + ov_file_name(completeFile) + suffix;
}

void OvDBFileNames::set_file_names(const std::string& completeFile, OvDBIndex& index)
{
    m_completeFile = completeFile;
    m_targetFile = completeFile.empty() ? completeFile : ov_file_write_target(completeFile);
    if (completeFile.empty()) {
        m_partialFile.clear();
        return;
    }
    m_partialFile = side_name(m_targetFile, OvDB_PartialSuffix);
    m_indexFile = side_name(m_targetFile, OvDB_IndexSuffix);
    index.set_file_name(m_indexFile, m_targetFile);
}

void OvDBFileNames::clear()
{
    m_completeFile.clear();
    m_targetFile.clear();
    m_partialFile.clear();
    m_baseFile.clear();
    m_indexFile.clear();
}

std::string OvDBFileNames::base_name() const
{
    return side_name(m_targetFile, OvDB_BaseSuffix);
}

void OvDBFileNames::name_base_file()
{
    m_baseFile = base_name();
}

std::string OvDBFileNames::new_file() const
{
    return m_targetFile + OvDB_NewSuffix;
}
std::string OvDBFileNames::old_file() const
{
    return m_targetFile + OvDB_OldSuffix;
}
std::string OvDBFileNames::lock_file() const
{
    return m_targetFile + OvDB_LockSuffix;
}

std::string OvDBFileNames::backup_file(int n) const
{
    return m_targetFile + OvDB_BackupSuffix + ov_int_to_text(n, std::string());
}

std::vector<std::string> OvDBFileNames::backups_from(int first) const
{
    const std::string prefix = ov_file_name(m_targetFile) + OvDB_BackupSuffix;
    const QDir dir(ov_to_qstring(ov_file_directory(m_targetFile)));
    std::vector<std::string> found;
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        const std::string name = ov_from_qstring(entry);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > kMaxBackupDigits ||
            !std::all_of(digits.begin(), digits.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        const int n = std::stoi(digits);
        // "bk07" reads as 7 but is no name a rotation gives.
        if (n >= first && ov_file_name(backup_file(n)) == name)
            found.push_back(backup_file(n));
    }
    return found;
}

std::string OvDBFileNames::first_leftover() const
{
    for (const std::string& name :
         {new_file(), old_file(), m_partialFile, m_indexFile, base_name()})
        if (ov_file_exists(name))
            return name;
    return std::string();
}

bool OvDBFileNames::has_journal_files() const
{
    return ov_file_exists(m_partialFile) || ov_file_exists(m_indexFile) ||
           ov_file_exists(base_name());
}

int OvDBFileNames::set_aside_journal_files() const
{
    const std::string files[] = {m_partialFile, m_indexFile, base_name()};
    // Any entry counts, a link too: what is moved is the name, never what it points to.
    const auto there = [](const std::string& name) {
        struct stat info = {};
        return ::lstat(name.c_str(), &info) == 0;
    };
    for (int n = 1; n <= kMaxIgnoredSets; ++n) {
        bool free = true;
        for (const std::string& file : files)
            free = free && !there(ignored_name(file, n));
        if (!free)
            continue;
        for (const std::string& file : files) {
            if (!there(file))
                continue;
            if (ov_err_is_error(ov_file_rename(file, ignored_name(file, n), false)))
                return ov_err_pass(OV_HERE, nullptr);
            // A journal or index with another name too is another file's: its mode stays. (The
            // base copy shares its file with a backup.)
            struct stat info = {};
            if (file == base_name() ||
                (::lstat(ignored_name(file, n).c_str(), &info) == 0 && info.st_nlink == 1))
                ov_side_file_limit_mode(ignored_name(file, n), m_targetFile);
        }
        return OvErrC_ok;
    }
    return ov_err_error(OvErrC_FileExists, OV_HERE,
                        "Could not set %s aside: %d ignored journals are in the way.",
                        m_partialFile.c_str(), kMaxIgnoredSets);
}

bool OvDBFileNames::is_foreign_backup(int n) const
{
    const int fd = ::open(backup_file(n).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    const bool told = ::fstat(fd, &info) == 0;
    ::close(fd);
    if (!told || !not_side_file(m_targetFile, info, true).empty())
        return true;
    if (info.st_nlink == 1)
        return false;
    struct stat base = {};
    return info.st_nlink > 2 || ::lstat(base_name().c_str(), &base) != 0 ||
           base.st_dev != info.st_dev || base.st_ino != info.st_ino;
}

int OvDBFileNames::set_aside(const std::string& path) const
{
    for (int n = 1; n <= kMaxIgnoredSets; ++n) {
        struct stat taken = {};
        if (::lstat(ignored_name(path, n).c_str(), &taken) == 0)
            continue;
        if (ov_err_is_error(ov_file_rename(path, ignored_name(path, n), false)))
            return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    return ov_err_error(OvErrC_FileExists, OV_HERE,
                        "Could not set %s aside: %d ignored files are in the way.", path.c_str(),
                        kMaxIgnoredSets);
}

int OvDBFileNames::check_name_lengths() const
{
    // The file's folder holds the lock, ".new", ".old" and the backups, the journal's folder the
    // journal, the index and the base copy; the two are one without a partial directory.
    const std::string name = ov_file_name(m_targetFile);
    const size_t needed = name.size() + kLongestSideEnding;
    for (const std::string& folder :
         {ov_file_directory(m_targetFile), ov_file_directory(m_partialFile)}) {
        const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        // A folder that is not there fails the open on its own; one without a limit has none.
        if (limit >= 0 && needed > static_cast<size_t>(limit))
            return ov_err_message(OvErrC_FileName, OV_HERE,
                                  "The name of %s is too long: its side files need names of %zu "
                                  "bytes, and the folder %s holds names of at most %ld bytes.",
                                  m_completeFile.c_str(), needed, folder.c_str(), limit);
    }
    return OvErrC_ok;
}

int OvDBFileNames::refuse(const std::string& completeFile, const std::string& sideFile,
                          const std::string& why)
{
    return ov_err_message(OvErrC_SideFileRefused, OV_HERE,
                          "The file %s cannot be used: its side file %s %s.", completeFile.c_str(),
                          sideFile.c_str(), why.c_str());
}

int OvDBFileNames::writers_of(const std::string& completeFile)
{
    return ov_side_file_mode_limit(completeFile) & (S_IWGRP | S_IWOTH);
}

int OvDBFileNames::check_side_file(const std::string& completeFile, const std::string& sideFile,
                                   bool own)
{
    struct stat info = {};
    if (sideFile.empty() || ::lstat(sideFile.c_str(), &info) != 0)
        return OvErrC_ok;
    const std::string why = not_side_file(completeFile, info, own);
    if (why.empty())
        return OvErrC_ok;
    return refuse(completeFile, sideFile, why);
}

void OvDBFileNames::set_open_hook(OpenHook hook)
{
    g_openHook = hook;
}

int OvDBFileNames::open_side_file(const std::string& completeFile, const std::string& sideFile,
                                  int& fd, struct stat& info, const OvKnownFile* known)
{
    if (g_openHook)
        g_openHook(sideFile);
    fd = ov_file_open_to_check(sideFile, info);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            return refuse(completeFile, sideFile, "is a symbolic link");
        return error == ENOENT
                   ? OvErrC_ok
                   : ov_err_message(OvErrC_FileOpen, OV_HERE, "Could not open the file %s (%s)",
                                    sideFile.c_str(), std::strerror(error));
    }
    std::string why = ov_file_not_own_only(info, writers_of(completeFile));
    if (why.empty() && known)
        why = known->differs(info);
    if (why.empty())
        return OvErrC_ok;
    ::close(fd);
    fd = -1;
    return refuse(completeFile, sideFile, why);
}

int OvDBFileNames::check_side_files(bool forWriting, bool journalRead) const
{
    if (m_completeFile.empty() || (!forWriting && !journalRead))
        return OvErrC_ok;
    if (forWriting && ov_err_is_error(check_name_lengths()))
        return ov_err_pass(OV_HERE, nullptr);
    // The lock is checked as it is taken (OvDBFileLock).
    std::vector<std::pair<std::string, bool>> files = {
        {m_partialFile, true}, {m_indexFile, true}, {base_name(), true}};
    if (forWriting) {
        files.emplace_back(new_file(), false);
        files.emplace_back(old_file(), false);
        for (int n = 0; n < kMaxBackupCount; ++n)
            files.emplace_back(backup_file(n), true);
    }
    for (const auto& [name, own] : files)
        if (ov_err_is_error(check_side_file(m_completeFile, name, own)))
            return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

std::string OvDBFileNames::partial_name_for(const std::string& completeFile) const
{
    return side_name(ov_file_write_target(completeFile), OvDB_PartialSuffix);
}

std::vector<std::string> OvDBFileNames::journal_names_for(const std::string& completeFile) const
{
    const std::string target = ov_file_write_target(completeFile);
    return {side_name(target, OvDB_PartialSuffix), side_name(target, OvDB_IndexSuffix),
            side_name(target, OvDB_BaseSuffix)};
}

bool OvDBFileNames::partial_file_exists(const std::string& completeFile) const
{
    const std::string journal =
        completeFile.empty() ? m_partialFile : partial_name_for(completeFile);
    return !journal.empty() && ov_file_exists(journal);
}

int OvDBFileNames::check_leftover_files(bool readOnly, bool keepJournal, bool deleteFiles) const
{
    if (readOnly)
        return ov_err_error(OvErrC_DatabaseReadOnly, OV_HERE,
                            "This database was opened read-only.");
    if (m_completeFile.empty())
        return OvErrC_ok;
    // The index holds the undo statuses of the journal's batches: the two go together.
    const struct {
        std::string name;
        bool wanted;
    } files[] = {
        {new_file(), true},
        {old_file(), true},
        {m_partialFile, !keepJournal},
        {m_baseFile, deleteFiles && !m_baseFile.empty()},
        {m_indexFile, !keepJournal},
    };
    for (const auto& file : files) {
        if (!file.wanted || file.name.empty())
            continue;
        if (deleteFiles) {
            int rc = ov_file_delete(file.name, false);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        } else if (ov_file_exists(file.name)) {
            return ov_err_error(OvErrC_FileExists, OV_HERE, "File %s exists with main database.",
                                file.name.c_str());
        }
    }
    return OvErrC_ok;
}

} // namespace Orvalin
