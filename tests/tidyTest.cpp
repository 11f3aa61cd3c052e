// `tidy`: the reports as tables, through the binary and in process.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "tools/tidy.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// The small cohort run with radius 2 in `dir`.
void runExample(const fs::path& dir) {
  writeFile(dir / "parents.PAR", SMALL_PARENTS);
  writeFile(dir / "sons.PRO", SMALL_SONS);
  // The text passed in is the answer to the radius prompt. A failed ASSERT returns from this
  // helper only, so the calling test still goes on to its own checks.
  ASSERT_EQ(runBinary(dir, "2\n").status, 0);
}

TEST(Tidy, WritesTriosAndCandidatesWithNames) {
  ScopedTempDir dir;
  fs::create_directory("out");
  runExample(dir.path() / "out");
  writeFile("ids.tsv", SMALL_IDS);

  // The path of ids.tsv is taken from the working directory, not from the --dir folder, while both
  // tables are written into that folder beside the reports.
  const ToolRun run = runTools(dir.path(), {"tidy", "--ids", "ids.tsv", "--dir", "out"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Fam.out gives an offspring's number on its first trio only, and the table repeats it on every
  // row. The star of "2*" becomes missing = 1 on that one trio: 2, 103, 2001 has 1, and the next
  // row, 2, 101, 2001, has 0.
  EXPECT_EQ(readFile("out/trios.tsv"),
            "offspring\tmother\tfather\tmissing\toffspring_name\tmother_name\tfather_name\n"
            "1\t102\t2001\t0\tpup-a\tF-2\tM-1\n"
            "1\t101\t2001\t0\tpup-a\tF-1\tM-1\n"
            "1\t101\t2002\t0\tpup-a\tF-1\tM-2\n"
            "2\t103\t2001\t1\tpup-b\tF-3\tM-1\n"
            "2\t101\t2001\t0\tpup-b\tF-1\tM-1\n");
  // Within an offspring the mothers come before the fathers. Sphere and tag are separate columns
  // because one does not give the other: "half" stands beside both NON-TOTAL MATCH and S-TOTAL
  // MATCH.
  EXPECT_EQ(readFile("out/candidates.tsv"),
            "offspring\tsex\tcandidate\tsphere\ttag\toffspring_name\tcandidate_name\n"
            "1\tmother\t101\tinside\tI-TOTAL MATCH\tpup-a\tF-1\n"
            "1\tmother\t102\thalf\tNON-TOTAL MATCH\tpup-a\tF-2\n"
            "1\tfather\t2001\thalf\tS-TOTAL MATCH\tpup-a\tM-1\n"
            "1\tfather\t2002\thalf\tS-TOTAL MATCH\tpup-a\tM-2\n"
            "2\tmother\t101\thalf\tNON-TOTAL MATCH\tpup-b\tF-1\n"
            "2\tmother\t103\thalf\tNON-TOTAL MATCH\tpup-b\tF-3\n"
            "2\tfather\t2001\thalf\tS-TOTAL MATCH\tpup-b\tM-1\n");
}

TEST(Tidy, WithoutNamesWritesTheNumbersOnly) {
  ScopedTempDir dir;
  runExample(dir.path());
  // Default options read the reports from the working directory, which is where runExample has
  // just put them.
  const ToolRun run = runInProcess([] { return runTidy(TidyOptions{}, RunContext{}); });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("trios.tsv"),
            "offspring\tmother\tfather\tmissing\n1\t102\t2001\t0\n1\t101\t2001\t0\n"
            "1\t101\t2002\t0\n2\t103\t2001\t1\n2\t101\t2001\t0\n");
  // The header takes 35 bytes with its line feed, so 40 bytes reach into the first row and show
  // that no name column follows "tag".
  EXPECT_EQ(readFile("candidates.tsv").substr(0, 40),
            "offspring\tsex\tcandidate\tsphere\ttag\n1\tmot");
}

TEST(Tidy, BadInputWritesNothingAndNamesFileAndLine) {
  struct Case {
    const char* label;
    const char* file;  // replaced after the run
    // What the file is overwritten with; an empty text removes the file instead.
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"no Fam.out", "Fam.out", "", "./Fam.out: cannot be read\n"},
      {"damaged Fam.out", "Fam.out",
       "1 sons with assigned family (R =2):\n\nSON\t\tMOTHER\tFATHER\n" + std::string(65, '-') +
           "\n1\t\t102\n",
       "./Fam.out:5: expected offspring, mother and father separated by two tabs\n"},
      // The run's Fam.out without its last three bytes: the last father reads as 20.
      {"Fam.out cut short", "Fam.out",
       "2 sons with assigned family (R =2):\n\nSON\t\tMOTHER\tFATHER\n" + std::string(65, '-') +
           "\n1\t\t102\t\t2001\n\t\t101\t\t2001\n\t\t101\t\t2002\n\n2*\t\t103\t\t2001\n"
           "\t\t101\t\t20",
       "./Fam.out:10: the report ends inside a line (cut short; run parentage again)\n"},
      {"damaged Parent.out", "Parent.out", "Radius = x\n",
       "./Parent.out:1: the radius is not a whole number\n"},
      // The run's Fam.out is of radius 2.
      {"Parent.out of another radius", "Parent.out",
       "Radius = 0\n\nSONS\t\tMOTHERS\t\t\t\tFATHERS\t\n" + std::string(65, '-') + "\n",
       "./Fam.out:1: radius 2, but ./Parent.out has radius 0: the reports come from different "
       "runs; run parentage again\n"},
      {"a parent ids.tsv lacks", "ids.tsv",
       support::idsFor(SMALL_PARENTS, SMALL_SONS, "role\tnumber\tname\nmother\t101\tF-1\n"),
       "./Fam.out:5: offspring 1 is not in ids.tsv; use the ids.tsv that convert wrote with "
       "these tables\n"},
      {"ids.tsv of tables converted in another order", "ids.tsv",
       support::idsFor(SMALL_SONS, SMALL_PARENTS, "role\tnumber\tname\n"),
       "ids.tsv: was written with other tables: ./parents.PAR has fingerprint " +
           fingerprintOf(SMALL_PARENTS) + ", it records " + fingerprintOf(SMALL_SONS) +
           "; use the ids.tsv that convert wrote with ./parents.PAR and ./sons.PRO, or convert "
           "the sheets again\n"},
      {"damaged ids.tsv", "ids.tsv", "role,number,name\n",
       "ids.tsv:1: expected the header \"role<TAB>number<TAB>name\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    // A complete, valid run comes first and one file is then replaced, so the error can come from
    // that file alone.
    runExample(dir.path());
    writeFile("ids.tsv", SMALL_IDS);
    if (c.text.empty()) {
      fs::remove(c.file);
    } else {
      writeFile(c.file, c.text);
    }
    const ToolRun run = runTools(dir.path(), {"tidy", "--ids", "ids.tsv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("parentage-tools tidy: ") + c.error);
    // Neither table may appear even when just one report is bad: with a damaged Parent.out,
    // Fam.out is still intact, yet trios.tsv is not written.
    EXPECT_FALSE(fs::exists("trios.tsv"));
    EXPECT_FALSE(fs::exists("candidates.tsv"));
  }
}

// A stand-in for a full disk on the second table: trios.tsv is not left from another run.
TEST(Tidy, ATableThatCannotBeWrittenLeavesBothAsTheyWere) {
  ScopedTempDir dir;
  runExample(dir.path());
  // The old contents tell a table left alone from one that was replaced or removed. The limit of
  // 150 bytes lies between the two sizes, so the first table fits and the second fails.
  writeFile("trios.tsv", "old\n");
  writeFile("candidates.tsv", "old\n");
  // trios.tsv takes 97 bytes here, candidates.tsv 270.
  const ToolRun run = runTools(dir.path(), {"tidy"}, support::fileSizeLimit(150));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "parentage-tools tidy: ./candidates.tsv: cannot be written\n");
  EXPECT_EQ(readFile("trios.tsv"), "old\n");
  EXPECT_EQ(readFile("candidates.tsv"), "old\n");
  // No partly written file may stay behind either, including the one for trios.tsv, whose text did
  // fit.
  EXPECT_EQ(support::partialFiles("."), std::vector<std::string>{});
}

// Reports that passed through a Windows editor (CR LF) give the same tables as the program's own.
TEST(Tidy, ReadsReportsWithWindowsLineEnds) {
  ScopedTempDir dir;
  runExample(dir.path());
  fs::create_directory("crlf");
  // Only the two reports are copied: without --ids, tidy runs in a folder that holds nothing else.
  for (const char* report : {"Parent.out", "Fam.out"}) {
    std::string text;
    for (const char c : readFile(report))
      text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    writeFile(fs::path("crlf") / report, text);
  }
  // This run on the unchanged reports writes the tables that the CR LF run is compared with.
  ASSERT_EQ(runTools(dir.path(), {"tidy"}).status, 0);
  const ToolRun crlf = runTools(dir.path(), {"tidy", "--dir", "crlf"});
  EXPECT_EQ(crlf.status, 0) << crlf.err;
  for (const char* table : {"trios.tsv", "candidates.tsv"}) {
    EXPECT_EQ(readFile(fs::path("crlf") / table), readFile(table)) << table;
  }
}

// A Fam.out without trios states no radius, so any Parent.out's goes with it.
TEST(Tidy, ReadsAFamOutWithoutTriosBesideAnyRadius) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", "170 172 230 232\n");
  ASSERT_EQ(runBinary(dir.path(), "4\n").status, 0);
  // Guards the setup: if these genotypes did get a family, Fam.out would state a radius and the
  // test would no longer cover the report without trios.
  ASSERT_EQ(readFile("Fam.out").substr(0, 31), "0 No sons with assigned family!");
  const ToolRun run = runTools(dir.path(), {"tidy"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("trios.tsv"), "offspring\tmother\tfather\tmissing\n");
}

// best.tsv of the small cohort, from before the runner-up columns: a strict trio, a relaxed
// row with the father alone, a trio of no level.
const std::string SMALL_BEST =
    "offspring\tmother\tfather\tposterior\tmother_posterior\tfather_posterior\tlod\tdelta\t"
    "trios\tloci\toffsets\tconfidence\n"
    "1\t101\t2001\t0.9900\t0.9950\t0.9950\t10.0000\t5.0000\t\t2\t0,0\tstrict\n"
    "2\t\t2001\t0.9000\t\t0.9500\t4.0000\t2.0000\t\t2\t0,0\trelaxed\n"
    "3\t102\t2002\t0.4000\t0.5000\t0.5000\t1.0000\t0.1000\t\t2\t1,1\t\n";

TEST(Tidy, PedigreeListsTheCandidatesFirstThenTheOffspringAtALevel) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("best.tsv", SMALL_BEST);
  ToolRun run = runTools(dir.path(), {"tidy", "--pedigree"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The candidates come from parents.PAR, so father 2003 is listed though no row of best.tsv names
  // him. Offspring 3 has an empty confidence, so the parents 102 and 2002 of its row are left out;
  // offspring 2 is relaxed and keeps the one parent it has. Without ids.tsv an individual is named
  // by its role and number.
  EXPECT_EQ(readFile("pedigree.csv"),
            "id,mother,father\n"
            "mother_101,,\nmother_102,,\nmother_103,,\n"
            "father_2001,,\nfather_2002,,\nfather_2003,,\n"
            "offspring_1,mother_101,father_2001\n"
            "offspring_2,,father_2001\n"
            "offspring_3,,\n");
  // A name with a comma and quotes is quoted as a CSV reader expects.
  std::string ids = SMALL_IDS;
  // The name holds both a comma and quotes, so the whole field is quoted and each inner quote
  // doubled.
  ids.replace(ids.find("pup-a"), 5, "pup \"a\", left");
  writeFile("ids.tsv", ids);
  run = runTools(dir.path(), {"tidy", "--pedigree", "--ids", "ids.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile("pedigree.csv"),
            "id,mother,father\nF-1,,\nF-2,,\nF-3,,\nM-1,,\nM-2,,\nM-3,,\n"
            "\"pup \"\"a\"\", left\",F-1,M-1\npup-b,,M-1\npup-c,,\n");
}

// A candidate that is also an offspring (one name in ids.tsv) is one individual: written once,
// with its offspring row's parents, and after them.
TEST(Tidy, PedigreeWritesAnOffspringThatIsACandidateOnceAfterItsParents) {
  ScopedTempDir dir;
  writeFile("parents.PAR", SMALL_PARENTS);
  writeFile("sons.PRO", SMALL_SONS);
  writeFile("best.tsv", SMALL_BEST);
  // pup-a is mother 102: first among the candidates, but written after F-1 and M-1.
  std::string ids = SMALL_IDS;
  ids.replace(ids.find("F-2"), 3, "pup-a");
  writeFile("ids.tsv", ids);
  const ToolRun run = runTools(dir.path(), {"tidy", "--pedigree", "--ids", "ids.tsv"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Candidate order would put pup-a second, but its parents must precede it: F-1 is already
  // written, M-1 is pulled forward from the fathers, then pup-a follows and the remaining
  // candidates keep their order. Six candidates and three offspring give eight rows because one
  // individual is both.
  EXPECT_EQ(readFile("pedigree.csv"),
            "id,mother,father\nF-1,,\nM-1,,\npup-a,F-1,M-1\nF-3,,\nM-2,,\nM-3,,\n"
            "pup-b,,M-1\npup-c,,\n");
}

TEST(Tidy, PedigreeRefusesWhatWouldJoinOrLoseIndividuals) {
  std::string shared = SMALL_IDS;
  shared.replace(shared.find("pup-c"), 5, "pup-b");
  // pup-a (mother F-1) is M-2, and pup-b, whose father is M-2, is F-1.
  std::string cycleIds = SMALL_IDS;
  cycleIds.replace(cycleIds.find("pup-a"), 5, "M-2");
  cycleIds.replace(cycleIds.find("pup-b"), 5, "F-1");
  std::string cycleBest = SMALL_BEST;
  // The line feed and the two tabs tie the match to the start of offspring 2's row; 2001 alone
  // would first be found in the row of offspring 1. The new father 2002 is M-2, which closes the
  // circle F-1, M-2, F-1.
  cycleBest.replace(cycleBest.find("\n2\t\t2001\t"), 9, "\n2\t\t2002\t");
  std::string stranger = SMALL_BEST;
  stranger.replace(stranger.find("\n1\t101\t"), 7, "\n1\t104\t");
  // An empty best means that no best.tsv is written, and an empty ids that --ids is not passed.
  // The short table is cut at the last "3" followed by a tab, which is the start of offspring 3's
  // row, so two offspring remain against three in sons.PRO.
  const struct {
    const char* label;
    std::string best;
    std::string ids;
    std::string message;
  } cases[] = {
      {"a name two offspring share", SMALL_BEST, shared,
       "ids.tsv: \"pup-b\" names both offspring 2 and offspring 3; a pedigree needs one name per "
       "individual: rename one"},
      {"an individual its own ancestor", cycleBest, cycleIds,
       "./best.tsv: F-1 would be its own ancestor (F-1, M-2, F-1) under the names of ids.tsv; "
       "correct the names, or give their birth years (convert --born) so that best names no "
       "parent born after its offspring"},
      {"a parent that is no candidate", stranger, "",
       "./best.tsv:2: mother 104 is not in parents.PAR; give the best.tsv made from these tables"},
      {"a row short", SMALL_BEST.substr(0, SMALL_BEST.rfind("3\t")), "",
       "./best.tsv: has 2 offspring, sons.PRO 3; give the best.tsv made from these tables"},
      {"no best.tsv", "", "", "./best.tsv: cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    writeFile("parents.PAR", SMALL_PARENTS);
    writeFile("sons.PRO", SMALL_SONS);
    if (!c.best.empty()) writeFile("best.tsv", c.best);
    std::vector<std::string> args = {"tidy", "--pedigree"};
    if (!c.ids.empty()) {
      writeFile("ids.tsv", c.ids);
      args.insert(args.end(), {"--ids", "ids.tsv"});
    }
    const ToolRun run = runTools(dir.path(), args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "parentage-tools tidy: " + c.message + "\n");
    // A refusal leaves no pedigree at all, not one that stops at the offending individual.
    EXPECT_FALSE(fs::exists("pedigree.csv"));
  }
}

TEST(Tidy, UsageErrorsExitWithTwo) {
  ScopedTempDir dir;
  // Status 2 is for a wrong command line, including one without a subcommand; bad input files give
  // 1 in the tests above. Help is no error: it exits with 0 and goes to standard output.
  EXPECT_EQ(runTools(dir.path(), {"tidy", "--no-such-option"}).status, 2);
  EXPECT_EQ(runTools(dir.path(), {}).status, 2);
  const ToolRun help = runTools(dir.path(), {"tidy", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--ids"), std::string::npos);
}

}  // namespace
