#include "formats/bestReader.h"

#include <optional>

#include "formats/bestTable.h"
#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::size_t COLUMNS = 9;
constexpr std::size_t NAMED_COLUMNS = 12;

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab - from));
    if (tab == std::string_view::npos) return fields;
    from = tab + 1;
  }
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
    const std::vector<std::string_view> fields = fieldsOf(lines[i]);
    const std::size_t columns = named ? NAMED_COLUMNS : COLUMNS;
    if (fields.size() != columns) {
      throw InputError(fileName, i + 1, "expected " + std::to_string(columns) + " fields");
    }
    const std::optional<int> offspring = parseWholeInt(fields[0]);
    if (!offspring || *offspring < 1) {
      throw InputError(fileName, i + 1, "the offspring is not a number from 1");
    }
    int parents[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const std::string_view field = fields[static_cast<std::size_t>(k) + 1];
      if (field.empty()) continue;
      const std::optional<int> id = parseWholeInt(field);
      if (!id) throw InputError(fileName, i + 1, "a parent is not a number");
      parents[k] = *id;
    }
    const std::optional<int> trios = parseWholeInt(fields[5]);
    if (!trios || *trios < 0) {
      throw InputError(fileName, i + 1, "the trios count is not a number from 0");
    }
    // A single best parent is no trio.
    if (parents[0] == 0 || parents[1] == 0) parents[0] = parents[1] = 0;
    picks.push_back({{*offspring, parents[0], parents[1]}, *trios});
  }
  return picks;
}

std::vector<BestPick> readBestTable(const std::filesystem::path& path) {
  const std::optional<std::string> text = readWholeFile(path);
  if (!text) throw InputError(path.string(), "cannot be read");
  return parseBestTable(*text, path.string());
}
