#include "ovdbparser.h"
#include "ovdump.h"
#include "overrcodes.h"

#include <algorithm>
#include <ostream>

namespace Orvalin {

namespace {

constexpr int kRuleLineLength = 72; // the width of the rule between definition blocks
const std::string kBlank = " ";
const std::string kQuote = "\"";

bool is_name_char(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

// One pass over a definition text, appending to the parser's token set.
class Tokeniser
{
public:
    Tokeniser(OvDBParser& tokens, const std::string& text) : m_tokens(tokens), m_text(text) {}

    void run()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (is_space(c)) {
                m_pos = static_cast<size_t>(m_tokens.add_space(m_text, int(m_pos), m_line));
                continue; // blanks keep a closing quote open for a following string
            }
            if (c == '#')
                read_comment();
            else if (c == '"')
                read_string();
            else if (m_text.compare(m_pos, OvDBParser::raw_open.size(), OvDBParser::raw_open) == 0)
                read_raw_block();
            else if (is_name_char(c))
                read_name();
            else
                read_char(c);
        }
    }

private:
    bool at(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

    void add(const std::string& token) { m_tokens.add(token, m_line); }

    // Ends with a closing quote token: a quoted string that follows (blanks between) joins it.
    void close_quote(const std::string& content)
    {
        add(kQuote);
        m_joinable = true;
        m_lastContent = content;
    }

    void read_comment()
    {
        m_joinable = false;
        add("#");
        const size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
        add(m_text.substr(m_pos + 1, end - m_pos - 1));
        m_pos = end;
        if (at('\n')) {
            ++m_pos;
            ++m_line;
        }
    }

    // Continuing a closed string takes its text back out of the set: the blanks after it, its
    // closing quote, then the text itself (a text of one blank looks like a blank token).
    std::string reopen_string()
    {
        m_tokens.pop_trailing_space();
        m_tokens.pop_last();
        if (m_lastContent == kBlank)
            m_tokens.pop_trailing_space();
        else
            m_tokens.pop_last();
        return m_lastContent;
    }

    void read_string()
    {
        std::string content;
        if (m_joinable)
            content = reopen_string();
        else
            add(kQuote);
        m_joinable = false;
        ++m_pos;
        bool closed = false;
        while (m_pos < m_text.size() && !closed) {
            const char c = m_text[m_pos++];
            if (c == '\\' && m_pos < m_text.size()) {
                const char escaped = m_text[m_pos++];
                if (escaped == '\n')
                    ++m_line;
                content += escaped == 'n' ? '\n' : escaped;
            } else if (c == '\\') {
                // a backslash at the very end escapes nothing and is dropped
            } else if (c == '"') {
                closed = true;
            } else {
                if (c == '\n')
                    ++m_line;
                content += c;
            }
        }
        add(content);
        if (closed)
            close_quote(content);
    }

    void read_raw_block()
    {
        add(kQuote);
        m_pos += OvDBParser::raw_open.size();
        if (at('\n')) {
            ++m_pos;
            ++m_line;
        }
        const size_t contentStart = m_pos;
        size_t end = m_text.size();
        for (size_t p = m_pos; p < m_text.size(); ++p) {
            if (m_text.compare(p, OvDBParser::raw_close.size(), OvDBParser::raw_close) == 0 &&
                m_text[p - 1] != '\\') {
                end = p;
                break;
            }
            if (m_text[p] == '\n')
                ++m_line;
        }
        const std::string content = m_text.substr(contentStart, end - contentStart);
        add(content);
        m_pos = std::min(end + OvDBParser::raw_close.size(), m_text.size());
        close_quote(content);
    }

    void read_name()
    {
        m_joinable = false;
        m_pos = static_cast<size_t>(m_tokens.add_identifier(m_text, int(m_pos), false, m_line));
    }

    void read_char(char c)
    {
        m_joinable = false;
        m_tokens.add_char(c, m_line);
        ++m_pos;
    }

    OvDBParser& m_tokens;
    const std::string& m_text;
    size_t m_pos = 0;
    int m_line = 1;
    // Only blanks since the last closing quote token, whose string had the text m_lastContent.
    // Kept here rather than read back from the set: a comment text '"' is no closing quote.
    bool m_joinable = false;
    std::string m_lastContent;
};

} // namespace

const std::string OvDBParser::var_open = "$<";
const std::string OvDBParser::assoc_separator = ":";
const std::string OvDBParser::var_close = ">";
const std::string OvDBParser::percent_mark = "%";
const std::string OvDBParser::caret_mark = "^";
const std::string OvDBParser::expr_open = "$=(";
const std::string OvDBParser::expr_close = ")";
const std::string OvDBParser::raw_open = ">\"";
const std::string OvDBParser::raw_close = "\"<";
const std::string OvDBParser::rule_line(kRuleLineLength, '#');

OvDBParser::OvDBParser() = default;

OvDBParser::OvDBParser(const OvDBParser& other) = default;

OvDBParser& OvDBParser::operator=(const OvDBParser& other) = default;

OvDBParser::~OvDBParser() = default;

bool OvDBParser::operator==(const OvDBParser& other) const
{
    return OvTokenSet::operator==(other);
}

std::ostream& OvDBParser::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvDBParser", out, indent);
    dump.section("Base Class");
    return OvTokenSet::dump(out, indent + 1);
}

int OvDBParser::tokenise(const std::string& text)
{
    clear();
    Tokeniser(*this, text).run();
    skip_space();
    return OvErrC_ok;
}

bool OvDBParser::is_valid_name(const std::string& name)
{
    for (char c : name)
        if (!is_name_char(c))
            return false;
    return true;
}

bool OvDBParser::next_is_name()
{
    skip_space();
    const std::string token = first();
    return !token.empty() && is_valid_name(token);
}

std::string OvDBParser::take_text_token()
{
    if (first() != kBlank)
        return take_first();
    // Any blank tokens after it go too: the take operations would skip them anyway.
    skip_space();
    return kBlank;
}

std::ostream& operator<<(std::ostream& out, const OvDBParser& parser)
{
    return parser.dump(out, 0);
}

} // namespace Orvalin
