/*
 * Builds, compares and prints one record of the class registry; the index passes in its own entry
 * count as the id, so ids match positions there.
 */
#include "ovobjectindexentry.h"
#include "ovindent.h"

namespace Orvalin {

OvObjectIndexEntry::OvObjectIndexEntry(int id, const std::string& name, OvCreateFunction function)
    : m_id(id), m_name(name), m_createFunction(function)
{
}

OvObjectIndexEntry::~OvObjectIndexEntry() = default;

bool OvObjectIndexEntry::operator==(const OvObjectIndexEntry& other) const
{
    // The known form takes no part: entries that differ only in it compare equal.
    return m_id == other.m_id && m_name == other.m_name &&
           m_createFunction == other.m_createFunction;
}

void OvObjectIndexEntry::print(FILE* file, int indent) const
{
    const std::string pre = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvObjectIndexEntry Object:\n", pre.c_str());
    fprintf(file, "%s ID   = %d\n", pre.c_str(), m_id);
    fprintf(file, "%s Name = %s\n", pre.c_str(), m_name.c_str());
}

} // namespace Orvalin
