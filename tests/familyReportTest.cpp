/*
 * Pins the text of two reports on assigned families: the table of trios and the listing of their
 * genotypes. Most tests build Family records by hand, render both reports into strings with one
 * call and compare them with literal text, so spacing, marks and skipped trios are all exact. Two
 * tests then go through the function that puts the genotype report in the working directory. The
 * last starts from a generated cohort, runs classification and trio search, and compares the
 * reports written on several threads with those of one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "driver/reportInputs.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/family.h"
#include "model/individuo.h"
#include "model/trios.h"
#include "report/familyReport.h"
#include "report/parentReport.h"
#include "report/reportFormat.h"
#include "report/text.h"
#include "simulate/cohortText.h"
#include "support.h"

using namespace support;

namespace {

// Taken from the report's own constant, so the helpers follow a change to it; the byte-for-byte
// test spells the line out and would not.
const std::string RULE(RULE_LINE);
const std::string FAM_COLUMNS = "SON\t\tMOTHER\tFATHER\n";

// A trio as the mating search builds it: both parents carry `assigned`.
Family trio(const Son& offspring, Progenitor mother, Progenitor father) {
  // Both parents are by-value copies, so raising the flag leaves the caller's objects alone. A
  // test that needs an unassigned parent has to lower the flag on the finished Family.
  mother.assigned = true;
  father.assigned = true;
  Family f;
  f.son = offspring;
  f.setParent(MADRE, mother);
  f.setParent(PADRE, father);
  return f;
}

struct FamilyTexts {
  std::string fam;
  std::string genotypes;
};

// Both texts come from a single call, so a test can check that a trio is present in, or absent
// from, the two reports alike.
FamilyTexts familyTexts(const std::vector<Family>& families) {
  std::ostringstream fam;
  std::ostringstream genotypes;
  writeFamilies(fam, genotypes, families);
  return {fam.str(), genotypes.str()};
}

// `count` is the number of distinct offspring with a written trio, not of trios: the three trios
// of threeFamilies count as 2. It does not suit an empty list, whose first line is worded
// differently and names no radius.
std::string famHeader(int count, int radius) {
  return std::to_string(count) + " sons with assigned family (R =" + std::to_string(radius) +
         "):\n\n" + FAM_COLUMNS + RULE + "\n";
}

// Three trios of two offspring, the last father with missing alleles.
std::vector<Family> threeFamilies() {
  // The last argument is the radius that the header shows as "R =2". The two trios of this
  // offspring stand next to each other, as one group in the reports.
  const Son first = son(1, {120, 124, 200, 204}, 2);
  const Son fourth = son(4, {130, 132, 210, 212}, 2);
  // The flag is raised by hand beside the -99 alleles, since the star in the table follows
  // hasMissing: other tests get it with no missing allele at all.
  Progenitor missingFather = parent(2009, {132, 136, -99, -99});
  missingFather.hasMissing = true;
  return {trio(first, parent(12, {120, 122, 200, 202}), parent(2001, {124, 126, 204, 206})),
          trio(first, parent(15, {120, 130, 200, 210}), parent(2005, {124, 124, 204, 208})),
          trio(fourth, parent(21, {130, 130, 210, 214}), missingFather)};
}

TEST(FamilyReport, TwoOffspringOneMarkedMissingByteForByte) {
  const FamilyTexts texts = familyTexts(threeFamilies());
  EXPECT_EQ(texts.fam,
            "2 sons with assigned family (R =2):\n"
            "\n"
            "SON\t\tMOTHER\tFATHER\n"
            "-----------------------------------------------------------------\n"
            "1\t\t12\t\t2001\n"
            "\t\t15\t\t2005\n"
            "\n"
            "4*\t\t21\t\t2009\n");
  EXPECT_EQ(texts.genotypes,
            "\n"
            "OFFSPRING 1   \t120 124 200 204 \n"
            "_____________________________________\n"
            "Mother 12\t\t120 122 200 202 \n"
            "Father 2001\t\t124 126 204 206 \n"
            "\n"
            "Mother 15\t\t120 130 200 210 \n"
            "Father 2005\t\t124 124 204 208 \n"
            "\n"
            "\n"
            "OFFSPRING 4   \t130 132 210 212 \n"
            "_____________________________________\n"
            "Mother 21\t\t130 130 210 214 \n"
            "Father 2009\t\t132 136 -99 -99 \n"
            "\n");
}

// With no trio the table still has its column titles and rule, while the genotype listing has no
// text at all.
TEST(FamilyReport, NoFamilies) {
  const FamilyTexts texts = familyTexts({});
  EXPECT_EQ(texts.fam, "0 No sons with assigned family!\n\n" + FAM_COLUMNS + RULE + "\n");
  EXPECT_EQ(texts.genotypes, "");
}

// The offspring number: an empty line before it in Fam.out only above 1, and a field of four
// in Famgenotypes.out that longer numbers overflow.
TEST(FamilyReport, OffspringNumberLayout) {
  struct Case {
    int id;
    std::string famRows;
    std::string offspringLine;
  };
  // The padding runs from three blanks after 1 to none after 1000, which just fills the field;
  // 123456 is printed whole and pushes the tab along instead of being cut.
  const std::vector<Case> cases = {
      {1, "1\t\t12\t\t2001\n", "\nOFFSPRING 1   \t1 2 \n"},
      {2, "\n2\t\t12\t\t2001\n", "\nOFFSPRING 2   \t1 2 \n"},
      {57, "\n57\t\t12\t\t2001\n", "\nOFFSPRING 57  \t1 2 \n"},
      {999, "\n999\t\t12\t\t2001\n", "\nOFFSPRING 999 \t1 2 \n"},
      {1000, "\n1000\t\t12\t\t2001\n", "\nOFFSPRING 1000\t1 2 \n"},
      {123456, "\n123456\t\t12\t\t2001\n", "\nOFFSPRING 123456\t1 2 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("offspring " + std::to_string(c.id));
    const FamilyTexts texts =
        familyTexts({trio(son(c.id, {1, 2}, 0), parent(12, {3, 4}), parent(2001, {5, 6}))});
    EXPECT_EQ(texts.fam, famHeader(1, 0) + c.famRows);
    // One locus per genotype, so the line under the offspring has 17 + 10 = 27 underscores.
    EXPECT_EQ(texts.genotypes, c.offspringLine + std::string(27, '_') +
                                   "\nMother 12\t\t3 4 \nFather 2001\t\t5 6 \n\n");
  }
}

TEST(FamilyReport, MissingMarkComesFromAnyMember) {
  struct Case {
    const char* name;
    bool son;
    bool mother;
    bool father;
  };
  const std::vector<Case> cases = {
      {"offspring", true, false, false},
      {"mother", false, true, false},
      {"father", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Son offspring = son(3, {1, 2}, 0);
    Progenitor mother = parent(12, {3, 4});
    Progenitor father = parent(2001, {5, 6});
    // No genotype here has a missing allele, so a star can come only from these flags.
    offspring.hasMissing = c.son;
    mother.hasMissing = c.mother;
    father.hasMissing = c.father;
    // A second, clean trio shows whether the mark stays with the offspring or the trio.
    const std::vector<Family> families = {
        trio(offspring, mother, father), trio(offspring, parent(13, {3, 4}), parent(2002, {5, 6}))};
    // The number is not repeated on the second row, so an offspring's own mark stands there as a
    // bare star. A parent's mark stays on the row of its trio, and this row is then unmarked.
    const std::string secondRow = c.son ? "*\t\t13\t\t2002\n" : "\t\t13\t\t2002\n";
    EXPECT_EQ(familyTexts(families).fam, famHeader(1, 0) + "\n3*\t\t12\t\t2001\n" + secondRow);
  }
}

TEST(FamilyReport, LaterTrioOfAnOffspringCarriesItsOwnMark) {
  const Son offspring = son(1, {1, 2}, 0);
  Progenitor father = parent(2002, {5, 6});
  father.hasMissing = true;
  const std::vector<Family> families = {trio(offspring, parent(12, {3, 4}), parent(2001, {5, 6})),
                                        trio(offspring, parent(13, {3, 4}), father)};
  // The mark of the second trio must not reach back to the first row: "1" stays plain and the star
  // opens the next line.
  EXPECT_EQ(familyTexts(families).fam, famHeader(1, 0) + "1\t\t12\t\t2001\n*\t\t13\t\t2002\n");
}

// A trio whose mother or father lacks `assigned` leaves no trace, and the next trio of the same
// offspring is written as that offspring's first.
TEST(FamilyReport, UnassignedTrioIsSkippedInBothFiles) {
  struct Case {
    const char* name;
    bool mother;
    bool father;
  };
  const std::vector<Case> cases = {
      {"mother not assigned", false, true},
      {"father not assigned", true, false},
      {"neither assigned", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Son first = son(1, {1, 2}, 0);
    const Son second = son(2, {7, 8}, 0);
    Family skipped = trio(second, parent(14, {3, 4}), parent(2004, {5, 6}));
    // Lowered after trio() has raised both flags; setting them on the parents beforehand would be
    // overwritten.
    skipped.mother.assigned = c.mother;
    skipped.father.assigned = c.father;
    const std::vector<Family> families = {trio(first, parent(12, {3, 4}), parent(2001, {5, 6})),
                                          skipped,
                                          trio(second, parent(15, {3, 4}), parent(2005, {5, 6}))};
    const FamilyTexts texts = familyTexts(families);
    // The header counts 2, and offspring 2 still gets its blank line and number, though its first
    // trio in the list was dropped. A writer that noted the offspring before testing the flags
    // would leave the number out.
    EXPECT_EQ(texts.fam, famHeader(2, 0) + "1\t\t12\t\t2001\n\n2\t\t15\t\t2005\n");
    const std::string separator(27, '_');
    EXPECT_EQ(texts.genotypes, "\nOFFSPRING 1   \t1 2 \n" + separator +
                                   "\nMother 12\t\t3 4 \nFather 2001\t\t5 6 \n\n"
                                   "\nOFFSPRING 2   \t7 8 \n" +
                                   separator + "\nMother 15\t\t3 4 \nFather 2005\t\t5 6 \n\n");
  }
}

TEST(FamilyReport, SeparatorIsSeventeenPlusTenPerLocusOfTheFirstOffspring) {
  // The expected widths are 17, 27, 37 and 67. The later offspring's three loci would give 47,
  // which equals none of them, so a separator recomputed per offspring would be noticed.
  for (const std::size_t loci : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(std::to_string(loci) + " loci");
    Punto genotype(loci, Par{1, 2});
    Son first(genotype);
    first.id = 1;
    // A later offspring with a different number of loci reuses the first one's separator.
    Son later(Punto(3, Par{1, 2}));
    later.id = 2;
    const std::vector<Family> families = {trio(first, parent(12, {}), parent(2001, {})),
                                          trio(later, parent(13, {}), parent(2002, {}))};
    // The newlines at both ends make the search match a whole line of exactly this length, not a
    // piece of a longer one.
    std::string separatorLine = "\n";
    separatorLine.append(17 + 10 * loci, '_');
    separatorLine += '\n';
    const std::string text = familyTexts(families).genotypes;
    const std::size_t at = text.find(separatorLine);
    ASSERT_NE(at, std::string::npos);
    // Searching on from one character past the first match finds the later offspring's separator.
    EXPECT_NE(text.find(separatorLine, at + 1), std::string::npos);
    EXPECT_EQ(text.find(std::string(18 + 10 * loci, '_')), std::string::npos);
  }
}

TEST(FamilyFiles, WritesGenotypeReportInWorkingDirectory) {
  ScopedTempDir dir;
  // The old content is longer than the new report, so any of it left behind after the write would
  // show in the comparison.
  writeFile("Famgenotypes.out", std::string(5000, 'x'));
  const std::vector<Family> families = threeFamilies();
  const FamilyTexts expected = familyTexts(families);
  std::ostringstream fam;
  // The table goes to the stream passed in, while the genotype report goes to a fixed file name,
  // hence the temporary directory.
  const Outcome outcome = capture([&] { writeFamilieswithGenotypes(fam, families); });
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.console, "");
  EXPECT_EQ(fam.str(), expected.fam);
  EXPECT_EQ(readFile(dir.path() / "Famgenotypes.out"), expected.genotypes);
}

TEST(FamilyFiles, NoFamiliesLeaveAnEmptyGenotypeReport) {
  ScopedTempDir dir;
  writeFile("Famgenotypes.out", "old text\n");
  std::ostringstream fam;
  const Outcome outcome = capture([&] { writeFamilieswithGenotypes(fam, {}); });
  EXPECT_FALSE(outcome.stopped);
  // Asserted first, because file_size throws on a file that does not exist. The size of 0 then
  // shows that the old text was cleared even with nothing to write.
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "Famgenotypes.out"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "Famgenotypes.out"), 0u);
}

class FamilyReportsFromIndices : public MissingCodeTest {};

// The run's Fam.out and Famgenotypes.out, formatted in blocks over threads, have the bytes of one
// thread for every thread count; the cohort spans many blocks of both reports. The record path
// writes through the same writer, so only the thread counts are compared.
TEST_F(FamilyReportsFromIndices, SameBytesForEveryThreadCount) {
  const CohortText text = cohortText(11, 120, 130, 2500, 6);
  Data parents = table(text.parents);
  Data sons = table(text.sons);
  const Cohort cohort = makeCohort(parents, sons, MISSING_VALUE);
  for (int radius : {0, 4, 8}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    // Classification and trio search stay on one thread, so only the report writers vary between
    // the compared runs.
    const Classification classes = classifyCohort(cohort, radius, 1);
    const Trios trios = findTrios(cohort, classes, 1);
    std::vector<int> alleles;
    const FamilyReportInput input = familyReportInput(cohort, radius, trios, alleles);
    std::ostringstream singleFam;
    std::ostringstream singleGenotypes;
    writeFamilyTable(singleFam, input, 1);
    writeGenotypeTable(singleGenotypes, input, 1);
    // Enough text for several blocks of each report.
    if (radius == 8) {
      // Guards the test itself: with few trios a report could fit in one block, and equal bytes
      // would say nothing about joining blocks in order.
      EXPECT_GT(trios.pairs.size(), 5000u);
    }
    for (unsigned threads : {2u, 7u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      std::ostringstream fam;
      std::ostringstream genotypes;
      writeFamilyTable(fam, input, threads);
      writeGenotypeTable(genotypes, input, threads);
      // Comparing inside EXPECT_TRUE keeps a failure from printing two whole reports, as EXPECT_EQ
      // would.
      EXPECT_TRUE(fam.str() == singleFam.str());
      EXPECT_TRUE(genotypes.str() == singleGenotypes.str());
    }
  }
}

}  // namespace
