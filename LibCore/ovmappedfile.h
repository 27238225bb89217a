#pragma once

#include <string>
#include <string_view>

namespace Orvalin {

// A whole file to read, as one text in memory: mapped where the system allows it, so that its
// pages come straight from the file cache instead of being cleared and copied into a buffer of
// the program's; read into a buffer otherwise. For files that are replaced by a rename and
// appended to, never cut short in place: the text stays as it was while it lives.
class OvMappedFile
{
public:
    explicit OvMappedFile(const std::string& path);
    ~OvMappedFile();
    OvMappedFile(const OvMappedFile&) = delete;
    OvMappedFile& operator=(const OvMappedFile&) = delete;

    // False when the file could not be opened or read; the text is then empty.
    bool is_open() const { return m_open; }
    std::string_view text() const { return m_text; }

private:
    bool m_open = false;
    void* m_map = nullptr;
    size_t m_mapped = 0;
    std::string m_read; // what a file that cannot be mapped holds
    std::string_view m_text;
};

} // namespace Orvalin
