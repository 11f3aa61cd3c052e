#include "formats/truth.h"

#include <optional>

#include "formats/inputError.h"
#include "formats/textFile.h"

std::vector<Trio> parseTruth(std::string_view text, const std::string& fileName) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty() || lines[0] != TRUTH_HEADER) {
    throw InputError(fileName, 1, "expected the header \"" + std::string(TRUTH_HEADER) + "\"");
  }
  std::vector<Trio> truth;
  truth.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    std::optional<int> fields[3];
    for (std::optional<int>& field : fields) {
      const std::size_t tab = line.find('\t');
      field = parseWholeInt(line.substr(0, tab));
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
      if (!field || (tab == std::string_view::npos && &field != &fields[2])) {
        throw InputError(fileName, i + 1, "expected three whole numbers separated by tabs");
      }
    }
    if (!line.empty()) throw InputError(fileName, i + 1, "more than three fields");
    if (*fields[0] != static_cast<int>(i)) {
      throw InputError(fileName, i + 1, "expected offspring " + std::to_string(i));
    }
    truth.push_back({*fields[0], *fields[1], *fields[2]});
  }
  return truth;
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
