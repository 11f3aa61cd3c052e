/*
 * Turns the text of a truth table into rows and throws at the first line that breaks the expected
 * form. parseTruthRows does the checking; the functions that take a path feed it from a file, and
 * parseTruth reduces its rows to trios. The file name passed along serves the error messages only.
 * The comparison of offspring counts returns its problem instead of throwing.
 */
#include "formats/truth.h"

#include <optional>

#include "formats/inputError.h"
#include "formats/textFile.h"

std::vector<TruthRow> parseTruthRows(std::string_view text, const std::string& fileName) {
  const std::vector<std::string_view> lines = splitLines(text);
  // The header decides how many fields each row below must have.
  const bool full = !lines.empty() && lines[0] == TRUTH_HEADER;
  if (lines.empty() || (!full && lines[0] != TRUTH_HEADER_NAMED_ONLY)) {
    throw InputError(fileName, 1, "expected the header \"" + std::string(TRUTH_HEADER) + "\"");
  }
  const std::size_t count = full ? 5 : 3;
  const std::string counted = full ? "five" : "three";
  std::vector<TruthRow> truth;
  truth.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Made anew for each row: under the three-column header the last two stay empty and become 0
    // through value_or.
    std::optional<int> fields[5];
    for (std::size_t f = 0; f < count; ++f) {
      const std::size_t tab = line.find('\t');
      fields[f] = parseWholeInt(line.substr(0, tab));
      // Without a tab nothing is left over, which the next test accepts only at the last field.
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
      if (!fields[f] || (tab == std::string_view::npos && f + 1 != count)) {
        throw InputError(fileName, i + 1,
                         "expected " + counted + " whole numbers separated by tabs");
      }
    }
    // Under the three-column header, "1\t2\t3\t4" leaves "4" here.
    if (!line.empty()) throw InputError(fileName, i + 1, "more than " + counted + " fields");
    if (*fields[0] != static_cast<int>(i)) {
      throw InputError(fileName, i + 1, "expected offspring " + std::to_string(i));
    }
    TruthRow row;
    row.offspring = *fields[0];
    row.mother = *fields[1];
    row.father = *fields[2];
    row.unsampledMother = fields[3].value_or(0);
    row.unsampledFather = fields[4].value_or(0);
    truth.push_back(row);
  }
  return truth;
}

std::vector<TruthRow> readTruthRows(const std::filesystem::path& path) {
  // The temporary text lives until the call returns, and the rows hold ints only, so nothing
  // points into it later.
  return parseTruthRows(readTextFile(path), path.string());
}

std::vector<Trio> parseTruth(std::string_view text, const std::string& fileName) {
  const std::vector<TruthRow> rows = parseTruthRows(text, fileName);
  // Each Trio is copied from the base part of its row, which leaves the two unsampled columns
  // behind.
  return {rows.begin(), rows.end()};
}

std::vector<Trio> readTruth(const std::filesystem::path& path) {
  return parseTruth(readTextFile(path), path.string());
}

std::optional<Problem> truthSizeProblem(const std::string& truthFile, std::size_t truthOffspring,
                                        const std::string& sonsFile, std::size_t sonsOffspring) {
  if (truthOffspring == sonsOffspring) return std::nullopt;
  return Problem{truthFile + " has " + std::to_string(truthOffspring) + " offspring, " + sonsFile +
                 " " + std::to_string(sonsOffspring)};
}
