/*
 * Checks that a family record holds its own copies of a mother and a father and picks between them
 * by an exact text key. Each test stores parents through setParent, then reads the public fields
 * or isAssigned to see which side was reached.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/family.h"
#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

TEST(FamilyRecord, SetParentMatchesTheKeyInFull) {
  const Progenitor given = parent(1001, {120, 124});
  const std::vector<std::tuple<const char*, bool, bool>> cases = {
      {"madre", true, false},   {"padre", false, true},   {"Madre", false, false},
      {"madre ", false, false}, {"PADRE", false, false},  {"", false, false},
      {"mad", false, false},    {"padres", false, false},
  };
  for (const auto& [key, setsMother, setsFather] : cases) {
    SCOPED_TRACE(std::string("key '") + key + "'");
    // A fresh record for each key, since a reused one would still hold the parent an earlier key
    // had set. A side not set shows id 0 and an empty genotype.
    Family family;
    family.setParent(key, given);
    EXPECT_EQ(family.mother.id, setsMother ? 1001 : 0);
    EXPECT_EQ(family.mother.genotype().size(), setsMother ? 1u : 0u);
    EXPECT_EQ(family.father.id, setsFather ? 1001 : 0);
    EXPECT_EQ(family.father.genotype().size(), setsFather ? 1u : 0u);
  }
}

TEST(FamilyRecord, HoldsCopiesOfTheParents) {
  Progenitor mother = parent(1001, {120, 124});
  Progenitor father = parent(2001, {130, 134});
  mother.totalMatch = true;
  Family family;
  family.son = son(1, {120, 130});
  family.setParent(MADRE, mother);
  family.setParent(PADRE, father);
  EXPECT_TRUE(family.mother.totalMatch);
  EXPECT_EQ(family.mother.spread, 4);

  // Changes to the originals after setParent must not show in the family, as they would through a
  // stored reference.
  mother.assigned = true;
  father.assigned = true;
  mother.sphere.center[0].first = 1;
  EXPECT_FALSE(family.isAssigned("madre"));
  EXPECT_FALSE(family.isAssigned("padre"));
  EXPECT_EQ(family.mother.genotype()[0].first, 120);

  // A copied family must share nothing with its source either, down to the genotypes and the son's
  // lists.
  Family copy = family;
  copy.mother.assigned = true;
  copy.son.mIncluded.push_back(mother);
  copy.father.sphere.center[0].second = 1;
  EXPECT_FALSE(family.isAssigned("madre"));
  EXPECT_TRUE(family.son.isEmpty());
  EXPECT_EQ(family.father.genotype()[0].second, 134);
}

TEST(FamilyRecord, IsAssignedReadsTheParentOfTheKey) {
  Family family;
  Progenitor marked = parent(1001, {120, 124});
  marked.assigned = true;
  family.setParent("madre", marked);
  family.setParent("padre", parent(2001, {130, 134}));
  const std::vector<std::pair<const char*, bool>> cases = {
      {"madre", true}, {"padre", false}, {"Madre", false}, {"madre ", false}, {"", false}};
  for (const auto& [key, expected] : cases) {
    SCOPED_TRACE(std::string("key '") + key + "'");
    EXPECT_EQ(family.isAssigned(key), expected);
  }

  // isAssigned must follow the flags as they stand at the call. Only now is the father marked, so
  // only now would a wrong key that fell back to him be noticed.
  family.mother.assigned = false;
  family.father.assigned = true;
  EXPECT_FALSE(family.isAssigned("madre"));
  EXPECT_TRUE(family.isAssigned("padre"));
  EXPECT_FALSE(family.isAssigned("Padre"));
}

}  // namespace
