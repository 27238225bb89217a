/*
 * Keeps a snapshot of one file-system entry: set_path normalises the path, asks the file system
 * and stores what it finds, and the getters return only those stored values. A later change on
 * disk shows only after another set_path. Equality compares the times and size too, so two objects
 * of one path, read at different moments, can differ.
 */
#include "ovfile.h"
#include "fileutils.h"
#include "ovindent.h"
#include "textutils.h"

#include <QDateTime>
#include <QFileInfo>

#include <ostream>

namespace Orvalin {

namespace {

uint32_t seconds_since_1970(const QDateTime& time)
{
    if (!time.isValid())
        return OvFile::kNoTime;
    // The range check runs in 64 bits before the narrowing: -2 becomes kNoTime, where a bare cast
    // would wrap it to 4294967294, the largest time that can be stored.
    const qint64 seconds = time.toSecsSinceEpoch();
    return seconds < 0 || seconds >= OvFile::kNoTime ? OvFile::kNoTime
                                                     : static_cast<uint32_t>(seconds);
}

} // namespace

OvFile::OvFile(const std::string& path)
{
    set_path(path);
}

OvFile::OvFile(const OvFile& other) = default;

OvFile& OvFile::operator=(const OvFile& other) = default;

OvFile::~OvFile() = default;

bool OvFile::operator==(const OvFile& other) const
{
    return m_pathName == other.m_pathName && m_created == other.m_created &&
           m_modified == other.m_modified && m_size == other.m_size;
}

void OvFile::set_path(const std::string& path)
{
    m_pathName = ov_file_normalise(path, true);
    const QFileInfo info(ov_to_qstring(m_pathName));
    // Where the file system keeps no birth time, the toolkit's creation time is the last
    // change of the entry's metadata.
    const QDateTime born = info.birthTime();
    m_created = seconds_since_1970(born.isValid() ? born : info.metadataChangeTime());
    m_modified = seconds_since_1970(info.lastModified());
    m_size = info.exists() ? info.size() : 0;
}

// Leaves the times at 0, not at the kNoTime that set_path stores for an entry without times.
void OvFile::reset()
{
    m_pathName.clear();
    m_created = 0;
    m_modified = 0;
    m_size = 0;
}

const std::string& OvFile::get_path_name() const
{
    return m_pathName;
}

uint32_t OvFile::get_created() const
{
    return m_created;
}

uint32_t OvFile::get_modified() const
{
    return m_modified;
}

int64_t OvFile::get_size() const
{
    return m_size;
}

std::ostream& OvFile::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    return out << pad << "OvFile\n" << pad << " pathName: " << m_pathName << '\n';
}

bool OvFile::is_directory() const
{
    return false;
}

std::ostream& operator<<(std::ostream& out, const OvFile& file)
{
    // dump is virtual, so a derived class prints in its own form here.
    return file.dump(out, 0);
}

} // namespace Orvalin
