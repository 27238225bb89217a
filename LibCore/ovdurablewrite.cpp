#include "ovdurablewrite.h"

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
constexpr int kMaxLinkDepth = 40;      // as the kernel follows: more is a loop
constexpr int kTempNameAttempts = 100; // names taken by leftovers before giving up

bool fail(std::string* failure, const std::string& what, const std::string& path)
{
    if (failure)
        *failure = what + " " + path + ": " + std::strerror(errno);
    return false;
}

bool write_all(int fd, const std::string& data)
{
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
        ::unlink(temp.c_str()); // what an interrupted earlier write left
        return ::open(temp.c_str(), kFlags, mode);
    }
    static std::atomic<unsigned> counter{0};
    const std::string stem = target + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        temp = stem + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), kFlags, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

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

bool ov_directory_sync(const std::string& path, std::string* failure)
{
    const std::string dir = directory_of(path);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return fail(failure, "Could not open the directory", dir);
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync dirs
    ::close(fd);
    return ok || fail(failure, "Could not sync the directory", dir);
}

bool ov_file_write_durable(const std::string& path, const std::string& data, std::string* failure,
                           const OvDurableVerify& verify, const std::string& tempPath, int mode)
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
        return fail(failure, "Could not create a temporary file for", path);
    bool ok = finalMode == OvFile_UsualMode || ::fchmod(fd, static_cast<mode_t>(finalMode)) == 0 ||
              fail(failure, "Could not set the mode of", temp);
    ok = ok && (write_all(fd, data) || fail(failure, "Could not write", temp));
    ok = ok && (::fsync(fd) == 0 || fail(failure, "Could not sync", temp));
    if (::close(fd) != 0 && ok)
        ok = fail(failure, "Could not close", temp);
    if (ok && verify)
        ok = verify(temp, failure);
    ok = ok &&
         (::rename(temp.c_str(), target.c_str()) == 0 || fail(failure, "Could not rename", temp));
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return ov_directory_sync(target, failure);
}

bool ov_file_append_durable(const std::string& path, const std::string& data, std::string* failure)
{
    struct stat existing = {};
    const bool created = ::stat(path.c_str(), &existing) != 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, kNewFileMode);
    if (fd < 0)
        return fail(failure, "Could not open", path);
    bool ok = write_all(fd, data) || fail(failure, "Could not write", path);
    ok = ok && (::fdatasync(fd) == 0 || fail(failure, "Could not sync", path));
    if (::close(fd) != 0 && ok)
        ok = fail(failure, "Could not close", path);
    // A new file's name must reach the disk as well as its data.
    return ok && (!created || ov_directory_sync(path, failure));
}

} // namespace Orvalin
