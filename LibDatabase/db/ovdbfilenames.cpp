#include "ovdbfilenames.h"
#include "fileutils.h"
#include "ovdbconstants.h"
#include "ovdbindex.h"
#include "overrfunctions.h"
#include "textutils.h"

namespace Orvalin {

namespace {

// Ignored journals kept beside one file before setting another aside is refused.
constexpr int kMaxIgnoredSets = 999;

} // namespace

std::string OvDBFileNames::side_name(const std::string& completeFile, const char* suffix) const
{
    if (m_partialDir.empty())
        return completeFile + suffix;
    return m_partialDir + "/" + ov_file_name(completeFile) + suffix;
}

void OvDBFileNames::set_file_names(const std::string& completeFile, OvDBIndex& index)
{
    m_completeFile = completeFile;
    if (completeFile.empty()) {
        m_partialFile.clear();
        return;
    }
    m_partialFile = side_name(completeFile, OvDB_PartialSuffix);
    m_indexFile = side_name(completeFile, OvDB_IndexSuffix);
    index.set_file_name(m_indexFile);
}

void OvDBFileNames::clear()
{
    m_completeFile.clear();
    m_partialFile.clear();
    m_baseFile.clear();
    m_indexFile.clear();
}

std::string OvDBFileNames::base_name() const
{
    return side_name(m_completeFile, OvDB_BaseSuffix);
}

void OvDBFileNames::name_base_file()
{
    m_baseFile = base_name();
}

std::string OvDBFileNames::new_file() const { return m_completeFile + OvDB_NewSuffix; }
std::string OvDBFileNames::old_file() const { return m_completeFile + OvDB_OldSuffix; }

std::string OvDBFileNames::backup_file(int n) const
{
    return m_completeFile + OvDB_BackupSuffix + ov_int_to_text(n, std::string());
}

std::string OvDBFileNames::first_leftover() const
{
    for (const std::string& name : {new_file(), old_file(), m_partialFile, m_indexFile, base_name()})
        if (ov_file_exists(name))
            return name;
    return std::string();
}

bool OvDBFileNames::has_journal_files() const
{
    return ov_file_exists(m_partialFile) || ov_file_exists(m_indexFile) ||
           ov_file_exists(base_name());
}

int OvDBFileNames::set_aside_journal_files() const
{
    const std::string files[] = {m_partialFile, m_indexFile, base_name()};
    const auto aside = [](const std::string& name, int n) {
        return name + OvDB_IgnoredSuffix + std::to_string(n);
    };
    for (int n = 1; n <= kMaxIgnoredSets; ++n) {
        bool free = true;
        for (const std::string& file : files)
            free = free && !ov_file_exists(aside(file, n));
        if (!free)
            continue;
        for (const std::string& file : files)
            if (ov_file_exists(file) && ov_err_is_error(ov_file_rename(file, aside(file, n), false)))
                return ov_err_pass(OV_HERE, nullptr);
        return OvErrC_ok;
    }
    return ov_err_error(OvErrC_FileExists, OV_HERE,
                        "Could not set %s aside: %d ignored journals are in the way.",
                        m_partialFile.c_str(), kMaxIgnoredSets);
}

std::string OvDBFileNames::partial_name_for(const std::string& completeFile) const
{
    return side_name(completeFile, OvDB_PartialSuffix);
}

bool OvDBFileNames::partial_file_exists(const std::string& completeFile) const
{
    const std::string journal =
        completeFile.empty() ? m_partialFile : partial_name_for(completeFile);
    return !journal.empty() && ov_file_exists(journal);
}

int OvDBFileNames::check_leftover_files(bool readOnly, bool keepJournal, bool deleteFiles) const
{
    if (readOnly)
        return ov_err_error(OvErrC_DatabaseReadOnly, OV_HERE,
                            "This database was opened read-only.");
    if (m_completeFile.empty())
        return OvErrC_ok;
    // The index holds the undo statuses of the journal's batches: the two go together.
    const struct {
        std::string name;
        bool wanted;
    } files[] = {
        {new_file(), true},
        {old_file(), true},
        {m_partialFile, !keepJournal},
        {m_baseFile, deleteFiles && !m_baseFile.empty()},
        {m_indexFile, !keepJournal},
    };
    for (const auto& file : files) {
        if (!file.wanted || file.name.empty())
            continue;
        if (deleteFiles) {
            int rc = ov_file_delete(file.name, false);
            if (ov_err_is_error(rc))
                return ov_err_pass(OV_HERE, nullptr);
        } else if (ov_file_exists(file.name)) {
            return ov_err_error(OvErrC_FileExists, OV_HERE,
                                "File %s exists with main database.", file.name.c_str());
        }
    }
    return OvErrC_ok;
}

} // namespace Orvalin
