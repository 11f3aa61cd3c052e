/*
 * Judges a simulation request and a user's parents table, and turns the table's rows into the form
 * the simulator reads. A table goes through parentTableProblem, then parentTableOf, and the result
 * is what the options point to when simulationProblem looks at them. Each check returns at its
 * first fault, so later tests lean on what earlier ones have ruled out, and moving one can expose
 * a null table or an overflow. No state is kept between calls, and the options are only read.
 */
#include "simulate/simulationCheck.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "input/data.h"
#include "input/tableChecks.h"
#include "simulate/allelePool.h"
#include "simulate/sampling.h"
#include "simulate/simulation.h"

namespace {

constexpr int MAX_FATHERS = 1000000;
constexpr int MAX_PAIRS = 1000000;
constexpr int MAX_LOCI = 10000;
constexpr int MAX_ALLELES = 1000;
// Every parent's genotype, sampled or not, is held while the offspring are drawn.
constexpr std::int64_t MAX_HELD_ALLELES = 100000000;
// Kept in 64 bits so that a sum compared with it can go past the int range instead of overflowing.
constexpr std::int64_t LARGEST_ALLELE = std::numeric_limits<int>::max();

// NaN fails both comparisons, so it is refused like a share out of range.
bool isShare(double x) { return x >= 0 && x <= 1; }

// The alleles of every parent genotype the simulation holds.
std::int64_t heldAlleles(const SimulationOptions& o, std::int64_t mothers, std::int64_t fathers,
                         std::int64_t loci) {
  // The 64-bit parameters make the whole sum and product 64-bit: a million fathers at 10000 loci
  // are 20000000000 alleles, past an int.
  const std::int64_t genotypes = mothers + unsampledCount(mothers, o.unsampledMothers) + fathers +
                                 unsampledCount(fathers, o.unsampledFathers);
  // Two alleles per locus: 1000 mothers and 1000 fathers, none unsampled, at 10 loci hold 2000 * 2
  // * 10 = 40000.
  return genotypes * 2 * loci;
}

// An empty option means the parents table is at fault, not a setting.
Problem fault(std::string option, std::string text) {
  return {.text = std::move(text), .option = std::move(option)};
}

std::string heldProblem(std::int64_t held) {
  return "--mothers, --fathers, --loci and the unsampled shares ask for " + std::to_string(held) +
         " parent alleles at once; at most " + std::to_string(MAX_HELD_ALLELES) + " fit";
}

}  // namespace

std::optional<Problem> simulationProblem(const SimulationOptions& o) {
  const bool synthetic = o.source == ParentSource::synthetic;
  // Every later use of the table, the count of null loci included, relies on this test having come
  // first.
  if (!synthetic && o.table == nullptr) return fault("", "no parents table to draw from");
  if (synthetic) {
    if (o.loci < 1) return fault("--loci", "--loci must be at least 1");
    if (o.loci > MAX_LOCI)
      return fault("--loci", "--loci must be at most " + std::to_string(MAX_LOCI));
    if (o.allelesMin < 1 || o.allelesMax < o.allelesMin || o.allelesMax > MAX_ALLELES) {
      return fault("--alleles",
                   "--alleles must be A-B with 1 <= A <= B <= " + std::to_string(MAX_ALLELES));
    }
    if (o.step < 1) return fault("--step", "--step must be at least 1");
    // Zero stands for "not given" and gets its own message, so the two tests after this one are
    // left with negative counts.
    if (o.mothers == 0 || o.fathers == 0) {
      return fault(
          "--mothers",
          "--mothers and --fathers are needed, unless --like or --reuse-parents gives a table");
    }
    if (o.mothers < 1) return fault("--mothers", "--mothers must be at least 1");
    if (o.fathers < 1) return fault("--fathers", "--fathers must be at least 1");
  }
  if (o.mothers >= MOTHER_ID_LIMIT)
    return fault("--mothers", "--mothers must be below " + std::to_string(MOTHER_ID_LIMIT) +
                                  " (mothers' identifiers)");
  // Matters for Like, where 0 is a valid count meaning the table's own; synthetic counts are
  // already at least 1 here.
  if (o.mothers < 0 || o.fathers < 0)
    return fault("--mothers", "--mothers and --fathers can not be negative");
  if (o.fathers > MAX_FATHERS) return fault("--fathers", "--fathers must be at most 1000000");
  if (o.offspring < 1) return fault("--offspring", "--offspring must be at least 1");
  if (o.pairs < 0) return fault("--pairs", "--pairs can not be negative");
  if (o.sibs < 1) return fault("--sibs", "--sibs must be at least 1");
  if (o.sibs > 1 && o.source == ParentSource::reuse) {
    return fault("--sibs", "--sibs makes the candidates; --reuse-parents keeps the table's");
  }
  if (o.sites < 1) return fault("--sites", "--sites must be at least 1");
  if (o.sites > 1 && (o.pairs > 0 || o.source != ParentSource::synthetic)) {
    return fault("--sites",
                 "--sites draws each offspring's parents from its site: not with --pairs, "
                 "--like or --reuse-parents");
  }
  // Candidate i lives at site i % sites, so a site stays empty when there are fewer candidates
  // than sites: 4 mothers over 5 sites leave site 4 without one.
  if (o.sites > 1 && (o.mothers < o.sites || o.fathers < o.sites)) {
    return fault("--sites", "--sites needs a mother and a father at every site at least");
  }
  if (!isShare(o.unsexed)) return fault("--unsexed", "--unsexed must be a share between 0 and 1");
  if (o.unsexed > 0 && o.source != ParentSource::synthetic) {
    return fault("--unsexed",
                 "--unsexed needs synthetic parents: not with --like or --reuse-parents");
  }
  if (o.unsexed > 0 && o.mothers > 0 && o.fathers > 0) {
    std::size_t extra = 0;
    const auto mothers = static_cast<std::size_t>(o.mothers);
    // Fathers follow the mothers in the file's order, so father k is at position mothers + k.
    // Those of unknown sex are written among the mothers as well and use up mothers' identifiers;
    // unsexed mothers add nothing to that count.
    for (std::size_t k = 0; k < static_cast<std::size_t>(o.fathers); ++k) {
      extra += unsexedAt(mothers + k, o.unsexed) ? 1 : 0;
    }
    if (static_cast<std::size_t>(o.mothers) + extra >= MOTHER_ID_LIMIT) {
      return fault("--unsexed", "--unsexed writes " + std::to_string(extra) +
                                    " fathers among the mothers too, past the mothers' limit of " +
                                    std::to_string(MOTHER_ID_LIMIT - 1) + "; give fewer mothers");
    }
  }
  if (o.generations < 1) return fault("--generations", "--generations must be at least 1");
  if (o.generations > 1) {
    if (o.source != ParentSource::synthetic || o.pairs > 0 || o.sites > 1 || o.unsexed > 0 ||
        o.sibs > 1) {
      return fault("--generations",
                   "--generations draws each generation from the one before by random mating: "
                   "synthetic parents only, not with --pairs, --sites, --unsexed or --sibs");
    }
    if (o.offspring < 2) {
      return fault("--generations",
                   "--generations needs 2 offspring a generation at least, a "
                   "daughter and a son to be the next one's parents");
    }
    // Counts the offspring of both sexes in every generation but the last, which has no offspring
    // to be a parent of. Odd numbers are daughters, so half of them, rounded up, join the mothers:
    // 5 offspring over 2 generations give 5 here and 3 daughters (1, 3 and 5). The cast comes
    // before the multiplication to keep it from overflowing an int.
    const std::int64_t females = static_cast<std::int64_t>(o.offspring) * (o.generations - 1);
    if (o.mothers + (females + 1) / 2 >= MOTHER_ID_LIMIT) {
      return fault("--generations",
                   "--generations writes " + std::to_string((females + 1) / 2) +
                       " daughters among the mothers, past the mothers' limit of " +
                       std::to_string(MOTHER_ID_LIMIT - 1) + "; give fewer offspring");
    }
  }
  if (o.pairs > MAX_PAIRS)
    return fault("--pairs", "--pairs must be at most " + std::to_string(MAX_PAIRS));
  if (!isShare(o.error)) return fault("--error", "--error must be a share between 0 and 1");
  if (!isShare(o.gross)) return fault("--gross", "--gross must be a share between 0 and 1");
  if (!isShare(o.missing)) return fault("--missing", "--missing must be a share between 0 and 1");
  if (!isShare(o.unsampledMothers))
    return fault("--unsampled-mothers", "--unsampled-mothers must be a share between 0 and 1");
  if (!isShare(o.unsampledFathers))
    return fault("--unsampled-fathers", "--unsampled-fathers must be a share between 0 and 1");
  if (!isShare(o.unsampledSibs))
    return fault("--unsampled-sibs", "--unsampled-sibs must be a share between 0 and 1");
  if (o.shift < 1) return fault("--shift", "--shift must be at least 1");
  for (const double v : o.nulls) {
    // Written as a negation so that NaN is refused too. At 1 no visible allele would be left at
    // the locus.
    if (!(v >= 0 && v < 1)) {
      return fault("--null", "--null must be a share from 0 up to, not including, 1");
    }
  }
  // A list of zeros asks for no null alleles, so it may accompany reused parents.
  const bool nulls = std::any_of(o.nulls.begin(), o.nulls.end(), [](double v) { return v > 0; });
  if (nulls && o.source == ParentSource::reuse) {
    return fault("--null-loci",
                 "--null-loci draws null alleles into simulated parents; --reuse-parents keeps "
                 "real ones");
  }
  // A shorter list is fine, as loci past its end have no null allele.
  if (o.nulls.size() > static_cast<std::size_t>(synthetic ? o.loci : o.table->loci)) {
    return fault("--null-loci", "--null-loci must be at most the loci, " +
                                    std::to_string(synthetic ? o.loci : o.table->loci));
  }
  if (synthetic) {
    // A misread can move the largest allele up by shift * step, so that sum must still fit an int.
    // The 64-bit shift keeps the product itself from overflowing.
    if (largestSyntheticAllele(o) + std::int64_t{o.shift} * o.step > LARGEST_ALLELE) {
      return fault("--alleles", "--alleles, --step and --shift make alleles past " +
                                    std::to_string(LARGEST_ALLELE) + ", the largest a table holds");
    }
    const std::int64_t held = heldAlleles(o, o.mothers, o.fathers, o.loci);
    if (held > MAX_HELD_ALLELES) return fault("--mothers", heldProblem(held));
  } else {
    const ParentTable& t = *o.table;
    const int tableMothers = t.mothers;
    const int tableFathers = static_cast<int>(t.rows.size()) - t.mothers;
    const bool reuse = o.source == ParentSource::reuse;
    // Reuse takes the table's counts whatever the options say; Like does so only for a count of 0.
    // With 30 mothers in the table, Like gives 30 for 0 and 50 for 50.
    const int m = reuse || o.mothers == 0 ? tableMothers : o.mothers;
    const int f = reuse || o.fathers == 0 ? tableFathers : o.fathers;
    if (m < 1)
      return fault("", "the parents table has no mother (identifier below " +
                           std::to_string(MOTHER_ID_LIMIT) + ")");
    if (f < 1)
      return fault("", "the parents table has no father (identifier " +
                           std::to_string(MOTHER_ID_LIMIT) + " or above)");
    const std::int64_t held = heldAlleles(o, m, f, t.loci);
    if (held > MAX_HELD_ALLELES) return fault("--mothers", heldProblem(held));
    for (std::size_t k = 0; k < static_cast<std::size_t>(t.loci); ++k) {
      const AllelePool pool = observedPool(t, k);
      if (pool.values.empty()) {
        return fault("", "locus " + std::to_string(k + 1) + " of the parents table has no allele");
      }
      // The last value serves as the largest, and reading it needs the empty test above. With a
      // largest allele of 200, a step of 2 and a shift of 3, the top is 206.
      if (pool.values.back() + std::int64_t{o.shift} * pool.step > LARGEST_ALLELE) {
        return fault("--shift", "--shift moves the table's alleles past " +
                                    std::to_string(LARGEST_ALLELE) + ", the largest a table holds");
      }
    }
  }
  return std::nullopt;
}

std::optional<Problem> parentTableProblem(const std::vector<std::vector<int>>& rows) {
  if (rows.empty()) return Problem{"the parents table has no rows"};
  const std::size_t width = rows.front().size();
  // L loci take 2L + 1 values, so the width is odd and at least 3; an even one leaves an allele
  // without its partner or the row without an identifier.
  if (width < 3 || width % 2 == 0) {
    return Problem{"the parents table needs two alleles per locus and an identifier on every row"};
  }
  // Without a sons table, the first row's loci are the table's, and its last value the identifier.
  TableWidths widths;
  // Columns count from 0: in a row of 21 values, 20 are alleles and the identifier is at column
  // 20.
  widths.sons = width - 1;
  widths.identifier = width - 1;
  widths.parents = width;
  widths.motherColumn = width - 1;
  // Carries what earlier rows were, so one object has to serve the whole table.
  MotherOrder order;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string row = "row " + std::to_string(r + 1) + " of the parents table ";
    // The length is tested before the identifier, which sits in the last column of the expected
    // width.
    if (!parentsRowIsLongEnough(rows[r], widths)) {
      return Problem{row + "has " + std::to_string(rows[r].size()) + " values, the first has " +
                     std::to_string(width)};
    }
    if (!hasValidIdentifier(rows[r], widths)) return Problem{row + "has a negative identifier"};
    if (!order.inOrder(isMotherRow(rows[r], widths.motherColumn))) {
      return Problem{row + "is a mother after a father"};
    }
  }
  return std::nullopt;
}

// Expects rows that parentTableProblem has passed: a shorter row would be padded with zeros and
// get 0 as its identifier.
ParentTable parentTableOf(std::vector<std::vector<int>> rows) {
  ParentTable t;
  if (rows.empty()) return t;
  const std::size_t width = rows.front().size();
  // Integer division drops the identifier: a width of 21 gives 10 loci.
  t.loci = static_cast<int>(width / 2);
  // Values past the identifier mean nothing to the program, nor here.
  for (std::vector<int>& row : rows) row.resize(width);
  // The count marks where the fathers begin only because mothers come first. It must be taken
  // before the rows are moved away.
  t.mothers = static_cast<int>(std::count_if(
      rows.begin(), rows.end(), [width](const auto& row) { return isMotherRow(row, width - 1); }));
  t.rows = std::move(rows);
  return t;
}
