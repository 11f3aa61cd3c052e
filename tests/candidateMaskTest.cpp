// Candidates by group: the mask's cells and its refusals, and the search under a mask against a
// run on the allowed candidates alone, pruned and exhaustive, with and without a radius. Adults of
// unknown sex and several generations: the pairs and candidates the individuals rule out.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "cohortRead.h"
#include "formats/ids.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/trios.h"
#include "simulate/cohortText.h"
#include "simulate/simulation.h"
#include "stats/bestTrio.h"
#include "stats/candidateMask.h"
#include "support.h"

using namespace support;

namespace {

TEST(CandidateMask, GroupCellsReadSeveralGroupsAndAny) {
  const struct {
    const char* cell;
    std::vector<std::string> groups;
  } cases[] = {{"north", {"north"}},
               {"north;south", {"north", "south"}},
               {" north ; south ", {"north", "south"}},
               {"", {}},
               {"*", {}},
               {"north;*", {}},
               {"north;;", {"north"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    EXPECT_EQ(groupCell(c.cell), c.groups);
  }
}

TEST(CandidateMask, AllowsOnlyCandidatesSharingAGroup) {
  const std::variant<CandidateMask, Problem> made =
      groupMask({{"a", "b", "a;b", "*"}, {"a", "b", "", "b;c"}}, {"O1", "O2", "O3", "O4"});
  ASSERT_TRUE(std::holds_alternative<CandidateMask>(made));
  const CandidateMask& mask = std::get<CandidateMask>(made);
  const bool expected[4][4] = {{true, false, true, true},
                               {false, true, true, true},
                               {true, true, true, true},
                               {false, true, true, true}};
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t p = 0; p < 4; ++p) {
      EXPECT_EQ(mask.allows(i, p), expected[i][p]) << "offspring " << i << ", parent " << p;
    }
  }
}

TEST(CandidateMask, AGroupNoCandidateIsInAndTooManyGroupsAreRefused) {
  const std::variant<CandidateMask, Problem> unmatched =
      groupMask({{"north", "north"}, {"north", "sout"}}, {"O1", "O2"});
  ASSERT_TRUE(std::holds_alternative<Problem>(unmatched));
  EXPECT_EQ(std::get<Problem>(unmatched).text,
            "offspring O2 is in group 'sout', which no candidate is in; correct the group, or "
            "give it * for any");
  GroupCells many;
  for (std::size_t g = 0; g <= MAX_GROUPS; ++g) many.parents.push_back(std::to_string(g));
  const std::variant<CandidateMask, Problem> tooMany = groupMask(many, {});
  ASSERT_TRUE(std::holds_alternative<Problem>(tooMany));
  EXPECT_NE(std::get<Problem>(tooMany).text.find("more than 64 groups"), std::string::npos);
}

// A cohort of two sites as simulate writes it, with the mask of its groups and each site's
// tables alone.
struct Sites {
  CohortText text;
  std::unique_ptr<Read> whole;
  CandidateMask mask;
  std::vector<int> siteOfSon;  // by offspring
  std::vector<std::unique_ptr<Read>> site;
};

Sites twoSites() {
  SimulationOptions options = cohortOptions(29, 40, 40, 160, 6);
  options.sites = 2;
  Sites s;
  s.text = simulateText(options);
  s.whole = std::make_unique<Read>(s.text.parents, s.text.sons);
  const IdNames names(parseIds(s.text.ids, "ids.tsv"));
  GroupCells cells;
  const Cohort& cohort = s.whole->cohort;
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
    cells.parents.push_back(
        names.group(p < cohort.mothers ? Role::mother : Role::father, cohort.parents[p].id));
  }
  for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
    cells.sons.push_back(names.group(Role::offspring, static_cast<int>(i) + 1));
    s.siteOfSon.push_back(cells.sons.back() == "site1" ? 0 : 1);
  }
  s.mask = std::get<CandidateMask>(groupMask(cells, std::vector<std::string>(cells.sons.size())));
  // Each site's rows, in their order.
  for (int site = 0; site < 2; ++site) {
    std::string parents;
    std::string sons;
    std::istringstream p(s.text.parents);
    for (std::string line; std::getline(p, line);) {
      if (line.empty() || line[0] == '#') continue;
      const int id = std::stoi(line.substr(line.rfind(' ') + 1));
      if (parentSite(id, 2) == site) parents.append(line).push_back('\n');
    }
    std::istringstream o(s.text.sons);
    int n = 0;
    for (std::string line; std::getline(o, line);) {
      if (line.empty() || line[0] == '#') continue;
      if (offspringSite(++n, 2) == site) sons.append(line).push_back('\n');
    }
    s.site.push_back(std::make_unique<Read>(parents, sons));
  }
  return s;
}

class MaskedSearch : public MissingCodeTest {};

// The mask leaves each offspring its own site's candidates, and counts only those in its prior:
// the rows are a run on that site's tables alone under the same model, both by the pruned search
// and by the exhaustive one.
TEST_F(MaskedSearch, MatchesARunOnEachSiteAloneBothWays) {
  const Sites s = twoSites();
  const Cohort& whole = s.whole->cohort;
  ModelParameters parameters;
  parameters.error = 0.02;
  parameters.unsampledMothers = 0.1;
  parameters.unsampledFathers = 0.1;
  const ParentageModel model(
      tableLoci(s.whole->parents->rows, s.whole->sons->rows, whole.nLoci, {}), parameters);
  const Restriction masked{nullptr, nullptr, &s.mask};
  const std::vector<BestRow> pruned = bestAssignments(whole, model, &masked, 3);
  const std::vector<BestRow> everyone =
      bestAssignments(whole, model, &masked, 3, SearchMode::everyone);
  std::vector<std::vector<BestRow>> alone;
  for (const auto& site : s.site) alone.push_back(bestAssignments(site->cohort, model, nullptr, 3));
  std::size_t at[2] = {0, 0};
  std::size_t named = 0;
  for (std::size_t i = 0; i < pruned.size(); ++i) {
    SCOPED_TRACE("offspring " + std::to_string(i + 1));
    const int site = s.siteOfSon[i];
    const BestRow& a = alone[static_cast<std::size_t>(site)][at[site]++];
    for (const BestRow* row : {&pruned[i], &everyone[i]}) {
      ASSERT_EQ(std::pair(row->mother, row->father), std::pair(a.mother, a.father));
      EXPECT_NEAR(row->posterior, a.posterior, 1e-6);
      EXPECT_NEAR(row->lod, a.lod, 1e-9);
      for (const int parent : {row->mother, row->father}) {
        if (parent != 0) {
          EXPECT_EQ(parentSite(parent, 2), site);
        }
      }
    }
    named += pruned[i].mother != 0;
  }
  EXPECT_GT(named, pruned.size() / 2);  // the cohort names parents, so the check has teeth
}

// Exclusion first leaves out, besides the trios the radius rules out, every candidate of another
// site, from the single parents as from the pairs and from the trios counted.
TEST_F(MaskedSearch, AtARadiusNamesNoCandidateOfAnotherGroup) {
  const Sites s = twoSites();
  const Cohort& whole = s.whole->cohort;
  const ParentageModel model(
      tableLoci(s.whole->parents->rows, s.whole->sons->rows, whole.nLoci, {}), ModelParameters{});
  const Classification classes = classifyCohort(whole, 2, 2);
  const Trios trios = findTrios(whole, classes, 2);
  const Restriction plain{&classes, &trios};
  const Restriction masked{&classes, &trios, &s.mask};
  std::size_t across = 0;
  const std::vector<BestRow> unmasked = bestAssignments(whole, model, &plain, 2);
  const std::vector<BestRow> rows = bestAssignments(whole, model, &masked, 2);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Its trios column counts the trios of its own group alone.
    std::size_t own = 0;
    for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
      own += s.mask.allows(i, trios.pairs[t].mother) && s.mask.allows(i, trios.pairs[t].father);
    }
    EXPECT_EQ(rows[i].trios, own) << "offspring " << i + 1;
    for (const auto& [row, count] : {std::pair{&rows[i], false}, std::pair{&unmasked[i], true}}) {
      for (const int parent : {row->mother, row->father}) {
        if (parent == 0 || parentSite(parent, 2) == s.siteOfSon[i]) continue;
        if (count) {
          ++across;
        } else {
          ADD_FAILURE() << "offspring " << i + 1 << " names parent " << parent;
        }
      }
    }
  }
  EXPECT_GT(across, 0U);  // without the mask some row does cross: the cohort can show the fault
}

// Rows 0-1 mothers, 2-4 fathers: adult A is mother row 0 and father row 2, B mother row 1 and
// father row 3; father row 4 is a male. Offspring 0 is A itself, 1 is no candidate.
TEST(CandidateMask, IndividualsRuleOutOneAdultTwiceItselfAndTheYoung) {
  IndividualCells cells;
  cells.parents = {"A", "B", "A", "B", "C"};
  cells.sons = {"A", "O"};
  cells.mothers = 2;
  CandidateMask mask;
  ASSERT_TRUE(addIndividuals(mask, cells));
  const struct {
    std::size_t mother;
    std::size_t father;
    bool allowed;
  } pairs[] = {{0, 2, false},                // A with A
               {1, 3, false}, {0, 3, true},  // A and B, in the one order
               {1, 2, false},                // B and A: the same pair the other way round
               {0, 4, true},  {1, 4, true}};
  for (const auto& p : pairs) {
    EXPECT_EQ(mask.allowsPair(p.mother, p.father), p.allowed) << p.mother << " with " << p.father;
  }
  cells.selfing = true;
  CandidateMask selfing;
  ASSERT_TRUE(addIndividuals(selfing, cells));
  EXPECT_TRUE(selfing.allowsPair(0, 2));
  EXPECT_FALSE(selfing.allowsPair(1, 2));
  // Offspring A is neither of its own rows' offspring; offspring O may take anyone.
  for (std::size_t p = 0; p < 5; ++p) {
    EXPECT_EQ(mask.allows(0, p), p != 0 && p != 2) << "parent row " << p;
    EXPECT_TRUE(mask.allows(1, p));
  }
  // Born A 2010, B 2012, C unknown; offspring A 2010, O 2013: at --min-age 2, B is too young.
  constexpr int NONE = CandidateMask::NO_YEAR;
  cells.parentBorn = {2010, 2012, 2010, 2012, NONE};
  cells.sonBorn = {2010, 2013};
  cells.minAge = 2;
  CandidateMask aged;
  ASSERT_TRUE(addIndividuals(aged, cells));
  const bool allowedForO[5] = {true, false, true, false, true};
  for (std::size_t p = 0; p < 5; ++p) EXPECT_EQ(aged.allows(1, p), allowedForO[p]) << p;
  // Names that are each one individual once, and no years: nothing to rule out.
  IndividualCells plain;
  plain.parents = {"A", "B", "C"};
  plain.sons = {"O"};
  plain.mothers = 1;
  CandidateMask untouched;
  EXPECT_FALSE(addIndividuals(untouched, plain));
  EXPECT_TRUE(untouched.otherSide.empty() && untouched.sonAsParent.empty());
}

// A cohort with a third of its adults of unknown sex, as simulate writes it, the mask its ids.tsv
// gives, and the names of its parent rows.
struct Unsexed {
  CohortText text;
  std::unique_ptr<Read> read;
  std::vector<std::string> parentNames;
  IndividualCells cells;
};

Unsexed unsexedCohort(const std::string& extraSons = "") {
  SimulationOptions options = cohortOptions(31, 30, 30, 120, 8);
  options.unsexed = 1.0 / 3;
  Unsexed u;
  u.text = simulateText(options);
  u.read = std::make_unique<Read>(u.text.parents, u.text.sons + extraSons);
  const IdNames names(parseIds(u.text.ids, "ids.tsv"));
  const Cohort& cohort = u.read->cohort;
  u.cells.mothers = cohort.mothers;
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
    u.parentNames.push_back(
        *names.find(p < cohort.mothers ? Role::mother : Role::father, cohort.parents[p].id));
  }
  u.cells.parents = u.parentNames;
  u.cells.sons.assign(cohort.sonCount(), "");
  return u;
}

// The search under the mask never names one adult as both parents, in either walk, and both walks
// agree; the first of the unknown adults, selfed, is named as both parents with selfing alone.
TEST_F(MaskedSearch, NamesAnAdultOfUnknownSexAsBothParentsOnlyWithSelfing) {
  // The first adult written twice: its alleles drawn against themselves, the first copy of each
  // locus from the first allele, the second from the second, so the offspring is the adult's own
  // genotype at heterozygous loci and a homozygote of it elsewhere.
  const Unsexed probe = unsexedCohort();
  std::size_t self = 0;
  std::vector<int> selfMother;
  for (std::size_t p = 0; p < probe.read->cohort.mothers; ++p) {
    bool twice = false;
    for (std::size_t q = probe.read->cohort.mothers; q < probe.parentNames.size(); ++q) {
      twice = twice || probe.parentNames[q] == probe.parentNames[p];
    }
    if (twice) {
      self = p;
      selfMother = probe.read->parents->rows[p];
      break;
    }
  }
  ASSERT_FALSE(selfMother.empty());
  std::string selfed;
  const std::size_t loci = probe.read->cohort.nLoci;
  for (std::size_t k = 0; k < loci; ++k) {
    const int a = selfMother[2 * k];
    const int b = selfMother[2 * k + 1];
    const int allele = k % 2 == 0 ? a : b;  // a homozygote of either allele, by turns
    if (k > 0) selfed += ' ';
    selfed += std::to_string(allele);
    selfed += ' ';
    selfed += std::to_string(allele);
  }
  Unsexed u = unsexedCohort(selfed + "\n");
  u.cells.sons.push_back("");
  const Cohort& cohort = u.read->cohort;
  ModelParameters parameters;
  parameters.error = 0.02;
  parameters.unsampledMothers = 0.1;
  parameters.unsampledFathers = 0.1;
  const ParentageModel model(u.read->loci(), parameters);
  const auto name = [&](int id) {
    for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
      if (cohort.parents[p].id == id) return u.parentNames[p];
    }
    return std::string();
  };
  for (const bool selfing : {false, true}) {
    SCOPED_TRACE(selfing ? "selfing" : "no selfing");
    u.cells.selfing = selfing;
    CandidateMask mask;
    ASSERT_TRUE(addIndividuals(mask, u.cells));
    const Restriction masked{nullptr, nullptr, &mask};
    const std::vector<BestRow> pruned = bestAssignments(cohort, model, &masked, 3);
    const std::vector<BestRow> everyone =
        bestAssignments(cohort, model, &masked, 3, SearchMode::everyone);
    for (std::size_t i = 0; i < pruned.size(); ++i) {
      SCOPED_TRACE("offspring " + std::to_string(i + 1));
      ASSERT_EQ(std::pair(pruned[i].mother, pruned[i].father),
                std::pair(everyone[i].mother, everyone[i].father));
      EXPECT_NEAR(pruned[i].posterior, everyone[i].posterior, 1e-6);
      const bool both = pruned[i].mother != 0 && pruned[i].father != 0 &&
                        name(pruned[i].mother) == name(pruned[i].father);
      const bool selfedRow = i + 1 == pruned.size();
      EXPECT_EQ(both, selfing && selfedRow);
    }
    if (selfing) {
      EXPECT_EQ(name(pruned.back().mother), u.parentNames[self]);
    }
  }
}

}  // namespace
