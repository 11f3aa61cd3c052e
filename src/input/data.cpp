#include "input/data.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <utility>

#include "input/tableChecks.h"
#include "input/token.h"
#include "model/openFile.h"
#include "model/stop.h"

namespace {

// Locus k is columns 2k and 2k+1, as stored: not ordered, codes kept.
Punto genotypeOf(const std::vector<int>& row, int nLoci) {
  Punto genotype(static_cast<std::size_t>(nLoci));
  for (std::size_t k = 0; k < genotype.size(); ++k) {
    genotype[k].first = row[2 * k];
    genotype[k].second = row[2 * k + 1];
  }
  return genotype;
}

}  // namespace

std::string notFoundMessage(std::string_view fileName) {
  return "can not find " + std::string(fileName) + " input file\n";
}

Data::Data(std::string name, int missingCode, std::string marker)
    : commentMarker(std::move(marker)), fileName(std::move(name)) {
  std::error_code ignored;
  // A directory opens on Linux but cannot be read.
  if (!std::filesystem::is_directory(fileName, ignored)) {
    openFile(file, fileName, std::ios::in | std::ios::binary);
  }
  if (!file.is_open()) {
    stopRun(notFoundMessage(fileName));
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
  if (isBlankLine(line)) return;
  row.clear();
  if (get_row(line, missingCode, row)) rows.push_back(row);
}

bool Data::get_row(std::string_view line, int missingCode, std::vector<int>& row) {
  const CommentChar marker(commentMarker);
  bool carry = false;
  bool rowMissing = false;
  std::size_t at = 0;
  Token token;
  while (nextToken(line, at, marker, token)) {
    if (token.verdict != TokenVerdict::number) {
      if (token.verdict == TokenVerdict::comment) return false;
      stopRun(READ_PROBLEM);
    }
    int value = token.value;
    // Taken by branches, not selects: the values are positive nearly always, and a select chain
    // would make every value wait on the carry of the one before.
    if (value < 0 || carry) [[unlikely]] {
      const bool invalid = value < 0 && value != missingCode;
      if (carry) value = INVALID_ALLELE;
      carry = invalid;
      if (invalid) value = INVALID_ALLELE;
    }
    // A missing code replaced by the carry does not count as missing.
    rowMissing = rowMissing || value == missingCode;
    row.push_back(value);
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
