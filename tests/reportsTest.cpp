// The readers of Fam.out, Parent.out and ids.tsv: what the writers produce reads back as the
// records they were made from, and a damaged file names its line.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/inputError.h"
#include "formats/reports.h"
#include "model/family.h"
#include "report/familyReport.h"
#include "report/parentReport.h"
#include "support.h"

using namespace support;

namespace {

const std::string FAM_EXAMPLE =
    "2 sons with assigned family (R =2):\n"
    "\n"
    "SON\t\tMOTHER\tFATHER\n"
    "-----------------------------------------------------------------\n"
    "1\t\t102\t\t2001\n"
    "\t\t101\t\t2001\n"
    "\n"
    "4*\t\t103\t\t2001\n"
    "*\t\t101\t\t2002\n";

const std::string PARENT_EXAMPLE =
    "Radius = 2\n"
    "\n"
    "SONS\t\tMOTHERS\t\t\t\tFATHERS\t\n"
    "-----------------------------------------------------------------\n"
    "\n"
    "1\t\t12(I-TOTAL MATCH)\t\t2001(I-TOTAL MATCH)\n"
    "\t\t15(S-TOTAL MATCH)\t\t2005(NON-TOTAL MATCH)\n"
    "\t\t18(NON-TOTAL MATCH)\t\t\n"
    "-----------------------------------------------------------------\n"
    "\n"
    "3\t\t\t\t\t\t\t2003(I-TOTAL MATCH)\n"
    "\t\t\t\t\t\t\t2007(S-TOTAL MATCH)\n"
    "-----------------------------------------------------------------\n";

std::string trioText(const FamilyTrio& t) {
  return std::to_string(t.offspring) + " " + std::to_string(t.mother) + " " +
         std::to_string(t.father) + (t.missing ? "*" : "") + " @" + std::to_string(t.line);
}

// Leaves out the line number, so a test that cares about it must check the field itself.
std::string candidateText(const Candidate& c) {
  return std::to_string(c.offspring) + " " + std::string(sexName(c.sex)) + " " +
         std::to_string(c.id) + " " + std::string(tagText(c.tag));
}

TEST(FamilyReportReader, ReadsEveryTrioWithItsOffspringAndMark) {
  const FamilyReport report = parseFamilyReport(FAM_EXAMPLE, "Fam.out");
  ASSERT_TRUE(report.radius.has_value());
  EXPECT_EQ(*report.radius, 2);
  std::vector<std::string> trios;
  for (const FamilyTrio& t : report.trios) trios.push_back(trioText(t));
  // The last row holds a star but no number, so its 4 is carried over from the row before, past
  // the first trio of that offspring.
  EXPECT_EQ(trios, (std::vector<std::string>{"1 102 2001 @5", "1 101 2001 @6", "4 103 2001* @8",
                                             "4 101 2002* @9"}));
}

TEST(FamilyReportReader, ReadsTheReportWithoutTrios) {
  const FamilyReport report = parseFamilyReport(
      "0 No sons with assigned family!\n\nSON\t\tMOTHER\tFATHER\n"
      "-----------------------------------------------------------------\n",
      "Fam.out");
  // The first line of a report without trios states no radius, and the reader must leave it unset
  // rather than give 0.
  EXPECT_FALSE(report.radius.has_value());
  EXPECT_TRUE(report.trios.empty());
}

TEST(FamilyReportReader, NamesTheLineThatDoesNotParse) {
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  };
  const std::string head = FAM_EXAMPLE.substr(0, FAM_EXAMPLE.find("1\t\t102"));
  // A cut at a line end leaves only whole rows, and just the count in the first line can reveal
  // it: without the block of offspring 4 the rows show 1 of 2. A cut inside a line is recognised
  // by the absent last line feed, even where the remaining digits still parse.
  const Case cases[] = {
      {"empty file", "", "Fam.out:1: empty: not a Fam.out report"},
      {"another report", PARENT_EXAMPLE,
       "Fam.out:1: expected \"<n> sons with assigned family (R =<radius>):\" or \"0 No sons with "
       "assigned family!\": not a Fam.out report"},
      {"header cut off", FAM_EXAMPLE.substr(0, FAM_EXAMPLE.find("SON")),
       "Fam.out:3: the report ends inside its header"},
      {"first trio without offspring", head + "\t\t102\t\t2001\n",
       "Fam.out:5: the first trio has no offspring number"},
      {"offspring number below 1", head + "-1\t\t102\t\t2001\n",
       "Fam.out:5: the offspring number must be 1 or more"},
      {"one tab only", head + "1\t102\t\t2001\n",
       "Fam.out:5: expected offspring, mother and father separated by two tabs"},
      {"text for a father", head + "1\t\t102\t\tx\n",
       "Fam.out:5: the mother and father must be whole numbers"},
      {"rows cut off", FAM_EXAMPLE.substr(0, FAM_EXAMPLE.find("4*")),
       "Fam.out:1: the first line counts 2 offspring with a trio, the rows show 1"},
      {"spreadsheet line ends", head + "1\t\t102\t\t2001\r\n",
       "Fam.out:5: the mother and father must be whole numbers"},
      // Cut inside the last father: "20" still reads as a father.
      {"last row cut short", FAM_EXAMPLE.substr(0, FAM_EXAMPLE.size() - 3),
       "Fam.out:9: the report ends inside a line (cut short; run parentage again)"},
      {"cut before the last line feed", FAM_EXAMPLE.substr(0, FAM_EXAMPLE.size() - 1),
       "Fam.out:9: the report ends inside a line (cut short; run parentage again)"},
      {"cut inside the first row", head + "1\t\t10",
       "Fam.out:5: the report ends inside a line (cut short; run parentage again)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Compares the whole message, so the file name and line number are checked along with the
    // wording.
    EXPECT_EQ(errorOf([&] { parseFamilyReport(c.text, "Fam.out"); }), c.error);
  }
}

TEST(ParentReportReader, ReadsMothersThenFathersOfEachOffspring) {
  const ParentReport report = parseParentReport(PARENT_EXAMPLE, "Parent.out");
  ASSERT_TRUE(report.radius.has_value());
  EXPECT_EQ(*report.radius, 2);
  std::vector<std::string> candidates;
  for (const Candidate& c : report.candidates) candidates.push_back(candidateText(c));
  // The reader turns rows into columns: all mothers of an offspring come first, then its fathers,
  // each from the top down.
  EXPECT_EQ(candidates, (std::vector<std::string>{
                            "1 mother 12 I-TOTAL MATCH", "1 mother 15 S-TOTAL MATCH",
                            "1 mother 18 NON-TOTAL MATCH", "1 father 2001 I-TOTAL MATCH",
                            "1 father 2005 NON-TOTAL MATCH", "3 father 2003 I-TOTAL MATCH",
                            "3 father 2007 S-TOTAL MATCH"}));
  EXPECT_EQ(report.candidates[4].line, 7u);
}

TEST(ParentReportReader, NamesTheLineThatDoesNotParse) {
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  };
  const std::string head = PARENT_EXAMPLE.substr(0, PARENT_EXAMPLE.find("\n1\t\t") + 1);
  // Several texts also lack the closing rule; there the fault in the row must be reported first.
  // Only when every row reads is the absent rule itself the error, named at the last row.
  const Case cases[] = {
      {"another report", FAM_EXAMPLE, "Parent.out:1: expected the report's header line \"\""},
      {"unknown tag", head + "1\t\t12(TOTAL)\t\t\n" + std::string(65, '-') + "\n",
       "Parent.out:6: expected \"<id>(<tag>)\" for a mother after two tabs"},
      {"row before any offspring", head + "\t\t12(I-TOTAL MATCH)\t\t\n",
       "Parent.out:6: a candidate row without its offspring number"},
      {"offspring number 0", head + "0\t\t12(I-TOTAL MATCH)\t\t\n" + std::string(65, '-') + "\n",
       "Parent.out:6: the offspring number must be 1 or more"},
      {"no closing rule", head + "1\t\t12(I-TOTAL MATCH)\t\t\n",
       "Parent.out:6: the last offspring has no closing rule line"},
      {"two offspring in one block",
       head + "1\t\t12(I-TOTAL MATCH)\t\t\n2\t\t12(I-TOTAL MATCH)\t\t\n",
       "Parent.out:7: a new offspring before the rule line"},
      {"bad father entry", head + "1\t\t\t\t\t\t\t2001(I-TOTAL MATCH\n",
       "Parent.out:6: expected \"<id>(<tag>)\" for a father"},
      {"cut before the last line feed", PARENT_EXAMPLE.substr(0, PARENT_EXAMPLE.size() - 1),
       "Parent.out:13: the report ends inside a line (cut short; run parentage again)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(errorOf([&] { parseParentReport(c.text, "Parent.out"); }), c.error);
  }
}

// Random sons and families through the real writers: the readers give back what was written.
TEST(ReportReaders, ReadBackWhatTheWritersWrite) {
  // The fixed seed repeats the same cases on every run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(7);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<Son> sons;
    std::vector<std::string> expectedCandidates;
    std::vector<Family> families;
    std::vector<std::string> expectedTrios;
    const int radius = pick(0, 8);
    // The limit is drawn again before each pass. The first son always passes, since the draw is at
    // least 1, and the sixth is the last possible; son 3 needs a draw of 3 or more.
    for (int s = 1; s <= pick(1, 6); ++s) {
      Son son = support::son(s, {150, 154}, radius);
      son.hasMissing = pick(0, 3) == 0;
      std::vector<std::string> mothers;
      std::vector<std::string> fathers;
      // This order is also the expected order in the report: included before semi-included on each
      // side.
      for (std::vector<Progenitor>* list :
           {&son.mIncluded, &son.mSemiIncluded, &son.pIncluded, &son.pSemiIncluded}) {
        const bool isMother = list == &son.mIncluded || list == &son.mSemiIncluded;
        for (int n = pick(0, 3); n > 0; --n) {
          // Mother ids reach down to -99, so zero and negative numbers must survive the round trip
          // too. Ids may repeat within a list.
          Progenitor p = parent(isMother ? pick(-99, 1999) : pick(2000, 99999), {150, 152});
          p.totalMatch = pick(0, 1) == 1;
          // For an included candidate the list alone decides the tag, whatever totalMatch says;
          // totalMatch only separates S-TOTAL from NON-TOTAL among the semi-included.
          const bool inside = list == &son.mIncluded || list == &son.pIncluded;
          const char* tag =
              inside ? "I-TOTAL MATCH" : (p.totalMatch ? "S-TOTAL MATCH" : "NON-TOTAL MATCH");
          (isMother ? mothers : fathers)
              .push_back(std::to_string(s) + (isMother ? " mother " : " father ") +
                         std::to_string(p.id) + " " + tag);
          list->push_back(p);
        }
      }
      // A son whose four lists are all empty adds nothing here, so the reader must return no
      // candidate for him.
      expectedCandidates.insert(expectedCandidates.end(), mothers.begin(), mothers.end());
      expectedCandidates.insert(expectedCandidates.end(), fathers.begin(), fathers.end());
      for (int n = pick(0, 3); n > 0; --n) {
        Family f{son, parent(pick(2000, 2100), {1, 2}), parent(pick(1, 1999), {1, 2})};
        f.mother.assigned = f.father.assigned = true;
        f.mother.hasMissing = pick(0, 4) == 0;
        // One missing mark on either the son or the mother is enough for the star. A son with
        // missing data therefore stars all his trios, while a mother stars only her own.
        const bool missing = son.hasMissing || f.mother.hasMissing;
        expectedTrios.push_back(std::to_string(s) + " " + std::to_string(f.mother.id) + " " +
                                std::to_string(f.father.id) + (missing ? "*" : ""));
        families.push_back(f);
      }
      sons.push_back(son);
    }
    std::ostringstream parentText;
    writeParents(parentText, sons);
    std::ostringstream famText;
    writeFamilyTable(famText, families);

    const ParentReport parents = parseParentReport(parentText.str(), "Parent.out");
    std::vector<std::string> candidates;
    for (const Candidate& c : parents.candidates) candidates.push_back(candidateText(c));
    EXPECT_EQ(candidates, expectedCandidates) << parentText.str();
    // An unset radius compares unequal to any number, so this also fails when the reader finds
    // none. Radius 0 is among the values drawn.
    EXPECT_EQ(parents.radius, radius);

    const FamilyReport fam = parseFamilyReport(famText.str(), "Fam.out");
    std::vector<std::string> trios;
    for (const FamilyTrio& t : fam.trios) {
      const std::string text = trioText(t);
      // The expected strings are built without knowing where the writer puts each row, so the line
      // part is dropped before comparing.
      trios.push_back(text.substr(0, text.find(" @")));
    }
    EXPECT_EQ(trios, expectedTrios) << famText.str();
  }
}

}  // namespace
