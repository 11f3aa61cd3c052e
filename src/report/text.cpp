#include "report/text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/parallel.h"

namespace {

// "00" to "99": two digits per division, as most report numbers have three or four.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace

char* formatInt(char* end, std::int64_t value) {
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

void appendInt(std::string& out, std::int64_t value) {
  char digits[24];
  char* const end = digits + sizeof digits;
  out.append(formatInt(end, value), end);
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

void writeBlocks(std::ostream& out, std::size_t blocks, unsigned threads,
                 const std::function<void(std::size_t, std::string&)>& format) {
  // A block is formatted only once the block `window` places before it is written, so the
  // strings can be reused in turn and keep their capacity.
  const std::size_t window = 2 * std::size_t{threads};
  std::vector<std::string> slots(std::min(window, blocks));
  inBlocks(
      blocks, threads, window,
      [&](std::size_t block, unsigned) {
        std::string& text = slots[block % slots.size()];
        text.clear();
        format(block, text);
      },
      [&](std::size_t block) {
        const std::string& text = slots[block % slots.size()];
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
      });
}
