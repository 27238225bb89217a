/*
 * Maps a regular file read-only in the constructor and unmaps it in the destructor; what cannot be
 * mapped goes through ov_file_read. Either way the text is a view of memory this object holds, so
 * it must not be used after the object is gone.
 */
#include "ovmappedfile.h"

#include "fileutils.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

OvMappedFile::OvMappedFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info = {};
    // mmap refuses a length of 0, so an empty file takes the reading path below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        const size_t size = static_cast<size_t>(info.st_size);
        // Every page at once: faulting them in one by one costs more than reading the file.
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            m_map = map;
            m_mapped = size;
            m_text = std::string_view(static_cast<const char*>(map), size);
            m_open = true;
        }
    }
    ::close(fd);
    if (!m_open && ov_file_read(path, m_read)) {
        m_text = m_read;
        m_open = true;
    }
}

OvMappedFile::~OvMappedFile()
{
    if (m_map)
        ::munmap(m_map, m_mapped);
}

} // namespace Orvalin
