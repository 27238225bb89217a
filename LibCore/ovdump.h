#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace Orvalin {

// Writes the indented debug dump of one class: the class line at once, then the queued member
// entries aligned in columns when flushed (at the latest by the destructor), then sections under
// which base classes and member objects dump themselves one level deeper.
class OvDump
{
public:
    OvDump(const std::string& className, std::ostream& out, int indent);
    OvDump(const OvDump& other);
    OvDump& operator=(const OvDump& other);
    virtual ~OvDump();

    bool operator==(const OvDump& other) const;

    // Queues a member under its cleaned name; index >= 0 marks an array element.
    void entry(const std::string& memberName, const std::string& value, int index = -1);
    std::ostream& flush();
    // Flushes and writes a heading; the caller dumps the base class or member at indent + 1.
    std::ostream& section(const std::string& name, int index = -1);

    std::ostream& get_stream() const;
    int get_indent() const;
    std::string indent_text() const;

    // The dump of the writer itself.
    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    std::string m_name;
    std::ostream* m_stream;
    int m_indent;
    std::vector<std::pair<std::string, std::string>> m_entries;
};

std::ostream& operator<<(std::ostream& out, const OvDump& dump);

// A member's name as dumps show it: the strip prefixes ("impl->", then "m_") dropped in order,
// and "[index]" appended for an index of 0 or more.
std::string ov_dump_member_name(const std::string& name, int index = -1);
void ov_dump_add_strip_prefix(const std::string& prefix);

} // namespace Orvalin
