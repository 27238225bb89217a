#include "ovdurablewrite.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

constexpr mode_t kNewFileMode = 0644;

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

} // namespace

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

bool ov_file_write_durable(const std::string& path, const std::string& data,
                           std::string* failure, const OvDurableVerify& verify,
                           const std::string& tempPath)
{
    std::string temp = tempPath.empty() ? path + ".tmpXXXXXX" : tempPath;
    const int fd = tempPath.empty()
                       ? ::mkstemp(temp.data())
                       : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd < 0)
        return fail(failure, "Could not create a temporary file for", path);
    struct stat old = {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : kNewFileMode;
    bool ok = ::fchmod(fd, mode) == 0 || fail(failure, "Could not set the mode of", temp);
    ok = ok && (write_all(fd, data) || fail(failure, "Could not write", temp));
    ok = ok && (::fsync(fd) == 0 || fail(failure, "Could not sync", temp));
    if (::close(fd) != 0 && ok)
        ok = fail(failure, "Could not close", temp);
    if (ok && verify)
        ok = verify(temp, failure);
    ok = ok && (::rename(temp.c_str(), path.c_str()) == 0 || fail(failure, "Could not rename", temp));
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return ov_directory_sync(path, failure);
}

bool ov_file_append_durable(const std::string& path, const std::string& data,
                            std::string* failure)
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
