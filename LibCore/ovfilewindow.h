#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Orvalin {

// A file read front to back through room of a bounded size, for a reader that takes its text a
// part at a time: what it has taken leaves the room and the file's next bytes follow. However
// long the file, the text held is the part being read and what was read ahead, in memory that
// stays in use and in the cache, where a whole large file would take fresh memory at every read.
// The room grows only for a part longer than itself. As the text is copied in, a program that
// changes the file meanwhile never changes a text already read.
class OvFileWindow
{
public:
    static constexpr size_t kRoom = 4 * 1024 * 1024;

    explicit OvFileWindow(const std::string& path, size_t room = kRoom);
    ~OvFileWindow();
    OvFileWindow(const OvFileWindow&) = delete;
    OvFileWindow& operator=(const OvFileWindow&) = delete;

    // False when the file could not be opened, or a read failed; the text is then all it got.
    bool is_open() const { return m_fd >= 0 && !m_failed; }
    // What was read and not yet taken.
    std::string_view text() const
    {
        return std::string_view(m_room.get() + m_begin, m_end - m_begin);
    }
    // Where the text begins in the file.
    std::int64_t offset() const { return m_offset; }
    // The file's length when it was opened.
    std::int64_t file_size() const { return m_fileSize; }
    // Whether the text runs to the file's end.
    bool at_end() const { return m_atEnd; }

    // Takes the text's first count bytes; the room they leave is filled from the file.
    bool take(size_t count);
    // Reads on with nothing taken, the room doubling when it is full.
    bool read_more();
    // Reads the rest of the file, the room growing to hold it.
    bool read_rest();

private:
    bool fill();
    void grow(size_t room);

    int m_fd = -1;
    std::unique_ptr<char[]> m_room;
    size_t m_size = 0;  // bytes of room
    size_t m_begin = 0; // the text's first byte in the room
    size_t m_end = 0;   // one past its last
    std::int64_t m_offset = 0;
    std::int64_t m_fileSize = 0;
    bool m_atEnd = false;
    bool m_failed = false;
};

} // namespace Orvalin
