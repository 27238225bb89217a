/*
 * Lists the files and directories under a path into an array of OvFile objects. scan stores the
 * filter and calls read, which empties the array, splits the filter into patterns and hands them
 * to read_dir. That method appends the matches of one directory and, when recursive, calls itself
 * for each sub-directory, so only read starts from an empty list.
 */
#include "ovdirectory.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "textutils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <ostream>

namespace Orvalin {

OvDirectory::OvDirectory(const std::string& path) : OvFile(path), m_entries(true) {}

OvDirectory::OvDirectory(const OvDirectory& other) = default;

OvDirectory& OvDirectory::operator=(const OvDirectory& other) = default;

OvDirectory::~OvDirectory() = default;

bool OvDirectory::operator==(const OvDirectory& other) const
{
    if (!OvFile::operator==(other) || m_filter != other.m_filter ||
        m_entries.length() != other.m_entries.length())
        return false;
    // Entries are compared by position, so the same files gathered in another order make the
    // directories unequal.
    for (int i = 0; i < m_entries.length(); ++i)
        if (!(*m_entries[i] == *other.m_entries[i]))
            return false;
    return true;
}

void OvDirectory::reset(bool resetBase)
{
    m_filter.clear();
    m_entries.clear();
    // Without resetBase the path stays, and the same directory can be read again.
    if (resetBase)
        OvFile::reset();
}

const std::string& OvDirectory::get_filter() const
{
    return m_filter;
}

void OvDirectory::set_filter(const std::string& filter)
{
    m_filter = filter;
}

int OvDirectory::entry_count() const
{
    return m_entries.length();
}

// Hands out the array's own pointer, as find does; it should not be kept across read or reset,
// which clear the array.
OvFile* OvDirectory::entry_at(int index) const
{
    return index >= 0 && index < m_entries.length() ? m_entries[index] : nullptr;
}

OvFile* OvDirectory::find(const std::string& pathName) const
{
    for (int i = 0; i < m_entries.length(); ++i)
        if (m_entries[i]->get_path_name() == pathName)
            return m_entries[i];
    return nullptr;
}

int OvDirectory::scan(const std::string& filter, bool recursive)
{
    set_filter(filter);
    return read(recursive);
}

int OvDirectory::read(bool recursive)
{
    m_entries.clear();
    std::vector<std::string> patterns;
    ov_split(m_filter, ',', patterns);
    for (std::string& pattern : patterns)
        ov_clean_whitespace(pattern, true, true, true, true);
    const int rc = read_dir(get_path_name(), patterns, recursive);
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, "while reading %s", get_path_name().c_str());
    return OvErrC_ok;
}

int OvDirectory::read_dir(const std::string& path, const std::vector<std::string>& patterns,
                          bool recursive)
{
    QStringList filters;
    for (const std::string& pattern : patterns)
        filters << ov_to_qstring(pattern);
    const QDir dir(ov_to_qstring(path));
    // Sorting covers this one listing: a directory's own matches come first in name order,
    // followed by those of its sub-directories. A path that cannot be read lists as empty and is
    // not reported as an error.
    const QFileInfoList listed =
        dir.entryInfoList(filters, QDir::Dirs | QDir::Files | QDir::Drives, QDir::Name);
    for (const QFileInfo& info : listed)
        m_entries.add(new OvFile(ov_from_qstring(info.filePath())));
    if (!recursive)
        return OvErrC_ok;
    // Links are not followed: a link back up the tree would never end.
    const QFileInfoList subDirs =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    // Sub-directories are listed without the name patterns, so a filter of "*.txt" still reaches
    // text files in a folder named "notes".
    for (const QFileInfo& sub : subDirs) {
        const int rc = read_dir(ov_from_qstring(sub.filePath()), patterns, recursive);
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, "while reading %s", path.c_str());
    }
    return OvErrC_ok;
}

std::ostream& OvDirectory::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvDirectory\n" << pad << " filter:   " << m_filter << '\n' << pad << " file: \n";
    for (int i = 0; i < m_entries.length(); ++i)
        m_entries[i]->dump(out, indent + 1);
    out << pad << " Base Class:\n";
    return OvFile::dump(out, indent + 1);
}

bool OvDirectory::is_directory() const
{
    return true;
}

std::ostream& operator<<(std::ostream& out, const OvDirectory& directory)
{
    return directory.dump(out, 0);
}

} // namespace Orvalin
