#pragma once

#include "ovtokenset.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

// The tokeniser shared by the definition-language parsers (object specifications and queries):
// turns a definition text into tokens with their lines, which the derived parser consumes from
// the front. A quoted string and a raw block both come out as a quote token, one text token and
// a quote token; a comment as "#" and one token with the rest of its line.
//
// It also owns the marks that the definition languages, the variable references inside stored
// values and the writers of definition files have in common.
class OvDBParser : public OvTokenSet
{
public:
    static const std::string var_open;        // "$<": opens a variable reference
    static const std::string assoc_separator; // ":": between a name and its associative key
    static const std::string var_close;       // ">": closes a variable reference
    static const std::string percent_mark;    // "%": the case modifier of a reference
    static const std::string caret_mark;      // "^": a reference one level up
    static const std::string expr_open;       // "$=(": opens a script expression in a value
    static const std::string expr_close;      // ")": closes it
    static const std::string raw_open;        // '>' '"': opens a raw block (no escapes)
    static const std::string raw_close;       // '"' '<': closes it
    static const std::string rule_line;       // 72 '#': the rule between definition blocks

    OvDBParser();
    OvDBParser(const OvDBParser& other);
    OvDBParser& operator=(const OvDBParser& other);
    ~OvDBParser() override;

    bool operator==(const OvDBParser& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Replaces the tokens by those of text. Never fails: unbalanced quotes, unterminated raw
    // blocks and stray characters are left for the parser to report.
    int tokenise(const std::string& text);

    // Only ASCII letters, digits and '_' (the empty name passes).
    static bool is_valid_name(const std::string& name);
    // Drops the blank tokens in front (even when the answer is false), then answers whether the
    // first token is a non-empty valid name; nothing else is taken.
    bool next_is_name();

    // The text token right after a "#" or an opening quote token, taken whole. take_first
    // would skip a text that is exactly one blank as if it were the blank token and take the
    // token after it instead.
    std::string take_text_token();
};

std::ostream& operator<<(std::ostream& out, const OvDBParser& parser);

} // namespace Orvalin
