/*
 * Scores trio lists and best-parent rows against a known truth. Offspring numbers start at 1 and
 * index the truth at number minus one, and a parent number of 0 means none. The trio scores rest
 * on a shared count of trios per offspring, the best-row scores compare parent numbers role by
 * role, and the sibship scores compare groupings by counting pairs of offspring. Rows can first be
 * renumbered by individual, so that an adult known under both roles is compared on the side where
 * the truth has it.
 */
#include "decide/truthScore.h"

#include <cassert>
#include <map>

#include "formats/ids.h"

namespace {

bool sampled(const Trio& p) { return p.mother != 0 && p.father != 0; }

}  // namespace

std::vector<int> triosPerOffspring(const std::vector<FamilyTrio>& trios, int offspring) {
  std::vector<int> per(static_cast<std::size_t>(offspring), 0);
  for (const FamilyTrio& t : trios) {
    assert(t.offspring >= 1 && t.offspring <= offspring);
    ++per[static_cast<std::size_t>(t.offspring - 1)];
  }
  return per;
}

TrioCounts countTrios(const std::vector<FamilyTrio>& trios, int offspring) {
  const std::vector<int> per = triosPerOffspring(trios, offspring);
  TrioCounts c;
  c.offspring = offspring;
  c.trios = static_cast<std::int64_t>(trios.size());
  for (const int n : per) {
    c.noTrio += n == 0;
    c.oneTrio += n == 1;
    c.severalTrios += n > 1;
  }
  return c;
}

// With a true trio of 5 and 9, an offspring listing 5 x 9 and 5 x 7 counts as listed but not as
// only; one listing just 5 x 7 counts under noneTrue, and one with no trio under noTrio. An
// offspring whose truth lacks a parent is counted apart, by whether it got a trio at all.
TruthCounts scoreTrios(const std::vector<FamilyTrio>& trios, const std::vector<Trio>& truth) {
  const std::vector<int> per = triosPerOffspring(trios, static_cast<int>(truth.size()));
  std::vector<bool> found(truth.size(), false);
  for (const FamilyTrio& t : trios) {
    const std::size_t i = static_cast<std::size_t>(t.offspring - 1);
    if (t.mother == truth[i].mother && t.father == truth[i].father) found[i] = true;
  }
  TruthCounts c;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (!sampled(truth[i])) {
      ++c.unsampled;
      ++(per[i] > 0 ? c.unsampledWithTrio : c.unsampledNoTrio);
      continue;
    }
    ++c.sampled;
    if (found[i]) {
      ++c.listed;
      c.only += per[i] == 1;
    } else {
      ++(per[i] > 0 ? c.noneTrue : c.noTrio);
    }
  }
  return c;
}

BestCounts scoreBest(const std::vector<BestRow>& picks, const std::vector<Trio>& truth) {
  std::vector<const BestRow*> pick(truth.size(), nullptr);
  // The offspring number indexes directly, so it must lie between 1 and the truth's size. A later
  // row for the same offspring replaces an earlier one.
  for (const BestRow& p : picks) pick[static_cast<std::size_t>(p.offspring - 1)] = &p;
  BestCounts c;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    // An offspring without a row is scored as a default row, so every offspring of the truth is
    // counted once.
    const BestRow none;
    const BestRow& p = pick[i] != nullptr ? *pick[i] : none;
    const Trio& t = truth[i];
    // Leaving a parent unnamed is not wrong, but naming one where the truth has 0 is. Against a
    // truth of 5 and 9, the row 5, 9 is exact, 5, 0 is partial and 5, 7 is wrong; against 0, 0 an
    // empty row is exact.
    const bool wrong =
        (p.mother != 0 && p.mother != t.mother) || (p.father != 0 && p.father != t.father);
    const bool exact = p.mother == t.mother && p.father == t.father;
    ++(exact ? c.exact : wrong ? c.wrong : c.partial);
    const int named = (p.mother != 0) + (p.father != 0);
    if (named == 2) {
      ++c.trioRows;
      c.trioExact += exact;
    } else if (named == 1) {
      ++c.partialRows;
      c.partialRight += exact;
    } else {
      ++c.emptyRows;
      c.emptyRight += exact;
    }
    if (p.confidence == "strict") {
      ++c.strictRows;
      c.strictExact += exact;
    }
    if (p.knownKept) {
      // Rows where knownKept is unset enter neither group.
      ++(*p.knownKept ? c.keptRows : c.rejectedRows);
      (*p.knownKept ? c.keptExact : c.rejectedExact) += exact;
    }
  }
  return c;
}

// Compares two groupings of the offspring without matching their labels. If four offspring share
// one label and the truth puts three of them under one unsampled parent and the fourth under
// another, there are 6 inferred pairs, 3 true pairs and 3 agreeing.
SibshipCounts scoreSibships(const std::vector<BestRow>& picks, const std::vector<TruthRow>& truth,
                            Sex sex) {
  const bool maternal = sex == Sex::mother;
  // A label names an inferred unsampled parent: it starts with a letter, a parent's number not.
  const auto inferredOf = [&](const BestRow& p) -> std::string {
    const std::string& f = maternal ? p.words().motherFamily : p.words().fatherFamily;
    return !f.empty() && (f[0] < '0' || f[0] > '9') ? f : std::string();
  };
  std::map<std::string, std::int64_t> inferred;
  std::map<int, std::int64_t> truthGroups;
  std::map<std::pair<std::string, int>, std::int64_t> both;
  for (const BestRow& p : picks) {
    if (p.offspring < 1 || static_cast<std::size_t>(p.offspring) > truth.size()) continue;
    const TruthRow& t = truth[static_cast<std::size_t>(p.offspring) - 1];
    const int truly = maternal ? t.unsampledMother : t.unsampledFather;
    const std::string label = inferredOf(p);
    if (!label.empty()) ++inferred[label];
    if (truly != 0) ++truthGroups[truly];
    if (!label.empty() && truly != 0) ++both[{label, truly}];
  }
  // Offspring without a row still count in the truth's pairs.
  if (picks.size() < truth.size()) {
    std::vector<char> seen(truth.size(), 0);
    for (const BestRow& p : picks) {
      if (p.offspring >= 1 && static_cast<std::size_t>(p.offspring) <= truth.size()) {
        seen[static_cast<std::size_t>(p.offspring) - 1] = 1;
      }
    }
    for (std::size_t i = 0; i < truth.size(); ++i) {
      const int truly = maternal ? truth[i].unsampledMother : truth[i].unsampledFather;
      // Having no row, these offspring have no label either, so they add to the truth's groups
      // alone.
      if (seen[i] == 0 && truly != 0) ++truthGroups[truly];
    }
  }
  // A group of one gives 0 pairs, so lone offspring add nothing.
  const auto pairs = [](std::int64_t n) { return n * (n - 1) / 2; };
  SibshipCounts c;
  for (const auto& [label, n] : inferred) c.inferredPairs += pairs(n);
  for (const auto& [label, n] : truthGroups) c.truePairs += pairs(n);
  for (const auto& [key, n] : both) c.agreeing += pairs(n);
  return c;
}

std::vector<BestRow> byIndividual(std::vector<BestRow> picks, const std::vector<Trio>& truth,
                                  const IdNames& names) {
  for (BestRow& row : picks) {
    if (row.offspring < 1 || static_cast<std::size_t>(row.offspring) > truth.size()) continue;
    const Trio& t = truth[static_cast<std::size_t>(row.offspring) - 1];
    // Each named parent on the side where the truth has its individual, under the truth's
    // number; one the truth has not stays as named. Two on one side (one adult as both parents
    // against a truth of two) stay as named too.
    int sides[2] = {0, 0};
    bool placed = true;
    for (const auto& [role, number] :
         {std::pair{Role::mother, row.mother}, std::pair{Role::father, row.father}}) {
      if (number == 0) continue;
      std::size_t side = role == Role::mother ? 0 : 1;
      int as = number;
      // The truth's mother is tried before its father, whichever role the row gave the parent. A
      // row with mother 3 and no father, where mother 3 is the truth's father 12, becomes mother 0
      // and father 12.
      if (t.mother != 0 && names.sameIndividual(role, number, Role::mother, t.mother)) {
        side = 0;
        as = t.mother;
      } else if (t.father != 0 && names.sameIndividual(role, number, Role::father, t.father)) {
        side = 1;
        as = t.father;
      }
      // Once two parents land on one side this stays false, and the row keeps both its original
      // numbers.
      placed = placed && sides[side] == 0;
      sides[side] = as;
    }
    if (placed) {
      row.mother = sides[0];
      row.father = sides[1];
    }
  }
  return picks;
}
