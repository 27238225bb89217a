#pragma once

#include "ovfile.h"
#include "ovptrarray.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Orvalin {

// A directory (its OvFile part) and the entries whose names match its comma-separated name
// patterns, listed in name order, optionally through every sub-directory (links to directories
// are listed but not followed).
class OvDirectory : public OvFile
{
public:
    explicit OvDirectory(const std::string& path = std::string());
    OvDirectory(const OvDirectory& other);
    OvDirectory& operator=(const OvDirectory& other);
    ~OvDirectory() override;

    bool operator==(const OvDirectory& other) const;

    // Empties the filter and the entries; with resetBase also the OvFile part.
    void reset(bool resetBase);

    const std::string& get_filter() const;
    void set_filter(const std::string& filter);

    int entry_count() const;
    // Null for an index outside the entries.
    OvFile* entry_at(int index) const;
    // The first entry whose path is exactly pathName.
    OvFile* find(const std::string& pathName) const;

    int scan(const std::string& filter, bool recursive);
    // Replaces the entries with those matching the filter (all of them for an empty filter).
    int read(bool recursive);
    int read_dir(const std::string& path, const std::vector<std::string>& patterns, bool recursive);

    std::ostream& dump(std::ostream& out, int indent) const override;
    bool is_directory() const override;

private:
    std::string m_filter;
    OvPtrArray<OvFile> m_entries;
};

std::ostream& operator<<(std::ostream& out, const OvDirectory& directory);

} // namespace Orvalin
