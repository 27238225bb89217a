/*
 * Holds tokens and their line numbers in two parallel deques: index i of one belongs to index i of
 * the other, so each change must be made to both. Text is scanned by the add methods, which append
 * at the back and answer the position where the next call goes on. The take methods drop leading
 * blanks and then remove from the front, and the pop methods work from the back. Blank tokens are
 * ordinary entries, so count and first see them too.
 */
#include "ovtokenset.h"
#include "ovindent.h"

#include <algorithm>
#include <deque>
#include <ostream>

namespace Orvalin {

namespace {

// A token counts as blank only when it equals this text exactly; a tab appended through add_char
// is not skipped.
const std::string kBlank = " ";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_word_char(char c)
{
    return is_letter(c) || c == '_';
}
bool is_identifier_char(char c)
{
    return is_word_char(c) || is_digit(c);
}
bool is_space(char c)
{
    // A carriage return is not a space here, so it ends a run of blanks and is left to the caller.
    return c == ' ' || c == '\t' || c == '\n';
}

} // namespace

// Deques: parsers consume from the front, which a vector would make quadratic.
struct OvTokenSet::Impl {
    std::deque<std::string> m_tokens;
    std::deque<int> m_lines;

    bool in_text(const std::string& text, int pos) const
    {
        return pos >= 0 && static_cast<size_t>(pos) < text.size();
    }

    // Appends the run of characters passing accept from pos; answers the position after it.
    template <class Accept>
    int add_run(const std::string& text, int pos, int line, bool upper, Accept accept)
    {
        std::string token;
        int end = pos;
        // For a position outside the text, end stays at pos and the token stays empty.
        if (in_text(text, pos)) {
            // With "ab1+" at position 0, is_identifier_char stops at 3 and gives "ab1", while
            // is_word_char stops at 2 and gives "ab".
            while (static_cast<size_t>(end) < text.size() && accept(text[end]))
                ++end;
            token = text.substr(static_cast<size_t>(pos), static_cast<size_t>(end - pos));
        }
        if (upper)
            std::transform(token.begin(), token.end(), token.begin(), [](char c) {
                return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            });
        // Appended even when empty, with the position unchanged: a loop that calls this without
        // first testing the character would add empty tokens forever.
        m_tokens.push_back(token);
        m_lines.push_back(line);
        return end;
    }

    // The deques must not be empty; the callers test that first, since front and pop_front on an
    // empty deque are undefined.
    std::string pop_front()
    {
        std::string token = std::move(m_tokens.front());
        m_tokens.pop_front();
        m_lines.pop_front();
        return token;
    }

    std::string pop_back()
    {
        std::string token = std::move(m_tokens.back());
        m_tokens.pop_back();
        m_lines.pop_back();
        return token;
    }
};

OvTokenSet::OvTokenSet() : m_impl(std::make_unique<Impl>()) {}

// Copies both deques, so consuming tokens from the copy leaves the other set as it was.
OvTokenSet::OvTokenSet(const OvTokenSet& other) : m_impl(std::make_unique<Impl>(*other.m_impl)) {}

OvTokenSet& OvTokenSet::operator=(const OvTokenSet& other)
{
    *m_impl = *other.m_impl;
    return *this;
}

OvTokenSet::~OvTokenSet() = default;

bool OvTokenSet::operator==(const OvTokenSet& other) const
{
    // Equal tokens found on different lines make the sets unequal.
    return m_impl->m_tokens == other.m_impl->m_tokens && m_impl->m_lines == other.m_impl->m_lines;
}

void OvTokenSet::reset()
{
    clear();
}

void OvTokenSet::clear()
{
    m_impl->m_tokens.clear();
    m_impl->m_lines.clear();
}

void OvTokenSet::add(const std::string& token, int line)
{
    m_impl->m_tokens.push_back(token);
    m_impl->m_lines.push_back(line);
}

int OvTokenSet::add_space(const std::string& text, int pos, int& line)
{
    if (!m_impl->in_text(text, pos))
        return pos;
    size_t end = static_cast<size_t>(pos);
    for (; end < text.size() && is_space(text[end]); ++end)
        if (text[end] == '\n')
            ++line;
    if (end > static_cast<size_t>(pos))
        add(kBlank, line);
    return static_cast<int>(end);
}

int OvTokenSet::add_space(const std::string& text, int pos)
{
    // Counting starts at 0, so the blank token's line is just the number of newlines skipped, and
    // the caller's own line count is not advanced.
    int line = 0;
    return add_space(text, pos, line);
}

int OvTokenSet::add_number(const std::string& text, int pos, int line)
{
    return m_impl->add_run(text, pos, line, false, is_digit);
}

int OvTokenSet::add_word(const std::string& text, int pos, bool upper, int line)
{
    return m_impl->add_run(text, pos, line, upper, is_word_char);
}

int OvTokenSet::add_identifier(const std::string& text, int pos, bool upper, int line)
{
    return m_impl->add_run(text, pos, line, upper, is_identifier_char);
}

void OvTokenSet::add_char(char c, int line)
{
    add(std::string(1, c), line);
}

int OvTokenSet::count() const
{
    return static_cast<int>(m_impl->m_tokens.size());
}

std::string OvTokenSet::first() const
{
    return m_impl->m_tokens.empty() ? std::string() : m_impl->m_tokens.front();
}

std::string OvTokenSet::last() const
{
    const auto& tokens = m_impl->m_tokens;
    // Searches from the back without removing the blanks it passes, unlike pop_last.
    const auto hit = std::find_if(tokens.rbegin(), tokens.rend(),
                                  [](const std::string& t) { return t != kBlank; });
    return hit == tokens.rend() ? std::string() : *hit;
}

bool OvTokenSet::first_is_alpha() const
{
    if (m_impl->m_tokens.empty())
        return false;
    const std::string& token = m_impl->m_tokens.front();
    // An underscore fails here although add_word accepts it, so "MY_NAME" is not alpha.
    return std::all_of(token.begin(), token.end(), is_letter);
}

bool OvTokenSet::first_is_number() const
{
    if (m_impl->m_tokens.empty())
        return false;
    const std::string& token = m_impl->m_tokens.front();
    return std::all_of(token.begin(), token.end(), is_digit);
}

int OvTokenSet::current_line()
{
    // Drops leading blanks for good, which is why this query is not const; otherwise the line
    // could be that of a blank token.
    skip_space();
    return m_impl->m_lines.empty() ? 0 : m_impl->m_lines.front();
}

std::string OvTokenSet::skip_space()
{
    std::string skipped;
    // Gives one space per blank token, so the original tabs and newlines cannot be rebuilt from
    // the result.
    while (!m_impl->m_tokens.empty() && m_impl->m_tokens.front() == kBlank)
        skipped += m_impl->pop_front();
    return skipped;
}

std::string OvTokenSet::take_first()
{
    skip_space();
    // An empty answer can also be an empty token that add_run appended; count tells the two apart.
    return m_impl->m_tokens.empty() ? std::string() : m_impl->pop_front();
}

bool OvTokenSet::take_char(char c)
{
    skip_space();
    // The whole token must match: '<' does not take the first character of a "<=" token. Leading
    // blanks are gone even when the answer is false.
    if (m_impl->m_tokens.empty() || m_impl->m_tokens.front() != std::string(1, c))
        return false;
    m_impl->pop_front();
    return true;
}

bool OvTokenSet::take_text(const std::string& text)
{
    skip_space();
    const auto& tokens = m_impl->m_tokens;
    if (tokens.empty())
        return false;
    std::string joined;
    size_t used = 0;
    // Joins whole tokens until the text's length is reached: "<" and "=" give "<=" with used at 2.
    // A blank between them gives "< ", which does not match, and a single "<=" token does not
    // match "<".
    while (joined.size() < text.size() && used < tokens.size())
        joined += tokens[used++];
    // Nothing has been removed yet except leading blanks, so the parser can go on to try another
    // text.
    if (joined != text)
        return false;
    // Exactly the joined tokens go, blank ones among them included.
    for (size_t i = 0; i < used; ++i)
        m_impl->pop_front();
    return true;
}

std::string OvTokenSet::pop_trailing_space()
{
    std::string popped;
    while (!m_impl->m_tokens.empty() && m_impl->m_tokens.back() == kBlank)
        popped += m_impl->pop_back();
    return popped;
}

std::string OvTokenSet::pop_last()
{
    // The trailing blanks are discarded, so a caller that needs them calls pop_trailing_space
    // first.
    pop_trailing_space();
    return m_impl->m_tokens.empty() ? std::string() : m_impl->pop_back();
}

std::ostream& OvTokenSet::dump(std::ostream& out, int indent) const
{
    const std::string pad = ov_indent_text(indent);
    out << pad << "OvTokenSet\n" << pad << " Tokens\n";
    for (size_t i = 0; i < m_impl->m_tokens.size(); ++i)
        out << pad << "  " << m_impl->m_tokens[i] << " (" << m_impl->m_lines[i] << ")\n";
    return out;
}

std::ostream& operator<<(std::ostream& out, const OvTokenSet& tokens)
{
    return tokens.dump(out, 0);
}

} // namespace Orvalin
