#include "fileutils.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "ovexecutor.h"
#include "textutils.h"

#include <QDir>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Orvalin {

namespace {

constexpr int kCompareFirstMissing = 10;
constexpr int kCompareSecondMissing = 11;
constexpr size_t kCompareChunk = 8192;  // bytes compared at a time
constexpr size_t kReadChunk = 65536;    // read at a time from a file whose size is not known
constexpr char kLinkSuffix[] = ".link"; // a link being made, before it takes its name

// As the last name of a file goes, the file system frees its blocks and cached pages, which for a
// file of this size takes longer than a save of it takes to check.
constexpr off_t kLargeFile = 16 * 1024 * 1024;

using FilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// Holds a large file whose last name is about to go open, so that its blocks are freed as it is
// closed, on a worker, once the name is gone: nobody waits for them.
class LetGo
{
public:
    explicit LetGo(const std::string& path)
    {
        struct stat info = {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            info.st_size >= kLargeFile)
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~LetGo()
    {
        if (m_fd < 0)
            return;
        try {
            ov_exec_let_run([fd = m_fd] { ::close(fd); });
        } catch (const std::bad_alloc&) {
            ::close(m_fd);
        }
    }
    LetGo(const LetGo&) = delete;
    LetGo& operator=(const LetGo&) = delete;

private:
    int m_fd = -1;
};

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

size_t last_separator(const std::string& path)
{
    return path.find_last_of("/\\");
}

// Whether a directory entry is there at all, readable or not; what delete, rename and copy need
// to know (ov_file_exists answers whether it can be read). A dangling link is an entry too.
bool entry_exists(const std::string& path)
{
    struct stat info = {};
    return ::lstat(path.c_str(), &info) == 0;
}

FilePtr open_for_compare(const char* path)
{
    const int fd = path ? ov_file_open_regular(path) : -1;
    FilePtr file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr, std::fclose);
    if (fd >= 0 && !file)
        ::close(fd);
    if (!file)
        ov_err_warning(OvErrC_FileOpen, OV_HERE, "ov_file_compare: Could not open %s for reading.",
                       path ? path : "");
    return file;
}

// The source's content and permissions under the target's name, through the one durable
// replacement: the target holds the old or the complete new file at every moment.
bool copy_durable(const std::string& from, const std::string& to)
{
    struct stat source = {};
    std::string data;
    // Only a regular file has content to copy (a directory would become an empty file).
    if (::stat(from.c_str(), &source) != 0 || !S_ISREG(source.st_mode) || !ov_file_read(from, data))
        return false;
    // The copy has the source's permissions from the moment it exists (as QFile::copy gives
    // them), so a private file never has a readable copy.
    return static_cast<bool>(ov_file_write_durable(to, data, nullptr, std::string(),
                                                   static_cast<int>(source.st_mode & 07777)));
}

// The checks shared by rename and copy; OvErrC_ok when the operation may go ahead.
int check_source_and_target(const std::string& from, const std::string& to, bool overwrite)
{
    if (!entry_exists(from))
        return ov_err_error(OvErrC_FileNotExist, OV_HERE, "The file %s does not exist.",
                            from.c_str());
    if (!overwrite && entry_exists(to))
        return ov_err_error(OvErrC_FileExists, OV_HERE, "The file %s already exists.", to.c_str());
    return OvErrC_ok;
}

// The whole of an open file into data; false when a read failed. Closes the descriptor.
bool read_and_close(int fd, std::string& data)
{
    const bool ok = ov_file_read(fd, data);
    ::close(fd);
    return ok;
}

// The file opened for reading without waiting (a pipe's open never blocks), and what its
// descriptor tells of it; -1 with errno where either fails.
int open_and_stat(const std::string& path, int flags, struct stat& info)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | flags);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace

bool ov_file_read(int fd, std::string& data)
{
    bool ok = true;
    // What one read gives: 0 at the end, and false in ok after a failure.
    const auto read_some = [fd, &ok](char* to, size_t size) -> size_t {
        for (;;) {
            const ssize_t got = ::read(fd, to, size);
            if (got >= 0)
                return static_cast<size_t>(got);
            if (errno != EINTR) {
                ok = false;
                return 0;
            }
        }
    };
    struct stat info = {};
    data.clear();
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (::fstat(fd, &info) == 0 && at >= 0 && info.st_size > at)
        data.resize(static_cast<size_t>(info.st_size - at));
    size_t used = 0;
    for (size_t got = 1; used < data.size() && got > 0; used += got)
        got = read_some(&data[used], data.size() - used);
    data.resize(used);
    // A file that grew meanwhile, or one whose size is not known, is read on to its end.
    std::vector<char> chunk(kReadChunk);
    for (size_t got = 1; ok && got > 0; data.append(chunk.data(), got))
        got = read_some(chunk.data(), chunk.size());
    return ok;
}

int ov_file_open_regular(const std::string& path, std::string* why)
{
    if (why)
        why->clear();
    struct stat info = {};
    const int fd = open_and_stat(path, 0, info);
    if (fd < 0)
        return -1;
    // Read from here on as any file is, waiting for what it holds.
    const int flags = S_ISREG(info.st_mode) ? ::fcntl(fd, F_GETFL) : -1;
    if (flags != -1 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        return fd;
    int error = errno;
    if (!S_ISREG(info.st_mode)) {
        if (why)
            *why = ov_file_not_regular(info);
        error = EINVAL;
    }
    ::close(fd);
    errno = error;
    return -1;
}

bool ov_file_read(const std::string& path, std::string& data, std::string* why)
{
    const int fd = ov_file_open_regular(path, why);
    return fd >= 0 && read_and_close(fd, data);
}

std::string ov_file_not_regular(const struct stat& info)
{
    const mode_t type = info.st_mode & S_IFMT;
    if (type == S_IFREG)
        return std::string();
    if (type == S_IFLNK)
        return "is a symbolic link";
    if (type == S_IFIFO)
        return "is a named pipe";
    if (type == S_IFSOCK)
        return "is a socket";
    if (type == S_IFCHR || type == S_IFBLK)
        return "is a device";
    if (type == S_IFDIR)
        return "is a folder";
    return "is not a regular file";
}

std::string ov_file_not_own(const struct stat& info, int writers)
{
    std::string why = ov_file_not_regular(info);
    if (!why.empty())
        return why;
    if (info.st_uid != ::geteuid())
        return "is owned by another user (uid " + std::to_string(info.st_uid) + ")";
    const mode_t others = S_IWGRP | S_IWOTH;
    if ((info.st_mode & others & ~static_cast<mode_t>(writers)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return std::string("can be written by others (mode ") + mode + ")";
    }
    return std::string();
}

std::string ov_file_not_own_only(const struct stat& info, int writers)
{
    std::string why = ov_file_not_own(info, writers);
    if (why.empty() && info.st_nlink != 1)
        why = "has " + std::to_string(info.st_nlink) + " hard links";
    return why;
}

int ov_file_open_to_check(const std::string& path, struct stat& info)
{
    return open_and_stat(path, O_NOFOLLOW, info);
}

OvPrivateRead ov_file_read_private(const std::string& path, std::string& data)
{
    data.clear();
    // Checked on the file that was opened, so that no other file can take its place meanwhile.
    struct stat info = {};
    const int fd = ov_file_open_to_check(path, info);
    if (fd < 0)
        return errno == ELOOP ? OvPrivateRead::Refused : OvPrivateRead::Missing;
    if (!ov_file_not_own(info, 0).empty()) {
        ::close(fd);
        return OvPrivateRead::Refused;
    }
    return read_and_close(fd, data) ? OvPrivateRead::Read : OvPrivateRead::Refused;
}

bool ov_file_exists(const char* path)
{
    return path && ::faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0;
}

bool ov_file_exists(const std::string& path)
{
    return ov_file_exists(path.c_str());
}

bool ov_directory_exists(const std::string& path)
{
    return QDir(ov_to_qstring(path)).exists();
}

int ov_make_directory(const std::string& path, bool okIfExists)
{
    if (ov_directory_exists(path)) {
        if (okIfExists)
            return OvErrC_ok;
        return ov_err_warning(OvErrC_FileExists, OV_HERE, "%s already exists", path.c_str());
    }
    if (!QDir().mkpath(ov_to_qstring(path)))
        return ov_err_warning(OvErrC_FileCreate, OV_HERE, "Could not create %s", path.c_str());
    return OvErrC_ok;
}

int ov_file_delete(const std::string& path, bool mustExist)
{
    if (entry_exists(path)) {
        ov_file_disk_step(OvDiskStep::Delete, path);
        const LetGo deleted(path);
        if (::unlink(path.c_str()) != 0) {
            const int error = errno;
            return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not delete %s (error %d - %s)",
                                path.c_str(), error, std::strerror(error));
        }
    } else if (mustExist) {
        return ov_err_error(OvErrC_FileNotExist, OV_HERE, "The file %s does not exist.",
                            path.c_str());
    }
    if (entry_exists(path))
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not delete %s", path.c_str());
    return OvErrC_ok;
}

int ov_file_rename(const std::string& from, const std::string& to, bool overwrite)
{
    const int rc = check_source_and_target(from, to, overwrite);
    if (ov_err_is_error(rc))
        return rc;
    // rename() replaces an existing target atomically; across file systems the file is copied
    // durably and the source removed only once the copy is complete.
    ov_file_disk_step(OvDiskStep::Rename, to);
    const LetGo replaced(to);
    bool moved = ::rename(from.c_str(), to.c_str()) == 0;
    if (!moved && errno == EXDEV)
        moved = copy_durable(from, to) && ::unlink(from.c_str()) == 0;
    if (!moved)
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not rename %s to %s", from.c_str(),
                            to.c_str());
    if (!entry_exists(to))
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not create %s", to.c_str());
    if (entry_exists(from))
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not delete %s", from.c_str());
    return OvErrC_ok;
}

int ov_file_copy(const std::string& from, const std::string& to, bool overwrite)
{
    const int rc = check_source_and_target(from, to, overwrite);
    if (ov_err_is_error(rc))
        return rc;
    if (!copy_durable(from, to))
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not copy %s to %s", from.c_str(),
                            to.c_str());
    if (!entry_exists(to))
        return ov_err_error(OvErrC_FileDelete, OV_HERE, "Could not create %s", to.c_str());
    return OvErrC_ok;
}

int ov_file_link(const std::string& from, const std::string& to)
{
    const int rc = check_source_and_target(from, to, true);
    if (ov_err_is_error(rc))
        return rc;
    // The link is made under a temporary name and renamed over the target, which so is never
    // missing. Without hard links (some file systems, other devices) the file is copied. A
    // symbolic link is followed: the second name is the file's, not the link's, whose target
    // a later save replaces.
    const std::string temp = to + kLinkSuffix;
    ::unlink(temp.c_str());
    bool made = false;
    ov_file_disk_step(OvDiskStep::Link, temp);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        ov_file_disk_step(OvDiskStep::Rename, to);
        made = ::rename(temp.c_str(), to.c_str()) == 0 && ov_directory_sync(to);
        ::unlink(temp.c_str());
    } else if (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == EOPNOTSUPP) {
        made = copy_durable(from, to);
    }
    if (!made)
        return ov_err_error(OvErrC_FileCreate, OV_HERE, "Could not create the file %s (%s)",
                            to.c_str(), std::strerror(errno));
    return OvErrC_ok;
}

int ov_file_compare(const char* first, const char* second)
{
    const FilePtr a = open_for_compare(first);
    if (!a)
        return kCompareFirstMissing;
    const FilePtr b = open_for_compare(second);
    if (!b)
        return kCompareSecondMissing;
    // Whole chunks, not lines: a NUL inside a line must not end the comparison of that line.
    char bufferA[kCompareChunk];
    char bufferB[kCompareChunk];
    for (;;) {
        const size_t na = std::fread(bufferA, 1, sizeof bufferA, a.get());
        const size_t nb = std::fread(bufferB, 1, sizeof bufferB, b.get());
        if (na != nb || std::memcmp(bufferA, bufferB, na) != 0)
            return 1;
        if (std::ferror(a.get()) || std::ferror(b.get()))
            return 1; // what could not be read cannot be called identical
        if (na < sizeof bufferA)
            return 0;
    }
}

int ov_file_compare(const std::string& first, const std::string& second)
{
    return ov_file_compare(first.c_str(), second.c_str());
}

bool ov_file_ends_mid_line(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    char last = '\n';
    const bool cut = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                     ::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n';
    ::close(fd);
    return cut;
}

std::string ov_file_name(const std::string& path)
{
    const size_t sep = last_separator(path);
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string ov_file_directory(const std::string& path)
{
    const size_t sep = last_separator(path);
    if (sep != std::string::npos)
        return path.substr(0, sep + 1);
    return path == "." || path == ".." ? path + "/" : "./";
}

std::string ov_file_strip_extension(const std::string& path)
{
    const size_t pos = path.find_last_of("./\\");
    return pos == std::string::npos || path[pos] != '.' ? path : path.substr(0, pos);
}

std::string ov_file_extension(const std::string& path)
{
    const size_t pos = path.find_last_of("./\\");
    return pos == std::string::npos || path[pos] != '.' ? std::string() : path.substr(pos + 1);
}

bool ov_file_is_absolute(const std::string& path)
{
    if (!path.empty() && is_separator(path[0]))
        return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::string ov_file_normalise(const std::string& path, bool toSlashes)
{
    constexpr size_t kKeptLeading = 2; // "//server" and "\\server" keep their pair
    std::string result;
    result.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char c = toSlashes && path[i] == '\\' ? '/' : path[i];
        if (i >= kKeptLeading && is_separator(c) && result.back() == c)
            continue;
        result += c;
    }
    return result;
}

void ov_file_split_path(const std::string& path, std::vector<std::string>& dirs, std::string& name)
{
    name = ov_file_name(path);
    dirs.clear();
    const std::string directory = ov_file_directory(path);
    size_t start = 0;
    while (start < directory.size()) {
        size_t end = directory.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = directory.size();
        if (end > start)
            dirs.push_back(directory.substr(start, end - start));
        start = end + 1;
    }
}

const std::string& ov_program_path()
{
    static const std::string path = [] {
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
            return std::string();
        return std::string(buffer.data(), static_cast<size_t>(length));
    }();
    return path;
}

} // namespace Orvalin
