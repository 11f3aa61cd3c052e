/*
 * Checks the settings of a simulation and the parents table it may draw from, and turns table rows
 * into a ParentTable. Both checks return the text of the first problem met, or an empty string
 * when there is none, so the order of the tests decides which message is seen. parentTableOf tests
 * nothing itself, so rows go through parentTableProblem first; simulationProblem then relies on
 * the locus and mother counts derived there.
 */
#include <algorithm>
#include <string>

#include "analysis/allelePool.h"
#include "analysis/simulation.h"
#include "input/data.h"

namespace {

constexpr int MAX_FATHERS = 1000000;

// NaN fails both comparisons and is refused as well.
bool isShare(double x) { return x >= 0 && x <= 1; }

}  // namespace

std::string simulationProblem(const SimulationOptions& o) {
  const bool synthetic = o.source == ParentSource::Synthetic;
  // Tested first because the table is dereferenced below for every source but Synthetic.
  if (!synthetic && o.table == nullptr) return "no parents table to draw from";
  if (synthetic) {
    if (o.loci < 1) return "--loci must be at least 1";
    if (o.allelesMin < 1 || o.allelesMax < o.allelesMin) {
      return "--alleles must be A-B with 1 <= A <= B";
    }
    if (o.step < 1) return "--step must be at least 1";
    if (o.mothers < 1) return "--mothers must be at least 1";
    if (o.fathers < 1) return "--fathers must be at least 1";
  }
  if (o.mothers >= MOTHER_ID_LIMIT) return "--mothers must be below 2000 (mothers' identifiers)";
  if (o.mothers < 0 || o.fathers < 0) return "--mothers and --fathers can not be negative";
  if (o.fathers > MAX_FATHERS) return "--fathers must be at most 1000000";
  if (o.offspring < 1) return "--offspring must be at least 1";
  if (o.pairs < 0) return "--pairs can not be negative";
  if (!isShare(o.error)) return "--error must be a share between 0 and 1";
  if (!isShare(o.missing)) return "--missing must be a share between 0 and 1";
  if (!isShare(o.unsampledMothers)) return "--unsampled-mothers must be a share between 0 and 1";
  if (!isShare(o.unsampledFathers)) return "--unsampled-fathers must be a share between 0 and 1";
  if (o.shift < 1) return "--shift must be at least 1";
  if (!synthetic) {
    const ParentTable& t = *o.table;
    const int tableMothers = t.mothers;
    const int tableFathers = static_cast<int>(t.rows.size()) - t.mothers;
    const bool reuse = o.source == ParentSource::Reuse;
    // Reuse ignores the requested counts, and a count of 0 takes all the table has: with 30
    // mothers in the table and o.mothers 0, m is 30. Negative counts were refused above, so m and
    // f fall below 1 only when the table lacks that sex.
    const int m = reuse || o.mothers == 0 ? tableMothers : o.mothers;
    const int f = reuse || o.fathers == 0 ? tableFathers : o.fathers;
    if (m < 1) return "the parents table has no mother (identifier below 2000)";
    if (f < 1) return "the parents table has no father (identifier 2000 or above)";
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.loci); ++k) {
      if (observedPool(t, k).values.empty()) {
        return "locus " + std::to_string(k + 1) + " of the parents table has no allele";
      }
    }
  }
  return {};
}

std::string parentTableProblem(const std::vector<std::vector<int>>& rows) {
  if (rows.empty()) return "the parents table has no rows";
  const std::size_t width = rows.front().size();
  // Two alleles per locus plus one identifier make the width odd: 3 for one locus, 5 for two,
  // while 4 is refused.
  if (width < 3 || width % 2 == 0) {
    return "the parents table needs two alleles per locus and an identifier on every row";
  }
  bool fatherSeen = false;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != width) {
      return "row " + std::to_string(r + 1) + " of the parents table has " +
             std::to_string(rows[r].size()) + " values, the first has " + std::to_string(width);
    }
    const bool mother = rows[r].back() < MOTHER_ID_LIMIT;
    // The mothers must form a prefix of the rows, because a count alone then tells both sexes
    // apart.
    if (mother && fatherSeen) return "the parents table lists a mother after a father";
    fatherSeen = fatherSeen || !mother;
  }
  return {};
}

ParentTable parentTableOf(std::vector<std::vector<int>> rows) {
  ParentTable t;
  // Integer division drops the identifier: 7 values give 3 loci.
  t.loci = rows.empty() ? 0 : static_cast<int>(rows.front().size() / 2);
  t.mothers =
      static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const std::vector<int>& row) {
        return row.back() < MOTHER_ID_LIMIT;
      }));
  // Moved last, since both counts above read the rows.
  t.rows = std::move(rows);
  return t;
}
