#include "report/text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "model/parallel.h"

void appendInt(std::string& out, std::int64_t value) {
  char digits[24];
  char* const end = digits + sizeof digits;
  out.append(formatInt(end, value), end);
}

void appendFixed(std::string& out, double value, int decimals) {
  // Room for any double in fixed point: 309 integer digits, a sign, a point and the decimals,
  // of which no caller wants more than a few.
  char digits[400];
  const std::to_chars_result end = std::to_chars(
      digits, digits + sizeof digits, value, std::chars_format::fixed, std::clamp(decimals, 0, 60));
  out.append(digits, end.ptr);
}

std::string fixed(double value, int decimals) {
  std::string text;
  appendFixed(text, value, decimals);
  return text;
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
  const BlockSplit split(blocks, threads, 1);
  const std::size_t window = 2 * std::size_t{split.threads};
  std::vector<std::string> slots(std::min(window, blocks));
  inBlocks(
      blocks, split.threads, window,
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
