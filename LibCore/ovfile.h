#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Orvalin {

// One file-system entry: its normalised path and, as they were when the path was set, its
// creation and modification times and its size.
class OvFile
{
public:
    // The time of an entry that has none, or one before 1970 or after what 32 bits hold.
    static constexpr uint32_t kNoTime = 4294967295u;

    explicit OvFile(const std::string& path = std::string());
    OvFile(const OvFile& other);
    OvFile& operator=(const OvFile& other);
    virtual ~OvFile();

    bool operator==(const OvFile& other) const;

    // Stores the path with slashes and single separators and reads its times and size.
    void set_path(const std::string& path);
    void reset();

    const std::string& get_path_name() const;
    // Seconds since 1970-01-01 UTC.
    uint32_t get_created() const;
    uint32_t get_modified() const;
    // Bytes; 0 for an entry that does not exist.
    int64_t get_size() const;

    virtual std::ostream& dump(std::ostream& out, int indent) const;
    virtual bool is_directory() const;

private:
    std::string m_pathName;
    uint32_t m_created = 0;
    uint32_t m_modified = 0;
    int64_t m_size = 0;
};

std::ostream& operator<<(std::ostream& out, const OvFile& file);

} // namespace Orvalin
