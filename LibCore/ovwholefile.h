#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Orvalin {

// A whole file to read, as one text in memory: read into room of its own, into a string where
// the room could not be had or filled. The text stays as it was while it lives,
// whatever happens to the file meanwhile.
class OvWholeFile
{
public:
    explicit OvWholeFile(const std::string& path);
    // The file open at the descriptor, which stays open: for a file checked once it is open.
    explicit OvWholeFile(int fd);
    ~OvWholeFile();
    OvWholeFile(const OvWholeFile&) = delete;
    OvWholeFile& operator=(const OvWholeFile&) = delete;

    // False when the file could not be opened or read; the text is then empty.
    bool is_open() const { return m_open; }
    std::string_view text() const { return m_text; }

private:
    void read(int fd);

    bool m_open = false;
    std::unique_ptr<char[]> m_room; // the room read into
    std::string m_read;             // what a file that could not be read into the room holds
    std::string_view m_text;
};

} // namespace Orvalin
