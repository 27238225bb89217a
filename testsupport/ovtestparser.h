#pragma once

#include <gtest/gtest.h>

#include <string>

namespace Orvalin {

// A tokeniser's copies compare by their tokens: a copy is equal, taking one token makes it
// differ, and assignment makes it equal again. Answers the tokenised parser for its dump.
template <class Parser> Parser ov_test_tokens_copy_and_compare(const std::string& text)
{
    Parser parser;
    parser.tokenise(text);
    Parser copy(parser);
    EXPECT_TRUE(copy == parser);
    copy.take_first();
    EXPECT_FALSE(copy == parser);
    copy = parser;
    EXPECT_TRUE(copy == parser);
    return parser;
}

} // namespace Orvalin
