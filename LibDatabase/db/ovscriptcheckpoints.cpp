#include "ovscriptcheckpoints.h"

#include <vector>

namespace Orvalin {

const char* const kOvScriptCheckpoint = "while (0);";

namespace {

bool is_word_char(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '$' || c.unicode() >= 0x80;
}

// Words after which a slash starts a regular expression rather than a division.
bool is_operator_keyword(const QString& word)
{
    static const char* const kKeywords[] = {"return", "typeof", "instanceof", "in", "new", "delete",
                                            "void",   "throw",  "case",       "do", "else"};
    for (const char* keyword : kKeywords)
        if (word == QLatin1String(keyword))
            return true;
    return false;
}

// Statement heads whose parenthesised part may be followed by a regular expression.
bool is_statement_head(const QString& word)
{
    return word == QLatin1String("if") || word == QLatin1String("while") ||
           word == QLatin1String("for") || word == QLatin1String("with");
}

// Scans a script as the engine's tokeniser would, as far as the checkpoints need it.
class Scanner
{
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    QString run()
    {
        QString out;
        out.reserve(m_text.size() + m_text.size() / 8);
        int copied = 0;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isSpace()) {
                ++m_pos;
            } else if (starts_with("//")) {
                skip_to_line_end();
            } else if (starts_with("/*")) {
                skip_block_comment();
            } else if (c == '\'' || c == '"') {
                skip_string(c);
                set_previous(Value);
            } else if (c == '/' && m_slashIsRegExp) {
                skip_regexp();
                set_previous(Value);
            } else if (is_word_char(c)) {
                scan_word();
            } else {
                ++m_pos;
                if (c == '{' && m_previous == CloseParen && !m_closedSwitch) {
                    out += m_text.midRef(copied, m_pos - copied);
                    out += QLatin1String(kOvScriptCheckpoint);
                    copied = m_pos;
                }
                scan_punctuator(c);
            }
        }
        out += m_text.midRef(copied);
        return out;
    }

private:
    enum Previous { Nothing, Value, CloseParen, Other };

    bool starts_with(const char* text) const { return m_text.midRef(m_pos).startsWith(text); }

    void set_previous(Previous previous, bool slashIsRegExp = false)
    {
        m_previous = previous;
        m_slashIsRegExp = slashIsRegExp;
        m_word.clear();
    }

    void skip_to_line_end()
    {
        while (m_pos < m_text.size() && m_text[m_pos] != '\n' && m_text[m_pos] != '\r')
            ++m_pos;
    }

    void skip_block_comment()
    {
        const int end = m_text.indexOf(QLatin1String("*/"), m_pos + 2);
        m_pos = end < 0 ? m_text.size() : end + 2;
    }

    void skip_string(QChar quote)
    {
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            const QChar c = m_text[m_pos];
            if (c == '\\')
                ++m_pos;
            else if (c == quote || c == '\n')
                break;
        }
        ++m_pos;
    }

    // As the engine reads it: the first slash not escaped ends it, also inside a class.
    void skip_regexp()
    {
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            const QChar c = m_text[m_pos];
            if (c == '\\')
                ++m_pos;
            else if (c == '/' || c == '\n')
                break;
        }
        ++m_pos;
        while (m_pos < m_text.size() && is_word_char(m_text[m_pos]))
            ++m_pos; // flags
    }

    void scan_word()
    {
        const int start = m_pos;
        while (m_pos < m_text.size() && is_word_char(m_text[m_pos]))
            ++m_pos;
        const QString word = m_text.mid(start, m_pos - start);
        set_previous(is_operator_keyword(word) ? Other : Value, is_operator_keyword(word));
        m_word = word;
    }

    void scan_punctuator(QChar c)
    {
        if (c == '(') {
            m_parenHeads.push_back(m_word);
            set_previous(Other, true);
        } else if (c == ')') {
            const QString head = m_parenHeads.empty() ? QString() : m_parenHeads.back();
            if (!m_parenHeads.empty())
                m_parenHeads.pop_back();
            set_previous(CloseParen, is_statement_head(head));
            m_closedSwitch = head == QLatin1String("switch");
        } else if (c == ']') {
            set_previous(Value);
        } else {
            // After a closing brace a slash most likely starts an expression statement.
            set_previous(Other, true);
        }
    }

    const QString& m_text;
    int m_pos = 0;
    Previous m_previous = Nothing;
    bool m_slashIsRegExp = true;
    bool m_closedSwitch = false;
    QString m_word;                    // the word just read, when the last token was one
    std::vector<QString> m_parenHeads; // the word before each open parenthesis
};

} // namespace

QString ov_script_with_checkpoints(const QString& program)
{
    return Scanner(program).run();
}

} // namespace Orvalin
