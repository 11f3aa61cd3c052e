/*
 * Reviews the stored rows of both tables and returns what it finds as one list. The first row of
 * each table fixes the widths, and the number of loci follows from the first sons row, so the row
 * checks come first and an odd width ends the review. After that come the checks for values that
 * are legal but doubtful: negative alleles, untyped rows, alleles off a locus's ladder, loci often
 * missing and repeated genotypes. Checks that go locus by locus run on several threads and collect
 * their findings apart, while the others append to the shared list directly.
 */
#include "tools/check/tableReview.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "formats/ids.h"
#include "input/data.h"
#include "input/tableChecks.h"
#include "model/genotype.h"
#include "model/parallel.h"
#include "stats/sampleIdentity.h"

namespace {

// Of a locus's alleles, this share must sit on one ladder before the others count as off it.
constexpr double LADDER_SHARE = 0.95;
// 20 is also the smallest total at which a single stray allele leaves the required share: 19 of 20
// is 95%, while 18 of 19 is below it.
constexpr std::size_t LADDER_MIN_ALLELES = 20;
// An allele off the ladder this often is a real allele of its own, not a sizing slip.
constexpr double LADDER_RARE_SHARE = 0.01;
// The share has to be exceeded: of 20 rows, 4 missing are accepted and 5 are reported.
constexpr double MISSING_SHARE = 0.20;
// In a handful of rows one untyped locus is no pattern.
constexpr std::size_t MISSING_MIN_ROWS = 10;

std::string rowSize(std::size_t n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

// One of the program's stop texts, its line end dropped, as a finding quotes it.
std::string programSays(std::string_view stop) {
  while (stop.ends_with('\n')) stop.remove_suffix(1);
  return "(parentage: " + std::string(stop) + ")";
}

// Holds references to both tables, which have to outlive it, and serves for one call of run, since
// that moves the findings out.
class Review {
 public:
  Review(const ScannedTable& parentTable, const ScannedTable& sonTable, unsigned threadCount,
         const IdNames* idNames)
      : parents(parentTable), sons(sonTable), threads(threadCount), names(idNames) {}

  std::vector<Finding> run() {
    if (parents.dataLines == 0) {
      add(parents, 0, 0, false, "empty",
          "no data line " + programSays(EMPTY_PARENTS) + "; fill in the candidate parents");
    }
    if (sons.dataLines == 0) {
      add(sons, 0, 0, false, "empty",
          "no data line " + programSays(EMPTY_SONS) + "; fill in the offspring");
    }
    // A table can have data lines and still no rows, because the scan counts a line with an
    // unreadable token but does not store it. Without a first row on each side there are no widths
    // to measure by.
    if (parents.rows.empty() || sons.rows.empty()) return std::move(findings);
    widths = tableWidths(parents.rows.front().values, sons.rows.front().values);
    // Each locus takes two values, so a first sons row of 10 values gives 5 loci. The checks below
    // index by this number, which is why it is set before any of them runs.
    loci = widths.sons / 2;
    // Everything else is measured in loci, which an odd first row does not give.
    if (!sonRows()) return std::move(findings);
    parentRows();
    // A parent's last allele takes the identifier with it, which its own finding says.
    negatives(parents, widths.identifier > 0 ? widths.identifier - 1 : 0,
              "parent is hardly ever a candidate");
    negatives(sons, widths.sons, "offspring hardly ever gets a trio");
    untyped(parents);
    untyped(sons);
    ladders();
    missingLoci(parents);
    missingLoci(sons);
    sameGenotypes();
    return std::move(findings);
  }

 private:
  void add(const ScannedTable& table, std::size_t line, std::size_t column, bool warning,
           std::string kind, std::string text) {
    findings.push_back({table.file, line, column, warning, std::move(kind), std::move(text)});
  }

  // Used as the place of a finding about a row's length; needs a row with at least one column.
  static std::size_t lastColumn(const ScannedRow& row) { return row.columns.back(); }

  // False when the first row cannot be split into loci.
  bool sonRows() {
    const ScannedRow& first = sons.rows.front();
    if (!sonsWidthIsEven(widths)) {
      add(sons, first.line, lastColumn(first), false, "odd",
          "the first row holds " + rowSize(widths.sons) +
              ", an odd number: it fixes two alleles per locus for both files; give every "
              "locus two alleles (-99 -99 when untyped)");
      return false;
    }
    // A row shorter than the first is a problem, placed at its last value. A longer one is only a
    // warning, placed at the first surplus value: with a width of 10, index 10 is the eleventh
    // value.
    for (const ScannedRow& row : sons.rows) {
      if (!sonsRowIsLongEnough(row.values, widths)) {
        add(sons, row.line, lastColumn(row), false, "short",
            "the row holds " + rowSize(row.values.size()) + ", the first row " +
                std::to_string(widths.sons) + "; give every offspring the same loci");
      } else if (row.values.size() > widths.sons) {
        add(sons, row.line, row.columns[widths.sons], true, "long",
            "the row holds " + rowSize(row.values.size()) + ", the first row " +
                std::to_string(widths.sons) + "; parentage ignores the values from here on");
      }
    }
    return true;
  }

  void parentRows() {
    // Index of the identifier within a row, counted from 0, so it is also the number of values
    // before it.
    const std::size_t id = widths.identifier;
    std::map<int, std::size_t> seen;  // identifier -> line
    MotherOrder order;
    std::size_t firstFather = 0;
    for (const ScannedRow& row : parents.rows) {
      // A short row may lack the identifier and the column that tells mothers from fathers, so the
      // checks below, which index both, are skipped for it.
      if (!parentsRowIsLongEnough(row.values, widths)) {
        add(parents, row.line, lastColumn(row), false, "short",
            "the row holds " + rowSize(row.values.size()) + ", but " +
                std::to_string(widths.parents) + " are needed (" + std::to_string(loci) +
                " loci as in the sons file, then the identifier" +
                (widths.parents > id + 1 ? ", as long as the first parents row" : "") +
                "); give every parent the offspring's loci and its identifier");
        continue;
      }
      if (!hasValidIdentifier(row.values, widths)) {
        add(parents, row.line, row.columns[id], false, "identifier",
            "the identifier is invalid (negative, or right after a negative allele other than "
            "-99, which takes the next value with it); use a positive identifier and -99 for "
            "missing alleles");
      } else if (const auto [it, added] = seen.emplace(row.values[id], row.line); !added) {
        add(parents, row.line, row.columns[id], true, "duplicate",
            "identifier " + std::to_string(row.values[id]) + " is also on line " +
                std::to_string(it->second) + "; the reports cannot tell the two apart");
      }
      if (row.values.size() > id + 1) {
        add(parents, row.line, row.columns[id + 1], true, "extra",
            "a value after the identifier; the last column of the first parents row, not the "
            "identifier, decides mother or father");
      }
      const bool mother = isMotherRow(row.values, widths.motherColumn);
      // 0 means no father so far, which works because lines are numbered from 1.
      if (!mother && firstFather == 0) firstFather = row.line;
      // order remembers the rows it has been given, so it has to be asked once per row and in file
      // order.
      if (!order.inOrder(mother)) {
        add(parents, row.line, row.columns[widths.motherColumn], false, "order",
            "a mother (below " + std::to_string(MOTHER_ID_LIMIT) + ") after the father on line " +
                std::to_string(firstFather) +
                "; list every mother before the first father (parentage-tools convert does)");
      }
    }
  }

  // A negative allele other than -99 is no stop, but the reader takes it and the value after it
  // as an allele nobody carries: the row then matches next to no one, without a word.
  void negatives(const ScannedTable& table, std::size_t alleles, const char* effect) {
    for (const ScannedRow& row : table.rows) {
      for (const auto& [at, value] : row.negatives) {
        // Positions from alleles onward are left out. With a parent's identifier at index 10 the
        // limit is 9, so indexes 0 to 8 are reported here, while the last allele and the
        // identifier are left to parentRows. For offspring the limit is the full width, which
        // leaves out surplus values.
        if (at >= alleles) continue;
        add(table, row.line, row.columns[at], true, "negative",
            "negative allele " + std::to_string(value) +
                ": parentage reads it and the value after it as an allele nobody carries, so "
                "this " +
                effect + "; write -99 for a missing allele");
      }
    }
  }

  void untyped(const ScannedTable& table) {
    for (const ScannedRow& row : table.rows) {
      // Short rows have a finding of their own. With no loci the range below would be empty, and
      // all_of is true for an empty range, so every row would count as untyped.
      if (row.values.size() < 2 * loci || loci == 0) continue;
      // End of the alleles, so that a parent's identifier is not tested along with them.
      const auto alleles = row.values.begin() + static_cast<std::ptrdiff_t>(2 * loci);
      const bool all =
          std::all_of(row.values.begin(), alleles, [](int v) { return v == MISSING_VALUE; });
      if (all) {
        add(table, row.line, row.columns.front(), true, "untyped",
            "untyped at every locus: it matches every offspring and ranks first; type it or "
            "remove the row");
      }
    }
  }

  // Two rows ids.tsv gives one name: an adult of unknown sex among mothers and fathers, or a
  // parent that is also an offspring.
  bool oneIndividual(bool aParent, const ScannedRow& a, bool bParent, const ScannedRow& b) const {
    // Without an ids file no two rows are known to be one individual, and every matching pair is
    // reported.
    if (names == nullptr) return false;
    const auto of = [&](bool parent, const ScannedRow& row) {
      // An offspring is numbered by its position, found from its address: the first element of
      // sons.rows gives 1. The row passed in therefore has to be that element itself, not a copy.
      if (!parent) return std::pair{Role::offspring, static_cast<int>(&row - sons.rows.data()) + 1};
      const int id = row.values[2 * loci];
      return std::pair{id < FIRST_FATHER ? Role::mother : Role::father, id};
    };
    const auto [aRole, aNumber] = of(aParent, a);
    const auto [bRole, bNumber] = of(bParent, b);
    return names->sameIndividual(aRole, aNumber, bRole, bNumber);
  }

  // Rows of one genotype (stats/sampleIdentity.h), each pair on the later row, naming the earlier.
  void sameGenotypes() {
    // Index 0 is for parents and 1 for offspring. rows and alleles are filled side by side, so the
    // same index means the same row in both.
    std::vector<const ScannedRow*> rows[2];
    // Where each row's alleles start, in the scan's own arrays: no copy of a million rows.
    std::vector<const int*> alleles[2];
    for (int t = 0; t < 2; ++t) {
      for (const ScannedRow& row : (t == 0 ? parents : sons).rows) {
        // Skipped rows shift the indexes of those after them, so the row numbers in the pairs
        // below count kept rows and have to be looked up in rows, not in the tables.
        if (row.values.size() < 2 * loci || loci == 0) continue;
        rows[t].push_back(&row);
        alleles[t].push_back(row.values.data());
      }
    }
    for (const IdentityPair& p : identicalGenotypes(alleles[0], alleles[1], loci, threads)) {
      const ScannedTable& firstTable = p.first.parent ? parents : sons;
      const ScannedTable& secondTable = p.second.parent ? parents : sons;
      const ScannedRow& first = *rows[p.first.parent ? 0 : 1][p.first.row];
      const ScannedRow& second = *rows[p.second.parent ? 0 : 1][p.second.row];
      // Rows that the ids file gives to one individual are expected to share a genotype, so the
      // pair is dropped.
      if (oneIndividual(p.first.parent, first, p.second.parent, second)) continue;
      // Only loci typed in both rows are counted: with 12 compared and 1 mismatch the text says
      // "at 11 of the 12 loci".
      add(secondTable, second.line, second.columns.front(), true, "same",
          "the genotype of " + firstTable.file + ":" + std::to_string(first.line) + " at " +
              std::to_string(p.compared - p.mismatches) + " of the " + std::to_string(p.compared) +
              " loci typed in both: one individual typed twice, a parent typed again among the "
              "offspring, or a mix-up; keep one row, or type the samples again");
    }
  }

  // A locus whose alleles nearly all share a remainder modulo its repeat unit; a rare value that
  // does not is likely mis-sized.
  // Each locus on its own thread: a locus's findings depend on its columns alone, and are joined
  // in locus order.
  void perLocus(const std::function<void(std::size_t, std::vector<Finding>&)>& review) {
    // One list for each locus, made before the threads start, so no two loci write to the same
    // vector and no lock is needed.
    std::vector<std::vector<Finding>> found(loci);
    inBlocks(loci, threads, [&](std::size_t locus, unsigned) { review(locus, found[locus]); });
    for (std::vector<Finding>& f : found) {
      std::move(f.begin(), f.end(), std::back_inserter(findings));
    }
  }

  void ladders() {
    perLocus([&](std::size_t locus, std::vector<Finding>& out) { ladder(locus, out); });
  }

  // Counts the locus's alleles over both tables, looks for the largest repeat unit that nearly all
  // of them fit, and reports the rare values that do not. It writes only to out, since other loci
  // are reviewed at the same time.
  void ladder(std::size_t locus, std::vector<Finding>& out) {
    const std::array<const ScannedTable*, 2> tables = {&parents, &sons};
    {
      std::unordered_map<int, std::size_t> perValue;
      std::size_t total = 0;
      for (const ScannedTable* table : tables) {
        for (const ScannedRow& row : table->rows) {
          // The two columns of the locus, counted from 0: locus 3 has values 6 and 7.
          for (std::size_t k : {2 * locus, 2 * locus + 1}) {
            // Missing and other negative values are no sizes and would distort the remainders; the
            // bound covers rows too short to reach this locus.
            if (k < row.values.size() && row.values[k] > 0) {
              ++perValue[row.values[k]];
              ++total;
            }
          }
        }
      }
      if (total < LADDER_MIN_ALLELES) return;
      // Larger units come first because a ladder of 4 also fits 2. Alleles 100, 104 and 108 leave
      // 4, 2 and 0 modulo 6 and 0, 4 and 3 modulo 5, but all leave 0 modulo 4, so 4 is taken.
      for (int unit = 6; unit >= 2; --unit) {
        std::map<int, std::size_t> perRemainder;
        for (const auto& [value, count] : perValue) perRemainder[value % unit] += count;
        const auto top = std::max_element(perRemainder.begin(), perRemainder.end(),
                                          [](auto& x, auto& y) { return x.second < y.second; });
        if (static_cast<double>(top->second) < LADDER_SHARE * static_cast<double>(total)) {
          continue;
        }
        // At least one occurrence always counts as rare: 50 alleles would give 0.5, which is
        // raised to 1, while 1000 alleles give 10.
        const double rare = std::max(1.0, LADDER_RARE_SHARE * static_cast<double>(total));
        std::unordered_set<int> off;
        for (const auto& [value, count] : perValue) {
          // A value off the ladder but more frequent than rare is left alone, though it still
          // counts against the ladder's share above.
          if (value % unit != top->first && static_cast<double>(count) <= rare) off.insert(value);
        }
        // The unit fits and nothing rare lies off it, so smaller units are not tried.
        if (off.empty()) break;
        // Begins in the middle of a word because the unit is put before it below: "allele 103 is
        // off the 4-unit ladder of locus 2 ...".
        const std::string ladder =
            "-unit ladder of locus " + std::to_string(locus + 1) + " (" +
            std::to_string(top->second) + " of its " + std::to_string(total) + " alleles are " +
            std::to_string(top->first) + " modulo " + std::to_string(unit) + "); check its sizing";
        // A second pass over the rows is needed because perValue holds counts and no places. Each
        // occurrence of a stray value gets its own finding.
        for (const ScannedTable* table : tables) {
          for (const ScannedRow& row : table->rows) {
            for (std::size_t k : {2 * locus, 2 * locus + 1}) {
              if (k >= row.values.size() || off.count(row.values[k]) == 0) continue;
              out.push_back({table->file, row.line, row.columns[k], true, "ladder",
                             "allele " + std::to_string(row.values[k]) + " is off the " +
                                 std::to_string(unit) + ladder});
            }
          }
        }
        // Only the first unit that fits is reported, so one allele is not listed again for a
        // smaller unit.
        break;
      }
    }
  }

  // Counts, for each locus, the rows of one table that miss it, and reports a frequent gap once,
  // at the first such row.
  void missingLoci(const ScannedTable& table) {
    if (table.rows.size() < MISSING_MIN_ROWS) return;
    perLocus([&](std::size_t locus, std::vector<Finding>& out) {
      std::size_t missing = 0;
      const ScannedRow* first = nullptr;
      for (const ScannedRow& row : table.rows) {
        // A row too short for this locus is not counted as missing it, but it remains in the total
        // that the share is taken of.
        if (row.values.size() < 2 * locus + 2) continue;
        // One missing allele is enough for the row to count, and a row with both missing still
        // counts once.
        if (row.values[2 * locus] == MISSING_VALUE || row.values[2 * locus + 1] == MISSING_VALUE) {
          ++missing;
          if (first == nullptr) first = &row;
        }
      }
      if (first != nullptr &&
          static_cast<double>(missing) > MISSING_SHARE * static_cast<double>(table.rows.size())) {
        // The place is the locus's first allele, even when only the second one is missing.
        out.push_back({table.file, first->line, first->columns[2 * locus], true, "missing locus",
                       "locus " + std::to_string(locus + 1) + " is missing in " +
                           std::to_string(missing) + " of " + std::to_string(table.rows.size()) +
                           " rows (this is the first); a locus typed this rarely adds little and "
                           "every missing allele matches anything"});
      }
    });
  }

  const ScannedTable& parents;
  const ScannedTable& sons;
  TableWidths widths;
  // Stays 0 until run has taken the widths from the first rows.
  std::size_t loci = 0;
  unsigned threads = 1;
  const IdNames* names = nullptr;
  // Filled by add and, once the threads are done, by perLocus; never written from inside a locus's
  // review.
  std::vector<Finding> findings;
};

}  // namespace

std::vector<Finding> reviewTables(const ScannedTable& parents, const ScannedTable& sons,
                                  unsigned threads, const IdNames* names) {
  return Review(parents, sons, threads, names).run();
}
