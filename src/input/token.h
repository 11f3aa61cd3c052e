#pragma once

#include <cstddef>
#include <string_view>

// How the table reader takes a line apart: the one place that says what a separator, a blank
// line and a token are, and what a token reads as. The reader stores what it reads and stops on
// anything else; `check` names each case.

// Space, tab and line feed; nothing else (a carriage return belongs to a token).
inline bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A line of separators only, or none at all: skipped without a row.
bool isBlankLine(std::string_view line);

enum class TokenVerdict {
  number,      // a non-zero int: stored
  zero,        // its digits make 0 ("0", "-00", "0.5"): the run stops
  notNumber,   // no digit where atoi looks for one ("NA", "?", a BOM, a lone CR): the run stops
  outOfRange,  // a number beyond 32 bits: the run stops
  comment,     // it holds the comment marker: the whole line is dropped
};

struct Token {
  std::size_t column = 0;  // offset of its first character in the line, from 0
  std::size_t length = 0;
  // Characters the number took: leading space, sign and digits; the rest is ignored. Equal to
  // `length` for a plain number.
  std::size_t used = 0;
  TokenVerdict verdict = TokenVerdict::number;
  int value = 0;  // a number's value; 0 for every other verdict
};

// The comment marker as the reader uses it: only its first character counts, and an empty
// marker marks nothing.
struct CommentChar {
  explicit CommentChar(std::string_view marker)
      : present(!marker.empty()), c(present ? marker[0] : '\0') {}
  bool present;
  char c;
};

// The token at `start`, any but the plain number nextToken reads itself. A comment token runs
// to the line's end, whose rest is never read.
Token readOtherToken(std::string_view line, std::size_t start, CommentChar marker);

// Reads the next token of `line` from `at` on into `token` and moves `at` past it; false at the
// line's end. A comment token is the last of a line. The caller keeps `at`, so that the position
// stays in a register across the loop.
inline bool nextToken(std::string_view line, std::size_t& at, CommentChar marker, Token& token) {
  while (at < line.size() && isSeparator(line[at])) ++at;
  if (at >= line.size()) return false;
  // The common token, an optional sign and one to nine digits ending at a separator or the
  // line's end, read in one pass; readOtherToken takes everything else.
  std::size_t i = at;
  const bool negative = line[i] == '-';
  if (line[i] == '-' || line[i] == '+') ++i;
  const std::size_t digits = i;
  int magnitude = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && i - digits < 9; ++i) {
    magnitude = magnitude * 10 + (line[i] - '0');
  }
  if (i == digits || (i < line.size() && !isSeparator(line[i]))) {
    token = readOtherToken(line, at, marker);
    at = token.column + token.length;
    return true;
  }
  token.column = at;
  token.length = token.used = i - at;
  token.verdict = magnitude == 0 ? TokenVerdict::zero : TokenVerdict::number;
  token.value = negative ? -magnitude : magnitude;
  at = i;
  return true;
}
