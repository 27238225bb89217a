#include "ovdurablewrite.h"
#include "fileutils.h"
#include "ovexecutor.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

constexpr mode_t kNewFileMode = 0666; // less the umask, which the kernel takes off
constexpr mode_t kPrivateMode = 0600; // a temporary until it has its final mode
constexpr mode_t kPermissionBits = 07777;
constexpr mode_t kOwnerReadWrite = 0600; // what the program needs of its own side files
constexpr int kAllPermissions = static_cast<int>(kPermissionBits);
constexpr int kMaxLinkDepth = 40;      // as the kernel follows: more is a loop
constexpr int kTempNameAttempts = 100; // names taken by leftovers before giving up
// The disk is asked to start on the data each time this much more was written, so that the sync
// at the end waits for the last of it rather than for the whole file.
constexpr off_t kWritebackStep = off_t{4} << 20;

OvDiskStepHook g_diskStepHook = nullptr;

// The failure of a step, saying what and why with the system's own reason.
OvWriteResult failed(OvWriteFailure failure, const std::string& what, const std::string& path,
                     int error)
{
    return OvWriteResult{failure, what + " " + path + ": " + std::strerror(error)};
}

OvWriteResult failed(OvWriteFailure failure, const std::string& what, const std::string& path)
{
    return failed(failure, what, path, errno);
}

bool write_all(int fd, const std::string& path, std::string_view data)
{
    if (!data.empty())
        ov_file_disk_step(OvDiskStep::Write, path, data);
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string directory_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary of its own beside the target: made with O_EXCL, so no file or link that is
// already there under the name is ever written through.
int create_temp(const std::string& target, const std::string& named, mode_t mode, std::string& temp)
{
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    if (!named.empty()) {
        temp = named;
        ov_file_disk_step(OvDiskStep::Create, temp);
        ::unlink(temp.c_str()); // what an interrupted earlier write left
        return ::open(temp.c_str(), kFlags, mode);
    }
    static std::atomic<unsigned> counter{0};
    const std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp = stem + std::to_string(counter++);
        ov_file_disk_step(OvDiskStep::Create, temp);
        const int fd = ::open(temp.c_str(), kFlags, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The mode of an open side file brought within limit; a failure leaves it as it was.
void limit_mode(int fd, int limit)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid())
        return;
    const mode_t mode = info.st_mode & kPermissionBits;
    const mode_t limited = mode & static_cast<mode_t>(limit);
    if (limited != mode)
        ::fchmod(fd, limited);
}

// What is appended stays where it is written: never through a link (into another folder), into
// a pipe or a device, nor, for a side file, into a file another user owns or another name
// shares, nor into another file than the one known. The mode of the user's own side file is
// brought in line by the append.
OvWriteResult check_appended(const std::string& path, const struct stat& info,
                             const std::string& sideOf, OvKnownFile* known)
{
    std::string why =
        sideOf.empty() ? ov_file_not_regular(info) : ov_file_not_own_only(info, S_IWGRP | S_IWOTH);
    if (why.empty() && known)
        why = known->differs(info);
    if (why.empty())
        return OvWriteResult();
    if (known)
        known->m_lost = true;
    return OvWriteResult{OvWriteFailure::Create, "Could not open " + path + ": it " + why};
}

// Opens a file to append to or cut; one that was known is never made anew.
int open_known(const std::string& path, int flags, mode_t mode, OvKnownFile* known,
               OvWriteResult& refused)
{
    const bool mayCreate = !known || !known->m_known;
    const int fd = ::open(path.c_str(), flags | (mayCreate ? O_CREAT : 0), mode);
    if (fd < 0 && !mayCreate && errno == ENOENT) {
        known->m_lost = true;
        refused = OvWriteResult{OvWriteFailure::Create,
                                "Could not open " + path + ": it was removed by another program"};
    } else if (fd < 0) {
        refused = failed(OvWriteFailure::Create, "Could not open", path);
    }
    return fd;
}

} // namespace

void ov_file_set_disk_step_hook(OvDiskStepHook hook)
{
    g_diskStepHook = hook;
}

void ov_file_disk_step(OvDiskStep step, const std::string& path, std::string_view data)
{
    if (g_diskStepHook)
        g_diskStepHook(step, path, data);
}

std::string ov_file_write_target(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info = {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length < 0 || static_cast<size_t>(length) >= sizeof target)
            return current;
        const std::string next(target, static_cast<size_t>(length));
        // A relative target is relative to the directory of the link that holds it.
        const size_t slash = current.rfind('/');
        current = next[0] == '/' || slash == std::string::npos
                      ? next
                      : current.substr(0, slash + 1) + next;
    }
    return path;
}

OvWriteResult ov_directory_sync(const std::string& path)
{
    const std::string dir = directory_of(path);
    ov_file_disk_step(OvDiskStep::Sync, dir);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failed(OvWriteFailure::Sync, "Could not open the directory", dir);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync dirs
    const int error = errno;
    ::close(fd);
    if (!ok)
        return failed(OvWriteFailure::Sync, "Could not sync the directory", dir, error);
    return OvWriteResult();
}

// The sync of a written file on a worker, so that the caller's check of the file runs meanwhile:
// the check reads what the write left, which the sync does not change. Without a free worker the
// file is synced at once. Waited for at the latest when it goes.
class Syncing
{
public:
    explicit Syncing(int fd) : m_fd(fd)
    {
        if (!m_task.start([this] { sync(); }))
            sync();
    }
    Syncing(const Syncing&) = delete;
    Syncing& operator=(const Syncing&) = delete;

    // The sync's errno, 0 when it succeeded.
    int wait()
    {
        // fsync raises nothing and throws nothing: a task that failed had no memory to begin,
        // and the sync, which needs none, is made here.
        if (m_task.wait().failed())
            sync();
        return m_error;
    }

private:
    void sync() { m_error = ::fsync(m_fd) == 0 ? 0 : errno; }

    int m_fd;
    int m_error = 0;
    OvExecTasks m_task; // last: ended first
};

OvWriteResult ov_file_write_durable(const std::string& path, const std::string& data,
                                    const OvDurableVerify& verify, const std::string& tempPath,
                                    int mode)
{
    return ov_file_write_durable(
        path, [&data](const OvDurableSink& sink) { return sink(data); }, verify, tempPath, mode);
}

OvWriteResult ov_file_write_durable(const std::string& path, const OvDurableProducer& produce,
                                    const OvDurableVerify& verify, const std::string& tempPath,
                                    int mode)
{
    const std::string target = ov_file_write_target(path);
    // The temporary is never more open than the file will be: a new file's usual mode is left
    // to the kernel (umask, default ACL); a kept or given mode is set on a private temporary.
    struct stat old = {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    int finalMode = mode;
    if (mode == OvFile_UsualMode && replacing)
        finalMode = static_cast<int>(old.st_mode & kPermissionBits);
    const mode_t createMode = finalMode == OvFile_UsualMode ? kNewFileMode : kPrivateMode;
    std::string temp;
    const int fd = create_temp(target, tempPath, createMode, temp);
    if (fd < 0)
        return failed(OvWriteFailure::Create, "Could not create a temporary file for", path);
    OvWriteResult result;
    if (finalMode != OvFile_UsualMode && ::fchmod(fd, static_cast<mode_t>(finalMode)) != 0)
        result = failed(OvWriteFailure::Write, "Could not set the mode of", temp);
    if (result) {
        int writeError = 0;
        off_t written = 0;
        off_t started = 0; // what the disk was asked to start on
        const auto sink = [fd, &temp, &writeError, &written, &started](std::string_view piece) {
            if (writeError == 0 && !write_all(fd, temp, piece))
                writeError = errno;
            written += static_cast<off_t>(piece.size());
            if (writeError == 0 && written - started >= kWritebackStep) {
                // Only a hint: the sync below makes the data durable, whatever this answers.
                (void)::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
                started = written;
            }
            return writeError == 0;
        };
        if (!produce(sink) || writeError != 0)
            result =
                writeError != 0
                    ? failed(OvWriteFailure::Write, "Could not write", temp, writeError)
                    : OvWriteResult{OvWriteFailure::Write, "Could not make the data for " + temp};
    }
    if (result) {
        ov_file_disk_step(OvDiskStep::Sync, temp);
        Syncing syncing(fd);
        std::string why;
        if (verify && !verify(temp, &why))
            result = OvWriteResult{OvWriteFailure::Check, why};
        const int error = syncing.wait();
        if (result && error != 0)
            result = failed(OvWriteFailure::Sync, "Could not sync", temp, error);
    }
    if (::close(fd) != 0 && result)
        result = failed(OvWriteFailure::Write, "Could not close", temp);
    if (result)
        ov_file_disk_step(OvDiskStep::Rename, target);
    if (result && ::rename(temp.c_str(), target.c_str()) != 0)
        result = failed(OvWriteFailure::Rename, "Could not rename", temp);
    if (!result) {
        ::unlink(temp.c_str());
        return result;
    }
    return ov_directory_sync(target);
}

int ov_side_file_mode_limit(const std::string& mainFile)
{
    struct stat info = {};
    if (mainFile.empty() || ::stat(mainFile.c_str(), &info) != 0)
        return kAllPermissions;
    return static_cast<int>((info.st_mode & kPermissionBits) | kOwnerReadWrite);
}

void ov_side_file_limit_mode(const std::string& path, const std::string& mainFile)
{
    // Opened without following a link or waiting on a pipe: only the file itself is changed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    limit_mode(fd, ov_side_file_mode_limit(mainFile));
    ::close(fd);
}

OvWriteResult ov_file_append_durable(const std::string& path, const std::string& data,
                                     const std::string& sideOf, OvKnownFile* known)
{
    const int limit = sideOf.empty() ? kAllPermissions : ov_side_file_mode_limit(sideOf);
    struct stat existing = {};
    const bool created = ::lstat(path.c_str(), &existing) != 0;
    if (!created) {
        const OvWriteResult refused = check_appended(path, existing, sideOf, known);
        if (!refused)
            return refused;
    }
    if (created)
        ov_file_disk_step(OvDiskStep::Create, path);
    OvWriteResult refused;
    const int fd = open_known(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                              kNewFileMode & static_cast<mode_t>(limit), known, refused);
    if (fd < 0)
        return refused;
    // Looked at again once open: another entry may have taken the name meanwhile.
    struct stat opened = {};
    refused = ::fstat(fd, &opened) == 0 ? check_appended(path, opened, sideOf, known)
                                        : failed(OvWriteFailure::Create, "Could not open", path);
    if (!refused) {
        ::close(fd);
        return refused;
    }
    // One made before its file was made private, or by an earlier version, is brought in line.
    if (!sideOf.empty())
        limit_mode(fd, limit);
    OvWriteResult result;
    if (!write_all(fd, path, data))
        result = failed(OvWriteFailure::Write, "Could not write", path);
    if (result)
        ov_file_disk_step(OvDiskStep::Sync, path);
    if (result && ::fdatasync(fd) != 0)
        result = failed(OvWriteFailure::Sync, "Could not sync", path);
    // What a failed write left is the file's too: the caller cuts it off or goes on after it.
    if (known) {
        struct stat after = opened;
        const bool sized = result || ::fstat(fd, &after) == 0;
        if (result)
            after.st_size += static_cast<off_t>(data.size());
        known->take(opened, static_cast<std::int64_t>(after.st_size));
        known->m_lost = !sized; // its length can no longer be told
    }
    if (::close(fd) != 0 && result)
        result = failed(OvWriteFailure::Write, "Could not close", path);
    // A new file's name must reach the disk as well as its data.
    if (result && created)
        return ov_directory_sync(path);
    return result;
}

OvWriteResult ov_file_truncate_durable(const std::string& path, std::int64_t size,
                                       OvKnownFile* known)
{
    OvWriteResult result;
    const int fd =
        known ? open_known(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0, known, result)
              : ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result ? failed(OvWriteFailure::Create, "Could not open", path) : result;
    struct stat opened = {};
    if (known) {
        result = ::fstat(fd, &opened) == 0 ? check_appended(path, opened, std::string(), known)
                                           : failed(OvWriteFailure::Create, "Could not open", path);
        if (!result) {
            ::close(fd);
            return result;
        }
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
        result = failed(OvWriteFailure::Write, "Could not truncate", path);
    else if (::fdatasync(fd) != 0)
        result = failed(OvWriteFailure::Sync, "Could not sync", path);
    if (known && result)
        known->take(opened, size);
    if (::close(fd) != 0 && result)
        result = failed(OvWriteFailure::Write, "Could not close", path);
    return result;
}

void OvKnownFile::take(const struct stat& info, std::int64_t size)
{
    m_known = true;
    m_lost = false;
    m_device = static_cast<std::uint64_t>(info.st_dev);
    m_inode = static_cast<std::uint64_t>(info.st_ino);
    m_size = size;
}

std::string OvKnownFile::differs(const struct stat& info) const
{
    if (!m_known)
        return std::string();
    if (static_cast<std::uint64_t>(info.st_dev) != m_device ||
        static_cast<std::uint64_t>(info.st_ino) != m_inode)
        return "is another file than the one this program wrote";
    if (static_cast<std::int64_t>(info.st_size) != m_size)
        return "was changed by another program (it holds " + std::to_string(info.st_size) +
               " bytes where this program left " + std::to_string(m_size) + ")";
    return std::string();
}

} // namespace Orvalin
