/*
 * Finds locus names in the comment lines at the top of a table and builds display labels from such
 * names. tableLocusNames scans the file and passes its comment lines to locusNamesIn until one
 * yields names; locusLabel combines a list of names with a position.
 */
#include "formats/lociTable.h"

#include <fstream>

std::vector<std::string> locusNamesIn(std::string_view line) {
  std::vector<std::string> names;
  const std::size_t at = line.find(LOCI_COMMENT);
  if (at == std::string_view::npos) return names;
  std::string_view rest = line.substr(at + LOCI_COMMENT.size());
  while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
  // Empty pieces between repeated spaces are dropped: " A  B" gives A and B.
  for (std::size_t from = 0; from < rest.size();) {
    const std::size_t space = rest.find(' ', from);
    const std::size_t end = space == std::string_view::npos ? rest.size() : space;
    if (end > from) names.emplace_back(rest.substr(from, end - from));
    from = end + 1;
  }
  return names;
}

std::vector<std::string> tableLocusNames(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // A file that did not open fails the first read, so the result is empty.
  while (std::getline(in, line)) {
    // A byte-order mark may lead the first line.
    const std::string_view text =
        std::string_view(line).substr(line.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
    if (text.empty()) continue;
    if (text.front() != '#') break;
    std::vector<std::string> names = locusNamesIn(text);
    if (!names.empty()) return names;
  }
  return {};
}

// k = 2 with the name "3" gives plain "locus 3", as does a list too short to have an entry for k.
std::string locusLabel(std::size_t k, const std::vector<std::string>& names) {
  std::string label = "locus " + std::to_string(k + 1);
  if (k < names.size() && names[k] != std::to_string(k + 1)) label += " (" + names[k] + ")";
  return label;
}
