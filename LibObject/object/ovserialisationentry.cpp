#include "ovserialisationentry.h"
#include "overrfunctions.h"
#include "ovindent.h"
#include "ovobject.h"
#include "textutils.h"

#include <algorithm>
#include <cstdarg>
#include <istream>
#include <ostream>
#include <vector>

namespace Orvalin {

namespace {

// A plain text that starts with one of these would read as another kind of line.
bool needs_plain_escape(const std::string& escaped)
{
    return !escaped.empty() && std::string("\\!@{}").find(escaped[0]) != std::string::npos;
}

int check_written(std::ostream& out)
{
    if (out.rdstate() != std::ios::goodbit)
        return ov_err_error(OvErrC_FileWrite, OV_HERE, "Write operation failed.");
    return OvErrC_ok;
}

void end_line(std::ostream& out)
{
    out << '\n';
    out.flush();
}

} // namespace

bool ov_srl_read_line(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    line.erase(
        std::remove_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }),
        line.end());
    return true;
}

OvSerialisationEntry::OvSerialisationEntry() = default;

OvSerialisationEntry::OvSerialisationEntry(OvSrlEntryType type, const std::string& tag,
                                           const std::string& value)
    : m_entryType(type), m_tag(tag), m_value(value)
{
}

OvSerialisationEntry::~OvSerialisationEntry() = default;

bool OvSerialisationEntry::operator==(const OvSerialisationEntry& other) const
{
    return m_entryType == other.m_entryType && m_tag == other.m_tag && m_value == other.m_value;
}

int OvSerialisationEntry::read(std::istream& in)
{
    std::string line;
    if (!ov_srl_read_line(in, line))
        return OvErrC_okEndOfRecord;
    const char first = line.empty() ? '\0' : line[0];
    if (first == '}')
        return OvErrC_okEndOfRecord;
    if (first == '!') {
        const std::string text = ov_unescape_text(line);
        const size_t end = text.find('!', 1);
        m_entryType = OvSrlEntry_Value;
        m_tag = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        m_value = end == std::string::npos ? std::string() : text.substr(end + 1);
        return OvErrC_ok;
    }
    if (first == '@') {
        m_entryType = OvSrlEntry_Object;
        m_tag = ov_unescape_text(line.substr(1));
        m_value.clear();
        return read_nested_block(in);
    }
    m_entryType = OvSrlEntry_Plain;
    m_tag.clear();
    m_value = ov_unescape_text(first == '\\' ? line.substr(1) : line);
    return OvErrC_ok;
}

// Keeps the nested block's lines as read, counting only real block lines: a plain line that
// begins with a brace was written behind a backslash.
int OvSerialisationEntry::read_nested_block(std::istream& in)
{
    int depth = 0;
    int opened = 0;
    std::string line;
    while (ov_srl_read_line(in, line)) {
        m_value += line;
        m_value += '\n';
        if (!line.empty() && line[0] == '{') {
            ++depth;
            ++opened;
        } else if (!line.empty() && line[0] == '}') {
            --depth;
        }
        if (depth < 0) {
            // The enclosing block closed first: reading on would swallow the blocks after it.
            return ov_err_error(OvErrC_FileInvalid, OV_HERE, "Object entry %s holds no block.",
                                m_tag.c_str());
        }
        if (depth == 0 && opened > 0)
            return OvErrC_ok;
    }
    return ov_err_error(OvErrC_FileTooShort, OV_HERE,
                        "Could not find the end of the class marker.");
}

int OvSerialisationEntry::write(std::ostream& out) const
{
    int rc = OvErrC_ok;
    switch (m_entryType) {
    case OvSrlEntry_Value:
        rc = ov_srl_write_value(m_tag, m_value, out);
        break;
    case OvSrlEntry_Plain:
        rc = ov_srl_write_plain(m_value, out);
        break;
    case OvSrlEntry_Object:
        ov_srl_write_object_head(m_tag, out);
        out << m_value;
        out.flush();
        break;
    }
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return check_written(out);
}

void OvSerialisationEntry::print(FILE* file, int indent) const
{
    const std::string pre = ov_indent_text(indent, kOvPrintMaxIndent);
    fprintf(file, "%sOvSerialisationEntry Object:\n", pre.c_str());
    fprintf(file, "%s entryType = %d\n", pre.c_str(), static_cast<int>(m_entryType));
    fprintf(file, "%s tag       = %s\n", pre.c_str(), m_tag.c_str());
    fprintf(file, "%s value     = %s\n", pre.c_str(), m_value.c_str());
}

std::ostream& OvSerialisationEntry::dump(std::ostream& out, int indent) const
{
    const std::string pre = ov_indent_text(indent);
    out << pre << "OvSerialisationEntry\n";
    out << pre << " entryType: " << static_cast<int>(m_entryType) << '\n';
    out << pre << " tag:       " << m_tag << '\n';
    out << pre << " value:     " << m_value << '\n';
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvSerialisationEntry& entry)
{
    return entry.dump(out, 0);
}

int ov_srl_write_value(const std::string& tag, const std::string& value, std::ostream& out)
{
    out << ov_escape_text("!" + tag + "!" + value);
    end_line(out);
    return check_written(out);
}

int ov_srl_write_format(const std::string& tag, std::ostream& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string value = ov_format_args(format, args);
    va_end(args);
    if (ov_err_is_error(ov_srl_write_value(tag, value, out)))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

void ov_srl_write_object_head(const std::string& tag, std::ostream& out)
{
    out << '@' << ov_escape_text(tag);
    end_line(out);
}

int ov_srl_write_object(const std::string& tag, const OvObject& object, std::ostream& out)
{
    ov_srl_write_object_head(tag, out);
    if (ov_err_is_error(object.write(out)))
        return ov_err_pass(OV_HERE, nullptr);
    return check_written(out);
}

int ov_srl_write_plain(const std::string& text, std::ostream& out)
{
    const std::string escaped = ov_escape_text(text);
    if (needs_plain_escape(escaped))
        out << '\\';
    if (ov_err_is_error(check_written(out)))
        return ov_err_pass(OV_HERE, nullptr);
    out << escaped;
    end_line(out);
    return check_written(out);
}

} // namespace Orvalin
