/*
 * Lays out a class's debug dump as a heading followed by aligned name and value columns. The
 * constructor writes the heading at once, entry only queues, and flush writes the queue once the
 * longest name is known. section flushes first, so that members stand above the nested dumps that
 * follow. The stream is held by pointer and must outlive the writer, whose destructor still
 * flushes to it.
 */
#include "ovdump.h"
#include "ovindent.h"
#include "textutils.h"

#include <algorithm>
#include <ostream>

namespace Orvalin {

namespace {

// Dump operations name members as written in the source; these prefixes say nothing to a reader.
std::vector<std::string>& strip_prefixes()
{
    // One list serves the whole program, so an added prefix affects every name cleaned afterwards.
    static std::vector<std::string> prefixes = {"impl->", "m_"};
    return prefixes;
}

constexpr size_t kNameSeparatorWidth = 3; // " " before a name and ": " after it

} // namespace

std::string ov_dump_member_name(const std::string& name, int index)
{
    std::string cleaned = name;
    // Each prefix is tried once, in list order: "impl->m_size" becomes "m_size" and then "size",
    // and index 3 makes it "size[3]".
    for (const std::string& prefix : strip_prefixes())
        if (cleaned.compare(0, prefix.size(), prefix) == 0)
            cleaned.erase(0, prefix.size());
    if (index >= 0)
        cleaned += "[" + std::to_string(index) + "]";
    return cleaned;
}

void ov_dump_add_strip_prefix(const std::string& prefix)
{
    strip_prefixes().push_back(prefix);
}

OvDump::OvDump(const std::string& className, std::ostream& out, int indent)
    : m_name(className), m_stream(&out), m_indent(indent)
{
    out << indent_text() << m_name << '\n';
}

OvDump::OvDump(const OvDump& other) = default;

OvDump& OvDump::operator=(const OvDump& other)
{
    // The stream is not assigned: this writer goes on writing where it did, and its own queued
    // entries are replaced unwritten.
    m_name = other.m_name;
    m_indent = other.m_indent;
    m_entries = other.m_entries;
    return *this;
}

OvDump::~OvDump()
{
    flush();
}

bool OvDump::operator==(const OvDump& other) const
{
    return m_name == other.m_name && m_entries == other.m_entries && m_indent == other.m_indent;
}

void OvDump::entry(const std::string& memberName, const std::string& value, int index)
{
    m_entries.emplace_back(ov_dump_member_name(memberName, index), value);
}

std::ostream& OvDump::flush()
{
    if (m_entries.empty())
        return *m_stream;
    size_t width = 0;
    for (const auto& e : m_entries)
        width = std::max(width, e.first.size());
    const std::string indent = indent_text();
    // Later lines of a value start under its first one: with "id" and "length" the width is 6, so
    // they are indented by 9 more spaces.
    const std::string continuation = indent + std::string(width + kNameSeparatorWidth, ' ');
    for (const auto& [name, value] : m_entries) {
        std::vector<std::string> lines;
        ov_split(value, '\n', lines);
        // Guarantees a first line, so that a value that splits into nothing still shows its name.
        if (lines.empty())
            lines.emplace_back();
        *m_stream << indent << ' ' << name << ": " << std::string(width - name.size(), ' ')
                  << lines[0] << '\n';
        for (size_t i = 1; i < lines.size(); ++i)
            *m_stream << continuation << lines[i] << '\n';
    }
    // Emptied so that the destructor or a later section does not write the same entries again.
    m_entries.clear();
    return *m_stream;
}

std::ostream& OvDump::section(const std::string& name, int index)
{
    flush();
    return *m_stream << indent_text() << ' ' << ov_dump_member_name(name, index) << '\n';
}

std::ostream& OvDump::get_stream() const
{
    return *m_stream;
}

int OvDump::get_indent() const
{
    return m_indent;
}

std::string OvDump::indent_text() const
{
    return ov_indent_text(m_indent);
}

std::ostream& OvDump::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvDump\n"
        << pad << " name:   " << m_name << '\n'
        << pad << " indent: " << m_indent << '\n';
    for (const auto& [name, value] : m_entries)
        out << pad << " entry: " << name << ':' << value << '\n';
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvDump& dump)
{
    return dump.dump(out, 0);
}

} // namespace Orvalin
