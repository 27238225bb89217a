/*
 * Checks the token list that parsers fill from a text and then consume from the front or the back.
 * The add calls take a text and a position, append one token with its line number, and answer the
 * position where the next call goes on. The take, skip and pop calls pass over blank tokens at
 * their end of the list, so most tests mix blanks between the tokens. A few helpers build lists by
 * the tokenizer loop or from ready pieces, and print them for comparison.
 */
#include "ovtokenset.h"

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

using namespace Orvalin;

namespace {

// The tokenizer loop every parser on the set runs.
OvTokenSet tokenize(const std::string& text, int line = 1)
{
    OvTokenSet tokens;
    int pos = 0;
    // Each branch has to move pos on or the loop would not end. The add calls leave pos where it
    // is when the character there is of another kind, so the branch is chosen from that character
    // first. add_space also advances line by the line feeds it passes.
    while (static_cast<size_t>(pos) < text.size()) {
        const char c = text[pos];
        if (c == ' ' || c == '\t' || c == '\n')
            pos = tokens.add_space(text, pos, line);
        else if (c >= '0' && c <= '9')
            pos = tokens.add_number(text, pos, line);
        else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            pos = tokens.add_identifier(text, pos, false, line);
        else
            tokens.add_char(text[pos++], line);
    }
    return tokens;
}

std::string dumped(const OvTokenSet& tokens)
{
    std::ostringstream out;
    out << tokens;
    return out.str();
}

OvTokenSet of(std::initializer_list<const char*> texts)
{
    OvTokenSet tokens;
    for (const char* t : texts)
        tokens.add(t, 1);
    return tokens;
}

} // namespace

TEST(TokenSet, TokenizesWithLineNumbersAndOneTokenPerBlankRun)
{
    const OvTokenSet tokens = tokenize("a  b\n\n x1 <=12;\r");
    EXPECT_EQ("OvTokenSet\n"
              " Tokens\n"
              "  a (1)\n"
              "    (1)\n"
              "  b (1)\n"
              "    (3)\n"
              "  x1 (3)\n"
              "    (3)\n"
              "  < (3)\n"
              "  = (3)\n"
              "  12 (3)\n"
              "  ; (3)\n"
              "  \r (3)\n",
              dumped(tokens));
}

TEST(TokenSet, SpaceRunCountsNewlinesAndAnswersThePositionAfterIt)
{
    OvTokenSet tokens;
    int line = 1;
    EXPECT_EQ(3, tokens.add_space("\n\n x", 0, line));
    EXPECT_EQ(3, line);
    EXPECT_EQ(1, tokens.count());
    EXPECT_EQ(3, tokens.add_space("\n\n x", 3, line)); // nothing to skip, nothing added
    // A position beyond the text comes back unchanged and adds no token.
    EXPECT_EQ(9, tokens.add_space("x", 9, line));
    EXPECT_EQ(1, tokens.count());
    EXPECT_EQ(0, tokens.add_space("\rx", 0)); // a carriage return is not a blank
    tokens.add("x", 4);
    EXPECT_EQ(4, tokens.current_line()); // drops the leading blank token
    EXPECT_EQ(1, tokens.count());
}

TEST(TokenSet, KindMismatchAppendsAnEmptyToken)
{
    OvTokenSet tokens;
    // Position 2 holds a digit, not a letter, so the position stays at 2 but an empty token is
    // appended. The empty token passes as both letters and number, as no character in it speaks
    // against either.
    EXPECT_EQ(2, tokens.add_word("ab1", 2, false, 1));
    EXPECT_EQ(1, tokens.count());
    EXPECT_EQ("", tokens.first());
    EXPECT_TRUE(tokens.first_is_alpha());
    EXPECT_TRUE(tokens.first_is_number());
    EXPECT_EQ(5, tokens.add_number("12", 5, 1));
    EXPECT_EQ(2, tokens.count());

    OvTokenSet words;
    // A word ends before the digit, at 5, while an identifier takes it too and ends at 6. The true
    // asks for upper case.
    EXPECT_EQ(5, words.add_word("ab_Cd9", 0, true, 1));
    EXPECT_EQ(6, words.add_identifier("ab_Cd9", 0, true, 1));
    EXPECT_EQ("AB_CD", words.take_first());
    EXPECT_EQ("AB_CD9", words.take_first());
    // Both tokens are taken by now: an empty list answers false, unlike an empty token.
    EXPECT_FALSE(words.first_is_alpha());
}

TEST(TokenSet, TakesSkipLeadingBlanks)
{
    OvTokenSet tokens = of({" ", "("});
    EXPECT_TRUE(tokens.take_char('('));
    EXPECT_EQ(0, tokens.count());

    // The token has to be exactly the one character; a longer one that starts with it stays in the
    // list.
    tokens = of({"(("});
    EXPECT_FALSE(tokens.take_char('('));
    EXPECT_EQ(1, tokens.count());

    tokens = of({" ", " ", "x", " "});
    EXPECT_EQ("  ", tokens.skip_space());
    EXPECT_EQ("x", tokens.take_first());
    // Only the trailing blank is left; it is dropped on the way, so the list ends up empty.
    EXPECT_EQ("", tokens.take_first());
    EXPECT_EQ(0, tokens.count());
    EXPECT_EQ(0, tokens.current_line());
}

TEST(TokenSet, TakeTextJoinsSplitOperators)
{
    OvTokenSet tokens = of({" ", "<", "=", "5"});
    EXPECT_TRUE(tokens.take_text("<="));
    EXPECT_EQ("5", tokens.first());

    tokens = of({"<", "5"});
    // A failed match removes nothing, so a parser can go on to try another operator.
    EXPECT_FALSE(tokens.take_text("<="));
    EXPECT_EQ(2, tokens.count());

    tokens = of({"<"});
    EXPECT_FALSE(tokens.take_text("<="));
    EXPECT_EQ(1, tokens.count());

    // A blank inside the matched text removes exactly the joined tokens.
    tokens = of({"a", " ", "b", "c"});
    EXPECT_TRUE(tokens.take_text("a b"));
    EXPECT_EQ("c", tokens.first());
}

TEST(TokenSet, BackOperationsIgnoreTrailingBlanks)
{
    OvTokenSet tokens = of({"y", "x", " "});
    EXPECT_EQ("x", tokens.last());
    // Removes the trailing blank along with x, which leaves one token.
    EXPECT_EQ("x", tokens.pop_last());
    EXPECT_EQ(1, tokens.count());
    EXPECT_EQ("", tokens.pop_trailing_space());
    EXPECT_EQ("y", tokens.pop_last());
    EXPECT_EQ("", tokens.pop_last());
    EXPECT_EQ("", tokens.last());
}

TEST(TokenSet, CopiesCompareTokensAndLines)
{
    OvTokenSet a = tokenize("a b");
    OvTokenSet b(a);
    EXPECT_TRUE(a == b);
    b.take_first();
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == tokenize("a b", 2));
    b.clear();
    EXPECT_EQ(0, b.count());
    EXPECT_EQ(3, a.count());
}
