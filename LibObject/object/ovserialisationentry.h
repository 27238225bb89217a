#pragma once

#include <cstdio>
#include <forward_list>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Orvalin {

class OvObject;

// A text of the format held in memory, read line by line where it lies, as ov_srl_read_line reads
// a stream: each line without its CR and LF characters, a last line without a line feed
// included. Only a line that holds a CR is copied. The text must outlive the reader.
class OvSrlText
{
public:
    explicit OvSrlText(std::string_view text);

    // The next line, valid until the next call; false at the end, which then counts as a
    // failed read, as a stream's failed state does.
    bool read_line(std::string_view& line);
    // Passes over the next line, telling only its first character as read_line would give it
    // ('\0' for an empty line); false at the end, as for read_line.
    bool skip_line(char& first);
    // Passes over the lines from the position up to end, which the caller has read and found
    // each ended by its line feed, none holding a CR or a backslash, so that each reads as it
    // lies: the reader then stands as reading them would leave it.
    void skip_seen_plain_lines(size_t end);
    bool failed() const { return m_failed; }
    // The offset of the next line in the text.
    size_t position() const { return m_pos; }
    std::string_view text() const { return m_text; }
    // Whether the last line read was copied to drop CR characters.
    bool line_was_cleaned() const { return m_cleaned; }
    // Whether the last line read holds a backslash, so that its texts may need unescaping.
    bool line_has_backslash() const { return m_backslash; }

private:
    // Where a character that few lines hold next stands: looked for a window at a time, just
    // ahead of the lines read, while they are in the cache.
    class RareCharacter
    {
    public:
        explicit RareCharacter(char c) : m_char(c) {}
        // Whether the character stands in [begin, end) of the text; asked for every line, so
        // the answer that the last look still gives is given here.
        bool within(std::string_view text, size_t begin, size_t end)
        {
            if (m_next >= begin && (m_next != std::string_view::npos || m_scannedTo >= end))
                return m_next < end;
            return look_within(text, begin, end);
        }

    private:
        bool look_within(std::string_view text, size_t begin, size_t end);

        char m_char;
        // Its first place from where it was last looked for up to m_scannedTo, or npos for
        // none there.
        size_t m_next = std::string_view::npos;
        size_t m_scannedTo = 0;
    };

    // Where the next line ends, and whether it holds a CR.
    size_t line_end(bool& cleaned);

    std::string_view m_text;
    size_t m_pos = 0;
    RareCharacter m_return{'\r'};
    RareCharacter m_backslashes{'\\'};
    bool m_failed = false;
    bool m_cleaned = false;
    bool m_backslash = false;
    std::string m_line;
};

// The lines of one block in the single form its class writes, read where they lie: a value line
// of each tag in the order asked for, then the closing line. A line of any other form (another
// tag, any other kind of line, one without its line feed) ends the reading with false, and so
// does a CR or a backslash in any line read, which would need cleaning or unescaping; the text
// then stands where it stood, and the block is read through its entries, where every form is
// judged.
class OvSrlKnownLines
{
public:
    explicit OvSrlKnownLines(OvSrlText& in) : m_in(in), m_pos(in.position()) {}

    // The value of the next line when it is "!prefix+tag!value", or "!tag!value" without a
    // prefix. The prefix and the tag are the reader's own, of plain characters: no line feed, CR,
    // backslash or '!'. Inline: a block of the known form is a few dozen such lines.
    bool value(std::string_view prefix, std::string_view tag, std::string_view& value)
    {
        // Tags are a few characters long: compared here without a call to the library's
        // comparison.
        const auto same = [](const char* text, std::string_view part) {
            for (size_t i = 0; i < part.size(); ++i)
                if (text[i] != part[i])
                    return false;
            return true;
        };
        const std::string_view text = m_in.text();
        const size_t head = prefix.empty() ? 0 : prefix.size() + 1;
        const size_t mark = 1 + head + tag.size(); // where the '!' after the tag stands
        if (m_pos >= text.size() || text.size() - m_pos <= mark)
            return false;
        // No character compared here is a line feed, so the head lies within the line.
        const char* const line = text.data() + m_pos;
        if (line[0] != '!' || line[mark] != '!' || !same(line + 1 + head, tag) ||
            (head > 0 && (line[head] != '+' || !same(line + 1, prefix))))
            return false;
        std::string_view whole;
        if (!next_line(m_pos + mark + 1, whole))
            return false;
        value = whole.substr(mark + 1);
        return true;
    }
    // Whether the next line closes the block; the text then stands after the block.
    bool ends_block();
    // The next line whole, of any form but plain as above.
    bool plain_line(std::string_view& line)
    {
        return m_pos < m_in.text().size() && next_line(m_pos, line);
    }
    // The text then stands after the lines read.
    void pass_lines_read() { m_in.skip_seen_plain_lines(m_pos); }

private:
    // The line from the position, whose end is looked for from `from` on: false when no line feed
    // follows or a CR or a backslash stands before it.
    bool next_line(size_t from, std::string_view& line);

    OvSrlText& m_in;
    size_t m_pos; // the next line's; the text stays where it was until the block has ended
};

// The kind of a line of the text format: "!tag!value", "@tag" with a nested block, or any other.
enum OvSrlEntryType { OvSrlEntry_Value = 0, OvSrlEntry_Object = 1, OvSrlEntry_Plain = 2 };

// An entry as a text in memory holds it, not copied: its kind, its tag and its value (for an object
// entry the nested block's lines, each ended by a line feed), as OvSerialisationEntry holds them.
// The texts point into the text read, or into the reader's own room where they had to be
// unescaped or cleaned.
struct OvSrlEntryView {
    OvSrlEntryType m_type = OvSrlEntry_Plain;
    std::string_view m_tag;
    std::string_view m_value;
};

// One entry of an object's block. A value or plain entry holds its text unescaped; an object
// entry holds the lines of its nested block as read, each ended by a line feed, so that it goes
// back out unchanged and its member parses it only when it wants it.
class OvSerialisationEntry
{
public:
    OvSerialisationEntry();
    OvSerialisationEntry(OvSrlEntryType type, const std::string& tag, const std::string& value);
    OvSerialisationEntry(const OvSerialisationEntry& other) = default;
    OvSerialisationEntry(OvSerialisationEntry&& other) = default;
    OvSerialisationEntry& operator=(const OvSerialisationEntry& other) = default;
    OvSerialisationEntry& operator=(OvSerialisationEntry&& other) = default;
    virtual ~OvSerialisationEntry();

    bool operator==(const OvSerialisationEntry& other) const;

    // Reads the next entry; OvErrC_okEndOfRecord at the block's closing line and at the end of the
    // stream (the stream is then in a failed state, which tells the two apart).
    int read(std::istream& in);
    int read(OvSrlText& in);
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
    void take(const OvSrlEntryView& view);

    OvSrlEntryType m_entryType = OvSrlEntry_Plain;
    std::string m_tag;
    std::string m_value;
};

std::ostream& operator<<(std::ostream& out, const OvSerialisationEntry& entry);

// Reads the next entry of the text as OvSerialisationEntry::read does, into a view; what had to be
// unescaped or cleaned is kept in owned, which must outlive the view.
int ov_srl_read_entry(OvSrlText& in, OvSrlEntryView& entry, std::forward_list<std::string>& owned);
// The entry that one line begins, its texts in the line or in owned: OvErrC_okEndOfRecord for a
// closing line; for an object entry opensBlock tells that its nested block follows.
int ov_srl_parse_line(std::string_view line, OvSrlEntryView& entry, bool& opensBlock,
                      std::forward_list<std::string>& owned);
// The lines of the text from begin to where the reader stands, as an object entry holds its
// block: each ended by a line feed, without CR characters; where they lie when they need no
// cleaning, else in owned.
std::string_view ov_srl_lines_as_read(const OvSrlText& in, size_t begin,
                                      std::forward_list<std::string>& owned);

// The entry writers. Each line ends with a line feed and is flushed; a stream left in a failed
// state gives OvErrC_FileWrite.
int ov_srl_write_value(const std::string& tag, const std::string& value, std::ostream& out);
// The same for a member's tag under a prefix ("prefix+tag", or the tag alone without a prefix).
int ov_srl_write_value(std::string_view prefix, std::string_view tag, const std::string& value,
                       std::ostream& out);
// The line ov_srl_write_value writes, added to lines that a writer of many values puts at once.
void ov_srl_append_value(std::string& lines, std::string_view prefix, std::string_view tag,
                         std::string_view value);
// Writes the lines and flushes them, as each entry writer writes its line.
int ov_srl_write_lines(const std::string& lines, std::ostream& out);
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
