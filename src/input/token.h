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

// The token at `start`, any but the plain number LineTokens reads itself. A comment token runs
// to the line's end, whose rest is never read.
Token readOtherToken(std::string_view line, std::size_t start, bool hasMarker, char marker);

// The tokens of one line, left to right; a comment token is the last.
class LineTokens {
 public:
  // Only the marker's first character counts; an empty marker marks nothing.
  LineTokens(std::string_view line, std::string_view commentMarker)
      : line_(line),
        hasMarker_(!commentMarker.empty()),
        marker_(hasMarker_ ? commentMarker[0] : 0) {}

  // Moves to the next token; false at the line's end. The token is then current().
  bool next() {
    const std::string_view line = line_;
    std::size_t at = end_;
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
      // Field by field, so that token_ is not the call's result slot and can stay in registers.
      const Token other = readOtherToken(line, at, hasMarker_, marker_);
      token_.column = other.column;
      token_.length = other.length;
      token_.used = other.used;
      token_.verdict = other.verdict;
      token_.value = other.value;
      end_ = other.column + other.length;
    } else {
      token_.column = at;
      token_.length = token_.used = i - at;
      token_.verdict = magnitude == 0 ? TokenVerdict::zero : TokenVerdict::number;
      token_.value = negative ? -magnitude : magnitude;
      end_ = i;
    }
    return true;
  }

  const Token& current() const { return token_; }

 private:
  std::string_view line_;
  bool hasMarker_;
  char marker_;
  Token token_;
  std::size_t end_ = 0;  // where the next token search starts
};
