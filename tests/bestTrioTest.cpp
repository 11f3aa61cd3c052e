// The search for every offspring's likeliest explanation: the pruned search against every pair,
// the posteriors against the model's own sums, the radius's restriction, the threads, and EM.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "cohortRead.h"
#include "formats/bestTable.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "stats/bestTrio.h"
#include "stats/explanationSearch.h"
#include "stats/locusTables.h"
#include "support.h"

using namespace support;

namespace {

std::string tableOf(const std::vector<BestRow>& assignments) {
  return bestTable(assignments, Thresholds{}, nullptr, "");
}

// ln 10^6: what a delta at its cap promises at least, and what the pruned search leaves out of
// the best's weight at most, as e^-this.
const double LEFT_OUT = std::log(1e6);

struct SearchCase {
  const char* label;
  SimulationOptions options;
  ModelParameters parameters;
  // Built so that the pairs under the bar weigh close to all it may leave out: then a bar set a
  // little too high errs past 1e-6, and one set far too low leaves out too little to show.
  bool barBinds = false;
};

std::vector<SearchCase> searchCases() {
  std::vector<SearchCase> cases;
  {
    SearchCase c{"a fifth unsampled, 1% errors", cohortOptions(31, 40, 50, 300, 8), {}};
    c.options.error = 0.01;
    c.options.unsampledMothers = 0.2;
    c.options.unsampledFathers = 0.2;
    cases.push_back(c);
  }
  {
    SearchCase c{
        "few loci, many errors: many pairs near the best", cohortOptions(32, 30, 30, 200, 4), {}};
    c.options.error = 0.08;
    c.options.missing = 0.1;
    c.parameters.error = 0.08;
    c.parameters.unsampledMothers = 0.4;
    c.parameters.unsampledFathers = 0.05;
    cases.push_back(c);
  }
  {
    SearchCase c{"everyone sampled, a low error rate", cohortOptions(33, 25, 35, 250, 10), {}};
    c.options.error = 0.002;
    c.options.unsampledMothers = 0;
    c.options.unsampledFathers = 0;
    c.parameters.error = 0.001;
    c.parameters.unsampledMothers = 0.01;
    c.parameters.unsampledFathers = 0.01;
    cases.push_back(c);
  }
  {
    // The null's bound is another: a homozygous offspring's max(x, c).
    SearchCase c{"null alleles at two loci", cohortOptions(34, 40, 40, 300, 8), {}};
    c.options.error = 0.01;
    c.options.nulls = {0.2, 0.2};
    c.parameters.nulls = {0.2, 0.15};
    cases.push_back(c);
  }
  {
    SearchCase c{"80 x 80, 2% errors", cohortOptions(35, 80, 80, 300, 8), {}, true};
    c.options.error = 0.02;
    cases.push_back(c);
  }
  {
    SearchCase c{
        "80 x 80 in full-sib families of 4, few loci", cohortOptions(36, 80, 80, 300, 6), {}, true};
    c.options.sibs = 4;
    c.options.error = 0.02;
    cases.push_back(c);
  }
  {
    SearchCase c{"80 x 80 in full-sib families of 8, few alleles",
                 cohortOptions(37, 80, 80, 300, 8),
                 {},
                 true};
    c.options.sibs = 8;
    c.options.allelesMin = 5;
    c.options.allelesMax = 8;
    c.options.error = 0.03;
    cases.push_back(c);
  }
  {
    SearchCase c{
        "120 x 40, half the fathers unsampled", cohortOptions(38, 120, 40, 300, 7), {}, true};
    c.options.sibs = 4;
    c.options.unsampledFathers = 0.5;
    c.parameters.unsampledFathers = 0.5;
    cases.push_back(c);
  }
  {
    // Each side's relatives stand beside its candidates, their priors' offsets in every bound.
    SearchCase c{"full-sib families, unsampled parents their sibs, relatives in the hypotheses",
                 cohortOptions(39, 60, 60, 300, 7),
                 {}};
    c.options.sibs = 4;
    c.options.error = 0.02;
    c.options.unsampledMothers = 0.2;
    c.options.unsampledFathers = 0.3;
    c.options.unsampledSibs = 1;
    c.parameters.unsampledMothers = 0.2;
    c.parameters.unsampledFathers = 0.3;
    c.parameters.relativeMothers = 0.5;
    c.parameters.relativeFathers = 0.8;
    cases.push_back(c);
  }
  {
    SearchCase c{"relatives on the mothers' side alone, a null allele, few loci",
                 cohortOptions(40, 50, 50, 300, 5),
                 {}};
    c.options.sibs = 2;
    c.options.error = 0.02;
    c.options.unsampledMothers = 0.3;
    c.options.unsampledSibs = 0.5;
    c.options.nulls = {0.15};
    c.parameters.unsampledMothers = 0.3;
    c.parameters.relativeMothers = 0.4;
    c.parameters.nulls = {0.15};
    cases.push_back(c);
  }
  return cases;
}

// A case's tables searched both ways.
struct Searched {
  std::string label;
  bool barBinds = false;
  std::unique_ptr<Read> read;
  std::unique_ptr<ParentageModel> model;
  std::vector<BestRow> pruned;
  std::vector<BestRow> everyone;
};

Searched searchBothWays(std::string label, bool barBinds, const std::string& parents,
                        const std::string& sons, const ModelParameters& parameters) {
  Searched s{std::move(label), barBinds, std::make_unique<Read>(parents, sons), nullptr, {}, {}};
  s.model = std::make_unique<ParentageModel>(s.read->loci(), parameters);
  s.pruned = bestAssignments(s.read->cohort, *s.model, nullptr, 3);
  s.everyone = bestAssignments(s.read->cohort, *s.model, nullptr, 3, SearchMode::everyone);
  return s;
}

// searchCases() searched both ways, once for the tests that compare the two (scoring every
// pair is the slow part).
const std::vector<Searched>& searchedCases() {
  static const std::vector<Searched> searched = [] {
    std::vector<Searched> all;
    for (const SearchCase& c : searchCases()) {
      const CohortText text = cohortText(c.options);
      all.push_back(searchBothWays(c.label, c.barBinds, text.parents, text.sons, c.parameters));
    }
    return all;
  }();
  return searched;
}

class BestSearch : public MissingCodeTest {};

// The pair bar's promise, against every hypothesis scored and kept: each posterior and either
// parent's marginal within 1e-6, the same answer with the same lod, and the same best.tsv on
// any number of threads.
TEST_F(BestSearch, PrunedPosteriorsAreWithinAMillionthOfEveryPairScored) {
  for (const Searched& c : searchedCases()) {
    SCOPED_TRACE(c.label);
    const std::vector<BestRow>& pruned = c.pruned;
    const std::vector<BestRow>& everyone = c.everyone;
    ASSERT_EQ(pruned.size(), everyone.size());
    double worst = 0;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < pruned.size(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      const BestRow& p = pruned[i];
      const BestRow& e = everyone[i];
      ASSERT_EQ(std::pair(p.mother, p.father), std::pair(e.mother, e.father));
      EXPECT_EQ(p.lod, e.lod);
      EXPECT_EQ(p.motherVsRelative, e.motherVsRelative);
      EXPECT_EQ(p.fatherVsRelative, e.fatherVsRelative);
      EXPECT_EQ(p.loci, e.loci);
      EXPECT_EQ(p.offsets, e.offsets);
      for (const double error : {p.posterior - e.posterior, p.motherPosterior - e.motherPosterior,
                                 p.fatherPosterior - e.fatherPosterior}) {
        if (std::fabs(error) > worst) {
          worst = std::fabs(error);
          worstAt = i + 1;
        }
      }
    }
    EXPECT_LE(worst, 1e-6) << "offspring " << worstAt;
    if (c.barBinds) {
      // Else the cohort could not tell a bar set too high from the right one; the bar itself is
      // held to its allowance in pairBoundTest.
      EXPECT_GT(worst, 5e-9);
    }
    const std::string table = tableOf(pruned);
    EXPECT_EQ(tableOf(bestAssignments(c.read->cohort, *c.model, nullptr, 1)), table);
    EXPECT_EQ(tableOf(bestAssignments(c.read->cohort, *c.model, nullptr, 8)), table);
  }
}

// Every pruning keeps each pair at or above the bar: of all the pairs, none scoring at least the
// lowest the pruned search kept is missing from it (the posteriors' check above cannot see a
// pair dropped near the bar, which weighs less than 1e-6).
TEST_F(BestSearch, PrunedSearchKeepsEveryPairAboveTheLowestItKept) {
  std::size_t compared = 0;
  for (const Searched& c : searchedCases()) {
    SCOPED_TRACE(c.label);
    const Cohort& cohort = c.read->cohort;
    const LocusTables tables(cohort, *c.model);
    ExplanationSearch pruned(cohort, *c.model, tables, nullptr, SearchMode::pruned);
    ExplanationSearch everyone(cohort, *c.model, tables, nullptr, SearchMode::everyone);
    for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      std::set<std::pair<std::uint32_t, std::uint32_t>> kept;
      double lowest = INFINITY;
      for (const Hypothesis& h : pruned.explain(i).hypotheses) {
        if (h.mother == NOT_SAMPLED || h.father == NOT_SAMPLED) continue;
        kept.insert({h.mother, h.father});
        lowest = std::min(lowest, h.score);
      }
      for (const Hypothesis& h : everyone.explain(i).hypotheses) {
        if (h.mother == NOT_SAMPLED || h.father == NOT_SAMPLED || h.score < lowest) continue;
        EXPECT_TRUE(kept.count({h.mother, h.father}) == 1)
            << "pair " << h.mother << ", " << h.father << " at " << h.score;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 0u);
}

// An offspring typed at no locus keeps every pair, an ordinary one a few: after it, a search
// holds room for a few hypotheses per candidate again, not for the outlier's all.
TEST_F(BestSearch, BuffersShrinkBackAfterAnOutlierOffspring) {
  SimulationOptions options = cohortOptions(42, 60, 60, 2, 8);
  options.error = 0.01;
  CohortText text = cohortText(options);
  std::string untyped;
  for (int k = 0; k < 8; ++k) untyped += k == 0 ? "-99 -99" : " -99 -99";
  const Read read(text.parents, untyped + "\n" + text.sons.substr(text.sons.find('\n') + 1));
  const ParentageModel model(read.loci(), {});
  const LocusTables tables(read.cohort, model);
  ExplanationSearch search(read.cohort, model, tables, nullptr, SearchMode::pruned);
  ASSERT_EQ(search.explain(0).hypotheses.size(), 1 + 120 + 60 * 60u);
  const std::size_t outlier = search.heldHypotheses();
  ASSERT_LT(search.explain(1).hypotheses.size(), 2 * 121u);
  EXPECT_LE(search.heldHypotheses(), 2 * 4 * 121u);
  EXPECT_LT(search.heldHypotheses(), outlier / 4);
}

// The pruned search cannot see the rivals it left out, all of them at least its reach below the
// best: its delta is the runner-up's when that lies nearer, else the reach, which is at least
// ln 10^6. So it never claims more than every hypothesis scored shows, and says all it knows.
TEST_F(BestSearch, DeltaIsTheRunnerUpsUpToTheSearchReach) {
  std::vector<const Searched*> cases;
  for (const Searched& c : searchedCases()) cases.push_back(&c);
  // The quick start's tables, where for a few offspring the cap is what the delta says.
  const Searched example = searchBothWays(
      "the example's tables", false, readFile(std::string(PARENTAGE_EXAMPLES) + "/parents.PAR"),
      readFile(std::string(PARENTAGE_EXAMPLES) + "/sons.PRO"), {});
  cases.push_back(&example);
  // And one built for it: forty loci at which mother 1 and father 2001 give the offspring both
  // its alleles, and mother 2, her double but for four loci that need a misread off the ladder.
  // Her pair with 2001 falls under the bar (16.5 below the best) yet stands nearer than any
  // single parent (19.4): without the cap the delta would say 19.4.
  std::string rivalParents;
  std::string rivalSon;
  for (const int mother : {1, 2}) {
    for (int k = 0; k < 40; ++k) rivalParents += (mother == 2 && k < 4 ? "141 110 " : "100 110 ");
    rivalParents += std::to_string(mother) + "\n";
  }
  for (int k = 0; k < 40; ++k) {
    rivalParents += "120 130 ";
    rivalSon += k == 0 ? "100 120" : " 100 120";
  }
  rivalParents += "2001\n";
  const Searched rival =
      searchBothWays("a rival pair under the bar", false, rivalParents, rivalSon + "\n", {});
  cases.push_back(&rival);
  std::size_t capped = 0;
  for (const Searched* c : cases) {
    SCOPED_TRACE(c->label);
    for (std::size_t i = 0; i < c->pruned.size(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      ASSERT_TRUE(c->pruned[i].delta && c->everyone[i].delta);
      const double kept = *c->pruned[i].delta;
      const double all = *c->everyone[i].delta;
      EXPECT_LE(kept, all + 1e-9);
      EXPECT_GE(kept, std::min(all, LEFT_OUT) - 1e-9);
      capped += kept < all - 1e-9;
    }
  }
  // Else no offspring here could show a delta that claims more than the search saw.
  EXPECT_GT(capped, 0u);
}

// A locus needs a misread where its offset is above 0, and a null where the null path explains
// it best, which no offset shows: without nulls the two counts agree, with nulls some rows differ.
TEST_F(BestSearch, MismatchesCountTheLociThatNeedAMisreadOrANull) {
  for (const Searched& c : searchedCases()) {
    SCOPED_TRACE(c.label);
    const bool nulls = [&] {
      for (std::size_t k = 0; k < c.model->lociCount(); ++k) {
        if (c.model->nullFrequency(k) > 0) return true;
      }
      return false;
    }();
    std::size_t byNull = 0;
    for (std::size_t i = 0; i < c.pruned.size(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      const BestRow& row = c.pruned[i];
      ASSERT_TRUE(row.mismatches);
      EXPECT_EQ(row.mismatches, c.everyone[i].mismatches);
      EXPECT_LE(*row.mismatches, row.loci);
      const auto misreads = static_cast<int>(
          std::count_if(row.offsets.begin(), row.offsets.end(), [](int o) { return o > 0; }));
      if (nulls) {
        EXPECT_GE(*row.mismatches, misreads);
        byNull += *row.mismatches > misreads;
      } else {
        EXPECT_EQ(*row.mismatches, misreads);
      }
    }
    if (nulls) {
      EXPECT_GT(byNull, 0u);
    }
  }
}

TEST_F(BestSearch, PosteriorsAreTheModelsOverEveryExplanation) {
  // Two mothers, two fathers, two loci; offspring 1 is mother 1 and father 2001's, offspring 2
  // matches mother 2 alone, offspring 3 nobody, offspring 4 is untyped at the first locus.
  const std::string parents =
      "100 102 200 204 1\n104 106 202 202 2\n"
      "102 108 204 206 2001\n100 104 200 202 2002\n";
  const std::string sons = "100 108 200 206\n104 110 202 210\n110 112 210 212\n-99 -99 204 200\n";
  const Read read(parents, sons);
  ModelParameters parameters;
  parameters.error = 0.02;
  parameters.unsampledMothers = 0.3;
  parameters.unsampledFathers = 0.2;
  const ParentageModel model(read.loci(), parameters);
  const std::vector<BestRow> best = bestAssignments(read.cohort, model, nullptr, 1);
  ASSERT_EQ(best.size(), 4u);

  std::vector<IndexedGenotype> genotypes;
  for (const Progenitor& p : read.cohort.parents) genotypes.push_back(model.indexed(p.genotype()));
  const int ids[4] = {1, 2, 2001, 2002};
  for (std::size_t i = 0; i < best.size(); ++i) {
    SCOPED_TRACE("offspring " + std::to_string(i + 1));
    Punto genotype;
    read.cohort.sonGenotype(i, genotype);
    const IndexedGenotype son = model.indexed(genotype);
    // Every explanation by brute force: mother index 2 and father index 4 stand for none.
    struct Explanation {
      int mother, father;
      double score, lod;
    };
    std::vector<Explanation> all;
    for (int m = 0; m <= 2; ++m) {
      for (int f = 2; f <= 4; ++f) {
        const IndexedGenotype* mother = m < 2 ? &genotypes[static_cast<std::size_t>(m)] : nullptr;
        const IndexedGenotype* father = f < 4 ? &genotypes[static_cast<std::size_t>(f)] : nullptr;
        const double lod = model.lod(son, mother, father);
        all.push_back({m < 2 ? ids[m] : 0, f < 4 ? ids[f] : 0,
                       model.logPrior(mother != nullptr, father != nullptr, 2, 2) + lod, lod});
      }
    }
    std::vector<double> scores;
    for (const Explanation& e : all) scores.push_back(e.score);
    const std::vector<double> posteriors = posteriorsOf(scores);
    std::size_t top = 0;
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (all[j].score > all[top].score) top = j;
    }
    EXPECT_EQ(best[i].mother, all[top].mother);
    EXPECT_EQ(best[i].father, all[top].father);
    // Pairs beyond the search's reach are left out, which the posteriors may feel below 1e-6.
    EXPECT_NEAR(best[i].posterior, posteriors[top], 1e-6);
    EXPECT_NEAR(best[i].lod, all[top].lod, 1e-9);
    double second = -1e300;
    std::size_t secondAt = top;
    double motherShare = 0;
    double fatherShare = 0;
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (j != top && all[j].score > second) {
        second = all[j].score;
        secondAt = j;
      }
      if (all[top].mother != 0 && all[j].mother == all[top].mother) motherShare += posteriors[j];
      if (all[top].father != 0 && all[j].father == all[top].father) fatherShare += posteriors[j];
    }
    ASSERT_TRUE(best[i].delta);
    EXPECT_NEAR(*best[i].delta, all[top].score - second, 1e-9);
    EXPECT_EQ(std::pair(best[i].runnerUpMother, best[i].runnerUpFather),
              std::pair(all[secondAt].mother, all[secondAt].father));
    ASSERT_TRUE(best[i].runnerUpPosterior);
    EXPECT_NEAR(*best[i].runnerUpPosterior, posteriors[secondAt], 1e-6);
    EXPECT_NEAR(best[i].motherPosterior, motherShare, 1e-6);
    EXPECT_NEAR(best[i].fatherPosterior, fatherShare, 1e-6);
  }
  EXPECT_EQ(best[0].mother, 1);
  EXPECT_EQ(best[0].father, 2001);
  EXPECT_EQ(best[0].offsets, (std::vector<int>{0, 0}));
  EXPECT_EQ(best[1].mother, 2);
  EXPECT_EQ(best[1].father, 0);
  EXPECT_EQ(best[2].mother, 0);
  EXPECT_EQ(best[2].father, 0);
  EXPECT_TRUE(best[2].offsets.empty());
  EXPECT_EQ(best[2].loci, 2);
  EXPECT_EQ(best[3].offsets[0], -1);
}

// A radius limits what a row may name, not what competes: the posteriors stay over every
// explanation. A row names the likeliest explanation within the radius; where that is not the
// likeliest of all, the row says so, names the likeliest as its runner-up and gets no level.
TEST_F(BestSearch, WithARadiusARowNamesOnlyFamOutsTriosAndTheirCandidates) {
  SimulationOptions options = cohortOptions(41, 40, 40, 300, 8);
  options.error = 0.02;
  const Read read(cohortText(options));
  const ModelParameters parameters;
  const ParentageModel model(read.loci(), parameters);
  const std::vector<BestRow> free = bestAssignments(read.cohort, model, nullptr, 3);
  for (const int radius : {0, 2}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    const Classification classes = classifyCohort(read.cohort, radius, 2);
    const Trios trios = findTrios(read.cohort, classes, 2);
    const Restriction restriction{&classes, &trios};
    const std::vector<BestRow> best = bestAssignments(read.cohort, model, &restriction, 3);
    std::size_t outside = 0;
    for (std::size_t i = 0; i < best.size(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      std::set<std::pair<int, int>> allowed = {{0, 0}};
      for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
        allowed.insert({read.cohort.parents[trios.pairs[t].mother].id,
                        read.cohort.parents[trios.pairs[t].father].id});
      }
      for (std::size_t c = classes.start[i]; c < classes.start[i + 1]; ++c) {
        const std::uint32_t p = classes.list[c].parent;
        const int id = read.cohort.parents[p].id;
        allowed.insert(p < read.cohort.mothers ? std::pair{id, 0} : std::pair{0, id});
      }
      EXPECT_TRUE(allowed.count({best[i].mother, best[i].father}) == 1);
      ASSERT_TRUE(best[i].trios);
      EXPECT_EQ(*best[i].trios, trios.start[i + 1] - trios.start[i]);
      const bool likeliestWithin = allowed.count({free[i].mother, free[i].father}) == 1;
      EXPECT_EQ(best[i].outsideRadius, !likeliestWithin);
      if (likeliestWithin) {
        // The same explanation over the same rivals: the same row.
        EXPECT_EQ(std::pair(best[i].mother, best[i].father),
                  std::pair(free[i].mother, free[i].father));
        EXPECT_NEAR(best[i].posterior, free[i].posterior, 1e-12);
        continue;
      }
      ++outside;
      // The likeliest is the runner-up, at its posterior over every explanation, and the row's
      // delta is the log odds against it.
      EXPECT_EQ(std::pair(best[i].runnerUpMother, best[i].runnerUpFather),
                std::pair(free[i].mother, free[i].father));
      ASSERT_TRUE(best[i].runnerUpPosterior);
      EXPECT_NEAR(*best[i].runnerUpPosterior, free[i].posterior, 1e-12);
      EXPECT_LE(best[i].posterior, *best[i].runnerUpPosterior);
      ASSERT_TRUE(best[i].delta);
      EXPECT_LE(*best[i].delta, 0);
      BestRow sure = best[i];
      sure.posterior = 1;
      EXPECT_EQ(confidenceOf(sure, Thresholds{}), "");
    }
    // At radius 0 a single misread keeps the true trio out: some likeliest explanations lie
    // outside.
    if (radius == 0) {
      EXPECT_GT(outside, 0u);
    }
  }
}

// Candidates in full-sib families, a third of the fathers unsampled and each of them a sib of
// candidates. Without relatives in the hypotheses an absent father's sib passes for him: strict
// rows that name a father break the strict promise (95% exact). With them a candidate must beat
// its own relative, and the sibs that still pass are few (a sib that shares both of the father's
// alleles at most loci looks like him under any model).
TEST_F(BestSearch, ASibOfAnUnsampledFatherIsRarelyNamedStrict) {
  SimulationOptions options = cohortOptions(61, 60, 60, 600, 12);
  options.sibs = 4;
  options.error = 0.01;
  options.unsampledFathers = 0.3;
  options.unsampledSibs = 1;
  const CohortText text = cohortText(options);
  const Read read(text);
  std::vector<int> trueFather;
  std::istringstream truth(text.truth);
  std::string line;
  std::getline(truth, line);  // the header
  // offspring, mother, father first; the columns after them say nothing here.
  while (std::getline(truth, line)) {
    std::istringstream fields(line);
    int offspring = 0;
    int mother = 0;
    int father = 0;
    if (fields >> offspring >> mother >> father) trueFather.push_back(father);
  }
  ASSERT_EQ(trueFather.size(), 600u);
  // Of the strict rows that name a father, the share whose father is not sampled at all.
  const auto sibsNamed = [&](const ModelOptions& given) {
    const Estimate estimate = estimateParameters(read.cohort, read.loci(), given, 4);
    const ParentageModel model(unreadFrequencies(read.loci(), estimate.parameters),
                               estimate.parameters);
    const std::vector<BestRow> rows = bestAssignments(read.cohort, model, nullptr, 4);
    double named = 0;
    double wrong = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].father == 0 || rows[i].posterior < STRICT_SHARE) continue;
      ++named;
      wrong += trueFather[i] == 0;
    }
    return named == 0 ? 1.0 : wrong / named;
  };
  ModelOptions withoutRelatives;
  withoutRelatives.relativeMothers = 0;
  withoutRelatives.relativeFathers = 0;
  EXPECT_GT(sibsNamed(withoutRelatives), 1 - STRICT_SHARE);
  EXPECT_LT(sibsNamed({}), 0.02);
}

// The estimate against what the simulator did: the realised error rate within 10% (the error
// rate the old EM came to was 20-45% low at E = 0.05 with half unsampled and at 80% unsampled,
// where a read that says nothing was counted as misreads), the shares within 0.03, and the tail's
// gross share near the truth.
// One instance a cohort, so that the cohorts run side by side under ctest.
struct EstimateCase {
  double error, mothers, fathers, gross;
};
void PrintTo(const EstimateCase& c, std::ostream* out) {
  *out << "error " << c.error << ", unsampled " << c.mothers << " / " << c.fathers << ", gross "
       << c.gross;
}
// Test names take letters and digits alone: error 0.002, unsampled 0.1 / 0.3, no gross ->
// E2permil_U10_30_Gross0.
std::string caseName(const ::testing::TestParamInfo<EstimateCase>& info) {
  const EstimateCase& c = info.param;
  const auto percent = [](double x) { return static_cast<int>(x * 100 + 0.5); };
  std::ostringstream name;
  name << "E" << static_cast<int>(c.error * 1000 + 0.5) << "permil_U" << percent(c.mothers) << "_"
       << percent(c.fathers) << "_Gross" << percent(c.gross);
  return name.str();
}
class TheEstimate : public MissingCodeTest, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(TheEstimate, LandsNearTheTruth) {
  const EstimateCase& c = GetParam();
  SimulationOptions options = cohortOptions(51, 200, 200, 2000, 10);
  options.allelesMin = 8;
  options.allelesMax = 15;
  options.error = c.error;
  options.gross = c.gross;
  options.missing = 0.01;
  options.unsampledMothers = c.mothers;
  options.unsampledFathers = c.fathers;
  const CohortText text = cohortText(options);
  const double realised =
      static_cast<double>(text.typing.misreads) / static_cast<double>(text.typing.reads);
  const Read read(text);
  const Estimate estimate = estimateParameters(read.cohort, read.loci(), {}, 4);
  EXPECT_TRUE(estimate.converged);
  EXPECT_NEAR(estimate.parameters.error, realised, 0.1 * realised);
  EXPECT_NEAR(estimate.parameters.unsampledMothers, c.mothers, 0.03);
  EXPECT_NEAR(estimate.parameters.unsampledFathers, c.fathers, 0.03);
  EXPECT_NEAR(1 - estimate.parameters.shiftShare, c.gross, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Cohorts, TheEstimate,
    ::testing::Values(EstimateCase{0.002, 0.1, 0.1, 0}, EstimateCase{0.01, 0.0, 0.0, 0},
                      EstimateCase{0.02, 0.1, 0.3, 0}, EstimateCase{0.05, 0.5, 0.5, 0},
                      EstimateCase{0.01, 0.8, 0.8, 0}, EstimateCase{0.02, 0.1, 0.1, 0.3},
                      EstimateCase{0.005, 0.1, 0.3, 0}),
    caseName);

TEST_F(BestSearch, GivenSettingsStayAsGiven) {
  // A share that is given stays as given, and only the rest move.
  const Read read(cohortText(cohortOptions(52, 60, 60, 400, 8)));
  ModelOptions given;
  given.error = 0.05;
  given.unsampledFathers = 0.5;
  const Estimate estimate = estimateParameters(read.cohort, read.loci(), given, 2);
  EXPECT_EQ(estimate.parameters.error, 0.05);
  EXPECT_EQ(estimate.parameters.unsampledFathers, 0.5);
  EXPECT_NEAR(estimate.parameters.unsampledMothers, 0.1, 0.05);
}

// The README's sheets: three offspring typed at two loci carry too few reads to say much of the
// error rate, and the prior on it keeps it near its start where the likelihood alone took 0.25.
TEST_F(BestSearch, AFewOffspringKeepAPlausibleErrorRate) {
  const Read read("150 154 210 214 1\n150 -99 212 216 2\n154 156 210 212 2000\n",
                  "150 154 212 216\n154 156 210 214\n150 150 212 214\n");
  ASSERT_EQ(read.cohort.sonCount(), 3u);
  const Estimate estimate = estimateParameters(read.cohort, read.loci(), {}, 2);
  EXPECT_GT(estimate.parameters.error, 0.002);
  EXPECT_LT(estimate.parameters.error, 0.05);
}

}  // namespace
