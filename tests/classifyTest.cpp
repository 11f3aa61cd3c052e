#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assign/classify.h"
#include "input/data.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "support.h"

using namespace support;

namespace {

class ClassifyTest : public MissingCodeTest {};

Data table(const std::string& text) {
  std::istringstream in(text);
  return Data(in, MISSING_VALUE, std::string(COMMENT_MARKER));
}

std::vector<Son> classify(const std::string& parentsText, const std::string& sonsText, int radius) {
  Data parents = table(parentsText);
  Data sons = table(sonsText);
  std::vector<Son> out;
  fillSpheres(parents, sons, out, radius);
  return out;
}

// Every field a candidate copy carries, so that one comparison shows which one differs.
std::string describe(const Progenitor& p) {
  std::ostringstream text;
  text << "id " << p.id << (p.included ? " in" : "") << (p.semiIncluded ? " semi" : "")
       << (p.totalMatch ? " total" : "") << (p.assigned ? " assigned" : "")
       << (p.reservedFlag ? " reserved" : "") << (p.hasMissing ? " missing" : "") << " spread "
       << p.spread << " radius " << p.radius().first << "," << p.radius().second << " ["
       << genotypeText(p.genotype()) << "]";
  return text.str();
}

std::vector<std::string> describe(const std::vector<Progenitor>& list) {
  std::vector<std::string> lines;
  for (const Progenitor& p : list) lines.push_back(describe(p));
  return lines;
}

std::vector<int> ids(const std::vector<Progenitor>& list) {
  std::vector<int> result;
  for (const Progenitor& p : list) result.push_back(p.id);
  return result;
}

TEST_F(ClassifyTest, WorkedExampleRadiusEight) {
  const std::string parents =
      "120 130 204 210 12\n122 126 202 206 15\n124 124 200 200 2001\n130 134 210 214 2005\n";
  Data parentTable = table(parents);
  Data sonTable = table("120 124 200 204\n300 300 400 400\n");
  std::vector<Son> out;
  fillSpheres(parentTable, sonTable, out, 8);
  EXPECT_EQ(parentTable.nLoci, 2);
  EXPECT_EQ(sonTable.nLoci, 2);
  ASSERT_EQ(out.size(), 2u);

  const Son& first = out[0];
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(first.radius().first, 8);
  EXPECT_EQ(first.radius().second, 8);
  EXPECT_EQ(genotypeText(first.genotype()), "120,124 200,204 ");
  EXPECT_EQ(describe(first.mIncluded),
            std::vector<std::string>{"id 12 in total spread 16 radius 0,0 [120,130 204,210 ]"});
  EXPECT_EQ(describe(first.mSemiIncluded),
            std::vector<std::string>{"id 15 semi spread 8 radius 0,0 [122,126 202,206 ]"});
  EXPECT_EQ(describe(first.pIncluded),
            std::vector<std::string>{"id 2001 in total spread 0 radius 0,0 [124,124 200,200 ]"});
  EXPECT_TRUE(first.pSemiIncluded.empty());

  EXPECT_EQ(out[1].id, 2);
  EXPECT_TRUE(out[1].isEmpty());
}

TEST_F(ClassifyTest, WorkedExampleRadiusTwo) {
  const std::vector<Son> out = classify(
      "120 130 204 210 12\n122 126 202 206 15\n124 124 200 200 2001\n130 134 210 214 2005\n",
      "120 124 200 204\n300 300 400 400\n", 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0].mIncluded.empty());
  EXPECT_TRUE(out[0].pIncluded.empty());
  EXPECT_EQ(describe(out[0].mSemiIncluded),
            std::vector<std::string>{"id 12 semi total spread 16 radius 0,0 [120,130 204,210 ]"});
  EXPECT_EQ(describe(out[0].pSemiIncluded),
            std::vector<std::string>{"id 2001 semi total spread 0 radius 0,0 [124,124 200,200 ]"});
  EXPECT_TRUE(out[1].isEmpty());
}

// A copy's flags belong to one offspring: the same parent is inside for one and half for another.
TEST_F(ClassifyTest, SameParentKeepsSeparateFlagsPerOffspring) {
  const std::vector<Son> out = classify("120 124 1001\n", "120 124\n120 130\n121 127\n", 4);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(describe(out[0].mIncluded),
            std::vector<std::string>{"id 1001 in total spread 4 radius 0,0 [120,124 ]"});
  EXPECT_EQ(describe(out[1].mSemiIncluded),
            std::vector<std::string>{"id 1001 semi total spread 4 radius 0,0 [120,124 ]"});
  EXPECT_EQ(describe(out[2].mSemiIncluded),
            std::vector<std::string>{"id 1001 semi spread 4 radius 0,0 [120,124 ]"});
  EXPECT_TRUE(out[1].mIncluded.empty());
  EXPECT_TRUE(out[2].mIncluded.empty());
}

// The mother count reads the last column of the first row's width; the identifier is column
// 2*nLoci. With an extra column the two differ, and the lists follow the count, not the ids.
TEST_F(ClassifyTest, SplitsByPositionNotByIdentifier) {
  const std::vector<Son> out =
      classify("120 124 3001 5\n120 124 2500 7\n120 124 1500 2600\n", "120 124\n", 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(ids(out[0].mIncluded), (std::vector<int>{3001, 2500}));
  EXPECT_EQ(ids(out[0].pIncluded), std::vector<int>{1500});
}

TEST_F(ClassifyTest, AllMothersOrNoMothers) {
  const std::string sons = "120 124\n130 130\n";
  const std::vector<Son> mothersOnly = classify("120 124 11\n130 130 12\n", sons, 0);
  const std::vector<Son> fathersOnly = classify("120 124 2011\n130 130 2012\n", sons, 0);
  ASSERT_EQ(mothersOnly.size(), 2u);
  ASSERT_EQ(fathersOnly.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mothersOnly[i].mIncluded.size(), 1u);
    EXPECT_TRUE(mothersOnly[i].pIncluded.empty());
    EXPECT_TRUE(mothersOnly[i].pSemiIncluded.empty());
    EXPECT_EQ(fathersOnly[i].pIncluded.size(), 1u);
    EXPECT_TRUE(fathersOnly[i].mIncluded.empty());
    EXPECT_TRUE(fathersOnly[i].mSemiIncluded.empty());
  }
}

TEST_F(ClassifyTest, NegativeRadiusLeavesEveryListEmpty) {
  // The all-missing parent and the identical one would be inside at any radius from 0.
  const std::vector<Son> out =
      classify("-99 -99 11\n120 124 12\n120 124 2001\n", "120 124\n-99 -99\n", -1);
  ASSERT_EQ(out.size(), 2u);
  for (const Son& s : out) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.radius().first, -1);
    EXPECT_EQ(s.radius().second, -1);
  }
  EXPECT_EQ(out[0].id, 1);
  EXPECT_EQ(out[1].id, 2);
}

TEST_F(ClassifyTest, MissingFlagsComeFromEachOwnRow) {
  const std::vector<Son> out = classify(
      "# a comment line is not a row\n-99 -99 -99 -99 11\n120 124 200 204 12\n"
      "120 124 -99 204 2001\n",
      "120 124 200 204\n500 500 -99 600\n700 700 800 800\n", 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FALSE(out[0].hasMissing);
  EXPECT_TRUE(out[1].hasMissing);
  EXPECT_FALSE(out[2].hasMissing);
  // The parent missing everywhere is inside every sphere, radius 0 included.
  for (const Son& s : out) {
    SCOPED_TRACE(s.id);
    ASSERT_FALSE(s.mIncluded.empty());
    EXPECT_EQ(s.mIncluded.front().id, 11);
    EXPECT_TRUE(s.mIncluded.front().hasMissing);
    EXPECT_TRUE(s.mIncluded.front().totalMatch);
  }
  EXPECT_EQ(ids(out[0].mIncluded), (std::vector<int>{11, 12}));
  EXPECT_FALSE(out[0].mIncluded[1].hasMissing);
  ASSERT_EQ(ids(out[0].pIncluded), std::vector<int>{2001});
  EXPECT_TRUE(out[0].pIncluded[0].hasMissing);
}

struct StopCase {
  std::string name;
  std::string parents;
  std::string sons;
  std::string message;
};

TEST_F(ClassifyTest, InputChecksStopInOrder) {
  const std::string emptyParents = "EMPTY PARENTS FILE\n";
  const std::string emptySons = "EMPTY SONS FILE\n";
  const std::string sonColumns = "WRONG NUMBER OF COLUMNS IN SONS FILE\n";
  const std::string parentColumns = "WRONG NUMBER OF COLUMNS IN PARENTS FILE\n";
  const std::string invalidId = "INVALID IDENTIFIER IN PARENTS FILE\n";
  const std::string mothersFirst = "MOTHERS MUST BE LISTED BEFORE FATHERS IN PARENTS FILE\n";
  const std::string goodParents = "120 124 11\n120 124 2001\n";
  const std::vector<StopCase> cases = {
      {"empty parents", "", "120 124\n", emptyParents},
      {"comments only in parents", "# none\n\n", "120 124\n", emptyParents},
      {"empty parents and empty sons", "", "", emptyParents},
      {"empty parents and odd sons", "", "120 124 130\n", emptyParents},
      {"empty sons", goodParents, "", emptySons},
      {"empty sons and short parents row", "120 11\n", "", emptySons},
      {"odd first sons row", goodParents, "120 124 130\n120 124\n", sonColumns},
      {"odd first sons row after a comment", goodParents, "# header\n120 124 130\n", sonColumns},
      {"later sons row short", "120 124 200 204 11\n", "120 124 200 204\n120 124 200\n",
       sonColumns},
      {"odd sons and short parents row", "120 11\n", "120 124 130\n", sonColumns},
      {"short sons row and mothers after fathers", "120 124 2001\n120 124 11\n",
       "120 124 200 204\n120\n", sonColumns},
      {"parents row shorter than 2*nLoci+1", "120 124 200 204\n", "120 124 200 204\n",
       parentColumns},
      {"later parents row shorter than 2*nLoci+1", "120 124 200 204 11\n120 124 200 2001\n",
       "120 124 200 204\n", parentColumns},
      {"parents row shorter than the first", "120 124 11 5\n120 124 12\n", "120 124\n",
       parentColumns},
      {"short parents row and invalid identifier", "120 -5 11\n120 124\n", "120 124\n",
       parentColumns},
      {"invalid identifier", "120 124 11\n120 124 -3\n", "120 124\n", invalidId},
      {"invalid allele carried into the identifier", "120 124 11\n120 -5 2001\n", "120 124\n",
       invalidId},
      {"invalid identifier and mothers after fathers", "120 124 2001\n120 124 -3\n", "120 124\n",
       invalidId},
      {"mother after a father", "120 124 11\n120 124 2001\n120 124 12\n", "120 124\n",
       mothersFirst},
      {"mother row decided by the last column", "120 124 11 2500\n120 124 2001 5\n", "120 124\n",
       mothersFirst},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Data parents = table(c.parents);
    Data sons = table(c.sons);
    std::vector<Son> out(1);
    out[0].id = 99;
    const Outcome outcome = capture([&] { fillSpheres(parents, sons, out, 2); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.console, c.message);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].id, 99);
  }
}

// Inputs next to the checks that must pass them.
TEST_F(ClassifyTest, InputsThatPassTheChecks) {
  const std::vector<StopCase> cases = {
      {"later sons row longer", "120 124 11\n", "120 124\n120 124 130\n", ""},
      {"parents rows all one column wider", "120 124 11 5\n120 124 2001 2500\n", "120 124\n", ""},
      {"later parents row longer", "120 124 11\n120 124 2001 7\n", "120 124\n", ""},
      {"missing code as identifier counts as a mother", "120 124 -99\n120 124 2001\n", "120 124\n",
       ""},
      {"invalid allele before the identifier", "-5 124 200 204 11\n", "120 124 200 204\n", ""},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    Data parents = table(c.parents);
    Data sons = table(c.sons);
    std::vector<Son> out;
    const Outcome outcome = capture([&] { fillSpheres(parents, sons, out, 2); });
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(outcome.console, "");
    EXPECT_EQ(out.size(), sons.rows.size());
  }
}

TEST_F(ClassifyTest, AppendsWithoutClearing) {
  std::vector<Son> out(1);
  out[0].id = 99;
  Data parents = table("120 124 11\n");
  Data sons = table("120 124\n130 132\n");
  fillSpheres(parents, sons, out, 0);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].id, 99);
  EXPECT_EQ(out[1].id, 1);
  EXPECT_EQ(out[2].id, 2);
}

// Random tables, compared with the plain sphere tests on every pair. The classification takes
// other roads (a bitset filter for small radii, a distance that stops early), so the lists must
// come out the same on all of them.

constexpr int INVALID_TOKEN = -7;

struct RandomTables {
  std::string parentsText;
  std::string sonsText;
  std::vector<std::vector<int>> parentRows;  // as the reader should store them
  std::vector<std::vector<int>> sonRows;
  std::size_t mothers = 0;
};

class TableMaker {
 public:
  explicit TableMaker(unsigned seed) : random_(seed) {}

  RandomTables make(std::size_t parents, std::size_t sons, std::size_t nLoci) {
    RandomTables t;
    for (std::size_t i = 0; i < sons; ++i) {
      std::vector<int> alleles(2 * nLoci);
      for (int& a : alleles) a = anyAllele();
      keepInvalidInLocus(alleles);
      t.sonRows.push_back(alleles);
    }
    t.mothers = pick(0, static_cast<int>(parents));
    // Few changed loci per parent, so that the sums land around the radii under test.
    const double change = std::min(0.5, 3.0 / static_cast<double>(nLoci));
    for (std::size_t j = 0; j < parents; ++j) {
      std::vector<int> alleles(2 * nLoci);
      if (chance(0.15)) {
        for (int& a : alleles) a = anyAllele();
        keepInvalidInLocus(alleles);
      } else {
        alleles = t.sonRows[static_cast<std::size_t>(pick(0, static_cast<int>(sons) - 1))];
        for (std::size_t k = 0; k < nLoci; ++k) {
          if (chance(0.5)) std::swap(alleles[2 * k], alleles[2 * k + 1]);
          if (!chance(change)) continue;
          // Moving both alleles a little shifts the first sum; moving one mostly the second.
          const int kind = pick(0, 9);
          const bool both = kind < 6;
          const std::size_t one = 2 * k + static_cast<std::size_t>(pick(0, 1));
          for (std::size_t c = 2 * k; c < 2 * k + 2; ++c) {
            if (!both && c != one) continue;
            int& a = alleles[c];
            const bool onLadder = a >= 100 && a <= 400;
            a = kind < 8 && onLadder ? a + pick(-4, 4) : anyAllele();
          }
        }
        keepInvalidInLocus(alleles);
      }
      const int id = j < t.mothers ? static_cast<int>(j) + 1 : 2000 + static_cast<int>(j);
      alleles.push_back(id);
      t.parentRows.push_back(alleles);
    }
    t.sonsText = render(t.sonRows, t.sonRows.empty() ? 0 : t.sonRows[0].size());
    t.parentsText = render(t.parentRows, 2 * nLoci);
    return t;
  }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }

  int anyAllele() {
    const int kind = pick(0, 99);
    if (kind < 70) return 100 + 2 * pick(0, 100);
    if (kind < 80) return MISSING_VALUE;
    if (kind < 90) return 100 + 2 * pick(0, 100) + pick(1, 3);  // off the ladder
    if (kind < 95) return INVALID_ALLELE;
    return kind < 98 ? 2147483647 : 1;
  }

  // The reader makes the value after an invalid one invalid as well. Invalid loci are made whole,
  // so that the carry never reaches the next locus and swapped alleles read back the same.
  static void keepInvalidInLocus(std::vector<int>& alleles) {
    for (std::size_t c = 0; c + 1 < alleles.size(); c += 2) {
      if (alleles[c] == INVALID_ALLELE || alleles[c + 1] == INVALID_ALLELE) {
        alleles[c] = alleles[c + 1] = INVALID_ALLELE;
      }
    }
  }

  // Writes the rows as text; an invalid value is written as a negative token, which also turns
  // the next value into INVALID_ALLELE, so that value is made invalid in the rows as well. Only
  // values before column `limit` may be invalid, which keeps identifiers valid.
  std::string render(std::vector<std::vector<int>>& rows, std::size_t limit) {
    std::string text;
    for (std::vector<int>& row : rows) {
      for (std::size_t c = 0; c < row.size(); ++c) {
        if (row[c] == INVALID_ALLELE && (c + 1 >= limit)) row[c] = 100 + 2 * pick(0, 100);
        if (row[c] == INVALID_ALLELE && c + 1 < row.size()) {
          text += std::to_string(INVALID_TOKEN) + " 150 ";
          row[c + 1] = INVALID_ALLELE;
          ++c;
          continue;
        }
        text +=
            (row[c] == INVALID_ALLELE ? std::to_string(INVALID_TOKEN) : std::to_string(row[c])) +
            " ";
      }
      text += "\n";
    }
    return text;
  }

  std::mt19937 random_;
};

Punto genotypeOfRow(const std::vector<int>& row, std::size_t nLoci) {
  Punto p(nLoci);
  for (std::size_t k = 0; k < nLoci; ++k) p[k] = Par{row[2 * k], row[2 * k + 1]};
  return p;
}

bool holdsMissing(const std::vector<int>& row) {
  for (int v : row) {
    if (v == MISSING_VALUE) return true;
  }
  return false;
}

// Every parent, in row order, through Sphere::inSphere and then Sphere::semiInSphere.
Son referenceSon(const RandomTables& t, std::size_t i, int radius) {
  const std::size_t nLoci = t.sonRows[0].size() / 2;
  Son son(genotypeOfRow(t.sonRows[i], nLoci));
  son.id = static_cast<int>(i) + 1;
  son.hasMissing = holdsMissing(t.sonRows[i]);
  son.sphere.radius = Par{radius, radius};
  for (std::size_t j = 0; j < t.parentRows.size(); ++j) {
    Progenitor p(genotypeOfRow(t.parentRows[j], nLoci), t.parentRows[j][2 * nLoci]);
    p.hasMissing = holdsMissing(t.parentRows[j]);
    const bool mother = j < t.mothers;
    bool exact = false;
    if (son.sphere.inSphere(p.genotype())) {
      p.included = true;
      p.totalMatch = true;
      (mother ? son.mIncluded : son.pIncluded).push_back(p);
    } else if (son.sphere.semiInSphere(p.genotype(), exact)) {
      p.semiIncluded = true;
      p.totalMatch = exact;
      (mother ? son.mSemiIncluded : son.pSemiIncluded).push_back(p);
    }
  }
  return son;
}

TEST_F(ClassifyTest, AgreesWithThePlainSphereTests) {
  struct Shape {
    std::size_t parents;
    std::size_t sons;
    std::size_t nLoci;
  };
  const std::vector<Shape> shapes = {{1, 6, 3},    {63, 10, 70}, {64, 10, 1}, {65, 10, 65},
                                     {130, 8, 10}, {64, 8, 64},  {130, 6, 2}, {7, 12, 20}};
  const std::vector<int> radii = {-1, 0, 1, 2, 4, 8, 9, 16, 17, 40};
  TableMaker maker(20240611u);
  std::size_t listed = 0;
  std::size_t half = 0;
  for (const Shape& shape : shapes) {
    const RandomTables t = maker.make(shape.parents, shape.sons, shape.nLoci);
    for (int radius : radii) {
      SCOPED_TRACE(std::to_string(shape.parents) + " parents, " + std::to_string(shape.nLoci) +
                   " loci, radius " + std::to_string(radius));
      Data parents = table(t.parentsText);
      Data sons = table(t.sonsText);
      ASSERT_EQ(parents.rows, t.parentRows);
      ASSERT_EQ(sons.rows, t.sonRows);
      std::vector<Son> out;
      fillSpheres(parents, sons, out, radius);
      ASSERT_EQ(out.size(), t.sonRows.size());
      for (std::size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE("son " + std::to_string(i + 1));
        const Son expected = referenceSon(t, i, radius);
        EXPECT_EQ(out[i].id, expected.id);
        EXPECT_EQ(out[i].hasMissing, expected.hasMissing);
        EXPECT_EQ(out[i].radius().first, radius);
        EXPECT_EQ(out[i].radius().second, radius);
        EXPECT_EQ(genotypeText(out[i].genotype()), genotypeText(expected.genotype()));
        EXPECT_EQ(describe(out[i].mIncluded), describe(expected.mIncluded));
        EXPECT_EQ(describe(out[i].mSemiIncluded), describe(expected.mSemiIncluded));
        EXPECT_EQ(describe(out[i].pIncluded), describe(expected.pIncluded));
        EXPECT_EQ(describe(out[i].pSemiIncluded), describe(expected.pSemiIncluded));
        listed += expected.mIncluded.size() + expected.pIncluded.size() +
                  expected.mSemiIncluded.size() + expected.pSemiIncluded.size();
        half += expected.mSemiIncluded.size() + expected.pSemiIncluded.size();
      }
    }
  }
  // The tables must reach both lists, or the comparison above proves little.
  EXPECT_GT(half, 0u);
  EXPECT_GT(listed - half, 0u);
}

}  // namespace
