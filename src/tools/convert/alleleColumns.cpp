/*
 * Decides which candidate columns form a locus by running four passes over their headers, each of
 * which skips the columns an earlier pass has taken. The order of the passes therefore settles
 * conflicts: a column that two passes could use goes to the earlier one. The passes work with
 * positions in the candidate list, and a finished pair holds the columns' indexes in the sheet
 * instead. Pairs gather in the object during the run and are handed out at its end in sheet order.
 */
#include "tools/convert/alleleColumns.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace {

struct Mark {
  std::string rawBase;  // the header without its final mark
  char family = 0;      // '1', 'a' or 'A'
  int allele = 0;       // 1 or 2
};

// Splits off the last character alone, so "L1b" gives base "L1" and allele 2, and "L12" likewise
// gives base "L1" and allele 2. A one-character header is refused because nothing would be left as
// its base.
bool finalMark(std::string_view header, Mark& mark) {
  if (header.size() < 2) return false;
  const char c = header.back();
  switch (c) {
    case '1':
    case 'a':
    case 'A':
      mark.allele = 1;
      break;
    case '2':
    case 'b':
    case 'B':
      mark.allele = 2;
      break;
    default:
      return false;
  }
  // The family keeps the styles apart, so that "L1a" and "L1B" land in different groups and are
  // not taken for partners.
  mark.family = c == '1' || c == '2' ? '1' : (c == 'a' || c == 'b' ? 'a' : 'A');
  mark.rawBase = std::string(header.substr(0, header.size() - 1));
  return true;
}

// The base without the one separator that may stand before the mark.
std::string locusName(std::string_view rawBase) {
  // One separator at most is dropped: "L1__1" has the raw base "L1__" and the name "L1_". A base
  // that is nothing but a separator stays, so the name is not emptied.
  if (rawBase.size() > 1 &&
      std::string_view("_.- ").find(rawBase.back()) != std::string_view::npos) {
    rawBase.remove_suffix(1);
  }
  return std::string(rawBase);
}

// Holds the candidates by reference, so they must outlive the object; `taken` runs parallel to
// them.
class Pairing {
 public:
  explicit Pairing(const std::vector<AlleleColumn>& candidates)
      : columns(candidates), taken(candidates.size(), false) {}

  std::vector<ColumnPair> run(std::vector<AlleleColumn>& unpaired) {
    blankHeaders();
    // Must run before marks(). With L1, L1b, L2, L2b, marks() would read L1 and L2 as alleles 1
    // and 2 of a locus "L"; here L1 goes with L1b and L2 with L2b first.
    bareBases();
    marks();
    sameHeaders();
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (taken[k]) continue;
      if (columns[k].header.empty() && columns[k].empty) continue;
      unpaired.push_back(columns[k]);
    }
    // The maps yield their pairs in no sheet order, and a second allele may stand left of the
    // first, hence the smaller index of the two.
    std::sort(pairs.begin(), pairs.end(), [](const ColumnPair& a, const ColumnPair& b) {
      return std::min(a.first, a.second) < std::min(b.first, b.second);
    });
    // Moves the member out, so run() is good for one call per object.
    return std::move(pairs);
  }

 private:
  void pair(std::size_t a, std::size_t b, std::string name) {
    taken[a] = taken[b] = true;
    pairs.push_back({std::move(name), columns[a].index, columns[b].index});
  }

  void blankHeaders() {
    for (std::size_t k = 1; k < columns.size(); ++k) {
      const AlleleColumn& blank = columns[k];
      const AlleleColumn& before = columns[k - 1];
      // In a row of several blank headers the first one takes the named column, and the next finds
      // a blank neighbour and stays unpaired.
      if (!blank.header.empty() || taken[k - 1] || before.header.empty()) continue;
      // Only the column right before in the sheet: one between them was not an allele column.
      if (before.index + 1 != blank.index) continue;
      if (blank.empty && !before.empty) continue;
      pair(k - 1, k, before.header);
    }
  }

  void marks() {
    struct Group {
      std::vector<std::size_t> first;
      std::vector<std::size_t> second;
    };
    // Keyed by the base with its separator still on, so "L1_1" and "L1.2" do not match; the
    // separator goes only when the locus is named.
    std::map<std::pair<std::string, char>, Group> groups;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      Mark mark;
      if (taken[k] || !finalMark(columns[k].header, mark)) continue;
      Group& g = groups[{mark.rawBase, mark.family}];
      (mark.allele == 1 ? g.first : g.second).push_back(k);
    }
    for (const auto& [key, g] : groups) {
      if (g.first.size() == 1 && g.second.size() == 1) {
        pair(g.first.front(), g.second.front(), locusName(key.first));
      }
    }
  }

  void sameHeaders() {
    std::unordered_map<std::string, std::vector<std::size_t>> byHeader;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (!taken[k] && !columns[k].header.empty()) byHeader[columns[k].header].push_back(k);
    }
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (taken[k] || columns[k].header.empty()) continue;
      const std::vector<std::size_t>& same = byHeader[columns[k].header];
      // pair() marks both columns, so the loop skips the second of them when it gets there. Three
      // equal headers give a list of three and no pair.
      if (same.size() == 2) pair(same[0], same[1], columns[k].header);
    }
  }

  void bareBases() {
    std::unordered_map<std::string, std::vector<std::size_t>> bare;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (!taken[k] && !columns[k].header.empty()) bare[columns[k].header].push_back(k);
    }
    std::unordered_map<std::string, std::vector<std::size_t>> seconds;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      if (taken[k]) continue;
      const std::string_view header = columns[k].header;
      Mark mark;
      // Tested before the marks, since finalMark would read "L1.1" as a first allele and it would
      // not be looked up as a second one.
      if (header.size() > 2 && header.ends_with(".1")) {
        seconds[std::string(header.substr(0, header.size() - 2))].push_back(k);
      } else if (finalMark(header, mark) && mark.allele == 2) {
        seconds[locusName(mark.rawBase)].push_back(k);
      }
    }
    for (const auto& [name, ks] : seconds) {
      const auto found = bare.find(name);
      if (ks.size() != 1 || found == bare.end() || found->second.size() != 1) continue;
      const std::size_t first = found->second.front();
      // One column can be a second allele and a bare base at once: in L, L2, L2b the middle one is
      // both. This check keeps it out of two pairs.
      if (!taken[first] && !taken[ks.front()]) pair(first, ks.front(), name);
    }
  }

  const std::vector<AlleleColumn>& columns;
  std::vector<bool> taken;
  std::vector<ColumnPair> pairs;
};

}  // namespace

std::vector<ColumnPair> pairAlleleColumns(const std::vector<AlleleColumn>& columns,
                                          std::vector<AlleleColumn>& unpaired) {
  return Pairing(columns).run(unpaired);
}
