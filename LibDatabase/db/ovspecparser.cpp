/*
 * Reads the text of an object spec, one statement after another, and records the result in the
 * OvObjectSpec given by the caller. parse() recognises a statement by what it opens with, hands
 * the longer kinds to a method that goes on just after that opening, and takes the closing
 * semicolon itself. They share the reading position kept by the base class, so each of these
 * methods has to stop right before the semicolon. The first error ends the parse with a message
 * that names the statement's line, and what was already added to the spec stays there.
 */
#include "ovspecparser.h"
#include "ovdbscript.h"
#include "ovdump.h"
#include "overrcodes.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovvarspec.h"
#include "textutils.h"

#include <ostream>

namespace Orvalin {

namespace {

// These characters are printed in the messages as well as matched, so the usage texts follow a
// change made here.
const char kStatementEnd = ';';
const char kAssign = '=';
const char kOpenParen = '(';
const char kCloseParen = ')';
const char kQuote = '"';
const char kListSeparator = ',';
const char kCommentMark = '#';

// Compares ranges instead of asking the C library, so the locale has no say and a char with a
// negative value is simply no letter.
bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Ends the messages about a malformed child definition.
std::string child_usage()
{
    // Each %s and %c takes one argument in order, so the format and the list must change together.
    // With the keywords below, the two forms come out as "$[CHILD] = ${SPEC};" and "$[CHILD] =
    // ${SPEC=DEFAULT};".
    return ov_format("Child definitions are of the form \"%sCHILD%s %c %sSPEC%s%c\" or "
                     "\"%sCHILD%s %c %sSPEC%sDEFAULT%s%c\"(where CHILD, SPEC and DEFAULT may "
                     "contain letters, numbers or \"_\")",
                     OvSpecParser::kw_child_open.c_str(), OvSpecParser::kw_child_close.c_str(),
                     kAssign, OvSpecParser::kw_spec_open.c_str(),
                     OvSpecParser::kw_spec_close.c_str(), kStatementEnd,
                     OvSpecParser::kw_child_open.c_str(), OvSpecParser::kw_child_close.c_str(),
                     kAssign, OvSpecParser::kw_spec_open.c_str(), OvSpecParser::kw_default.c_str(),
                     OvSpecParser::kw_spec_close.c_str(), kStatementEnd);
}

// Ends the messages about a malformed variable definition.
std::string variable_usage()
{
    // The delimiters are the base class's own, the ones parse_variable matches, so the form shown
    // is the form accepted.
    return ov_format("Variable definitions are of the form \"%sVARIABLE[:ASSOC]%s %c VALUE%c\" "
                     "(where VARIABLE and ASSOC may contain letters, numbers or \"_\")",
                     OvDBParser::var_open.c_str(), OvDBParser::var_close.c_str(), kAssign,
                     kStatementEnd);
}

} // namespace

// These strings are objects with static storage, so the static initialisers of another source file
// must not rely on them being filled yet.
const std::string OvSpecParser::kw_prompt_field = "promptField";
const std::string OvSpecParser::kw_init = "init";
const std::string OvSpecParser::kw_eval = "eval";
const std::string OvSpecParser::kw_auto = "auto";
const std::string OvSpecParser::kw_child_open = "$[";
const std::string OvSpecParser::kw_child_close = "]";
// None of the three suffixes is the beginning of another, so the order in which parse_child tries
// them does not matter.
const std::string OvSpecParser::kw_optional_array = "[]";
const std::string OvSpecParser::kw_mandatory_array = "[+]";
const std::string OvSpecParser::kw_optional_single = "[-]";
const std::string OvSpecParser::kw_spec_open = "${";
const std::string OvSpecParser::kw_spec_close = "}";
// The same character as kAssign, told apart by position: in "$[a] = ${S=D};" the first one assigns
// and the second, inside the braces, introduces the default spec.
const std::string OvSpecParser::kw_default = "=";
const std::string OvSpecParser::kw_inherits = "inherits";
const std::string OvSpecParser::kw_base_only = "baseOnly";
const std::string OvSpecParser::kw_defunct = "defunct";
const std::string OvSpecParser::kw_private = "private";
const std::string OvSpecParser::block_open = "{";
const std::string OvSpecParser::block_close = "}";
const std::string OvSpecParser::kw_script = "@Script";
const std::string OvSpecParser::kw_shortcut = "@Shortcut";

OvSpecParser::OvSpecParser() = default;

OvSpecParser::OvSpecParser(const OvSpecParser& other) = default;

OvSpecParser& OvSpecParser::operator=(const OvSpecParser& other) = default;

OvSpecParser::~OvSpecParser() = default;

bool OvSpecParser::operator==(const OvSpecParser& other) const
{
    // Compares the base class part alone; a field added to this class that matters to equality
    // would have to be compared here too.
    return OvDBParser::operator==(other);
}

std::ostream& OvSpecParser::dump(std::ostream& out, int indent) const
{
    OvDump dump("OvSpecParser", out, indent);
    dump.section("Base Class");
    return OvDBParser::dump(out, indent + 1);
}

std::ostream& operator<<(std::ostream& out, const OvSpecParser& parser)
{
    return parser.dump(out, 0);
}

// Takes the next token only when the whole of it equals the word; one that merely begins with it
// does not match. On a mismatch only the space before the token has been passed, so the caller can
// go on to try another keyword.
bool OvSpecParser::take_word(const std::string& word)
{
    skip_space();
    if (first() != word)
        return false;
    take_first();
    return true;
}

// Tells three cases apart: None when no quote opens, with text left as it was; Closed; and
// Unclosed, when text has already been overwritten but no quote follows it. parse_variable accepts
// None as an empty text, while parse_script refuses it.
OvSpecParser::Quoted OvSpecParser::take_quoted(std::string& text)
{
    if (!take_char(kQuote))
        return Quoted::None;
    text = take_text_token();
    return take_char(kQuote) ? Quoted::Closed : Quoted::Unclosed;
}

// The line is set before a statement is read, so after an error it holds the line where the
// failing statement began, counted within this text without fileLine. After success it is -1.
int OvSpecParser::parse(int& line, const std::string& fileName, int fileLine, OvObjectSpec& spec)
{
    skip_space();
    while (count() > 0) {
        const int statementLine = current_line();
        const std::string prefix =
            fileName.empty()
                ? ov_format("%s:%d: error ", spec.get_name().c_str(), statementLine)
                : ov_format("%s:%d: error ", fileName.c_str(), statementLine + fileLine);
        line = statementLine;

        int rc = OvErrC_ok;
        // A semicolon after a comment is taken when there is one but is not required, which is why
        // this branch goes back to the loop without reaching the check for the end of the
        // statement.
        if (take_char(kCommentMark)) {
            take_text_token();
            take_char(kStatementEnd);
            skip_space();
            continue;
        }
        // A keyword that does not match must leave its token in place, as the same token is then
        // tried against the next one down the chain.
        if (take_word(kw_inherits)) {
            if (!next_is_name())
                return ov_err_message(
                    OvErrC_FileLineInvalid, OV_HERE,
                    "%s The %s keyword should be followed by the name of an object spec.",
                    prefix.c_str(), kw_inherits.c_str());
            // Only the name is recorded, and nothing here looks the spec up. A statement takes one
            // name, so several inherited specs need a statement each.
            spec.add_inherit(take_first());
        } else if (take_word(kw_base_only)) {
            spec.set_base_only(true);
        } else if (take_word(kw_defunct)) {
            spec.set_defunct(true);
        } else if (take_word(kw_private)) {
            rc = parse_private(prefix, spec);
        } else if (take_text(var_open)) {
            rc = parse_variable(prefix, spec);
        } else if (take_text(kw_child_open)) {
            rc = parse_child(prefix, spec);
        } else if (take_text(kw_script)) {
            rc = parse_script(prefix, spec);
        } else {
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unknown symbol \"%s\"",
                                  prefix.c_str(), take_first().c_str());
        }
        // Tested before the semicolon, because a method that failed stopped in mid-statement and
        // would otherwise be reported as an unterminated line. The message was made where the
        // error arose; here it is only passed on.
        if (ov_err_is_error(rc))
            return ov_err_pass(OV_HERE, nullptr);
        // Required after the last statement too: the end of the text does not stand in for it.
        if (!take_char(kStatementEnd))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Unterminated line (must end with \"%c\").", prefix.c_str(),
                                  kStatementEnd);
        skip_space();
    }
    line = -1;
    return OvErrC_ok;
}

// Goes on after the opening of the variable: a name with an optional associative part, the
// assignment, then a kind with its text in parentheses. A second statement for the same tag finds
// the existing OvVarSpec and changes it, so statements build on each other.
int OvSpecParser::parse_variable(const std::string& prefix, OvObjectSpec& spec)
{
    if (!next_is_name())
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Invalid variable name.\n%s",
                              prefix.c_str(), variable_usage().c_str());
    const std::string name = take_first();
    std::string tag = name;
    const bool associative = take_text(assoc_separator);
    if (associative) {
        if (!next_is_name())
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Invalid associative name.\n%s", prefix.c_str(),
                                  variable_usage().c_str());
        // The full tag is the key: name A with associative name B gets a spec of its own, apart
        // from that of plain A.
        tag += assoc_separator + take_first();
    }
    if (!take_text(var_close))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unterminated variable name.\n%s",
                              prefix.c_str(), variable_usage().c_str());

    // Declared from here on, even when the rest of the statement fails.
    OvVarSpec* varSpec = spec.find_var_spec(tag);
    if (!varSpec) {
        varSpec = new OvVarSpec(tag);
        // A new associative variable copies the system flag of the plain variable of that name, if
        // one is already declared. As this runs only when the tag is created, a plain variable
        // declared later does not change it.
        const OvVarSpec* plain = associative ? spec.find_var_spec(name) : nullptr;
        if (plain)
            varSpec->set_sys_value(plain->is_sys_value());
        // Nothing here deletes the object and it is written to below, so add_var_spec has to take
        // it over and leave it valid at this address.
        spec.add_var_spec(varSpec);
    }

    if (!take_char(kAssign))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s missing variable assignment.\n%s", prefix.c_str(),
                              variable_usage().c_str());
    const std::string kind = take_first();
    if (kind != kw_prompt_field && kind != kw_init && kind != kw_eval && kind != kw_auto)
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s invalid value \"%s\" after assignment.", prefix.c_str(),
                              kind.c_str());
    // Shared by the three checks that follow, each of which must pass the prefix and then one
    // character.
    const char* const missing = "%s invalid assignment - Missing \"%c\"";
    if (!take_char(kOpenParen))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, missing, prefix.c_str(), kOpenParen);
    std::string text;
    // Only an unclosed quote is an error. With no quote at all the text stays empty, so
    // promptField() and init() both pass.
    if (take_quoted(text) == Quoted::Unclosed)
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, missing, prefix.c_str(), kQuote);
    if (!take_char(kCloseParen))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, missing, prefix.c_str(),
                              kCloseParen);

    // The kind was checked above, so the last branch can only be kw_auto; a new kind needs adding
    // to that check and to this chain. A text given with promptField is read but not stored.
    if (kind == kw_prompt_field) {
        varSpec->set_derived(false);
        varSpec->set_prompt(true);
    } else if (kind == kw_init) {
        // The prompt flag is not touched: promptField() followed by init("5") for the same
        // variable leaves it prompted, not derived, with the spec "5".
        varSpec->set_derived(false);
        varSpec->set_spec(text);
    } else if (kind == kw_eval) {
        varSpec->set_derived(true);
        varSpec->set_spec(text);
    } else {
        // Leaves the other flags as an earlier statement set them.
        varSpec->set_auto(true);
        varSpec->set_spec(text);
    }
    return OvErrC_ok;
}

// Goes on after "$[" and adds the child only once everything has been read, so a malformed
// statement adds none. For "$[item] = ${Part=Bolt}[+];" the member tag is item, the spec Part, the
// default Bolt, and the child is a mandatory array. The spec names are not looked up here.
int OvSpecParser::parse_child(const std::string& prefix, OvObjectSpec& spec)
{
    const std::string usage = child_usage();
    // Counted within the text being parsed, without the file offset that parse() adds in its
    // messages.
    const int lineNo = current_line();
    if (!next_is_name())
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Invalid child name.\n%s",
                              prefix.c_str(), usage.c_str());
    const std::string memberTag = take_first();
    if (!take_text(kw_child_close))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unterminated child name.\n%s",
                              prefix.c_str(), usage.c_str());
    // The message consumes the unexpected token, which works only because an error ends the whole
    // parse.
    if (!take_char(kAssign))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unknown symbol \"%s\".\n%s",
                              prefix.c_str(), take_first().c_str(), usage.c_str());
    if (!take_text(kw_spec_open))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s Missing spec name for child (\"%s\" instead).\n%s",
                              prefix.c_str(), take_first().c_str(), usage.c_str());
    if (!next_is_name())
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Invalid spec name.\n%s",
                              prefix.c_str(), usage.c_str());
    const std::string specName = take_first();
    std::string defaultSpecName;
    if (take_text(kw_default)) {
        if (!next_is_name())
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Invalid default spec name.\n%s", prefix.c_str(),
                                  usage.c_str());
        defaultSpecName = take_first();
    }
    if (!take_text(kw_spec_close))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unterminated spec name.\n%s",
                              prefix.c_str(), usage.c_str());

    // Without a suffix the child is a single mandatory one. "[]" makes it an optional array, "[+]"
    // a mandatory array and "[-]" an optional single child.
    bool mandatory = true;
    bool array = false;
    if (take_text(kw_optional_array)) {
        mandatory = false;
        array = true;
    } else if (take_text(kw_mandatory_array)) {
        array = true;
    } else if (take_text(kw_optional_single)) {
        mandatory = false;
    }
    spec.add_child(
        new OvObjectSpecChild(specName, defaultSpecName, memberTag, mandatory, array, lineNo));
    return OvErrC_ok;
}

// Reads one or more variables divided by commas and marks each as it goes, so when the second name
// fails the first is already private. A variable has to be declared in an earlier statement, and
// after a comma another one must follow.
int OvSpecParser::parse_private(const std::string& prefix, OvObjectSpec& spec)
{
    for (;;) {
        if (!take_text(var_open))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s %s should be followed by a variable name.", prefix.c_str(),
                                  kw_private.c_str());
        if (!next_is_name())
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Invalid variable name.",
                                  prefix.c_str());
        const std::string name = take_first();
        // The closing text must come right after the name, so a variable with an associative part
        // cannot be listed here.
        if (!take_text(var_close))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s Unterminated variable name.",
                                  prefix.c_str());
        // Inherited variables are merged only after parsing, so only this text's count.
        OvVarSpec* varSpec = spec.find_var_spec(name);
        if (!varSpec)
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                                  "%s Could not find the variable %s.", prefix.c_str(),
                                  name.c_str());
        varSpec->set_private(true);

        skip_space();
        // The semicolon is looked at but not taken, as parse() demands one after the statement.
        // Where the text ends instead, count() is 0 and the check below reports the missing end of
        // line.
        if (count() > 0 && first() == std::string(1, kStatementEnd))
            return OvErrC_ok; // the statement loop takes it
        if (!take_char(kListSeparator))
            return ov_err_message(OvErrC_FileLineInvalid, OV_HERE, "%s missing end of line.",
                                  prefix.c_str());
    }
}

// Goes on after "@Script": a name, an optional "@Shortcut" with one token, then the script in
// quotes. The shortcut must stand before the script, and stays empty when it is not given.
int OvSpecParser::parse_script(const std::string& prefix, OvObjectSpec& spec)
{
    const std::string name = take_first();
    // Only the first character is checked, and a text that gives no name gets the same message as
    // one that begins with a digit.
    if (name.empty() || !is_ascii_letter(name[0]))
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s %s should be followed by the script name.", prefix.c_str(),
                              kw_script.c_str());
    std::string shortcut;
    if (take_text(kw_shortcut))
        shortcut = take_first();
    std::string script;
    // Both failures return before an OvDBScript is made, so a script cut short never reaches the
    // spec.
    switch (take_quoted(script)) {
    case Quoted::None:
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s %s should be followed by NAME %s SCRIPT %s", prefix.c_str(),
                              kw_script.c_str(), raw_open.c_str(), raw_close.c_str());
    case Quoted::Unclosed:
        return ov_err_message(OvErrC_FileLineInvalid, OV_HERE,
                              "%s %s should be followed by %s SCRIPT %s", prefix.c_str(),
                              kw_script.c_str(), raw_open.c_str(), raw_close.c_str());
    case Quoted::Closed:
        break;
    }
    // Of the calls that add to the spec, this is the one whose result is checked, and its error
    // ends the parse. A code that is not an error is not handed up: the caller gets OvErrC_ok.
    const int rc = spec.add_script(new OvDBScript(name, script, shortcut));
    if (ov_err_is_error(rc))
        return ov_err_pass(OV_HERE, nullptr);
    return OvErrC_ok;
}

} // namespace Orvalin
