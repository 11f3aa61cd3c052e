/*
 * Parses the Fam.out and Parent.out texts strictly, turning rows into records and throwing
 * InputError at the first mismatch. Both parsers split the text into lines, check the heading,
 * then walk the rows with an offspring number carried over from earlier rows. Fam.out is checked
 * against the count in its first line, while Parent.out is read in blocks that a rule line must
 * close. The tag spellings used for output also serve to recognise tags on input.
 */
#include "formats/reports.h"

#include <array>

#include "formats/inputError.h"
#include "formats/textFile.h"
#include "report/reportFormat.h"

namespace {

// The tags parseEntry tries. A new MatchTag needs a place here and a case in tagText, or reports
// that use it are refused.
constexpr std::array<MatchTag, 3> TAGS = {MatchTag::insideTotal, MatchTag::halfTotal,
                                          MatchTag::halfNonTotal};

// parentage ends every line of its reports with a line feed, so a last byte that is not one is
// a report cut short, whose last row may still read as numbers.
std::vector<std::string_view> reportLines(std::string_view text, const std::string& file) {
  std::vector<std::string_view> lines = splitLines(text);
  if (!text.empty() && text.back() != '\n') {
    throw InputError(file, lines.size(),
                     "the report ends inside a line (cut short; run parentage again)");
  }
  return lines;
}

// Lines 2 to 4 of both reports: an empty line, the column header, the rule.
void expectHeading(const std::vector<std::string_view>& lines, std::size_t first,
                   std::string_view header, const std::string& file) {
  // `first` is an index from 0, while messages count lines from 1, hence at + 1. A missing line is
  // reported at the number it would have had.
  const std::array<std::string_view, 3> expected = {"", header, RULE_LINE};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const std::size_t at = first + k;
    if (at >= lines.size()) throw InputError(file, at + 1, "the report ends inside its header");
    if (lines[at] != expected[k]) {
      throw InputError(file, at + 1,
                       "expected the report's header line \"" + std::string(expected[k]) + "\"");
    }
  }
}

// "<count> sons with assigned family (R =<radius>):"; the count must be positive.
bool parseCountLine(std::string_view line, int& count, int& radius) {
  // For "12 sons with assigned family (R =2):" the count is read from "12" and the radius from
  // "2". The length test keeps the two fixed parts from overlapping, which would make the radius
  // length below wrap around. The outputs are set only on success.
  const std::size_t at = line.find(FAMILY_COUNT);
  const std::size_t end = FAMILY_COUNT_END.size();
  if (at == std::string_view::npos || line.size() < at + FAMILY_COUNT.size() + end) return false;
  if (!line.ends_with(FAMILY_COUNT_END)) return false;
  const std::optional<int> n = parseWholeInt(line.substr(0, at));
  const std::size_t from = at + FAMILY_COUNT.size();
  const std::optional<int> r = parseWholeInt(line.substr(from, line.size() - end - from));
  if (!n || *n <= 0 || !r) return false;
  count = *n;
  radius = *r;
  return true;
}

// "<id>(<tag>)".
bool parseEntry(std::string_view entry, int& id, MatchTag& tag) {
  // In "7(I-TOTAL MATCH)" `open` is 1 and the size 16, so the tag is the 13 characters from index
  // 2. The closing parenthesis is checked first, so size - open - 2 cannot go below zero. `id` and
  // `tag` stay untouched on failure.
  const std::size_t open = entry.find('(');
  if (open == std::string_view::npos || entry.empty() || entry.back() != ')') return false;
  const std::optional<int> n = parseWholeInt(entry.substr(0, open));
  if (!n) return false;
  const std::string_view text = entry.substr(open + 1, entry.size() - open - 2);
  for (MatchTag t : TAGS) {
    if (text == tagText(t)) {
      id = *n;
      tag = t;
      return true;
    }
  }
  return false;
}

// The length of the offspring number that opens a row: everything up to the first tab.
std::size_t numberPrefix(std::string_view line) {
  // Gives 0 for a row that starts with a tab, which continues the current offspring, and the whole
  // length when there is no tab.
  std::size_t end = 0;
  while (end < line.size() && line[end] != '\t') ++end;
  return end;
}

// The program numbers offspring by their row in sons.PRO, from 1; any other number is not its.
int offspringNumber(std::string_view text, const std::string& file, std::size_t line) {
  const std::optional<int> n = parseWholeInt(text);
  if (!n) throw InputError(file, line, "the offspring number is not a whole number");
  if (*n < 1) throw InputError(file, line, "the offspring number must be 1 or more");
  return *n;
}

}  // namespace

std::string_view sexName(Sex sex) { return sex == Sex::mother ? "mother" : "father"; }

std::string_view tagText(MatchTag tag) {
  // Without a default case, a compiler can warn when an enumerator is not handled.
  switch (tag) {
    case MatchTag::insideTotal:
      return INSIDE_TOTAL_TAG;
    case MatchTag::halfTotal:
      return HALF_TOTAL_TAG;
    case MatchTag::halfNonTotal:
      break;
  }
  return HALF_NON_TOTAL_TAG;
}

std::string_view sphereName(MatchTag tag) {
  return tag == MatchTag::insideTotal ? "inside" : "half";
}

FamilyReport parseFamilyReport(std::string_view text, const std::string& file) {
  const std::vector<std::string_view> lines = reportLines(text, file);
  if (lines.empty()) throw InputError(file, 1, "empty: not a Fam.out report");
  FamilyReport report;
  int count = 0;
  int radius = 0;
  // The radius stays absent here, and the count of 0 makes the final check refuse any numbered
  // row.
  if (lines[0] == FAMILY_NONE) {
    count = 0;
  } else if (parseCountLine(lines[0], count, radius)) {
    report.radius = radius;
  } else {
    throw InputError(file, 1,
                     "expected \"<n> sons with assigned family (R =<radius>):\" or \"" +
                         std::string(FAMILY_NONE) + "\": not a Fam.out report");
  }
  expectHeading(lines, 1, FAMILY_COLUMNS, file);

  int seen = 0;
  // Carried from row to row: only the first trio of an offspring needs to show its number.
  std::optional<int> offspring;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t number = i + 1;
    if (line.empty()) continue;
    // "<first>\t\t<mother>\t\t<father>", first being "", "*", "<n>" or "<n>*".
    const std::size_t a = line.find(FIELD_GAP);
    const std::size_t b =
        a == std::string_view::npos ? a : line.find(FIELD_GAP, a + FIELD_GAP.size());
    if (b == std::string_view::npos) {
      throw InputError(file, number, "expected offspring, mother and father separated by two tabs");
    }
    std::string_view first = line.substr(0, a);
    FamilyTrio trio;
    trio.line = number;
    // The mark is stripped before the number is read, so "*" alone leaves `first` empty and the
    // trio belongs to the offspring above.
    trio.missing = first.ends_with(MISSING_MARK);
    if (trio.missing) first.remove_suffix(1);
    if (!first.empty()) {
      offspring = offspringNumber(first, file, number);
      // Counts numbered rows, not distinct numbers; continuation rows add nothing.
      ++seen;
    }
    if (!offspring) throw InputError(file, number, "the first trio has no offspring number");
    const std::optional<int> mother =
        parseWholeInt(line.substr(a + FIELD_GAP.size(), b - a - FIELD_GAP.size()));
    const std::optional<int> father = parseWholeInt(line.substr(b + FIELD_GAP.size()));
    if (!mother || !father) {
      throw InputError(file, number, "the mother and father must be whole numbers");
    }
    trio.offspring = *offspring;
    trio.mother = *mother;
    trio.father = *father;
    report.trios.push_back(trio);
  }
  // A cut-off report shows fewer offspring than its first line counts.
  if (seen != count) {
    throw InputError(file, 1,
                     "the first line counts " + std::to_string(count) +
                         " offspring with a trio, the rows show " + std::to_string(seen));
  }
  return report;
}

FamilyReport readFamilyReport(const std::filesystem::path& path) {
  return parseFamilyReport(readTextFile(path), path.string());
}

ParentReport parseParentReport(std::string_view text, const std::string& file) {
  const std::vector<std::string_view> lines = reportLines(text, file);
  ParentReport report;
  std::size_t i = 0;
  // The radius line is optional. `i` ends as the index where the heading starts: 1 with it, 0
  // without.
  if (!lines.empty() && lines[0].starts_with(RADIUS_LINE)) {
    const std::optional<int> r = parseWholeInt(lines[0].substr(RADIUS_LINE.size()));
    if (!r) throw InputError(file, 1, "the radius is not a whole number");
    report.radius = r;
    i = 1;
  }
  expectHeading(lines, i, PARENT_COLUMNS, file);

  // The block being read; none between a rule line and the next offspring number.
  bool inBlock = false;
  int offspring = 0;
  // Fathers wait here until the block closes, while mothers go straight to the report. Rows (m1,
  // f1) and (m2, f2) thus come out as m1, m2, f1, f2.
  std::vector<Candidate> fathers;
  const auto endBlock = [&] {
    report.candidates.insert(report.candidates.end(), fathers.begin(), fathers.end());
    fathers.clear();
    inBlock = false;
  };
  // Skips the three heading lines just checked.
  for (i += 3; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const std::size_t number = i + 1;
    if (line.empty()) continue;
    if (line == RULE_LINE) {
      if (!inBlock) throw InputError(file, number, "a rule line without an offspring above it");
      endBlock();
      continue;
    }
    const std::size_t prefix = numberPrefix(line);
    if (prefix > 0) {
      if (inBlock) throw InputError(file, number, "a new offspring before the rule line");
      offspring = offspringNumber(line.substr(0, prefix), file, number);
      inBlock = true;
      // With the number removed, the first row of a block has the same shape as those after it.
      line.remove_prefix(prefix);
    } else if (!inBlock) {
      throw InputError(file, number, "a candidate row without its offspring number");
    }
    // One record serves both parents of a row: it is copied into the list as the mother, then its
    // id, tag and sex are overwritten for the father.
    Candidate c;
    c.offspring = offspring;
    c.line = number;
    std::string_view fatherEntry;
    if (line.starts_with(FATHERS_ONLY)) {
      fatherEntry = line.substr(FATHERS_ONLY.size());
      if (fatherEntry.empty()) throw InputError(file, number, "an empty candidate row");
    } else {
      // "\t\t<mother>\t\t<father or nothing>"
      const std::size_t gap = FIELD_GAP.size();
      // The second gap is required even when no father follows. On a line too short, find returns
      // npos, and the tests stop before substr is reached.
      const std::size_t end = line.find(FIELD_GAP, gap);
      if (!line.starts_with(FIELD_GAP) || end == std::string_view::npos ||
          !parseEntry(line.substr(gap, end - gap), c.id, c.tag)) {
        throw InputError(file, number, "expected \"<id>(<tag>)\" for a mother after two tabs");
      }
      c.sex = Sex::mother;
      report.candidates.push_back(c);
      fatherEntry = line.substr(end + gap);
    }
    if (!fatherEntry.empty()) {
      if (!parseEntry(fatherEntry, c.id, c.tag)) {
        throw InputError(file, number, "expected \"<id>(<tag>)\" for a father");
      }
      c.sex = Sex::father;
      fathers.push_back(c);
    }
  }
  // Needed because the fathers of an unclosed block would otherwise be dropped silently.
  if (inBlock) throw InputError(file, lines.size(), "the last offspring has no closing rule line");
  return report;
}

// The text lives only until the parse returns, which is enough: the records hold numbers and no
// views into it.
ParentReport readParentReport(const std::filesystem::path& path) {
  return parseParentReport(readTextFile(path), path.string());
}
