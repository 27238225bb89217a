/*
 * Checks the text language in which an object specification is defined, by running small texts
 * through OvObjectSpec's parse. A successful parse is judged by a plain-text summary of what the
 * specification then holds, a failed one by its return code, line and exact message. Two tables
 * carry most of the language, one of accepted texts and one of refused ones, and both are run
 * against one specification that is cleared between cases. The remaining tests cover what a table
 * row can't show: file locations, what stays after a failure, the specification's own name, system
 * flags, a null line pointer and the parser object itself.
 */
#include "ovdbscript.h"
#include "ovobjectspec.h"
#include "ovobjectspecchild.h"
#include "ovspecparser.h"
#include "ovtesterror.h"
#include "ovtestparser.h"
#include "ovvarspec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Orvalin {

namespace {

// Everything a definition text can declare, one line per item, in the specification's order:
//   inherits NAME / baseOnly / defunct
//   var TAG [flags] "text"   with the flags d(erived) p(rompt) s(ys value) a(uto) x (private)
//   child MEMBER SPEC[=DEFAULT] mandatory array @line
//   script NAME [shortcut] "text"
std::string summary(const OvObjectSpec& spec)
{
    // Items are grouped by kind, not by their place in the text. A defunct written as the last
    // statement still comes out before the variables, so an expected string follows this
    // function's order, while inside a kind the order of the specification's own list shows.
    std::ostringstream out;
    for (int i = 0; i < spec.get_inherit_count(); ++i)
        out << "inherits " << spec.get_inherit(i) << "\n";
    if (spec.is_base_only())
        out << "baseOnly\n";
    if (spec.is_defunct())
        out << "defunct\n";
    for (int i = 0; i < spec.get_var_spec_count(); ++i) {
        const OvVarSpec& v = *spec.get_var_spec(i);
        // The flag letters have a fixed order, whatever order the statements set them in: a prompt
        // field later made private gives [px]. The text goes out unescaped, so a value holding a
        // quote or a line end shows it raw and the item then runs over two lines.
        out << "var " << v.get_tag() << " [" << (v.is_derived() ? "d" : "")
            << (v.is_prompt() ? "p" : "") << (v.is_sys_value() ? "s" : "")
            << (v.is_auto() ? "a" : "") << (v.is_private() ? "x" : "") << "] \"" << v.get_spec()
            << "\"\n";
    }
    for (int i = 0; i < spec.get_child_count(); ++i) {
        const OvObjectSpecChild& c = *spec.get_child(i);
        out << "child " << c.get_member_tag() << " " << c.get_spec_name();
        // The equals sign appears only with a default, so "Owner Person" and "Acc
        // Account=NewAccount" tell the two forms apart.
        if (!c.get_default_spec_name().empty())
            out << "=" << c.get_default_spec_name();
        // The two flags print as 1 or 0, mandatory first. The line number makes the summary depend
        // on the layout of the text: a blank line added above a child changes the expected string.
        out << " " << c.is_mandatory() << " " << c.is_array() << " @" << c.get_line_no() << "\n";
    }
    for (int i = 0; i < spec.get_script_count(); ++i) {
        const OvDBScript& s = *spec.get_script(i);
        out << "script " << s.get_name() << " [" << s.get_shortcut() << "] \"" << s.get_script()
            << "\"\n";
    }
    return out.str();
}

// Googletest builds a new fixture for each test, so every test begins with a fresh specification
// named Person. Within one test the specification lives on between calls of parse, and what
// earlier texts declared stays unless the test clears it.
class SpecLanguage : public OvErrorFixture
{
protected:
    // Parses text as the definition of a specification named Person; answers the value.
    int parse(const std::string& text, int& line, const std::string& fileName = std::string(),
              int fileLine = 0)
    {
        // The location is set on every call, so one given earlier doesn't leak into the next. With
        // the default empty file name, messages begin with the specification's name instead, as in
        // "Person:1:".
        m_spec.set_text(text);
        m_spec.set_file_location(fileName, fileLine);
        return m_spec.parse(&line);
    }

    // Reads the error the fixture holds, so after several parses the caller must have cleared it
    // to be sure which one the message belongs to.
    std::string message() const { return m_error->get_details(OvErrAspect_Message); }

    OvObjectSpec m_spec{"Person"};
};

// One accepted text and the summary it must lead to. The name only labels a failure in the test's
// output.
struct GoodCase {
    const char* name;
    std::string text;
    std::string declared;
};

// The child markers map to the two numbers of the summary: no marker gives 1 0, [] gives 0 1, [+]
// gives 1 1 and [-] gives 0 0. A repeated variable changes the one already there, so eval("a")
// followed by auto("b") ends as a single X with flags da and text b, while repeated children and
// inherited names are each kept. A quoted string has its escapes resolved; a raw block between >"
// and "< keeps backslashes and quotes as written.
const GoodCase kGoodCases[] = {
    {"empty text", "", ""},
    {"blanks only", " \n\t\n", ""},
    {"comments only", "# one\n#two\n   # three", ""},
    {"comment with and without a semicolon", "# a\n;# b\n;\nbaseOnly;", "baseOnly\n"},
    {"inheritance, one name a statement, twice allowed",
     "inherits Base;\ninherits Other ;\ninherits Base;",
     "inherits Base\ninherits Other\ninherits Base\n"},
    {"flags", "baseOnly;\ndefunct;", "baseOnly\ndefunct\n"},
    {"prompt field", "$<Name> = promptField();", "var Name [p] \"\"\n"},
    {"prompt field ignores its text", "$<Name>=promptField(\"Your name\");", "var Name [p] \"\"\n"},
    {"init", "$<Amount> = init(\"0.00\");", "var Amount [] \"0.00\"\n"},
    {"init with empty parentheses", "$<Amount> = init();", "var Amount [] \"\"\n"},
    {"init with one blank", "$<Gap> = init(\" \");", "var Gap [] \" \"\n"},
    {"eval", "$<Total> = eval(\"$<Net> + $<Tax>\");", "var Total [d] \"$<Net> + $<Tax>\"\n"},
    {"auto", "$<Number> = auto(\"0001\");", "var Number [a] \"0001\"\n"},
    {"escapes in a quoted string", "$<Note> = init(\"a \\\"b\\\"\\nc\");",
     "var Note [] \"a \"b\"\nc\"\n"},
    {"raw block keeps its text", "$<Code> = init(>\"x = \"a\\n\";\"<);",
     "var Code [] \"x = \"a\\n\";\"\n"},
    {"associative tag", "$<Rate:GBP> = init(\"1.2\");", "var Rate:GBP [] \"1.2\"\n"},
    {"a second definition changes the first; auto keeps the other flags",
     "$<X> = eval(\"a\");\n$<X> = auto(\"b\");", "var X [da] \"b\"\n"},
    {"init after prompt keeps the prompt flag", "$<X> = promptField();\n$<X> = init(\"v\");",
     "var X [p] \"v\"\n"},
    {"eval after prompt clears it", "$<X> = promptField();\n$<X> = eval(\"v\");",
     "var X [d] \"v\"\n"},
    {"statement over several lines", "$<\nTotal\n>\n=\neval\n(\n\"1\"\n)\n;",
     "var Total [d] \"1\"\n"},
    {"private variables, blanks before the semicolon",
     "$<A> = init();\n$<B> = init();\n$<C> = init();\nprivate $<A> , $<C> ;",
     "var A [x] \"\"\nvar B [] \"\"\nvar C [x] \"\"\n"},
    {"child, required", "$[Owner] = ${Person};", "child Owner Person 1 0 @1\n"},
    {"child markers", "$[A]=${S}[];\n$[B]=${S}[+];\n$[C]=${S}[-];",
     "child A S 0 1 @1\nchild B S 1 1 @2\nchild C S 0 0 @3\n"},
    {"child with default spec and its line", "\n\n$[ Acc ] = ${ Account = NewAccount } [] ;",
     "child Acc Account=NewAccount 0 1 @3\n"},
    {"duplicate member tags both kept", "$[A]=${S};$[A]=${T}[];",
     "child A S 1 0 @1\nchild A T 0 1 @1\n"},
    {"script", "@Script check \"total = 1;\";", "script check [] \"total = 1;\"\n"},
    {"script with shortcut and raw block", "@Script Go @Shortcut G >\"a(\"x\");\nb();\"<;",
     "script Go [G] \"a(\"x\");\nb();\"\n"},
    {"script shortcut of one character", "@Script on_edit @Shortcut + \"\";",
     "script on_edit [+] \"\"\n"},
    {"everything together",
     "# A person\ninherits Base;\nbaseOnly;\n$<Name> = promptField();\n"
     "$[Home] = ${Address}[-];\nprivate $<Name>;\n@Script greet \"hi();\";\ndefunct;\n",
     "inherits Base\nbaseOnly\ndefunct\nvar Name [px] \"\"\nchild Home Address 0 0 @5\n"
     "script greet [] \"hi();\"\n"},
};

// The message that ends a statement, in the words the writer of the text reads.
struct BadCase {
    const char* name;
    std::string text;
    // Counted from 1 at the start of the text. It is the line on which the failing statement
    // begins, not the one where the parser noticed the trouble.
    int line;
    // Compared whole, prefix and punctuation included, so rewording a message in the parser means
    // changing it here too.
    std::string message;
};

// Follows the errors in a variable's name or its missing equals sign; errors in the value after
// the sign come without it. Both usage texts must stay above the table of refused texts, because
// strings at namespace scope are built in the order of their definition and that table joins them
// into its messages.
const std::string kVariableUsage =
    "Variable definitions are of the form \"$<VARIABLE[:ASSOC]> = VALUE;\" (where VARIABLE and "
    "ASSOC may contain letters, numbers or \"_\")";
// Has no blank before "(where", and the comparison is exact, so the text here must match the
// parser's character for character.
const std::string kChildUsage =
    "Child definitions are of the form \"$[CHILD] = ${SPEC};\" or \"$[CHILD] = "
    "${SPEC=DEFAULT};\"(where CHILD, SPEC and DEFAULT may contain letters, numbers or \"_\")";

const BadCase kBadCases[] = {
    {"inherits without a name", "inherits ;", 1,
     "Person:1: error  The inherits keyword should be followed by the name of an object spec."},
    {"unknown word", "baseOnly;\n\n  basesOnly;", 3,
     "Person:3: error  Unknown symbol \"basesOnly\""},
    {"keywords are case-sensitive", "Defunct;", 1, "Person:1: error  Unknown symbol \"Defunct\""},
    {"a blank inside the variable mark", "$ <A> = init();", 1,
     "Person:1: error  Unknown symbol \"$\""},
    {"shortcut on its own", "@Shortcut x;", 1, "Person:1: error  Unknown symbol \"@\""},
    {"missing semicolon", "baseOnly\ndefunct;", 1,
     "Person:1: error  Unterminated line (must end with \";\")."},
    {"comment inside a statement", "inherits # why\n Base;", 1,
     "Person:1: error  The inherits keyword should be followed by the name of an object spec."},
    {"bad variable name", "$<-A> = init();", 1,
     "Person:1: error  Invalid variable name.\n" + kVariableUsage},
    {"bad associative name", "$<A:> = init();", 1,
     "Person:1: error  Invalid associative name.\n" + kVariableUsage},
    {"unterminated variable name", "$<A B> = init();", 1,
     "Person:1: error  Unterminated variable name.\n" + kVariableUsage},
    {"missing assignment", "$<A> init();", 1,
     "Person:1: error  missing variable assignment.\n" + kVariableUsage},
    {"wrong kind before missing parenthesis", "$<A> = value;", 1,
     "Person:1: error  invalid value \"value\" after assignment."},
    {"kinds are case-sensitive", "$<A> = Init();", 1,
     "Person:1: error  invalid value \"Init\" after assignment."},
    {"missing open parenthesis", "$<A> = init \"x\");", 1,
     "Person:1: error  invalid assignment - Missing \"(\""},
    {"missing closing quote", "$<A> = init(\"x);", 1,
     "Person:1: error  invalid assignment - Missing \"\"\""},
    {"missing close parenthesis", "$<A> = init(\"x\";", 1,
     "Person:1: error  invalid assignment - Missing \")\""},
    {"reported at the first line of the statement", "\n$<A>\n=\ninit(\n\"x\"\n;", 2,
     "Person:2: error  invalid assignment - Missing \")\""},
    {"bad child name", "$[+] = ${S};", 1, "Person:1: error  Invalid child name.\n" + kChildUsage},
    {"unterminated child name", "$[A = ${S};", 1,
     "Person:1: error  Unterminated child name.\n" + kChildUsage},
    {"no assignment in a child", "$[A] : ${S};", 1,
     "Person:1: error  Unknown symbol \":\".\n" + kChildUsage},
    {"no spec mark in a child", "$[A] = S;", 1,
     "Person:1: error  Missing spec name for child (\"S\" instead).\n" + kChildUsage},
    {"bad spec name", "$[A] = ${};", 1, "Person:1: error  Invalid spec name.\n" + kChildUsage},
    {"bad default spec name", "$[A] = ${S=};", 1,
     "Person:1: error  Invalid default spec name.\n" + kChildUsage},
    {"unterminated spec name", "$[A] = ${S;", 1,
     "Person:1: error  Unterminated spec name.\n" + kChildUsage},
    {"marker with a blank inside", "$[A] = ${S}[ ];", 1,
     "Person:1: error  Unterminated line (must end with \";\")."},
    {"private without a variable", "private A;", 1,
     "Person:1: error  private should be followed by a variable name."},
    {"private after a comma without a variable", "$<A>=init();\nprivate $<A>, B;", 2,
     "Person:2: error  private should be followed by a variable name."},
    {"private bad name", "private $<->;", 1, "Person:1: error  Invalid variable name."},
    {"private takes no associative tag", "$<A:b>=init();private $<A:b>;", 1,
     "Person:1: error  Unterminated variable name."},
    {"private before the definition", "private $<A>;\n$<A> = init();", 1,
     "Person:1: error  Could not find the variable A."},
    {"private list without separator", "$<A>=init();$<B>=init();private $<A> $<B>;", 1,
     "Person:1: error  missing end of line."},
    {"script without a name", "@Script \"x\";", 1,
     "Person:1: error  @Script should be followed by the script name."},
    {"script name begins with a digit", "@Script 1st \"x\";", 1,
     "Person:1: error  @Script should be followed by the script name."},
    {"script without its text", "@Script go;", 1,
     "Person:1: error  @Script should be followed by NAME >\" SCRIPT \"<"},
    {"quoted shortcut is no shortcut", "@Script go @Shortcut \"G\" \"x\";", 1,
     "Person:1: error  @Script should be followed by NAME >\" SCRIPT \"<"},
    {"unclosed script text", "@Script go \"x;", 1,
     "Person:1: error  @Script should be followed by >\" SCRIPT \"<"},
};

} // namespace

// Line starts at 0 and must come back as -1, which shows that a successful parse writes it rather
// than leaving it alone.
TEST_F(SpecLanguage, DeclaresWhatEachStatementSays)
{
    for (const GoodCase& c : kGoodCases) {
        SCOPED_TRACE(c.name);
        // Without this the declarations of earlier rows would pile up in the summary. The name
        // survives the clearing, as the "Person:" prefix expected of the refused texts shows.
        m_spec.clear_definition();
        int line = 0;
        EXPECT_EQ(OvErrC_ok, parse(c.text, line));
        EXPECT_EQ(-1, line);
        EXPECT_EQ(c.declared, summary(m_spec));
    }
}

TEST_F(SpecLanguage, StopsAtTheFirstErrorWithItsMessageAndLine)
{
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        m_spec.clear_definition();
        // Drops the error of the row before, so that the message read below can come only from
        // this parse.
        m_error->clear();
        int line = 0;
        const int rc = parse(c.text, line);
        // The return code holds two values: dividing by the factor gives the severity, and the
        // remainder gives the error code.
        EXPECT_EQ(1, rc / kOvErrSeverityFactor);
        EXPECT_EQ(OvErrC_FileLineInvalid, rc % kOvErrSeverityFactor);
        EXPECT_EQ(c.line, line);
        EXPECT_EQ(c.message, message());
        // With a single error raised, the details hold the same text as the message and nothing
        // more.
        EXPECT_EQ(c.message, m_error->get_details(OvErrAspect_Details));
    }
}

TEST_F(SpecLanguage, NamesTheFileAndCountsFromTheBlockStart)
{
    // The returned line and the line in the message differ on purpose. The first counts within the
    // text, here 3; the second adds the file line given for the block, 40 + 3 = 43, so that it
    // points into the file.
    int line = 0;
    parse("baseOnly;\n\n$<A> = init(\"x;", line, "people.ovo", 40);
    EXPECT_EQ(3, line);
    EXPECT_EQ("people.ovo:43: error  invalid assignment - Missing \"\"\"", message());
    // The error trace goes through the parser and the specification.
    EXPECT_NE(std::string::npos, m_error->get_location().find("ovspecparser"));
    EXPECT_NE(std::string::npos, m_error->get_location().find("ovobjectspec"));
}

TEST_F(SpecLanguage, KeepsWhatEarlierStatementsAddedWhenOneFails)
{
    int line = 0;
    // The sixth statement fails, one statement to a line, so the expected line is 6. Parsing has
    // no rollback: callers that get an error are left with a partly filled specification.
    const int rc = parse("inherits Base;\nbaseOnly;\n$<A> = init(\"a\");\n$[C] = ${S}[];\n"
                         "@Script go \"x\";\n$<B> = bogus();\ndefunct;",
                         line);
    EXPECT_TRUE(ov_err_is_error(rc));
    EXPECT_EQ(6, line);
    // B was declared before its kind failed; defunct was never reached.
    EXPECT_EQ("inherits Base\nbaseOnly\nvar A [] \"a\"\nvar B [] \"\"\nchild C S 0 1 @4\n"
              "script go [] \"x\"\n",
              summary(m_spec));
}

TEST_F(SpecLanguage, RefusesAnInvalidSpecNameBeforeReadingTheText)
{
    int line = 0;
    // The blank makes the name invalid. As the check comes before any statement is read, line is
    // -1 rather than a position, the message has no "name:line:" prefix, and the valid baseOnly in
    // the text has no effect.
    m_spec.set_name("My Spec");
    const int rc = parse("baseOnly;", line);
    EXPECT_EQ(1, rc / kOvErrSeverityFactor);
    EXPECT_EQ(OvErrC_FileLineInvalid, rc % kOvErrSeverityFactor);
    EXPECT_EQ(-1, line);
    EXPECT_EQ("The \"My Spec\" spec name is invalid - It should only contain letters, numbers "
              "or the \"_\" character",
              message());
    EXPECT_FALSE(m_spec.is_base_only());

    // A name with a digit and underscore is accepted, and so is an empty one: the check refuses
    // wrong characters, not a missing name.
    for (const char* name : {"Person_2", ""}) {
        SCOPED_TRACE(name);
        m_spec.set_name(name);
        EXPECT_EQ(OvErrC_ok, parse("baseOnly;", line));
        EXPECT_TRUE(m_spec.is_base_only());
    }
}

TEST_F(SpecLanguage, AnUnnamedSpecNamesItselfEmptyInMessages)
{
    m_spec.set_name("");
    int line = 0;
    // The question mark begins no statement, so it fails at once, and the prefix shows the empty
    // name as nothing before the colon.
    parse("?", line);
    EXPECT_EQ(":1: error  Unknown symbol \"?\"", message());
}

TEST_F(SpecLanguage, NewAssociativeVariableTakesThePlainOnesSystemFlag)
{
    // The system flag is set here through the constructor, before any text is read. Rate:GBP then
    // finds a plain Rate and takes its flag. Fee:GBP is defined before Fee exists, so it has
    // nothing to take and stays without flags.
    m_spec.add_var_spec(new OvVarSpec("Rate", "", false, false, true));
    int line = 0;
    ASSERT_EQ(OvErrC_ok, parse("$<Rate:GBP> = init(\"1\");\n$<Fee:GBP> = init();\n"
                               "$<Fee> = init();",
                               line));
    EXPECT_EQ("var Rate [s] \"\"\nvar Rate:GBP [s] \"1\"\nvar Fee:GBP [] \"\"\nvar Fee [] \"\"\n",
              summary(m_spec));
}

TEST_F(SpecLanguage, WorksWithoutALineReference)
{
    // Both outcomes are tried with a null pointer, since a successful parse and a failed one each
    // have a line to report. The second text fails for want of its semicolon.
    m_spec.set_text("defunct;");
    EXPECT_EQ(OvErrC_ok, m_spec.parse(nullptr));
    m_spec.set_text("defunct");
    EXPECT_TRUE(ov_err_is_error(m_spec.parse(nullptr)));
}

TEST(SpecParser, CopiesAndComparesItsTokensAndDumpsItsBase)
{
    // The helper returns a parser, which is then written to a stream. The dump has to begin with
    // the class's own name and hold the base's name further on, so a derived parser shows its
    // inherited state too.
    const OvSpecParser parser = ov_test_tokens_copy_and_compare<OvSpecParser>("$<A> = init();");
    std::ostringstream out;
    out << parser;
    EXPECT_EQ(0u, out.str().find("OvSpecParser"));
    EXPECT_NE(std::string::npos, out.str().find("OvDBParser"));
}

} // namespace Orvalin
