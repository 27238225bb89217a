#pragma once

#include <string>
#include <string_view>

namespace Orvalin {

// A whole file to read, as one text in memory: read into room of its own in large pages where
// the system gives them, into a string otherwise. The text stays as it was while it lives,
// whatever happens to the file meanwhile.
class OvWholeFile
{
public:
    explicit OvWholeFile(const std::string& path);
    ~OvWholeFile();
    OvWholeFile(const OvWholeFile&) = delete;
    OvWholeFile& operator=(const OvWholeFile&) = delete;

    // False when the file could not be opened or read; the text is then empty.
    bool is_open() const { return m_open; }
    std::string_view text() const { return m_text; }

private:
    bool m_open = false;
    void* m_map = nullptr; // the room read into, m_mapped bytes
    size_t m_mapped = 0;
    std::string m_read; // what a file that could not be read into the room holds
    std::string_view m_text;
};

} // namespace Orvalin
