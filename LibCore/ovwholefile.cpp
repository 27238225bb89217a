#include "ovwholefile.h"

#include "fileutils.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

namespace {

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
    const int fd = ov_file_open_regular(path);
    if (fd < 0)
        return;
    read(fd);
    ::close(fd);
}

OvWholeFile::OvWholeFile(int fd)
{
    if (fd >= 0)
        read(fd);
}

void OvWholeFile::read(int fd)
{
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        // Room of its own, not zeroed first: a mapping of the file cache meets a fresh 4 KB page
        // every few lines, and each costs more than reading the page in does; the heap gives a
        // room this large in large pages where the system's tunable asks for them. Nor can a
        // program that cuts the file short in place take the text away.
        const size_t size = static_cast<size_t>(info.st_size);
        m_room.reset(new (std::nothrow) char[size]);
        if (m_room) {
            const size_t got = read_into(fd, m_room.get(), size);
            m_text = std::string_view(m_room.get(), got);
            m_open = got == size;
        }
    }
    // Read again from its start, into a string.
    if (!m_open && ::lseek(fd, 0, SEEK_SET) >= 0 && ov_file_read(fd, m_read)) {
        m_room.reset();
        m_text = m_read;
        m_open = true;
    }
}

OvWholeFile::~OvWholeFile() = default;

} // namespace Orvalin
