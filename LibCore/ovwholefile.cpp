#include "ovwholefile.h"

#include "fileutils.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

constexpr size_t kLargePage = 2 * 1024 * 1024;

// Reads up to size bytes of the file into room; answers how many it read.
size_t read_into(int fd, char* room, size_t size)
{
    size_t read = 0;
    while (read < size) {
        const ssize_t got = ::read(fd, room + read, size - read);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        read += static_cast<size_t>(got);
    }
    return read;
}

} // namespace

OvWholeFile::OvWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const size_t size = static_cast<size_t>(info.st_size);
        // Room of its own, in large pages where the system gives them: a mapping of the file
        // cache meets a fresh 4 KB page every few lines, and each costs more than reading the
        // page in does. Nor can a program that cuts the file short in place take the text away.
        const size_t room = (size + kLargePage - 1) / kLargePage * kLargePage;
        void* map =
            ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            m_map = map;
            m_mapped = room;
            ::madvise(map, room, MADV_HUGEPAGE);
            const size_t read = read_into(fd, static_cast<char*>(map), size);
            m_text = std::string_view(static_cast<const char*>(map), read);
            m_open = read == size;
        }
    }
    ::close(fd);
    if (!m_open && ov_file_read(path, m_read)) {
        m_text = m_read;
        m_open = true;
    }
}

OvWholeFile::~OvWholeFile()
{
    if (m_map)
        ::munmap(m_map, m_mapped);
}

} // namespace Orvalin
