#include "ovparamfile.h"

#include "fileutils.h"
#include "ovdump.h"
#include "ovdurablewrite.h"
#include "overrfunctions.h"
#include "overror.h"
#include "textutils.h"

#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace Orvalin {

namespace {

// Beside the file, as the toolkit's own settings lock theirs: every program that rewrites the
// file reads, merges and writes it while holding this, so none writes over what another wrote
// after it read. A rewrite takes milliseconds: a lock held longer, or whose holder is gone, is
// stale and taken over, and a program waits for a lock longer than it can stay fresh, so it
// gives up only on one that cannot be judged, never waiting for ever.
constexpr char kLockSuffix[] = ".lock";
constexpr int kLockStaleMs = 10000;
constexpr int kLockWaitMs = 15000;

// Tabs to blanks, line ends removed, blanks trimmed: how every line is examined.
std::string cleaned(const std::string& line)
{
    std::string text = line;
    ov_clean_whitespace(text, true, true, true, true);
    return text;
}

// Lines that do not begin with a letter are comments; only ASCII letters count, so the user's
// locale cannot change which lines are read.
bool is_parameter_line(const std::string& cleanedLine)
{
    if (cleanedLine.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(cleanedLine[0]);
    return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

int invalid_line(const std::string& line, const std::string& path, int lineNumber)
{
    return ov_err_message(OvErrC_ParamInvalid, OV_HERE, "Invalid line %s in %s:%d", line.c_str(),
                          path.c_str(), lineNumber);
}

int could_not_read(const std::string& path)
{
    return ov_err_warning(OvErrC_FileRead, OV_HERE, "Could not read %s", path.c_str());
}

// A settings file is read only as a regular file, so that a named pipe in its place never holds
// the program up waiting for a writer; why says what it is instead.
int refused(const std::string& path, const std::string& why)
{
    return ov_err_message(OvErrC_FileRead, OV_HERE, "The settings file %s cannot be used: it %s.",
                          path.c_str(), why.c_str());
}

} // namespace

OvParamFile::OvParamFile(const std::string& fileName, bool userConfig)
    : m_fileName(fileName), m_userConfig(userConfig)
{
}

OvParamFile::OvParamFile(const OvParamFile& other)
    : OvParamCmdLine(other), m_fileName(other.m_fileName), m_userConfig(other.m_userConfig),
      m_readStamp(other.m_readStamp)
{
}

OvParamFile& OvParamFile::operator=(const OvParamFile& other)
{
    if (this != &other) {
        OvParamCmdLine::operator=(other);
        m_fileName = other.m_fileName;
        m_userConfig = other.m_userConfig;
        m_readStamp = other.m_readStamp;
    }
    return *this;
}

OvParamFile::~OvParamFile() = default;

bool OvParamFile::operator==(const OvParamFile& other) const
{
    return OvParamCmdLine::operator==(other) && m_fileName == other.m_fileName &&
           m_userConfig == other.m_userConfig;
}

void OvParamFile::reset(bool all)
{
    if (all)
        OvParamCmdLine::reset();
    m_fileName.clear();
    m_userConfig = false;
    m_readStamp = 0;
}

const std::string& OvParamFile::get_file_name() const
{
    return m_fileName;
}

bool OvParamFile::is_user_config() const
{
    return m_userConfig;
}

int OvParamFile::validate() const
{
    if (ov_err_is_error(OvParamCmdLine::validate()))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

int OvParamFile::read(OvParamSet& current)
{
    for (int i = 0; i < m_params.size(); ++i)
        m_params.get(i)->clear_values();
    std::string text;
    std::string why;
    if (!ov_file_read(m_fileName, text, &why)) {
        if (!why.empty()) {
            // Said, and the program goes on as without the file: the user can mend it.
            refused(m_fileName, why);
            OvError::instance()->run_handlers(false);
            OvError::instance()->pop_error();
        }
        return OvErrC_okEndOfFile;
    }
    std::istringstream in(text);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string text = cleaned(line);
        if (!is_parameter_line(text))
            continue;
        std::string name;
        std::string value;
        ov_split_at_char(text, '=', name, value);
        if (name.empty())
            return invalid_line(text, m_fileName, lineNumber);
        if (find_param(name) && !value.empty()) {
            current.set(name, value, m_fileName);
            m_params.set(name, value, m_fileName);
        }
        // A stored setting named like a parameter gives that parameter its value too.
        std::string tag;
        std::string tagValue;
        ov_split_at_char(value, '=', tag, tagValue);
        if (!tag.empty() && !tagValue.empty())
            current.set(tag, tagValue, m_fileName);
    }
    m_readStamp = OvParamBase::next_stamp();
    return OvErrC_ok;
}

int OvParamFile::write()
{
    const std::string lockPath = m_fileName + kLockSuffix;
    // The toolkit reads a lock it cannot make, and would wait on a named pipe in its place.
    struct stat lockInfo = {};
    if (::lstat(lockPath.c_str(), &lockInfo) == 0 && !S_ISREG(lockInfo.st_mode))
        return ov_err_warning(OvErrC_FileCreate, OV_HERE,
                              "Could not create the lock file %s: it %s", lockPath.c_str(),
                              ov_file_not_regular(lockInfo).c_str());
    QLockFile lock(ov_to_qstring(lockPath));
    lock.setStaleLockTime(kLockStaleMs);
    if (!lock.tryLock(kLockWaitMs))
        return ov_err_warning(OvErrC_FileCreate, OV_HERE, "Could not create the lock file %s",
                              lockPath.c_str());
    std::ostringstream text;
    std::string existing;
    std::string why;
    // Only a file that is not there may be written from nothing: one that cannot be read would
    // lose every line that is not a value of this file, and what is no file is left as it is.
    if (!ov_file_read(m_fileName, existing, &why)) {
        if (!why.empty())
            return refused(m_fileName, why);
        if (::access(m_fileName.c_str(), F_OK) == 0)
            return could_not_read(m_fileName);
    }
    std::istringstream in(existing);
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        const std::string copy = cleaned(line);
        if (!is_parameter_line(copy)) {
            text << line << '\n';
            continue;
        }
        if (copy.find('=') == std::string::npos)
            return invalid_line(copy, m_fileName, lineNumber);
        std::string name;
        ov_extract_to_char(copy, name, '=', 0);
        // Known names are written below from their current values.
        if (!find_param(cleaned(name)))
            text << line << '\n';
    }
    for (int i = 0; i < m_params.size(); ++i)
        if (!m_params.get(i)->get_name().empty())
            m_params.get(i)->write_values(text);
    // The temporary has a name of its own, so a program that writes at the same moment (one
    // that took the lock over as stale) never renames this one's half-written file into place.
    const OvWriteResult written = ov_file_write_durable(m_fileName, text.str());
    if (!written) {
        ov_err_warning(OvErrC_FileCreate, OV_HERE, "Could not create the file %s",
                       m_fileName.c_str());
        return ov_err_pass(OV_HERE, "%s", written.m_text.c_str());
    }
    return OvErrC_ok;
}

bool OvParamFile::is_modified() const
{
    for (int i = 0; i < m_params.size(); ++i)
        if (m_params.get(i)->is_changed_since(m_readStamp))
            return true;
    return false;
}

std::ostream& OvParamFile::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvParamFile", out, indent);
    dump.entry("m_fileName", m_fileName);
    dump.entry("m_userConfig", ov_bool_to_text(m_userConfig));
    return OvParamCmdLine::dump(dump.section("Base Class"), indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvParamFile& file)
{
    return file.dump(out, 0);
}

} // namespace Orvalin
