#include "report/text.h"

#include <charconv>

void appendInt(std::string& out, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

std::string ItoS(int x) {
  std::string text;
  appendInt(text, x);
  return text;
}

std::string digittoS(int digit) {
  if (digit < 0 || digit > 9) return {};
  return std::string(1, static_cast<char>('0' + digit));
}
