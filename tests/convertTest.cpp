// `convert`: spreadsheet exports into the two tables and ids.tsv, on which parentage runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "support.h"
#include "tools/convert.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// support's small cohort as spreadsheets in every supported shape, with names, fathers and
// mothers interleaved.
struct Shape {
  const char* label;
  std::string parents;
  std::string offspring;
  std::vector<std::string> extra;
};

const Shape SHAPES[] = {
    {"two columns per locus, comma, LF",
     "name,sex,L1_1,L1_2,L2_1,L2_2\n"
     "M-1,M,154,156,210,212\nF-1,F,150,154,210,214\nF-2,F,150,150,212,216\n"
     "M-2,M,146,150,214,218\nF-3,F,158,160,NA,NA\nM-3,M,160,164,220,224\n",
     "name,L1_1,L1_2,L2_1,L2_2\nO-1,150,154,210,214\nO-2,154,156,212,216\nO-3,170,172,230,232\n",
     {}},
    {"one column per locus, semicolon, CR LF, BOM, loci in another order",
     "\xEF\xBB\xBFid;Sex;L1;L2\r\nM-1;male;154/156;210/212\r\nF-1;female;150/154;210/214\r\n"
     "F-2;Female;150/150;212/216\r\nM-2;MALE;146/150;214/218\r\nF-3;f;158/160;?/?\r\n"
     "M-3;m;160/164;220/224\r\n",
     "\xEF\xBB\xBFid;L2;L1\r\nO-1;210/214;150/154\r\nO-2;212/216;154/156\r\nO-3;230/232;170/"
     "172\r\n",
     {}},
    {"tab, names not first, alleles split by a space, sex as 1 and 2, quoted, missing as 0",
     "sex\t\"name\"\tL1\tL2a\tL2b\n2\t\"M-1\"\t154 156\t210\t212\n1\t\"F-1\"\t150 154\t210\t214\n"
     "1\tF-2\t150 150\t212\t216\n2\tM-2\t146 150\t214\t218\n1\tF-3\t158 160\t0\t\n"
     "2\tM-3\t160 164\t220\t224\n",
     "L1\tname\tL2a\tL2b\n150 154\tO-1\t210\t214\n154 156\tO-2\t212\t216\n170 172\tO-3\t230\t232\n",
     {"--id", "name"}},
};

const char* const PARENTS_PAR =
    "#mothers (1 up), then fathers (2000 up), from parents.csv; names in ids.tsv; loci: L1 L2\n"
    "150 154 210 214 1\n150 150 212 216 2\n158 160 -99 -99 3\n"
    "154 156 210 212 2000\n146 150 214 218 2001\n160 164 220 224 2002\n";
const char* const SONS_PRO =
    "#offspring 1 up, from offspring.csv; names in ids.tsv; loci: L1 L2\n"
    "150 154 210 214\n154 156 212 216\n170 172 230 232\n";
const char* const IDS_TSV =
    "role\tnumber\tname\nmother\t1\tF-1\nmother\t2\tF-2\nmother\t3\tF-3\nfather\t2000\tM-1\n"
    "father\t2001\tM-2\nfather\t2002\tM-3\noffspring\t1\tO-1\noffspring\t2\tO-2\n"
    "offspring\t3\tO-3\n";
// What parentage finds with radius 2: the small cohort's trios, renumbered.
const char* const FAM_OUT =
    "2 sons with assigned family (R =2):\n\nSON\t\tMOTHER\tFATHER\n"
    "-----------------------------------------------------------------\n"
    "1\t\t2\t\t2000\n\t\t1\t\t2000\n\t\t1\t\t2001\n\n2*\t\t3\t\t2000\n\t\t1\t\t2000\n";

// Writes the two sheets as parents.csv and offspring.csv in the working directory (`dir`) and
// runs convert on them, `extra` options last.
ToolRun convertSheets(const ScopedTempDir& dir, const std::string& parents,
                      const std::string& offspring, const std::vector<std::string>& extra = {},
                      const std::function<int()>& inChild = {}) {
  writeFile("parents.csv", parents);
  writeFile("offspring.csv", offspring);
  std::vector<std::string> args = {"convert", "--parents", "parents.csv", "--offspring",
                                   "offspring.csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  return runTools(dir.path(), args, inChild);
}

TEST(Convert, EverySpreadsheetShapeGivesTablesParentageRunsOn) {
  for (const Shape& shape : SHAPES) {
    SCOPED_TRACE(shape.label);
    ScopedTempDir dir;
    const ToolRun run = convertSheets(dir, shape.parents, shape.offspring, shape.extra);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "wrote ./parents.PAR (3 mothers, 3 fathers), ./sons.PRO (3 offspring) and "
              "./ids.tsv; 2 loci\n");
    EXPECT_EQ(readFile("parents.PAR"), PARENTS_PAR);
    EXPECT_EQ(readFile("sons.PRO"), SONS_PRO);
    EXPECT_EQ(readFile("ids.tsv"), IDS_TSV);
    const support::Run parentage = runBinary(dir.path(), "2\n");
    EXPECT_EQ(parentage.status, 0) << parentage.console;
    EXPECT_EQ(readFile("Fam.out"), FAM_OUT);
  }
}

// Spreadsheet to named trios: tidy's table, read through ids.tsv, holds Fam.out's trios.
TEST(Convert, TidyGivesBackTheTriosUnderTheirNames) {
  ScopedTempDir dir;
  ASSERT_EQ(convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring, {"--out", "run"}).status, 0);
  ASSERT_EQ(runBinary(dir.path() / "run", "2\n").status, 0);
  const ToolRun tidy = runTools(dir.path(), {"tidy", "--dir", "run", "--ids", "run/ids.tsv"});
  ASSERT_EQ(tidy.status, 0) << tidy.err;
  EXPECT_EQ(readFile("run/trios.tsv"),
            "offspring\tmother\tfather\tmissing\toffspring_name\tmother_name\tfather_name\n"
            "1\t2\t2000\t0\tO-1\tF-2\tM-1\n"
            "1\t1\t2000\t0\tO-1\tF-1\tM-1\n"
            "1\t1\t2001\t0\tO-1\tF-1\tM-2\n"
            "2\t3\t2000\t1\tO-2\tF-3\tM-1\n"
            "2\t1\t2000\t0\tO-2\tF-1\tM-1\n");
}

TEST(Convert, BadSheetsWriteNothingAndNameEveryFault) {
  struct Case {
    const char* label;
    std::string parents;
    std::string offspring;
    std::vector<std::string> extra;
    std::string error;
  };
  const std::string offspring = "name,L1\nO-1,150/154\n";
  const Case cases[] = {
      {"cell faults, all of them",
       "name,sex,L1\nF-1,F,150/15a\nF-1,X,150/154\nM-1,M,150-154\nM-2,M,-5/150\n,F,150/150\n",
       offspring,
       {},
       "parents.csv:2:3: allele \"15a\" is not a positive whole number; write it as one, or as "
       "a missing code (empty, NA, ?, 0, -9, -99)\n"
       "parents.csv:3:1: \"F-1\" is already the name on line 2; give every individual its own "
       "name\n"
       "parents.csv:3:2: unknown sex \"X\"; use F or M (also female/male, 1 mother/2 father)\n"
       "parents.csv:4:3: \"150-154\" is not two alleles; write both, as 150/154\n"
       "parents.csv:5:3: allele \"-5\" is not a positive whole number; write it as one, or as a "
       "missing code (empty, NA, ?, 0, -9, -99)\n"
       "parents.csv:6:1: no identifier; give every row a name\n"},
      {"no sex column",
       "name,L1\nF-1,150/154\n",
       offspring,
       {},
       "parents.csv:1:1: no column named \"sex\"; parents need a sex column (F or M), named with "
       "--sex\n"},
      {"allele column without partner",
       "name,sex,L1_1,L1_2,L2\nF-1,F,150,154,210\n",
       offspring,
       {},
       "parents.csv:1:5: column \"L2\" has no partner; name a locus's two allele columns as a "
       "pair (L2_1 and L2_2), or hold both alleles in one column as 150/154, or leave it out "
       "with --ignore L2\n"},
      {"a one-column locus empty in every row, beside a two-column locus",
       "name,sex,L1,L2_1,L2_2\nF-1,F,?,210,214\n",
       "name,L1,L2_1,L2_2\nO-1,150/154,210,214\n",
       {},
       "parents.csv:1:3: column \"L1\" is empty in every row; fill in its alleles, or leave the "
       "locus out of both files\n"},
      {"the partner of a typed allele column empty in every row",
       "name,sex,L1_1,L1_2\nF-1,F,150,\nF-2,F,152,NA\n",
       "name,L1_1,L1_2\nO-1,150,154\n",
       {},
       "parents.csv:1:4: column \"L1_2\" is empty in every row; fill in its alleles, or leave "
       "the locus out of both files\n"},
      {"locus in one file only",
       "name,sex,L1,L2\nF-1,F,150/154,210/210\n",
       offspring,
       {},
       "parents.csv:1:4: locus \"L2\" is not in offspring.csv; both files need the same loci, "
       "under the same names\n"},
      {"unknown id column",
       "name,sex,L1\nF-1,F,150/154\n",
       offspring,
       {"--id", "ID"},
       "parents.csv:1:1: no column named \"ID\"; name the identifier column with --id\n"
       "offspring.csv:1:1: no column named \"ID\"; name the identifier column with --id\n"},
      {"0 is an allele once --missing leaves it out",
       "name,sex,L1\nF-1,F,0/154\n",
       offspring,
       {"--missing", "NA,-99"},
       "parents.csv:2:3: allele \"0\" is not a positive whole number; write it as one, or as a "
       "missing code (empty, NA, -99)\n"},
      {"broken quoting in the offspring",
       "name,sex,L1\nF-1,F,150/154\n",
       "name,L1\n\"O-1,150\n",
       {},
       "offspring.csv:2:1: a quote opens a field that never closes\n"},
      {"no rows",
       "name,sex,L1\n",
       "name,L1\n",
       {},
       "parents.csv: no rows below the header\noffspring.csv: no rows below the header\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const ToolRun run = convertSheets(dir, c.parents, c.offspring, c.extra);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error + "nothing written\n");
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) EXPECT_FALSE(fs::exists(name));
  }
}

// A locus nobody was typed at takes the layout of the sheet's typed loci: one column of its
// own, or two empty neighbouring columns. It is written as missing, not taken for a fault.
TEST(Convert, AnUntypedLocusIsWrittenAsMissingInEitherLayout) {
  struct Case {
    const char* label;
    const char* parents;
    const char* offspring;
    const char* loci;  // as the tables' comment lines name them
    const char* parentRows;
    const char* sonRows;
  };
  const Case cases[] = {
      {"two columns named as a pair",
       "name,sex,L1_1,L1_2,L2_1,L2_2\nF-1,F,150,154,,\nM-1,M,152,156,NA,?\n",
       "name,L1_1,L1_2,L2_1,L2_2\nO-1,150,152,,\n", "L1 L2",
       "150 154 -99 -99 1\n152 156 -99 -99 2000\n", "150 152 -99 -99\n"},
      {"two columns of one name", "name,sex,L1,L1,L2,L2\nF-1,F,150,154,,\nM-1,M,152,156,,\n",
       "name,L1,L1,L2,L2\nO-1,150,152,,\n", "L1 L2", "150 154 -99 -99 1\n152 156 -99 -99 2000\n",
       "150 152 -99 -99\n"},
      {"a named column and a blank one",
       "name,sex,L1,,L2,,L3,L3b\nF-1,F,150,154,,,160,162\nM-1,M,152,156,,,160,160\n",
       "name,L1,,L2,,L3,L3b\nO-1,150,152,,,160,160\n", "L1 L2 L3",
       "150 154 -99 -99 160 162 1\n152 156 -99 -99 160 160 2000\n", "150 152 -99 -99 160 160\n"},
      {"one column each, two untyped side by side",
       "name,sex,L1,L3,L4\nF-1,F,150/154,,\nM-1,M,152/156,NA,\n", "name,L1,L3,L4\nO-1,150/152,,\n",
       "L1 L3 L4", "150 154 -99 -99 -99 -99 1\n152 156 -99 -99 -99 -99 2000\n",
       "150 152 -99 -99 -99 -99\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const ToolRun run = convertSheets(dir, c.parents, c.offspring);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile("parents.PAR"),
              std::string("#mothers (1 up), then fathers (2000 up), from parents.csv; names in "
                          "ids.tsv; loci: ") +
                  c.loci + "\n" + c.parentRows);
    EXPECT_EQ(readFile("sons.PRO"),
              std::string("#offspring 1 up, from offspring.csv; names in ids.tsv; loci: ") +
                  c.loci + "\n" + c.sonRows);
  }
}

TEST(Convert, TooManyMothersIsAnError) {
  ScopedTempDir dir;
  std::string parents = "name,sex,L1\n";
  for (int i = 1; i <= 2000; ++i) {
    parents += 'F';
    parents += std::to_string(i);
    parents += ",F,150/152\n";
  }
  writeFile("parents.csv", parents);
  writeFile("offspring.csv", "name,L1\nO,150/152\n");
  ConvertOptions options;
  options.parents = "parents.csv";
  options.offspring = "offspring.csv";
  const ToolRun run = runInProcess([&] { return runConvert(options); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "parents.csv:2001:1: a 2000th mother; parentage numbers mothers 1 to 1999, so split "
            "the mothers into runs of at most 1999\nnothing written\n");
}

TEST(Convert, ReplacesTablesOnlyWithForce) {
  ScopedTempDir dir;
  writeFile("parents.csv", SHAPES[0].parents);
  writeFile("offspring.csv", SHAPES[0].offspring);
  writeFile("sons.PRO", "old\n");
  ConvertOptions options;
  options.parents = "parents.csv";
  options.offspring = "offspring.csv";
  const ToolRun refused = runInProcess([&] { return runConvert(options); });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "./sons.PRO: already there; use --force to replace it, or --out for another "
            "folder\nnothing written\n");
  EXPECT_EQ(readFile("sons.PRO"), "old\n");
  EXPECT_FALSE(fs::exists("parents.PAR"));
  options.force = true;
  EXPECT_EQ(runInProcess([&] { return runConvert(options); }).status, 0);
  EXPECT_EQ(readFile("sons.PRO"), SONS_PRO);
}

// A full disk, or a folder in a table's place: the old tables stay together as they were.
TEST(Convert, ATableThatCannotBeWrittenLeavesTheOldTablesAsTheyWere) {
  struct Case {
    const char* label;
    const char* inTheWay;  // a directory made here first, or none
    std::function<int()> inChild;
    const char* error;
  };
  const Case cases[] = {
      // parents.PAR is the largest of the three and the only one past the limit.
      {"a full disk", nullptr, fileSizeLimit(150), "run/parents.PAR: cannot be written\n"},
      {"a table", "run/sons.PRO", {}, "run/sons.PRO: cannot be written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    fs::create_directory("run");
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
      writeFile(fs::path("run") / name, "old\n");
    }
    if (c.inTheWay != nullptr) {
      fs::remove(c.inTheWay);
      fs::create_directory(c.inTheWay);
    }
    const ToolRun run = convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring,
                                      {"--out", "run", "--force"}, c.inChild);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(c.error) + "nothing written\n");
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
      const fs::path path = fs::path("run") / name;
      if (c.inTheWay == nullptr || path != c.inTheWay) {
        EXPECT_EQ(readFile(path), "old\n") << path;
      }
    }
    EXPECT_EQ(partialFiles("run"), std::vector<std::string>{});
  }
}

TEST(Convert, AnOutThatCannotHoldTablesSaysSoInItsOwnWords) {
  struct Case {
    const char* label;
    std::string out;
    std::string error;
  };
  const Case cases[] = {
      {"a symbolic link loop", "loop", "loop/parents.PAR: cannot be written\n"},
      {"a name too long", std::string(300, 'x'),
       std::string(300, 'x') + "/parents.PAR: cannot be written\n"},
      {"a file", "parents.csv",
       "parents.csv is not a folder; give --out a folder (it is made when missing)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    fs::create_symlink("loop", "loop");
    const ToolRun run =
        convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring, {"--out", c.out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.error + "nothing written\n");
    EXPECT_EQ(readFile("parents.csv"), SHAPES[0].parents);
  }
}

TEST(Convert, RefusesToWriteOverItsOwnSheetsEvenWithForce) {
  struct Case {
    const char* label;
    const char* parents;
    const char* offspring;
    void (*link)();  // makes an output name reach a sheet
    const char* error;
  };
  const Case cases[] = {
      {"sheets under the output names", "run/parents.PAR", "run/ids.tsv", [] {},
       "--out run/parents.PAR is one of the input files\n"
       "--out run/ids.tsv is one of the input files\n"},
      {"a symbolic link", "parents.csv", "offspring.csv",
       [] { fs::create_symlink("../offspring.csv", "run/sons.PRO"); },
       "--out run/sons.PRO is one of the input files\n"},
      {"a hard link", "parents.csv", "offspring.csv",
       [] { fs::create_hard_link("parents.csv", "run/parents.PAR"); },
       "--out run/parents.PAR is one of the input files\n"},
  };
  for (const Case& c : cases) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (force ? ", --force" : ""));
      ScopedTempDir dir;
      fs::create_directory("run");
      writeFile(c.parents, SHAPES[0].parents);
      writeFile(c.offspring, SHAPES[0].offspring);
      c.link();
      std::vector<std::string> args = {"convert",   "--parents", c.parents, "--offspring",
                                       c.offspring, "--out",     "run"};
      if (force) args.push_back("--force");
      const ToolRun run = runTools(dir.path(), args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, std::string(c.error) + "nothing written\n");
      EXPECT_EQ(readFile(c.parents), SHAPES[0].parents);
      EXPECT_EQ(readFile(c.offspring), SHAPES[0].offspring);
      for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
        const fs::path path = fs::path("run") / name;
        std::error_code none;
        if (fs::equivalent(path, c.parents, none) || fs::equivalent(path, c.offspring, none)) {
          continue;
        }
        EXPECT_FALSE(fs::exists(path)) << path;
      }
    }
  }
}

TEST(Convert, NeedsBothSheets) {
  ScopedTempDir dir;
  EXPECT_EQ(runTools(dir.path(), {"convert", "--parents", "p.csv"}).status, 2);
  const ToolRun missing =
      runTools(dir.path(), {"convert", "--parents", "p.csv", "--offspring", "o.csv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "p.csv: cannot be read\no.csv: cannot be read\nnothing written\n");
}

}  // namespace
