// Arbitrary bytes as one input table. A table the reader accepts must keep its invariants and
// agree with a plain, character-by-character reading of the lexical rules; a rejected one must
// stop with the reading-problem message and nothing else.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "input/data.h"
#include "model/genotype.h"
#include "model/stop.h"

namespace {

struct Table {
  std::vector<std::vector<int>> rows;
  std::vector<bool> rowHasMissing;
};

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// atoi with a range check; nullopt when the number does not fit an int. strtoll stops at an
// embedded NUL, which is no digit, so it reads a token the same way as atoi would.
std::optional<int> convert(const std::string& token) {
  const char* text = token.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// The reference reading; nullopt when the table must be rejected.
std::optional<Table> referenceRead(std::string_view text, int missingCode, char marker) {
  Table table;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;

    bool blank = true;
    for (char c : line) blank = blank && isSeparator(c);
    if (blank || line[0] == marker) continue;

    std::vector<int> row;
    std::string token;
    bool carry = false;
    bool missing = false;
    bool comment = false;
    for (std::size_t i = 0; i < line.size() && !comment; ++i) {
      const char c = line[i];
      if (isSeparator(c)) continue;
      if (c == marker) {
        comment = true;
        continue;
      }
      token += c;
      if (i + 1 < line.size() && !isSeparator(line[i + 1])) continue;
      const std::optional<int> converted = convert(token);
      token.clear();
      if (!converted || *converted == 0) return std::nullopt;
      int value = *converted;
      const bool invalid = value < 0 && value != missingCode;
      if (carry) {
        value = INVALID_ALLELE;
        carry = false;
      }
      if (invalid) {
        value = INVALID_ALLELE;
        carry = true;
      }
      if (value == missingCode) missing = true;
      row.push_back(value);
    }
    if (comment) continue;
    table.rows.push_back(row);
    table.rowHasMissing.push_back(missing);
  }
  return table;
}

std::ostringstream& console() {
  static std::ostringstream* out = [] {
    auto* stream = new std::ostringstream;
    std::cout.rdbuf(stream->rdbuf());
    return stream;
  }();
  return *out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::ostringstream& out = console();
  out.str("");
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  const std::optional<Table> expected = referenceRead(text, MISSING_VALUE, COMMENT_MARKER[0]);

  std::istringstream in(text);
  std::optional<Data> table;
  try {
    table.emplace(in, MISSING_VALUE, std::string(COMMENT_MARKER));
  } catch (const RunStopped& stop) {
    if (stop.kind != StopKind::unreadable || stop.message != READ_PROBLEM || !out.str().empty() ||
        expected) {
      __builtin_trap();
    }
    return 0;
  }
  if (!expected || !out.str().empty()) __builtin_trap();

  const std::vector<std::vector<int>>& rows = table->rows;
  if (rows.size() != table->rowHasMissing.size() || table->nLoci != 0) __builtin_trap();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) __builtin_trap();
    bool missing = false;
    for (int value : rows[i]) {
      if (value == 0 || (value < 0 && value != MISSING_VALUE && value != INVALID_ALLELE)) {
        __builtin_trap();
      }
      missing = missing || value == MISSING_VALUE;
    }
    if (table->rowHasMissing[i] != missing) __builtin_trap();
  }
  if (rows != expected->rows || table->rowHasMissing != expected->rowHasMissing) __builtin_trap();
  return 0;
}
