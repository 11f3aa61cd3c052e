// The one token reader that the table reader and `check` share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/token.h"

namespace {

// Collects tokens until nextToken returns false; `at` carries the position between calls, so the
// loop relies on the reader moving it forward.
std::vector<Token> tokensOf(std::string_view line) {
  std::vector<Token> out;
  std::size_t at = 0;
  Token token;
  while (nextToken(line, at, CommentChar("#"), token)) out.push_back(token);
  return out;
}

TEST(TokenReader, GivesEachTokenItsVerdict) {
  struct Case {
    const char* text;
    TokenVerdict verdict;
    int value;
    // Characters consumed by the number reading: 1 for "1.9", which stops at the dot, but 4 for
    // "\r204", where the leading carriage return counts.
    std::size_t used;
  };
  // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
  // "\xEF\xBB\xBF" stands apart from "150" because the digits would otherwise extend the last hex
  // escape.
  const Case cases[] = {
      {"150", TokenVerdict::number, 150, 3},
      {"-99", TokenVerdict::number, -99, 3},
      {"+7", TokenVerdict::number, 7, 2},
      {"007", TokenVerdict::number, 7, 3},
      {"1234567890", TokenVerdict::number, 1234567890, 10},
      {"-2147483648", TokenVerdict::number, -2147483647 - 1, 11},
      {"12x", TokenVerdict::number, 12, 2},
      {"1.9", TokenVerdict::number, 1, 1},
      {"150,154", TokenVerdict::number, 150, 3},
      {"204\r", TokenVerdict::number, 204, 3},
      {"\r204", TokenVerdict::number, 204, 4},
      {"0", TokenVerdict::zero, 0, 1},
      {"-00", TokenVerdict::zero, 0, 3},
      {"0.5", TokenVerdict::zero, 0, 1},
      {"NA", TokenVerdict::notNumber, 0, 0},
      {"?", TokenVerdict::notNumber, 0, 0},
      {"-", TokenVerdict::notNumber, 0, 1},
      {"\r", TokenVerdict::notNumber, 0, 1},
      {"\xEF\xBB\xBF"
       "150",
       TokenVerdict::notNumber, 0, 0},
      {"2147483648", TokenVerdict::outOfRange, 0, 10},
      {"-2147483649", TokenVerdict::outOfRange, 0, 11},
      {"99999999999999999999999", TokenVerdict::outOfRange, 0, 23},
      {"12#", TokenVerdict::comment, 0, 0},
      {"#", TokenVerdict::comment, 0, 0},
      {"\xEF\xBB\xBF#", TokenVerdict::comment, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<Token> tokens = tokensOf(c.text);
    // Fatal, since tokens[0] below would read past the end of an empty result.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].verdict, c.verdict);
    EXPECT_EQ(tokens[0].value, c.value);
    EXPECT_EQ(tokens[0].used, c.used);
    EXPECT_EQ(tokens[0].column, 0u);
  }
}

TEST(TokenReader, PlacesTokensAndStopsAtTheMarker) {
  const std::vector<Token> tokens = tokensOf("  120\t\t-5 0 x12 #note 0");
  ASSERT_EQ(tokens.size(), 5u);
  // Offsets count from 0 with a tab as one character: two spaces put 120 at 2, and two tabs after
  // it put -5 at 7.
  const std::size_t columns[] = {2, 7, 10, 12, 16};
  // The comment token runs to the end of the line, so "#note 0" has length 7 and its 0 gives no
  // token.
  const std::size_t lengths[] = {3, 2, 1, 3, 7};
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tokens[i].column, columns[i]);
    EXPECT_EQ(tokens[i].length, lengths[i]);
  }
  EXPECT_EQ(tokens[4].verdict, TokenVerdict::comment);
  EXPECT_TRUE(tokensOf(" \t ").empty());
  EXPECT_TRUE(isBlankLine(" \t\n"));
  // A carriage return is not blank here, which agrees with "\r" giving a notNumber token above.
  EXPECT_FALSE(isBlankLine(" \r"));
  // Without a marker, '#' is text.
  std::size_t at = 0;
  Token plain;
  ASSERT_TRUE(nextToken("#", at, CommentChar(""), plain));
  EXPECT_EQ(plain.verdict, TokenVerdict::notNumber);
}

}  // namespace
