#pragma once

#include "ovdbparser.h"

#include <iosfwd>
#include <string>

namespace Orvalin {

class OvObjectSpec;

// Reads the definition text of one object specification, statement by statement, and adds what
// each statement declares (inherited names, flags, variables, children, private marks, scripts)
// to the specification. Only OvObjectSpec::parse starts it, after tokenising the text.
//
// Errors are messages for the person who wrote the text: severity 1, OvErrC_FileLineInvalid,
// prefixed with the file (or specification) and the line where the failing statement begins.
// The parse stops at the first one; what earlier statements added stays.
class OvSpecParser : public OvDBParser
{
public:
    static const std::string kw_prompt_field;    // "promptField": the user supplies the value
    static const std::string kw_init;            // "init": initial value from the text
    static const std::string kw_eval;            // "eval": value evaluated from the text
    static const std::string kw_auto;            // "auto": value set automatically
    static const std::string kw_child_open;      // "$[": opens a child definition
    static const std::string kw_child_close;     // "]": closes its member name
    static const std::string kw_optional_array;  // "[]": any number of children
    static const std::string kw_mandatory_array; // "[+]": one or more children
    static const std::string kw_optional_single; // "[-]": at most one child
    static const std::string kw_spec_open;       // "${": opens the child's specification name
    static const std::string kw_spec_close;      // "}": closes it
    static const std::string kw_default;         // "=": the default specification follows
    static const std::string kw_inherits;
    static const std::string kw_base_only;
    static const std::string kw_defunct;
    static const std::string kw_private;
    static const std::string block_open;  // "{": opens a block in a specification file
    static const std::string block_close; // "}": closes it
    static const std::string kw_script;   // "@Script"
    static const std::string kw_shortcut; // "@Shortcut"

    OvSpecParser();
    OvSpecParser(const OvSpecParser& other);
    OvSpecParser& operator=(const OvSpecParser& other);
    ~OvSpecParser() override;

    bool operator==(const OvSpecParser& other) const;

    std::ostream& dump(std::ostream& out, int indent) const override;

    // Consumes every token. line receives the line (from 1 within the text) of each statement
    // before it is read, and -1 after the last; a failure leaves it at the failing statement.
    // With a fileName, messages name the file and the line plus fileLine; without one they
    // name the specification and the line within the text.
    int parse(int& line, const std::string& fileName, int fileLine, OvObjectSpec& spec);

private:
    // Each is called after its statement's keyword was taken; prefix starts every message.
    int parse_variable(const std::string& prefix, OvObjectSpec& spec);
    int parse_child(const std::string& prefix, OvObjectSpec& spec);
    int parse_private(const std::string& prefix, OvObjectSpec& spec);
    int parse_script(const std::string& prefix, OvObjectSpec& spec);

    // A keyword that is one whole token (case-sensitive); blanks in front are dropped.
    bool take_word(const std::string& word);
    // A quoted string or raw block: its quote token, text token and closing quote token. With
    // no quote token in front nothing is taken; an unclosed one is taken with its text.
    enum class Quoted { None, Unclosed, Closed };
    Quoted take_quoted(std::string& text);
};

std::ostream& operator<<(std::ostream& out, const OvSpecParser& parser);

} // namespace Orvalin
