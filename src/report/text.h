#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

// "00" to "99": two digits per division, as most report numbers have three or four.
inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the plain decimal text of `value` so that it ends just before `end`; returns its first
// character. Needs 20 characters of room. Inline: the reports format every number through it.
inline char* formatInt(char* end, std::int64_t value) {
  char* p = end;
  std::uint64_t rest =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  while (rest >= 100) {
    p -= 2;
    std::memcpy(p, DIGIT_PAIRS + 2 * (rest % 100), 2);
    rest /= 100;
  }
  if (rest >= 10) {
    p -= 2;
    std::memcpy(p, DIGIT_PAIRS + 2 * rest, 2);
  } else {
    *--p = static_cast<char>('0' + rest);
  }
  if (value < 0) *--p = '-';
  return p;
}

// Appends the plain decimal text of `value`.
void appendInt(std::string& out, std::int64_t value);

// Appends `value` in fixed point with `decimals` places, rounded to nearest (as printf's "%.*f").
// The companion's one fixed-point formatter.
void appendFixed(std::string& out, double value, int decimals);
std::string fixed(double value, int decimals);

// The decimal text of x.
std::string ItoS(int x);
// The one-character text of a digit 0 to 9; empty for any other value.
std::string digittoS(int digit);

// A report block's text, built in memory.
class TextBuffer {
 public:
  explicit TextBuffer(std::string& into) : text(into) {}

  TextBuffer& operator<<(std::string_view s) {
    text.append(s);
    return *this;
  }
  TextBuffer& operator<<(char c) {
    text.push_back(c);
    return *this;
  }
  template <std::integral T>
  TextBuffer& operator<<(T value) {
    char digits[24];
    char* const end = digits + sizeof digits;
    text.append(formatInt(end, static_cast<std::int64_t>(value)), end);
    return *this;
  }

 private:
  std::string& text;
};

// Writes `blocks` blocks of text to `out` in block order, each made by format(block, text) into an
// empty string; the blocks are formatted on up to `threads` threads, a few per thread ahead of the
// writing. Does not check `out`.
void writeBlocks(std::ostream& out, std::size_t blocks, unsigned threads,
                 const std::function<void(std::size_t block, std::string& text)>& format);
