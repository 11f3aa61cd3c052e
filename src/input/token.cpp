#include "input/token.h"

#include <climits>
#include <cstdint>

namespace {

// The characters atoi skips before a number. Space, tab and line feed never reach it, being
// separators, but carriage return, vertical tab and form feed can lead a token.
bool isLeadingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

bool isBlankLine(std::string_view line) {
  for (char c : line) {
    if (!isSeparator(c)) return false;
  }
  return true;
}

Token readOtherToken(std::string_view line, std::size_t start, CommentChar marker) {
  Token token;
  token.column = start;
  std::size_t end = start;
  for (; end < line.size() && !isSeparator(line[end]); ++end) {
    // The marker anywhere drops the line, even directly behind a digit, before any reading.
    if (marker.present && line[end] == marker.c) {
      token.length = line.size() - start;
      token.verdict = TokenVerdict::comment;
      return token;
    }
  }
  token.length = end - start;
  // atoi's reading: leading space, one optional sign, the digits up to the first non-digit.
  std::size_t i = start;
  while (i < end && isLeadingSpace(line[i])) ++i;
  bool negative = false;
  if (i < end && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  const std::size_t digits = i;
  constexpr std::uint64_t LIMIT = static_cast<std::uint64_t>(INT_MAX) + 1;
  std::uint64_t magnitude = 0;
  bool tooLarge = false;
  for (; i < end && line[i] >= '0' && line[i] <= '9'; ++i) {
    if (!tooLarge) magnitude = magnitude * 10 + static_cast<std::uint64_t>(line[i] - '0');
    tooLarge = tooLarge || magnitude > LIMIT;
  }
  token.used = i - start;
  if (i == digits) {
    token.verdict = TokenVerdict::notNumber;
  } else if (tooLarge || (magnitude == LIMIT && !negative)) {
    // No wrapped value is ever stored.
    token.verdict = TokenVerdict::outOfRange;
  } else if (magnitude == 0) {
    token.verdict = TokenVerdict::zero;
  } else {
    token.verdict = TokenVerdict::number;
    token.value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                           : static_cast<int>(magnitude);
  }
  return token;
}
