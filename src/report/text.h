#pragma once

#include <concepts>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

// Appends the plain decimal text of `value`.
void appendInt(std::string& out, std::int64_t value);

// The decimal text of x.
std::string ItoS(int x);
// The one-character text of a digit 0 to 9; empty for any other value.
std::string digittoS(int digit);

// Collects a report's text and hands it to the stream in large blocks, so that no line costs a
// write or a flush. The stream's state tells whether the blocks arrived.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out_(out) { text_.reserve(BLOCK + BLOCK / 8); }
  ~BlockWriter() { flush(); }
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  BlockWriter& operator<<(std::string_view s) {
    text_.append(s);
    return *this;
  }
  BlockWriter& operator<<(char c) {
    text_.push_back(c);
    if (c == '\n' && text_.size() >= BLOCK) flush();
    return *this;
  }
  template <std::integral T>
  BlockWriter& operator<<(T value) {
    appendInt(text_, static_cast<std::int64_t>(value));
    return *this;
  }

  void flush() {
    if (text_.empty()) return;
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  static constexpr std::size_t BLOCK = std::size_t{1} << 20;
  std::ostream& out_;
  std::string text_;
};

// The rule line under the column headers of every report.
inline constexpr std::string_view RULE_LINE =
    "-----------------------------------------------------------------";
