#pragma once

#include <cstdio>
#include <iosfwd>
#include <string>

namespace Orvalin {

class OvObject;

// The kind of a line of the text format: "!tag!value", "@tag" with a nested block, or any other.
enum OvSrlEntryType { OvSrlEntry_Value = 0, OvSrlEntry_Object = 1, OvSrlEntry_Plain = 2 };

// One entry of an object's block. A value or plain entry holds its text unescaped; an object
// entry holds the lines of its nested block as read, each ended by a line feed, so that it goes
// back out unchanged and its member parses it only when it wants it.
class OvSerialisationEntry
{
public:
    OvSerialisationEntry();
    OvSerialisationEntry(OvSrlEntryType type, const std::string& tag, const std::string& value);
    OvSerialisationEntry(const OvSerialisationEntry& other) = default;
    OvSerialisationEntry& operator=(const OvSerialisationEntry& other) = default;
    virtual ~OvSerialisationEntry();

    bool operator==(const OvSerialisationEntry& other) const;

    // Reads the next entry; OvErrC_okEndOfRecord at the block's closing line and at the end of the
    // stream (the stream is then in a failed state, which tells the two apart).
    int read(std::istream& in);
    int write(std::ostream& out) const;

    OvSrlEntryType get_type() const { return m_entryType; }
    void set_type(OvSrlEntryType type) { m_entryType = type; }
    const std::string& get_tag() const { return m_tag; }
    void set_tag(const std::string& tag) { m_tag = tag; }
    const std::string& get_value() const { return m_value; }
    void set_value(const std::string& value) { m_value = value; }

    virtual void print(FILE* file, int indent) const;
    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    int read_nested_block(std::istream& in);

    OvSrlEntryType m_entryType = OvSrlEntry_Plain;
    std::string m_tag;
    std::string m_value;
};

std::ostream& operator<<(std::ostream& out, const OvSerialisationEntry& entry);

// The entry writers. Each line ends with a line feed and is flushed; a stream left in a failed
// state gives OvErrC_FileWrite.
int ov_srl_write_value(const std::string& tag, const std::string& value, std::ostream& out);
int ov_srl_write_format(const std::string& tag, std::ostream& out, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int ov_srl_write_object(const std::string& tag, const OvObject& object, std::ostream& out);
int ov_srl_write_plain(const std::string& text, std::ostream& out);
// The "@" line of an object entry alone; its nested block follows.
void ov_srl_write_object_head(const std::string& tag, std::ostream& out);

// Reads one line of the format without its CR and LF characters; false at the end of the stream.
// A last line without a line feed still counts.
bool ov_srl_read_line(std::istream& in, std::string& line);

} // namespace Orvalin
