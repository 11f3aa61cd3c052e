#include "input/data.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <utility>

#include "input/tableChecks.h"
#include "model/openFile.h"
#include "model/stop.h"

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The characters atoi skips before a number. Space, tab and line feed never reach it, being
// separators, but carriage return, vertical tab and form feed can lead a token.
bool isLeadingSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isBlank(std::string_view line) {
  for (char c : line) {
    if (!isSeparator(c)) return false;
  }
  return true;
}

// atoi's reading of a token: leading space, one optional sign, the digits up to the first
// non-digit; the rest is ignored and no digits read as 0. Returns false when the number does not
// fit an int, so that no wrapped value is ever stored.
bool readNumber(std::string_view token, int& value) {
  std::size_t i = 0;
  while (i < token.size() && isLeadingSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) {
    negative = token[i] == '-';
    ++i;
  }
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT_MAX) + 1;
  std::uint64_t magnitude = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(token[i] - '0');
    if (magnitude > limit) return false;
  }
  if (magnitude == limit && !negative) return false;
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
  return true;
}

// Locus k is columns 2k and 2k+1, as stored: not ordered, codes kept.
Punto genotypeOf(const std::vector<int>& row, int nLoci) {
  Punto genotype(static_cast<std::size_t>(nLoci));
  for (std::size_t k = 0; k < genotype.size(); ++k) {
    genotype[k].first = row[2 * k];
    genotype[k].second = row[2 * k + 1];
  }
  return genotype;
}

// The common token, an optional sign and at most nine digits up to a separator or the line's end,
// read in one pass. Leaves `at` alone and returns false for anything else.
bool readPlainNumber(std::string_view line, std::size_t& at, int& value) {
  std::size_t i = at;
  const bool negative = i < line.size() && line[i] == '-';
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
  const std::size_t digits = i;
  int magnitude = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9' && i - digits < 9; ++i) {
    magnitude = magnitude * 10 + (line[i] - '0');
  }
  if (i == digits || (i < line.size() && !isSeparator(line[i]))) return false;
  value = negative ? -magnitude : magnitude;
  at = i;
  return true;
}

}  // namespace

Data::Data(std::string name, int missingCode, std::string marker)
    : commentMarker(std::move(marker)), fileName(std::move(name)) {
  std::error_code ignored;
  // A directory opens on Linux but cannot be read.
  if (!std::filesystem::is_directory(fileName, ignored)) {
    openFile(file, fileName, std::ios::in | std::ios::binary);
  }
  if (!file.is_open()) {
    stopRun("can not find " + fileName + " input file\n");
  }
  load(file, missingCode);
}

Data::Data(std::istream& in, int missingCode, std::string marker)
    : commentMarker(std::move(marker)) {
  load(in, missingCode);
}

void Data::load(std::istream& in, int missingCode) {
  constexpr std::size_t CHUNK = 1 << 20;
  const std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(CHUNK);
  std::string pending;  // a line cut by the chunk boundary
  std::vector<int> row;
  for (;;) {
    in.read(chunk.get(), static_cast<std::streamsize>(CHUNK));
    if (in.bad()) stopRun(READ_PROBLEM);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    const std::string_view block(chunk.get(), got);
    std::size_t start = 0;
    for (std::size_t end = block.find('\n'); end != std::string_view::npos;
         end = block.find('\n', start)) {
      if (pending.empty()) {
        addLine(block.substr(start, end - start), missingCode, row);
      } else {
        pending.append(block.substr(start, end - start));
        addLine(pending, missingCode, row);
        pending.clear();
      }
      start = end + 1;
    }
    pending.append(block.substr(start));
    if (got < CHUNK) break;
  }
  // The last line may lack its line feed.
  addLine(pending, missingCode, row);
}

void Data::addLine(std::string_view line, int missingCode, std::vector<int>& row) {
  if (isBlank(line)) return;
  row.clear();
  if (get_row(line, missingCode, row)) rows.push_back(row);
}

bool Data::get_row(std::string_view line, int missingCode, std::vector<int>& row) {
  const bool hasMarker = !commentMarker.empty();
  const char marker = hasMarker ? commentMarker[0] : '\0';
  if (hasMarker && !line.empty() && line[0] == marker) return false;
  bool carry = false;
  bool rowMissing = false;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isSeparator(line[i])) {
      ++i;
      continue;
    }
    int value = 0;
    std::size_t end = i;
    if (!readPlainNumber(line, end, value)) {
      end = i;
      for (; end < line.size() && !isSeparator(line[end]); ++end) {
        // The marker anywhere drops the line, even directly behind a digit.
        if (hasMarker && line[end] == marker) return false;
      }
      if (!readNumber(line.substr(i, end - i), value)) stopRun(READ_PROBLEM);
    }
    if (value == 0) stopRun(READ_PROBLEM);
    const bool invalid = value < 0 && value != missingCode;
    if (carry) {
      value = INVALID_ALLELE;
      carry = false;
    }
    if (invalid) {
      value = INVALID_ALLELE;
      carry = true;
    }
    // A missing code replaced by the carry does not count as missing.
    if (value == missingCode) rowMissing = true;
    row.push_back(value);
    i = end;
  }
  rowHasMissing.push_back(rowMissing);
  return true;
}

Son Data::generateSon(int i) const {
  return Son(genotypeOf(rows[static_cast<std::size_t>(i)], nLoci));
}

Progenitor Data::generateParent(int i) const {
  const std::vector<int>& row = rows[static_cast<std::size_t>(i)];
  return Progenitor(genotypeOf(row, nLoci), row[2 * static_cast<std::size_t>(nLoci)]);
}

int contmadres(const std::vector<std::vector<int>>& rows) {
  const std::size_t motherColumn = rows.front().size() - 1;
  int mothers = 0;
  for (const std::vector<int>& row : rows) {
    if (isMotherRow(row, motherColumn)) ++mothers;
  }
  return mothers;
}
