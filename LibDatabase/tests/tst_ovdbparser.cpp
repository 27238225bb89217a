/*
 * Checks how OvDBParser cuts definition text into tokens and how those tokens are then taken off
 * in order. The table tests hand a text and its expected tokens to expect_tokens, which compares
 * whole sets, line numbers included. The later tests tokenise a text and walk through it with the
 * take functions; a successful take moves on to the next token, so the checks have to follow the
 * order of the text. Names, copying, dumping and the shared marks come last.
 */
#include "ovdbparser.h"
#include "overrcodes.h"
#include "ovtestparser.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace Orvalin {

namespace {

// Lines count from 1. A token that spans several lines carries the line it ends on.
struct Token {
    std::string text;
    int line;
};

std::string dump_of(const OvTokenSet& tokens)
{
    std::ostringstream out;
    tokens.dump(out, 0);
    return out.str();
}

// The parser is itself a token set, so it compares directly with a set filled by hand. When they
// differ, both are dumped to show where.
void expect_tokens(const std::string& text, const std::vector<Token>& expected)
{
    OvDBParser parser;
    EXPECT_EQ(OvErrC_ok, parser.tokenise(text));
    OvTokenSet want;
    for (const Token& t : expected)
        want.add(t.text, t.line);
    EXPECT_TRUE(want == parser) << "got:\n" << dump_of(parser) << "wanted:\n" << dump_of(want);
}

struct Case {
    const char* name;
    std::string text;
    std::vector<Token> tokens;
};

} // namespace

TEST(DefinitionTokeniser, SplitsTextIntoTokensWithTheirLines)
{
    const Case kCases[] = {
        {"empty text", "", {}},
        {"blanks only", " \t\n ", {}},
        {"leading blanks dropped, inner run one blank",
         "  ab \t cd",
         {{"ab", 1}, {" ", 1}, {"cd", 1}}},
        {"blank carries the line after its run", "a\n\n  b", {{"a", 1}, {" ", 3}, {"b", 3}}},
        {"comment then a name", "# note\nname", {{"#", 1}, {" note", 1}, {"name", 2}}},
        {"hash at the very end", "a#", {{"a", 1}, {"#", 1}, {"", 1}}},
        {"name run, plus and digit", "a_1+2", {{"a_1", 1}, {"+", 1}, {"2", 1}}},
        {"names may begin with a digit", "9lives", {{"9lives", 1}}},
        {"hyphen between names", "a-b", {{"a", 1}, {"-", 1}, {"b", 1}}},
        {"greater-than alone", ">x", {{">", 1}, {"x", 1}}},
        {"carriage return is a token", "a\r\nb", {{"a", 1}, {"\r", 1}, {" ", 2}, {"b", 2}}},
        {"expression mark is three tokens", "$=(", {{"$", 1}, {"=", 1}, {"(", 1}}},
        {"variable reference",
         "$<Acc:X>",
         {{"$", 1}, {"<", 1}, {"Acc", 1}, {":", 1}, {"X", 1}, {">", 1}}},
        {"bytes outside ASCII are single tokens", "\xC3\xA9", {{"\xC3", 1}, {"\xA9", 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_tokens(c.text, c.tokens);
    }
}

TEST(DefinitionTokeniser, ReadsQuotedStringsWithEscapes)
{
    const Case kCases[] = {
        {"empty string", "\"\"", {{"\"", 1}, {"", 1}, {"\"", 1}}},
        {"escaped quote stays in the text", "\"a\\\"b\"", {{"\"", 1}, {"a\"b", 1}, {"\"", 1}}},
        {"unknown escape keeps the letter", "\"\\t\"", {{"\"", 1}, {"t", 1}, {"\"", 1}}},
        {"newline escape, also at the start", "\"\\nx\\n\"", {{"\"", 1}, {"\nx\n", 1}, {"\"", 1}}},
        {"two backslashes then the closing quote",
         "\"a\\\\\"b",
         {{"\"", 1}, {"a\\", 1}, {"\"", 1}, {"b", 1}}},
        {"never closed", "\"abc", {{"\"", 1}, {"abc", 1}}},
        {"newline inside counts, its escape does not",
         "x \"a\nb\\nc\" y",
         {{"x", 1}, {" ", 1}, {"\"", 1}, {"a\nb\nc", 2}, {"\"", 2}, {" ", 2}, {"y", 2}}},
        {"blank-separated strings join", "\"ab\" \n \"cd\"", {{"\"", 1}, {"abcd", 2}, {"\"", 2}}},
        {"a name between strings keeps them apart",
         "\"a\" x \"b\"",
         {{"\"", 1},
          {"a", 1},
          {"\"", 1},
          {" ", 1},
          {"x", 1},
          {" ", 1},
          {"\"", 1},
          {"b", 1},
          {"\"", 1}}},
        {"a one-blank string joins the next", "\" \" \"x\"", {{"\"", 1}, {" x", 1}, {"\"", 1}}},
        {"a comment holding a quote is no closing quote",
         "# \"\n\"x\"",
         {{"#", 1}, {" \"", 1}, {"\"", 2}, {"x", 2}, {"\"", 2}}},
        {"a lone quote comment is no closing quote either",
         "#\"\n\"x\"",
         {{"#", 1}, {"\"", 1}, {"\"", 2}, {"x", 2}, {"\"", 2}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_tokens(c.text, c.tokens);
    }
}

TEST(DefinitionTokeniser, ReadsRawBlocksVerbatim)
{
    const std::string open = OvDBParser::raw_open;
    const std::string close = OvDBParser::raw_close;
    const Case kCases[] = {
        {"escapes and quotes kept",
         open + "a\\n \"b\"" + close,
         {{"\"", 1}, {"a\\n \"b\"", 1}, {"\"", 1}}},
        {"newline after the opener skipped, lines still counted",
         "x " + open + "\nline1\nline2" + close + " y",
         {{"x", 1}, {" ", 1}, {"\"", 1}, {"line1\nline2", 3}, {"\"", 3}, {" ", 3}, {"y", 3}}},
        {"closer after a backslash is content",
         open + "a\\" + close + "b" + close,
         {{"\"", 1}, {"a\\" + close + "b", 1}, {"\"", 1}}},
        {"never closed still gets its closing quote",
         open + "abc",
         {{"\"", 1}, {"abc", 1}, {"\"", 1}}},
        {"a string after a raw block joins it",
         open + "a" + close + " \"b\"",
         {{"\"", 1}, {"ab", 1}, {"\"", 1}}},
        {"a raw block never joins a string before it",
         "\"a\" " + open + "b" + close,
         {{"\"", 1}, {"a", 1}, {"\"", 1}, {" ", 1}, {"\"", 1}, {"b", 1}, {"\"", 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_tokens(c.text, c.tokens);
    }
}

TEST(DefinitionTokeniser, GivesTheLineOfEachStatementForMessages)
{
    OvDBParser parser;
    parser.tokenise("  first;\n# comment\n\n  $<second> = eval(\"a\nb\");\nthird");
    EXPECT_EQ(1, parser.current_line());
    EXPECT_EQ("first", parser.take_first());
    EXPECT_TRUE(parser.take_char(';'));
    EXPECT_EQ(2, parser.current_line());
    EXPECT_TRUE(parser.take_char('#'));
    EXPECT_EQ(" comment", parser.take_text_token());
    EXPECT_EQ(4, parser.current_line());
    EXPECT_TRUE(parser.take_text(OvDBParser::var_open));
    EXPECT_EQ("second", parser.take_first());
    EXPECT_TRUE(parser.take_text(OvDBParser::var_close));
    EXPECT_TRUE(parser.take_char('='));
    EXPECT_EQ("eval", parser.take_first());
    EXPECT_TRUE(parser.take_char('('));
    EXPECT_TRUE(parser.take_char('"'));
    EXPECT_EQ("a\nb", parser.take_text_token());
    EXPECT_TRUE(parser.take_char('"'));
    EXPECT_TRUE(parser.take_char(')'));
    EXPECT_TRUE(parser.take_char(';'));
    EXPECT_EQ(6, parser.current_line());
}

TEST(DefinitionTokeniser, SpacedDollarAndLessThanNeverMatchTheVariableMark)
{
    OvDBParser parser;
    // The blank stays as a token between $ and <, so the mark finds no unbroken match. The next
    // tokenise replaces the tokens left over here.
    parser.tokenise("$ <x>");
    EXPECT_FALSE(parser.take_text(OvDBParser::var_open));
    parser.tokenise("$<x>");
    EXPECT_TRUE(parser.take_text(OvDBParser::var_open));
}

TEST(DefinitionTokeniser, TakesOneBlankTextsWhole)
{
    OvDBParser parser;
    // A string or comment text of one blank looks just like a blank token. take_text_token hands
    // over the next token whatever it holds, while take_first passes over a blank, so using
    // take_first for such a text would lose it.
    parser.tokenise("init(\" \");#  \n  next");
    EXPECT_EQ("init", parser.take_first());
    EXPECT_TRUE(parser.take_char('('));
    EXPECT_TRUE(parser.take_char('"'));
    EXPECT_EQ(" ", parser.take_text_token());
    EXPECT_TRUE(parser.take_char('"'));
    EXPECT_TRUE(parser.take_char(')'));
    EXPECT_TRUE(parser.take_char(';'));
    EXPECT_TRUE(parser.take_char('#'));
    EXPECT_EQ("  ", parser.take_text_token()); // two blanks: no blank token
    EXPECT_EQ("next", parser.take_first());

    parser.tokenise("# \nnext");
    EXPECT_TRUE(parser.take_char('#'));
    EXPECT_EQ(" ", parser.take_text_token());
    EXPECT_EQ("next", parser.take_first());
}

TEST(DefinitionTokeniser, RecognisesNames)
{
    struct NameCase {
        const char* name;
        bool valid;
    };
    // The empty text passes as a valid name, so a caller that needs a real name has to test for
    // empty itself.
    const NameCase kCases[] = {
        {"", true},     {"a_b", true},  {"9lives", true}, {"Acc12", true},
        {"a b", false}, {"a-b", false}, {"a:b", false},   {"\xC3\xA9", false},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.valid, OvDBParser::is_valid_name(c.name));
    }

    OvDBParser parser;
    // next_is_name drops a blank before the next token even when it answers false. With no tokens
    // left it answers false, although "" passes is_valid_name.
    parser.tokenise("x  name");
    parser.take_first();
    EXPECT_TRUE(parser.next_is_name());
    EXPECT_EQ("name", parser.first());
    parser.tokenise("x -");
    parser.take_first();
    EXPECT_FALSE(parser.next_is_name());
    EXPECT_EQ("-", parser.first()); // the blank went, the mark stays
    parser.tokenise("");
    EXPECT_FALSE(parser.next_is_name());
}

TEST(DefinitionTokeniser, CopiesCompareAndDump)
{
    const OvDBParser parser = ov_test_tokens_copy_and_compare<OvDBParser>("a\nb");

    std::ostringstream out;
    out << parser;
    EXPECT_EQ("OvDBParser\n Base Class\n    OvTokenSet\n     Tokens\n      a (1)\n      "
              "  (2)\n      b (2)\n",
              out.str());
}

TEST(DefinitionTokeniser, SharedMarks)
{
    EXPECT_EQ("$<", OvDBParser::var_open);
    EXPECT_EQ(":", OvDBParser::assoc_separator);
    EXPECT_EQ(">", OvDBParser::var_close);
    EXPECT_EQ("%", OvDBParser::percent_mark);
    EXPECT_EQ("^", OvDBParser::caret_mark);
    EXPECT_EQ("$=(", OvDBParser::expr_open);
    EXPECT_EQ(")", OvDBParser::expr_close);
    EXPECT_EQ(">\"", OvDBParser::raw_open);
    EXPECT_EQ("\"<", OvDBParser::raw_close);
    EXPECT_EQ(std::string(72, '#'), OvDBParser::rule_line);
}

} // namespace Orvalin
