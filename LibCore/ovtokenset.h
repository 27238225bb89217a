#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace Orvalin {

// The token list behind the hand-written parsers: a tokenizer appends tokens with their line
// numbers, the parser consumes them from the front. A run of blanks, tabs and newlines is one
// blank token " ", so two words stay apart; the take operations skip blank tokens themselves.
class OvTokenSet
{
public:
    OvTokenSet();
    OvTokenSet(const OvTokenSet& other);
    OvTokenSet& operator=(const OvTokenSet& other);
    virtual ~OvTokenSet();

    bool operator==(const OvTokenSet& other) const;

    void reset();
    void clear();

    // Producing: each add_* recognises one kind of token at pos and answers the position after
    // it. add_number, add_word and add_identifier always append, an empty token when the
    // character at pos is not of their kind (pos is then answered unchanged).
    void add(const std::string& token, int line);
    // Skips blanks, tabs and newlines (counting newlines in line) and appends one blank token
    // with the line reached; carriage returns are not skipped.
    int add_space(const std::string& text, int pos, int& line);
    int add_space(const std::string& text, int pos);
    int add_number(const std::string& text, int pos, int line);
    // Letters and '_'; upper case when upper is set.
    int add_word(const std::string& text, int pos, bool upper, int line);
    // Letters, '_' and digits.
    int add_identifier(const std::string& text, int pos, bool upper, int line);
    void add_char(char c, int line);

    // Looking.
    int count() const;
    std::string first() const;
    // The last token that is not blank.
    std::string last() const;
    // Every character of the first token is a letter (first_is_alpha) or a digit
    // (first_is_number); an empty first token passes, no token at all fails.
    bool first_is_alpha() const;
    bool first_is_number() const;
    // The line of the first token after dropping leading blank tokens; 0 when none is left.
    int current_line();

    // Consuming.
    std::string skip_space();
    std::string take_first();
    bool take_char(char c);
    // Matches a text that the tokenizer may have split over several tokens ("<" "=" for "<=").
    bool take_text(const std::string& text);
    std::string pop_trailing_space();
    std::string pop_last();

    virtual std::ostream& dump(std::ostream& out, int indent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

std::ostream& operator<<(std::ostream& out, const OvTokenSet& tokens);

} // namespace Orvalin
