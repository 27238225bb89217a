/*
 * Builds, compares, clears and prints an error code's number and two texts, with -1 as the number
 * of an empty object.
 */
#include "overrcode.h"
#include "ovindent.h"

namespace Orvalin {

// No code in the table has -1, since their numbering starts at 0 with OvErrC_ok.
OvErrCode::OvErrCode() : m_code(-1) {}

OvErrCode::OvErrCode(int code, const std::string& name, const std::string& description)
    : m_code(code), m_name(name), m_description(description)
{
}

bool OvErrCode::operator==(const OvErrCode& other) const
{
    return m_code == other.m_code && m_name == other.m_name && m_description == other.m_description;
}

void OvErrCode::reset()
{
    m_code = -1;
    m_name.clear();
    m_description.clear();
}

// The fields are indented one space deeper than the heading.
void OvErrCode::print(FILE* out, int indent) const
{
    const std::string pad = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(out, "%sOvErrCode Object:\n", pad.c_str());
    fprintf(out, "%s code = %d\n", pad.c_str(), m_code);
    fprintf(out, "%s name = %s\n", pad.c_str(), m_name.c_str());
    fprintf(out, "%s description = %s\n", pad.c_str(), m_description.c_str());
}

} // namespace Orvalin
