#include "formats/bestReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "formats/bestTable.h"
#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::size_t COLUMNS = 12;
constexpr std::size_t NAMED_COLUMNS = 15;

// A probability as best writes it: a plain decimal from 0 to 1.
std::optional<double> probabilityOf(std::string_view field) {
  double value = 0;
  const char* end = field.data() + field.size();
  const auto [at, error] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (field.empty() || error != std::errc{} || at != end || !(value >= 0 && value <= 1)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::vector<BestPick> parseBestTable(std::string_view text, const std::string& fileName) {
  const std::vector<std::string_view> lines = splitLines(text);
  const bool named =
      !lines.empty() && lines[0] == std::string(BEST_HEADER) + std::string(BEST_NAME_HEADER);
  if (lines.empty() || (lines[0] != BEST_HEADER && !named)) {
    throw InputError(fileName, 1, "expected the header \"" + std::string(BEST_HEADER) + "\"");
  }
  std::vector<BestPick> picks;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = splitFields(lines[i]);
    const std::size_t columns = named ? NAMED_COLUMNS : COLUMNS;
    if (fields.size() != columns) {
      throw InputError(fileName, i + 1, "expected " + std::to_string(columns) + " fields");
    }
    BestPick pick;
    const std::optional<int> offspring = parseWholeInt(fields[0]);
    if (!offspring || *offspring < 1) {
      throw InputError(fileName, i + 1, "the offspring is not a number from 1");
    }
    pick.offspring = *offspring;
    int* parents[2] = {&pick.mother, &pick.father};
    std::optional<double>* sides[2] = {&pick.motherPosterior, &pick.fatherPosterior};
    for (std::size_t k = 0; k < 2; ++k) {
      const std::string_view field = fields[k + 1];
      const std::string_view posterior = fields[k + 4];
      if (field.empty() != posterior.empty()) {
        throw InputError(fileName, i + 1, "a parent and its posterior must be given together");
      }
      if (field.empty()) continue;
      const std::optional<int> id = parseWholeInt(field);
      if (!id || *id < 1) throw InputError(fileName, i + 1, "a parent is not a number from 1");
      *parents[k] = *id;
      *sides[k] = probabilityOf(posterior);
      if (!*sides[k]) throw InputError(fileName, i + 1, "a posterior is not a number from 0 to 1");
    }
    const std::optional<double> posterior = probabilityOf(fields[3]);
    if (!posterior) throw InputError(fileName, i + 1, "a posterior is not a number from 0 to 1");
    pick.posterior = *posterior;
    if (!fields[8].empty()) {
      const std::optional<int> trios = parseWholeInt(fields[8]);
      if (!trios || *trios < 0) {
        throw InputError(fileName, i + 1, "the trios count is not a number from 0");
      }
      pick.trios = *trios;
    }
    const std::string_view confidence = fields[11];
    if (confidence != "strict" && confidence != "relaxed" && !confidence.empty()) {
      throw InputError(fileName, i + 1, "confidence is not strict, relaxed or empty");
    }
    pick.confidence = std::string(confidence);
    picks.push_back(std::move(pick));
  }
  return picks;
}

std::vector<BestPick> readBestTable(const std::filesystem::path& path) {
  return parseBestTable(readTextFile(path), path.string());
}

std::vector<BestExplanation> parseBestExplanations(std::string_view text,
                                                   const std::string& fileName) {
  const std::vector<std::string_view> lines = splitLines(text);
  constexpr std::array<std::string_view, 5> NEEDED = {"offspring", "mother", "father", "offsets",
                                                      "confidence"};
  std::array<std::size_t, NEEDED.size()> at{};
  const std::vector<std::string_view> header =
      lines.empty() ? std::vector<std::string_view>{} : splitFields(lines[0]);
  for (std::size_t n = 0; n < NEEDED.size(); ++n) {
    std::size_t c = 0;
    while (c < header.size() && header[c] != NEEDED[n]) ++c;
    if (c == header.size()) {
      throw InputError(fileName, 1,
                       "the header has no column \"" + std::string(NEEDED[n]) +
                           "\"; give the best.tsv that parentage-tools best wrote");
    }
    at[n] = c;
  }
  std::vector<BestExplanation> rows;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::vector<std::string_view> fields = splitFields(lines[i]);
    if (fields.size() != header.size()) {
      throw InputError(fileName, i + 1, "expected " + std::to_string(header.size()) + " fields");
    }
    BestExplanation row;
    const std::optional<int> offspring = parseWholeInt(fields[at[0]]);
    if (!offspring || *offspring < 1) {
      throw InputError(fileName, i + 1, "the offspring is not a number from 1");
    }
    row.offspring = *offspring;
    for (std::size_t side = 0; side < 2; ++side) {
      const std::string_view field = fields[at[1 + side]];
      if (field.empty()) continue;
      const std::optional<int> id = parseWholeInt(field);
      if (!id) throw InputError(fileName, i + 1, "a parent is not a number");
      (side == 0 ? row.mother : row.father) = *id;
    }
    const std::string_view offsets = fields[at[3]];
    for (std::size_t from = 0; !offsets.empty() && from <= offsets.size();) {
      const std::size_t comma = std::min(offsets.find(',', from), offsets.size());
      const std::string_view piece = offsets.substr(from, comma - from);
      const std::optional<int> offset =
          piece == "-" ? std::optional<int>(-1) : parseWholeInt(piece);
      if (!offset || *offset < -1) {
        throw InputError(fileName, i + 1, "offsets must be numbers from 0 or -, comma-separated");
      }
      row.offsets.push_back(*offset);
      from = comma + 1;
    }
    row.confidence = std::string(fields[at[4]]);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<BestExplanation> readBestExplanations(const std::filesystem::path& path) {
  return parseBestExplanations(readTextFile(path), path.string());
}

bool BestRows::has(std::string_view column) const {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

BestRows parseBestRows(std::string_view text, const std::string& fileName) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty()) throw InputError(fileName, 1, "no header; run parentage-tools best first");
  BestRows table;
  for (const std::string_view name : splitFields(lines[0])) table.columns.emplace_back(name);
  const auto at = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto it = std::find(table.columns.begin(), table.columns.end(), name);
    if (it == table.columns.end()) return std::nullopt;
    return static_cast<std::size_t>(it - table.columns.begin());
  };
  for (const char* needed : {"offspring", "mother", "father", "trios"}) {
    if (!at(needed)) {
      throw InputError(fileName, 1,
                       std::string("no column ") + needed + "; expected the header \"" +
                           std::string(BEST_HEADER) + "\"");
    }
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string_view> fields = splitFields(lines[i]);
    const std::size_t line = i + 1;
    if (fields.size() != table.columns.size()) {
      throw InputError(fileName, line,
                       "expected " + std::to_string(table.columns.size()) + " fields");
    }
    const auto field = [&](std::string_view name) -> std::string_view {
      const std::optional<std::size_t> k = at(name);
      return k ? fields[*k] : std::string_view();
    };
    const auto whole = [&](std::string_view name, int least) {
      const std::string_view value = field(name);
      if (value.empty()) return 0;
      const std::optional<int> n = parseWholeInt(value);
      if (!n || *n < least) {
        throw InputError(fileName, line,
                         "the " + std::string(name) + " column holds \"" + std::string(value) +
                             "\", not a whole number from " + std::to_string(least));
      }
      return *n;
    };
    const auto decimal = [&](std::string_view name) -> std::optional<double> {
      const std::string_view value = field(name);
      if (value.empty()) return std::nullopt;
      double number = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(number)) {
        throw InputError(fileName, line,
                         "the " + std::string(name) + " column holds \"" + std::string(value) +
                             "\", not a number");
      }
      return number;
    };
    BestRow row;
    row.offspring = whole("offspring", 1);
    if (row.offspring == 0)
      throw InputError(fileName, line, "the offspring is not a number from 1");
    row.mother = whole("mother", 1);
    row.father = whole("father", 1);
    if (!field("trios").empty()) row.trios = whole("trios", 0);
    row.loci = whole("loci", 0);
    row.lod = decimal("lod");
    row.delta = decimal("delta");
    row.posterior = decimal("posterior");
    row.motherPosterior = decimal("mother_posterior");
    row.fatherPosterior = decimal("father_posterior");
    row.confidence = field("confidence");
    row.offspringName = field("offspring_name");
    row.motherName = field("mother_name");
    row.fatherName = field("father_name");
    table.rows.push_back(std::move(row));
  }
  return table;
}

BestRows readBestRows(const std::filesystem::path& path) {
  return parseBestRows(readTextFile(path), path.string());
}
