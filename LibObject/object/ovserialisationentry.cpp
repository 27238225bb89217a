#include "ovserialisationentry.h"
#include "overrfunctions.h"
#include "ovexecutor.h"
#include "ovindent.h"
#include "ovobject.h"
#include "textutils.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <forward_list>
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

// The characters ov_escape_text writes as two.
struct EscapedCharacters {
    bool m_escaped[256] = {};
    constexpr EscapedCharacters()
    {
        for (const unsigned char c : {'\n', '\r', '\\', '\0'})
            m_escaped[c] = true;
    }
};
constexpr EscapedCharacters kEscaped;

// The marks of a value line beside its texts: "!prefix+tag!value\n".
constexpr size_t kValueLineMarks = 4;

// Where the line feed from `from` on stands, or npos when none follows; with kStopAtUnplain also
// npos when a CR (which reading drops) or a backslash (which escapes) stands before it. Lines are
// mostly a dozen characters, for which a call of the library's search costs more than the line:
// they are looked through eight characters at a time.
template <bool kStopAtUnplain> size_t line_feed_from(std::string_view text, size_t from)
{
    using Word = std::uint64_t;
    constexpr Word kOnes = 0x0101010101010101ULL;
    constexpr Word kHighs = 0x8080808080808080ULL;
    constexpr size_t kWord = sizeof(Word);
    constexpr int kByteBits = 8;
    // The high bit of each byte equal to c; any bit above the lowest may be false, the lowest
    // never is.
    const auto bytes_equal = [](Word word, char c) {
        const Word x = word ^ (kOnes * static_cast<unsigned char>(c));
        return (x - kOnes) & ~x & kHighs;
    };
    const char* const data = text.data();
    size_t at = from;
    for (; at + kWord <= text.size(); at += kWord) {
        Word word = 0;
        std::memcpy(&word, data + at, kWord);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        word = __builtin_bswap64(word); // the first character in the lowest byte
#endif
        const Word feeds = bytes_equal(word, '\n');
        const Word unplain =
            kStopAtUnplain ? bytes_equal(word, '\r') | bytes_equal(word, '\\') : Word(0);
        // The bits below the first line feed, or all of them without one.
        const Word before = (feeds & (Word(0) - feeds)) - 1;
        if (unplain & before)
            return std::string_view::npos;
        if (feeds != 0)
            return at + static_cast<size_t>(__builtin_ctzll(feeds)) / kByteBits;
    }
    for (; at < text.size(); ++at) {
        const char c = data[at];
        if (c == '\n')
            return at;
        if (kStopAtUnplain && (c == '\r' || c == '\\'))
            return std::string_view::npos;
    }
    return std::string_view::npos;
}

// As ov_escape_text, onto the end of line; most texts need no escape and are not copied.
void append_escaped(std::string& line, std::string_view text)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return kEscaped.m_escaped[static_cast<unsigned char>(c)];
    });
    if (plain)
        line.append(text);
    else
        line.append(ov_escape_text(std::string(text)));
}

// Writes the line and flushes it, as ostream's write and flush do, without their checks of the
// stream's ties: a save writes millions of lines.
int put_line(const std::string& line, std::ostream& out)
{
    std::streambuf* buffer = out.rdbuf();
    const auto size = static_cast<std::streamsize>(line.size());
    if (out.good() &&
        (!buffer || buffer->sputn(line.data(), size) != size || buffer->pubsync() == -1))
        out.setstate(std::ios::badbit);
    return check_written(out);
}

// Each thread's line of a value and of an object's head, made whole and written at once, kept
// for the next.
thread_local std::string t_valueLine;
thread_local std::string t_headLine;

const bool kLinesSetUp = ov_exec_add_thread_setup([] {
    t_valueLine.clear();
    t_headLine.clear();
});

int write_value_line(std::string_view prefix, std::string_view tag, std::string_view value,
                     std::ostream& out)
{
    std::string& line = t_valueLine;
    line.clear();
    ov_srl_append_value(line, prefix, tag, value);
    return put_line(line, out);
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

OvSrlText::OvSrlText(std::string_view text) : m_text(text) {}

bool OvSrlText::RareCharacter::look_within(std::string_view text, size_t begin, size_t end)
{
    // Most texts hold none at all: a window of many lines is looked through at once.
    constexpr size_t kWindow = 64 * 1024;
    if (m_next < begin) {
        m_next = std::string_view::npos;
        m_scannedTo = begin;
    }
    while (m_next == std::string_view::npos && m_scannedTo < end) {
        const size_t from = std::max(m_scannedTo, begin);
        m_scannedTo = std::min(text.size(), std::max(end, from + kWindow));
        m_next = text.substr(0, m_scannedTo).find(m_char, from);
    }
    return m_next < end;
}

size_t OvSrlText::line_end(bool& cleaned)
{
    const size_t feed = line_feed_from<false>(m_text, m_pos);
    const size_t end = feed == std::string_view::npos ? m_text.size() : feed;
    cleaned = m_return.within(m_text, m_pos, end);
    return end;
}

bool OvSrlText::read_line(std::string_view& line)
{
    if (m_pos >= m_text.size()) {
        m_failed = true;
        return false;
    }
    const size_t end = line_end(m_cleaned);
    m_backslash = m_backslashes.within(m_text, m_pos, end);
    line = m_text.substr(m_pos, end - m_pos);
    m_pos = end + 1;
    if (m_cleaned) {
        m_line.assign(line);
        m_line.erase(std::remove(m_line.begin(), m_line.end(), '\r'), m_line.end());
        line = m_line;
    }
    return true;
}

bool OvSrlText::skip_line(char& first)
{
    if (m_pos >= m_text.size()) {
        m_failed = true;
        return false;
    }
    const size_t end = line_end(m_cleaned);
    size_t at = m_pos;
    while (m_cleaned && at < end && m_text[at] == '\r')
        ++at;
    first = at < end ? m_text[at] : '\0';
    m_pos = end + 1;
    return true;
}

bool OvSrlKnownLines::next_line(size_t from, std::string_view& line)
{
    const size_t end = line_feed_from<true>(m_in.text(), from);
    if (end == std::string_view::npos)
        return false;
    line = m_in.text().substr(m_pos, end - m_pos);
    m_pos = end + 1;
    return true;
}

bool OvSrlKnownLines::ends_block()
{
    std::string_view line;
    if (!plain_line(line) || line != "}")
        return false;
    pass_lines_read();
    return true;
}

void OvSrlText::skip_seen_plain_lines(size_t end)
{
    m_pos = end;
    // As the reading of the last of them leaves them.
    m_cleaned = false;
    m_backslash = false;
}

namespace {

// The lines of a stream, one at a time, as OvSrlText gives those of a text.
class StreamLines
{
public:
    explicit StreamLines(std::istream& in) : m_in(in) {}
    bool read_line(std::string_view& line)
    {
        if (!ov_srl_read_line(m_in, m_line))
            return false;
        line = m_line;
        return true;
    }

private:
    std::istream& m_in;
    std::string m_line;
};

// Follows a nested block's lines, each given by next as its first character, up to the line that
// closes the block it opens, counting only real block lines: a plain line that begins with a
// brace was written behind a backslash.
template <class NextLine> int read_nested_block(std::string_view tag, NextLine next)
{
    int depth = 0;
    int opened = 0;
    for (char first = '\0'; next(first);) {
        if (first == '{') {
            ++depth;
            ++opened;
        } else if (first == '}') {
            --depth;
        }
        if (depth < 0) {
            // The enclosing block closed first: reading on would swallow the blocks after it.
            return ov_err_error(OvErrC_FileInvalid, OV_HERE, "Object entry %s holds no block.",
                                std::string(tag).c_str());
        }
        if (depth == 0 && opened > 0)
            return OvErrC_ok;
    }
    return ov_err_error(OvErrC_FileTooShort, OV_HERE,
                        "Could not find the end of the class marker.");
}

std::string_view unescaped_into(std::string_view text, std::forward_list<std::string>& owned)
{
    return owned.emplace_front(ov_unescape_text(std::string(text)));
}

// The text as it stands when it holds no backslash (most do not), else unescaped into owned.
inline std::string_view unescaped(std::string_view text, bool backslash,
                                  std::forward_list<std::string>& owned)
{
    return backslash ? unescaped_into(text, owned) : text;
}

// The "!" that ends a value line's tag, after the first: tags are short, so it is looked for
// one character at a time.
size_t tag_end(std::string_view text)
{
    for (size_t at = 1; at < text.size(); ++at)
        if (text[at] == '!')
            return at;
    return std::string_view::npos;
}

// ov_srl_parse_line, told whether the line holds a backslash.
int parse_line(std::string_view line, bool backslash, OvSrlEntryView& entry, bool& opensBlock,
               std::forward_list<std::string>& owned)
{
    opensBlock = false;
    const char first = line.empty() ? '\0' : line[0];
    if (first == '}')
        return OvErrC_okEndOfRecord;
    if (first == '!') {
        const std::string_view text = unescaped(line, backslash, owned);
        const size_t end = tag_end(text);
        entry.m_type = OvSrlEntry_Value;
        entry.m_tag = text.substr(1, end == std::string_view::npos ? end : end - 1);
        entry.m_value = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        return OvErrC_ok;
    }
    if (first == '@') {
        entry.m_type = OvSrlEntry_Object;
        entry.m_tag = unescaped(line.substr(1), backslash, owned);
        entry.m_value = std::string_view();
        opensBlock = true;
        return OvErrC_ok;
    }
    // The backslash that marks a plain text is no part of it.
    const std::string_view text = first == '\\' ? line.substr(1) : line;
    entry.m_type = OvSrlEntry_Plain;
    entry.m_tag = std::string_view();
    entry.m_value = unescaped(
        text, first == '\\' ? text.find('\\') != std::string_view::npos : backslash, owned);
    return OvErrC_ok;
}

} // namespace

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

int ov_srl_parse_line(std::string_view line, OvSrlEntryView& entry, bool& opensBlock,
                      std::forward_list<std::string>& owned)
{
    return parse_line(line, line.find('\\') != std::string_view::npos, entry, opensBlock, owned);
}

std::string_view ov_srl_lines_as_read(const OvSrlText& in, size_t begin,
                                      std::forward_list<std::string>& owned)
{
    const std::string_view lines = in.text().substr(begin, in.position() - begin);
    if (lines.find('\r') == std::string_view::npos && !lines.empty() && lines.back() == '\n')
        return lines;
    // Rare: the lines held CR characters or the last one had no line feed.
    std::string& cleaned = owned.emplace_front();
    OvSrlText again(lines);
    for (std::string_view kept; again.read_line(kept);) {
        cleaned += kept;
        cleaned += '\n';
    }
    return cleaned;
}

int ov_srl_read_entry(OvSrlText& in, OvSrlEntryView& entry, std::forward_list<std::string>& owned)
{
    std::string_view line;
    if (!in.read_line(line))
        return OvErrC_okEndOfRecord;
    // A cleaned line lives in the reader only until its next line.
    if (in.line_was_cleaned())
        line = owned.emplace_front(line);
    bool opensBlock = false;
    const int rc = parse_line(line, in.line_has_backslash(), entry, opensBlock, owned);
    if (rc != OvErrC_ok || !opensBlock)
        return rc;
    const size_t begin = in.position();
    const int scanned =
        read_nested_block(entry.m_tag, [&in](char& first) { return in.skip_line(first); });
    if (scanned != OvErrC_ok)
        return scanned;
    entry.m_value = ov_srl_lines_as_read(in, begin, owned);
    return OvErrC_ok;
}

int OvSerialisationEntry::read(std::istream& in)
{
    StreamLines lines(in);
    std::string_view line;
    if (!lines.read_line(line))
        return OvErrC_okEndOfRecord;
    OvSrlEntryView view;
    std::forward_list<std::string> owned;
    bool opensBlock = false;
    const int rc = ov_srl_parse_line(line, view, opensBlock, owned);
    if (rc != OvErrC_ok)
        return rc;
    take(view);
    if (!opensBlock)
        return OvErrC_ok;
    return read_nested_block(m_tag, [this, &lines](char& first) {
        std::string_view kept;
        if (!lines.read_line(kept))
            return false;
        m_value += kept;
        m_value += '\n';
        first = kept.empty() ? '\0' : kept[0];
        return true;
    });
}

int OvSerialisationEntry::read(OvSrlText& in)
{
    OvSrlEntryView view;
    std::forward_list<std::string> owned;
    const int rc = ov_srl_read_entry(in, view, owned);
    if (rc == OvErrC_ok)
        take(view);
    return rc;
}

void OvSerialisationEntry::take(const OvSrlEntryView& view)
{
    m_entryType = view.m_type;
    m_tag.assign(view.m_tag);
    m_value.assign(view.m_value);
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

void ov_srl_append_value(std::string& lines, std::string_view prefix, std::string_view tag,
                         std::string_view value)
{
    // The line grows once where none of its texts needs an escape.
    lines.reserve(lines.size() + prefix.size() + tag.size() + value.size() + kValueLineMarks);
    lines += '!';
    if (!prefix.empty()) {
        append_escaped(lines, prefix);
        lines += '+';
    }
    append_escaped(lines, tag);
    lines += '!';
    append_escaped(lines, value);
    lines += '\n';
}

int ov_srl_write_lines(const std::string& lines, std::ostream& out)
{
    return put_line(lines, out);
}

int ov_srl_write_value(const std::string& tag, const std::string& value, std::ostream& out)
{
    return write_value_line(std::string_view(), tag, value, out);
}

int ov_srl_write_value(std::string_view prefix, std::string_view tag, const std::string& value,
                       std::ostream& out)
{
    return write_value_line(prefix, tag, value, out);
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

// Made whole and written at once, as a value line: a save writes one for every object.
void ov_srl_write_object_head(const std::string& tag, std::ostream& out)
{
    std::string& line = t_headLine;
    line.assign(1, '@');
    append_escaped(line, tag);
    line += '\n';
    put_line(line, out);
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
