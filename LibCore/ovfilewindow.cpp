/*
 * Reads a file through one buffer whose unread text lies between m_begin and m_end. fill appends
 * after m_end until the buffer is full, the file ends or a read fails; take drops text from the
 * front and read_more enlarges a full buffer, both then calling fill. Since either may move the
 * text, a view from text() must be fetched again afterwards.
 */
#include "ovfilewindow.h"

#include "fileutils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace Orvalin {

OvFileWindow::OvFileWindow(const std::string& path, size_t room) : m_fd(ov_file_open_regular(path))
{
    if (m_fd < 0)
        return;
    struct stat info = {};
    if (::fstat(m_fd, &info) == 0)
        m_fileSize = info.st_size;
    // Room of 0 would stay 0 however often read_more doubled it.
    m_size = std::max<size_t>(room, 1);
    m_room.reset(new char[m_size]);
    fill();
}

OvFileWindow::~OvFileWindow()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OvFileWindow::take(size_t count)
{
    // With 10 bytes held, take(25) takes 10, so m_offset never passes unread bytes.
    count = std::min(count, m_end - m_begin);
    m_begin += count;
    m_offset += static_cast<std::int64_t>(count);
    // What is left moves to the front, so that the room's whole length reads on.
    std::memmove(m_room.get(), m_room.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    return fill();
}

bool OvFileWindow::read_more()
{
    if (m_fd < 0)
        return false;
    if (m_end == m_size && !m_atEnd)
        grow(m_size * 2);
    return fill();
}

bool OvFileWindow::read_rest()
{
    while (!m_atEnd && !m_failed)
        if (!read_more())
            return false;
    return !m_failed;
}

bool OvFileWindow::fill()
{
    if (m_fd < 0)
        return false;
    // A file exactly as long as the room fills it before any read answers 0, so m_atEnd stays
    // false until a later call reads again.
    while (m_end < m_size && !m_atEnd) {
        const ssize_t got = ::read(m_fd, m_room.get() + m_end, m_size - m_end);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_failed = true;
            return false;
        }
        if (got == 0)
            m_atEnd = true;
        m_end += static_cast<size_t>(got);
    }
    return !m_failed;
}

void OvFileWindow::grow(size_t room)
{
    // Allocated before any member changes, so a failed allocation leaves the window intact.
    std::unique_ptr<char[]> larger(new char[room]);
    std::memcpy(larger.get(), m_room.get() + m_begin, m_end - m_begin);
    m_end -= m_begin;
    m_begin = 0;
    m_room.swap(larger);
    m_size = room;
}

} // namespace Orvalin
