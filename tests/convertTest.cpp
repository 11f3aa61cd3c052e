// `convert`: spreadsheet exports into the two tables and ids.tsv, on which parentage runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "formats/textFile.h"
#include "input/data.h"
#include "support.h"
#include "tools/convert.h"
#include "tools/convert/messages.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// What convert says on standard error: each line after the companion's prefix.
std::string said(const std::string& lines) {
  // getline drops the line ends and each piece gets one back, so the result ends with a line end
  // even when the argument does not. Empty text gives empty text, which lets a case without a
  // message use the same comparison.
  std::string text;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) text += "parentage-tools convert: " + line + '\n';
  return text;
}

// support's small cohort as spreadsheets in every supported shape, with names, fathers and
// mothers interleaved.
struct Shape {
  // One way of laying out the same cohort. The options in extra go to convert after the sheets,
  // for what it cannot tell from the sheets alone, such as which number means female.
  const char* label;
  std::string parents;
  std::string offspring;
  std::vector<std::string> extra;
};

// The shapes share one set of expected tables, so they must hold the same genotypes, with the
// individuals of each sex in the same order. F-3 is untyped at L2 in all of them, written as NA,
// as ?/?, or as a 0 beside an empty cell. In the second shape the offspring have L2 before L1, and
// the expected sons table still follows the parents' order. In the third, --sex-codes 1,2 makes 1
// the female, so M-1 carries a 2.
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
     {"--id", "name", "--sex-codes", "1,2"}},
};

// Mothers come first, whatever their place in the sheet, and each sex keeps the sheet's order: M-1
// is the first row of the first shape but gets number 2000, after F-1, F-2 and F-3. The number
// closes each row, and a missing allele is written as -99.
const char* const PARENTS_PAR =
    "#mothers (1 up), then fathers (2000 up), from parents.csv; names in ids.tsv; loci: L1 L2\n"
    "150 154 210 214 1\n150 150 212 216 2\n158 160 -99 -99 3\n"
    "154 156 210 212 2000\n146 150 214 218 2001\n160 164 220 224 2002\n";
// These rows carry no number: an offspring's number is its place in the table, so O-2 is 2 because
// its row is the second. The order of loci must be that of the parents table, since no names stand
// beside the columns.
const char* const SONS_PRO =
    "#offspring 1 up, from offspring.csv; names in ids.tsv; loci: L1 L2\n"
    "150 154 210 214\n154 156 212 216\n170 172 230 232\n";
// The numbers here must agree with the two tables above; the tests pass all three texts to idsFor
// to get the ids.tsv they expect.
const char* const IDS_TSV =
    "role\tnumber\tname\nmother\t1\tF-1\nmother\t2\tF-2\nmother\t3\tF-3\nfather\t2000\tM-1\n"
    "father\t2001\tM-2\nfather\t2002\tM-3\noffspring\t1\tO-1\noffspring\t2\tO-2\n"
    "offspring\t3\tO-3\n";
// What parentage finds with radius 2: the small cohort's trios, renumbered.
const char* const FAM_OUT =
    "2 sons with assigned family (R =2):\n\nSON\t\tMOTHER\tFATHER\n"
    "-----------------------------------------------------------------\n"
    "1\t\t2\t\t2000\n\t\t1\t\t2000\n\t\t1\t\t2001\n\n2*\t\t3\t\t2000\n\t\t1\t\t2000\n";

TEST(Convert, EverySpreadsheetShapeGivesTablesParentageRunsOn) {
  for (const Shape& shape : SHAPES) {
    SCOPED_TRACE(shape.label);
    ScopedTempDir dir;
    // The sheets reach convert as parents.csv and offspring.csv, names that show up again in the
    // tables' comment lines.
    const ToolRun run = convertSheets(dir, shape.parents, shape.offspring, shape.extra);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "parentage-tools convert: wrote ./parents.PAR (3 mothers, 3 fathers), ./sons.PRO "
              "(3 offspring) and ./ids.tsv; 2 loci\n");
    EXPECT_EQ(readFile("parents.PAR"), PARENTS_PAR);
    EXPECT_EQ(readFile("sons.PRO"), SONS_PRO);
    EXPECT_EQ(readFile("ids.tsv"), support::idsFor(PARENTS_PAR, SONS_PRO, IDS_TSV));
    // Running parentage on the result shows more than equal text does: the tables are in a form it
    // accepts, and the trios found are those of the cohort.
    const support::Run parentage = runBinary(dir.path(), "2\n");
    EXPECT_EQ(parentage.status, 0) << parentage.console;
    EXPECT_EQ(readFile("Fam.out"), FAM_OUT);
  }
}

// Spreadsheet to named trios: tidy's table, read through ids.tsv, holds Fam.out's trios.
TEST(Convert, TidyGivesBackTheTriosUnderTheirNames) {
  ScopedTempDir dir;
  // Three programs run in turn, each on files the one before left in run: convert makes the
  // tables, parentage adds its results, and tidy joins them with ids.tsv. The statuses are
  // asserted, because a later step would only fail again for want of its input.
  ASSERT_EQ(convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring, {"--out", "run"}).status, 0);
  ASSERT_EQ(runBinary(dir.path() / "run", "2\n").status, 0);
  const ToolRun tidy = runTools(dir.path(), {"tidy", "--dir", "run", "--ids", "run/ids.tsv"});
  ASSERT_EQ(tidy.status, 0) << tidy.err;
  // Offspring 1 (150/154, 210/214) fits mother F-2 (150/150, 212/216) and father M-1 (154/156,
  // 210/212) within a radius of 2: she gives 150 and, for 214, her 212 or 216, and he gives 154
  // and 210. The 1 under missing belongs to F-3, who is untyped at L2. Offspring 3 has no row,
  // because its 170/172 lies out of reach of the parents.
  EXPECT_EQ(readFile("run/trios.tsv"),
            "offspring\tmother\tfather\tmissing\toffspring_name\tmother_name\tfather_name\n"
            "1\t2\t2000\t0\tO-1\tF-2\tM-1\n"
            "1\t1\t2000\t0\tO-1\tF-1\tM-1\n"
            "1\t1\t2001\t0\tO-1\tF-1\tM-2\n"
            "2\t3\t2000\t1\tO-2\tF-3\tM-1\n"
            "2\t1\t2000\t0\tO-2\tF-1\tM-1\n");
}

TEST(Convert, BadSheetsWriteNothingAndNameEveryFault) {
  // The sheets, the options added and the messages expected, without the closing "nothing
  // written", which the loop adds to each case.
  struct Case {
    const char* label;
    std::string parents;
    std::string offspring;
    std::vector<std::string> extra;
    std::string error;
  };
  // Shared by the cases whose fault lies in the parents, so that no message about the offspring
  // mixes in.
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
       "parents.csv:3:2: unknown sex \"X\"; use F or M (also female/male, or the codes of "
       "--sex-codes), or U, ? or blank for unknown\n"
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
       "missing code (empty, NA, -99), or add it to the missing codes: --missing NA,-99,0 "
       "(--missing replaced the usual NA, ?, 0, -9, -99)\n"},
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
    EXPECT_EQ(run.err, said(c.error + "nothing written\n"));
    // A fault in one sheet must hold back all three outputs, since tables from different runs
    // would not fit together.
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) EXPECT_FALSE(fs::exists(name));
  }
}

// Sheets whose tables hold what the sheets hold, with a line before "wrote" wherever something
// was made of them. A locus nobody was typed at takes the layout of the sheet's typed loci: one
// column of its own, or two empty neighbouring columns; it is written as missing, not taken for a
// fault. A blank in a locus name is written as _, the name kept in ids.tsv; a two-column genotype
// typed in one column is written half missing, with a warning.
TEST(Convert, UntypedLociBlankNamesAndHalfGenotypesAreWrittenAsTheSheetsHoldThem) {
  // The fields loci, parentRows and sonRows are put together with the fixed comment lines below,
  // so a case spells out only what differs between sheets.
  struct Case {
    const char* label;
    const char* parents;
    const char* offspring;
    const char* loci;  // as the tables' comment lines name them
    const char* parentRows;
    const char* sonRows;
    const char* lociIds = "";  // the rows of ids.tsv after the individuals
    const char* note = "";     // what convert says before "wrote"
  };
  // In the half-typed case L1_2 is empty for F-1 and NA for M-2, which makes 2, and L2_1 is empty
  // for M-1, which makes 1; the warning adds them to 3 and quotes the 150 that stands beside the
  // first. In the case of a named and a blank column, the blank header takes its locus from the
  // column before it, and that holds for the untyped L2 as well as for L1.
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
      {"locus names with blanks, in two columns and in one",
       "name,sex,Ssa85 Allele 1,Ssa85 Allele 2,Loc 1\nF-1,F,150,154,210/212\n"
       "M-1,M,152,156,210/210\n",
       "name,Ssa85 Allele 1,Ssa85 Allele 2,Loc 1\nO-1,150,152,210/212\n", "Ssa85_Allele Loc_1",
       "150 154 210 212 1\n152 156 210 210 2000\n", "150 152 210 212\n",
       "locus\t1\tSsa85 Allele\nlocus\t2\tLoc 1\n",
       "parents.csv:1: note: the tables' comment line lists the loci a blank apart, so a blank "
       "in a locus name is written there as _ (Ssa85_Allele, Loc_1); ids.tsv keeps the names as "
       "they are\n"},
      {"half-typed genotypes, counted per column",
       "name,sex,L1_1,L1_2,L2_1,L2_2\nF-1,F,150,,210,212\nM-1,M,152,156,,214\n"
       "M-2,M,152,NA,210,214\n",
       "name,L1_1,L1_2,L2_1,L2_2\nO-1,150,152,210,212\n", "L1 L2",
       "150 -99 210 212 1\n152 156 -99 214 2000\n152 -99 210 214 2001\n", "150 152 210 212\n", "",
       "parents.csv:2:4: warning: columns \"L1_2\" (2) and \"L2_1\" (1) hold 3 missing alleles "
       "beside a typed one, the first beside \"150\"; they are written as -99 beside the typed "
       "allele: type both alleles of a genotype, or neither\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const ToolRun run = convertSheets(dir, c.parents, c.offspring);
    ASSERT_EQ(run.status, 0) << run.err;
    // What stands before the "wrote" line is compared alone. Where convert has nothing to remark,
    // that line comes first, the cut is empty, and so is said of an empty note.
    EXPECT_EQ(run.err.substr(0, run.err.find("parentage-tools convert: wrote ")), said(c.note));
    // Rows for the loci follow the individuals only where a name was changed for the comment line.
    // In the other cases lociIds is empty, and the check then demands that the file ends with the
    // offspring's row.
    EXPECT_TRUE(readFile("ids.tsv").ends_with("offspring\t1\tO-1\n" + std::string(c.lociIds)));
    EXPECT_EQ(readFile("parents.PAR"),
              std::string("#mothers (1 up), then fathers (2000 up), from parents.csv; names in "
                          "ids.tsv; loci: ") +
                  c.loci + "\n" + c.parentRows);
    EXPECT_EQ(readFile("sons.PRO"),
              std::string("#offspring 1 up, from offspring.csv; names in ids.tsv; loci: ") +
                  c.loci + "\n" + c.sonRows);
  }
}

// A sheet of one locus name throughout gives a screenful, then a count of the rest.
TEST(Convert, LociOfOneNameAreListedThenCounted) {
  ScopedTempDir dir;
  std::string header = "id,sex";
  std::string row = "F1,F";
  // The 30 columns start at column 3, after id and sex. The first L is no fault, so the first
  // message points at column 4, and 29 repeats follow in all.
  for (int k = 0; k < 30; ++k) {
    header += ",L";
    row += ",150/152";
  }
  writeFile("p.csv", header + "\n" + row + "\n");
  writeFile("o.csv", "id,L\nO1,150/152\n");
  const ToolRun run =
      runTools(dir.path(), {"convert", "--parents", "p.csv", "--offspring", "o.csv"});
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string_view> lines = splitLines(run.err);
  // One line per shown fault, one with the count of the rest, and the closing one. The length is
  // asserted before the lines are indexed. The 29 repeats less the 9 counted leave 20 shown, so a
  // change of FAULTS_SHOWN also changes the count expected below.
  ASSERT_EQ(lines.size(), ConvertMessages::FAULTS_SHOWN + 2) << run.err;
  EXPECT_EQ(lines[0],
            "parentage-tools convert: p.csv:1:4: a second locus named \"L\"; give each "
            "locus its own name");
  EXPECT_EQ(lines[ConvertMessages::FAULTS_SHOWN],
            "parentage-tools convert: p.csv: 9 more like the above (loci of one name), not shown");
  EXPECT_EQ(lines.back(), "parentage-tools convert: nothing written");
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
  const ToolRun run = runInProcess([&] { return runConvert(options, RunContext{}); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            said("parents.csv:2001:1: a 2000th mother; parentage numbers mothers 1 to 1999, so "
                 "split the mothers into runs of at most 1999\nnothing written\n"));
}

TEST(Convert, ReplacesTablesOnlyWithForce) {
  ScopedTempDir dir;
  writeFile("parents.csv", SHAPES[0].parents);
  writeFile("offspring.csv", SHAPES[0].offspring);
  // Only one of the three outputs is in the way, yet the refusal must cover all of them:
  // parents.PAR, which could have been written, must not appear beside an old sons.PRO.
  writeFile("sons.PRO", "old\n");
  ConvertOptions options;
  options.parents = "parents.csv";
  options.offspring = "offspring.csv";
  const ToolRun refused = runInProcess([&] { return runConvert(options, RunContext{}); });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            said("./sons.PRO: already there; use --force to replace it, or --out for another "
                 "folder\nnothing written\n"));
  EXPECT_EQ(readFile("sons.PRO"), "old\n");
  EXPECT_FALSE(fs::exists("parents.PAR"));
  // The same options run again with force alone changed, so the refusal before it can only have
  // come from the file already there.
  options.force = true;
  EXPECT_EQ(runInProcess([&] { return runConvert(options, RunContext{}); }).status, 0);
  EXPECT_EQ(readFile("sons.PRO"), SONS_PRO);
}

// A full disk, or a folder in a table's place: the old tables stay together as they were.
TEST(Convert, ATableThatCannotBeWrittenLeavesTheOldTablesAsTheyWere) {
  // A case spoils the writing either through a folder standing at an output's name or through
  // inChild, a function handed on to convertSheets; the field that does not apply stays null or
  // empty.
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
      // The three old files hold a text no run of convert would write, so a table replaced by
      // mistake shows at once.
      writeFile(fs::path("run") / name, "old\n");
    }
    // The old file has to go first, since a directory cannot be created under the name of an
    // existing file.
    if (c.inTheWay != nullptr) {
      fs::remove(c.inTheWay);
      fs::create_directory(c.inTheWay);
    }
    // With --force the old tables may be replaced, so what stops this run is the failed write and
    // not the refusal to overwrite.
    const ToolRun run = convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring,
                                      {"--out", "run", "--force"}, c.inChild);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, said(std::string(c.error) + "nothing written\n"));
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
      const fs::path path = fs::path("run") / name;
      // The name now taken by a directory has no old text to compare; the other two must still
      // hold theirs, including a table that could have been written before the failure.
      if (c.inTheWay == nullptr || path != c.inTheWay) {
        EXPECT_EQ(readFile(path), "old\n") << path;
      }
    }
    // The check for old contents would not notice leftovers under other names, so the folder is
    // searched for partial files as well.
    EXPECT_EQ(partialFiles("run"), std::vector<std::string>{});
  }
}

TEST(Convert, AnOutThatCannotHoldTablesSaysSoInItsOwnWords) {
  struct Case {
    const char* label;
    std::string out;
    std::string error;
  };
  // Each output path fails for another reason: a link that leads only to itself, a name of 300
  // characters where common file systems allow 255, and a regular file where a folder is needed.
  // The first two are reported at the first table to be written, the third as a wrong value of
  // --out.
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
    // Made for every case to keep the loop simple; only the first case uses it. The link names
    // itself, so following it never reaches a folder.
    fs::create_symlink("loop", "loop");
    const ToolRun run =
        convertSheets(dir, SHAPES[0].parents, SHAPES[0].offspring, {"--out", c.out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, said(c.error + "nothing written\n"));
    // In the last case --out names the parents sheet itself, which must come through unchanged.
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
  // The first case needs no link, since its sheets already lie in run under the names of outputs.
  // The target of the symbolic link is read from the folder of the link, so ../offspring.csv leads
  // from run back to the sheet. The hard link takes both its paths from the working folder.
  // Comparing names would miss the last two cases: the files themselves have to be compared.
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
    // Without --force an output already there would be refused anyway; with it, this check alone
    // protects the sheets. The message must be the same both times.
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (force ? ", --force" : ""));
      ScopedTempDir dir;
      fs::create_directory("run");
      writeFile(c.parents, SHAPES[0].parents);
      writeFile(c.offspring, SHAPES[0].offspring);
      // Comes after the sheets are written, because a hard link needs an existing file, and before
      // convert runs.
      c.link();
      std::vector<std::string> args = {"convert",   "--parents", c.parents, "--offspring",
                                       c.offspring, "--out",     "run"};
      if (force) args.push_back("--force");
      const ToolRun run = runTools(dir.path(), args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, said(std::string(c.error) + "nothing written\n"));
      EXPECT_EQ(readFile(c.parents), SHAPES[0].parents);
      EXPECT_EQ(readFile(c.offspring), SHAPES[0].offspring);
      for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
        const fs::path path = fs::path("run") / name;
        // The overload with an error code is used because most of these outputs do not exist, and
        // the other one would throw for them. It then returns false, and the check below asks for
        // the file's absence. Outputs that are a sheet, or a link to one, do exist and are passed
        // over; their contents were compared above.
        std::error_code none;
        if (fs::equivalent(path, c.parents, none) || fs::equivalent(path, c.offspring, none)) {
          continue;
        }
        EXPECT_FALSE(fs::exists(path)) << path;
      }
    }
  }
}

TEST(Convert, AGroupColumnGoesIntoIdsTsvAndIsNeededInEverySheet) {
  ScopedTempDir dir;
  // M1 belongs to two groups and has blanks around the cell, which ids.tsv must not keep. The * of
  // M2 is copied as it is, and the empty group of O2 stays an empty last field, so that its row
  // still ends with a tab.
  const std::string parents =
      "id,sex,site,L1_1,L1_2\nF1,F,north,150,154\nM1,M, north;south ,150,150\nM2,M,*,152,154\n";
  const std::string offspring = "id,site,L1_1,L1_2\nO1,south,150,154\nO2,,150,150\n";
  const ToolRun run = convertSheets(dir, parents, offspring, {"--group", "site"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string ids = readFile("ids.tsv");
  // The comparison starts at the header row, whatever lines stand before it in ids.tsv.
  EXPECT_EQ(ids.substr(ids.find("role\t")),
            "role\tnumber\tname\tgroup\nmother\t1\tF1\tnorth\nfather\t2000\tM1\tnorth;south\n"
            "father\t2001\tM2\t*\noffspring\t1\tO1\tsouth\noffspring\t2\tO2\t\n");
  // The folder still holds the tables of the first run, so --force is needed for the run to reach
  // the fault in the sheet and not stop at the old files.
  const ToolRun without =
      convertSheets(dir, parents, "id,L1_1,L1_2\nO1,150,154\n", {"--group", "site", "--force"});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("offspring.csv:1:1: no column named \"site\"; every sheet needs the "
                             "group column of --group (* for any)"),
            std::string::npos)
      << without.err;
}

TEST(Convert, NeedsBothSheets) {
  ScopedTempDir dir;
  // Leaving out an option is a usage error with status 2. Below, the command line is complete but
  // the files do not exist, which is bad input with status 1, and both files are named in one run.
  EXPECT_EQ(runTools(dir.path(), {"convert", "--parents", "p.csv"}).status, 2);
  const ToolRun missing =
      runTools(dir.path(), {"convert", "--parents", "p.csv", "--offspring", "o.csv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            said("p.csv: not found; check the name and the folder\n"
                 "o.csv: not found; check the name and the folder\nnothing written\n"));
}

TEST(Convert, SexCodesAreTwoCodesThatDiffer) {
  // One code, three codes, two that differ only in case, and one that is blank once trimmed. The
  // third SHAPES sheet, which converts with 1,2, is used so that the codes are the only thing
  // wrong.
  for (const char* codes : {"1", "1,2,3", "f,F", " ,2"}) {
    SCOPED_TRACE(codes);
    ScopedTempDir dir;
    const ToolRun run =
        convertSheets(dir, SHAPES[2].parents, SHAPES[2].offspring, {"--sex-codes", codes});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, said("--sex-codes: takes two codes, the female's then the male's, as "
                            "--sex-codes 1,2; parentage-tools help convert lists the options\n"));
  }
}

// ASCII `text` as UTF-16 with its byte-order mark.
std::string utf16(const std::string& text, bool bigEndian) {
  // The mark is the character U+FEFF written in the byte order of the text. Each ASCII character
  // then takes two bytes, one of them zero: "i" is 00 69 in big endian and 69 00 in little endian.
  // Callers that need text without a mark cut off the first two bytes.
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

// The shapes labs export, sheet bytes in and tables or a message out, through the binary. Every
// sheet holds the same three individuals: F1 (150/154, 210/212), M1 (150/150, 210/214) and the
// offspring O1 (150/154, 210/212), so that a right conversion gives the same tables.
TEST(Convert, LabSheetsConvertOrAreRefusedNamingTheColumnAndTheFix) {
  // A case gives the files by name, the whole command line and the whole of standard error. The
  // last three fields matter only to runs that succeed: the sheet names written in the comment
  // lines, and the first mother's name where the reading of the text decides it.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::string> args;
    std::string err;  // all of standard error; the tables are checked when the run succeeds
    std::string parentSource = "p.csv";
    std::string sonSource = "o.csv";
    std::string mother = "F1";
  };
  const std::string o = "id,L1_1,L1_2,L2_1,L2_2\nO1,150,154,210,212\n";
  const std::vector<std::string> two = {"convert", "--parents", "p.csv", "--offspring", "o.csv"};
  // Starts from a copy of the usual two-sheet command line, so the options of one case do not
  // reach the next.
  const auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = two;
    args.insert(args.end(), more.begin(), more.end());
    return args;
  };
  const std::string wrote =
      "wrote ./parents.PAR (1 mother, 1 father), ./sons.PRO (1 offspring) and ./ids.tsv; 2 loci\n";
  // The sex column is left empty on purpose: the roles mother and father already settle it.
  const std::string mixed =
      "id,role,sex,L1_1,L1_2,L2_1,L2_2\nF1,mother,,150,154,210,212\nM1,father,,150,150,210,214\n"
      "O1,offspring,,150,154,210,212\n";
  // In the case of UTF-16 units holding 0D 0A, the big endian sheet has the character U+0D0A
  // inside a name, whose two bytes equal a CR LF. The other sheet ends a name with U+0D15, little
  // endian 15 0D, right before the line end. A reader that split lines by bytes would cut both
  // rows, so the text must be decoded first; the mother's name then ends in E0 B4 8A, the UTF-8
  // form of U+0D0A. In the comma cases, 150,154 is two alleles, 150,3 a decimal size, and 15,15
  // could be either and is refused.
  const Case cases[] = {
      {"extra columns after the loci are refused, each by name",
       {{"p.csv",
         "id,sex,L1_1,L1_2,L2_1,L2_2,year,plate\nF1,F,150,154,210,212,2019,3\n"
         "M1,M,150,150,210,214,2019,3\n"},
        {"o.csv", o}},
       two,
       "p.csv:1:7: column \"year\" has no partner; name a locus's two allele columns as a pair "
       "(year_1 and year_2), or hold both alleles in one column as 150/154, or leave it out with "
       "--ignore year\n"
       "p.csv:1:8: column \"plate\" has no partner; name a locus's two allele columns as a pair "
       "(plate_1 and plate_2), or hold both alleles in one column as 150/154, or leave it out "
       "with --ignore plate\nnothing written\n"},
      {"--ignore leaves them out",
       {{"p.csv",
         "id,sex,L1_1,L1_2,L2_1,L2_2,year,plate\nF1,F,150,154,210,212,2019,3\n"
         "M1,M,150,150,210,214,2019,3\n"},
        {"o.csv", o}},
       with({"--ignore", "year,Plate"}),
       wrote},
      {"a population column before the loci is named, not taken for a locus",
       {{"p.csv",
         "id,pop,sex,L1_1,L1_2,L2_1,L2_2\nF1,north,F,150,154,210,212\n"
         "M1,north,M,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:1:2: column \"pop\" holds \"north\" (line 2), not alleles; leave it out with "
       "--ignore pop (or name it with --id, --sex or --role)\nnothing written\n"},
      {"interleaved allele columns pair by name",
       {{"p.csv", "id,sex,L1_1,L2_1,L1_2,L2_2\nF1,F,150,210,154,212\nM1,M,150,210,150,214\n"},
        {"o.csv", "id,L2.2,L1.1,L2.1,L1.2\nO1,212,150,210,154\n"}},
       two,
       wrote},
      {"an --ignore name no sheet has",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", o}},
       with({"--ignore", "plates"}),
       "--ignore plates: no sheet has a column of that name; check its spelling\nnothing "
       "written\n"},
      {"Windows-1252 is refused with its line, and read when named",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM\xe9,M,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:3: a byte that is not UTF-8 text (the sheet was saved in another encoding); save "
       "the sheet as \"CSV UTF-8\" (Excel: File, Save As, CSV UTF-8), or give --encoding "
       "windows-1252 for a sheet saved as plain \"CSV\" on Windows\nnothing written\n"},
      {"UTF-16 with its mark, little and big endian",
       {{"p.csv",
         utf16("id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n", false)},
        {"o.csv", utf16(o, true)}},
       two,
       wrote},
      {"UTF-16 without its mark",
       {{"p.csv", utf16("id,sex\n", false).substr(2)}, {"o.csv", o}},
       two,
       "p.csv:1: the sheet looks like UTF-16 text without its byte-order mark; save the sheet as "
       "\"CSV UTF-8\" (Excel: File, Save As, CSV UTF-8), or give --encoding windows-1252 for a "
       "sheet saved as plain \"CSV\" on Windows\nnothing written\n"},
      {"-9 is a missing code, never written as an allele",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", "id,L1_1,L1_2,L2_1,L2_2\nO1,150,154,210,212\nO2,-9,-9,210,-9\n"}},
       with({"--missing", "NA"}),
       "o.csv:3:2: allele \"-9\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA), or add it to the missing codes: --missing NA,-9 (--missing replaced the "
       "usual NA, ?, 0, -9, -99)\n"
       "o.csv:3:3: allele \"-9\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA), or add it to the missing codes: --missing NA,-9 (--missing replaced the "
       "usual NA, ?, 0, -9, -99)\n"
       "o.csv:3:5: allele \"-9\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA), or add it to the missing codes: --missing NA,-9 (--missing replaced the "
       "usual NA, ?, 0, -9, -99)\nnothing written\n"},
      {"missing codes are trimmed",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", "id,L1_1,L1_2,L2_1,L2_2\nO1,150,154,210,212\nO2,?,NA,-99,\n"}},
       with({"--missing", "NA, ?"}),
       "o.csv:3:4: allele \"-99\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA, ?), or add it to the missing codes: --missing 'NA,?,-99' (--missing "
       "replaced the usual NA, ?, 0, -9, -99)\nnothing written\n"},
      {"one sheet with a role column",
       {{"s.csv", mixed}},
       {"convert", "--sheet", "s.csv", "--role", "role"},
       wrote,
       "s.csv",
       "s.csv"},
      {"the role column given to --ignore too, which it is already left out of",
       {{"s.csv", mixed}},
       {"convert", "--sheet", "s.csv", "--role", "role", "--ignore", "role"},
       wrote,
       "s.csv",
       "s.csv"},
      {"a GenAlEx count of loci past any header, near the integer's end",
       {{"g.csv", "9223372036854775807,2,1,2\nt,,,a\nSample,Pop,L1,\nF1,a,150,154\n"},
        {"o.csv", o}},
       {"convert", "--parents", "g.csv", "--offspring", "o.csv"},
       "g.csv:1:1: GenAlEx's count of loci, 9223372036854775807, is more than the header row "
       "(line 3) has columns for; correct the first cell\nnothing written\n"},
      {"role words: dam, sire, progeny, parent with the sex",
       {{"s.csv",
         "id;role;sex;L1;L2\nF1;Parent;F;150/154;210/212\nM1;sire;;150/150;210/214\n"
         "O1;progeny;;150/154;210/212\n"}},
       {"convert", "--sheet", "s.csv", "--role", "role"},
       wrote,
       "s.csv",
       "s.csv"},
      {"an unknown role, and a parent with no sex that reads",
       {{"s.csv", "id;role;sex;L1;L2\nF1;parent;X;150/154;210/212\nM1;boss;;150/150;210/214\n"}},
       {"convert", "--sheet", "s.csv", "--role", "role"},
       "s.csv:2:3: unknown sex \"X\" of a parent; use F or M (also female/male, or the codes of "
       "--sex-codes), or U, ? or blank for unknown\n"
       "s.csv:3:2: unknown role \"boss\"; use mother, father or offspring (also dam, sire, "
       "progeny, or parent with a sex column)\nnothing written\n"},
      {"a sheet of roles without offspring",
       {{"s.csv", "id;role;L1;L2\nF1;mother;150/154;210/212\nM1;sire;150/150;210/214\n"}},
       {"convert", "--sheet", "s.csv", "--role", "role"},
       "s.csv: no offspring; give rows whose role is offspring\nnothing written\n"},
      {"mothers, fathers and offspring apart, no sex column",
       {{"m.csv", "id,L1_1,L1_2,L2_1,L2_2\nF1,150,154,210,212\n"},
        {"f.csv", "id,L1_1,L1_2,L2_1,L2_2\nM1,150,150,210,214\n"},
        {"o.csv", o}},
       {"convert", "--mothers", "m.csv", "--fathers", "f.csv", "--offspring", "o.csv"},
       wrote,
       "m.csv and f.csv"},
      {"GenAlEx: counts and title rows, population column, blank second headers",
       {{"g.csv",
         "2,3,1,3\nmy study,,,all\nSample,Pop,L1,,L2,\nF1,all,150,154,210,212\n"
         "M1,all,150,150,210,214\nO1,all,150,154,210,212\n"},
        {"r.csv", "id,role\n"}},
       {"convert", "--sheet", "g.csv", "--role", "Pop"},
       "g.csv:4:2: unknown role \"all\"; use mother, father or offspring (also dam, sire, "
       "progeny, or parent with a sex column)\n"
       "g.csv:5:2: unknown role \"all\"; use mother, father or offspring (also dam, sire, "
       "progeny, or parent with a sex column)\n"
       "g.csv:6:2: unknown role \"all\"; use mother, father or offspring (also dam, sire, "
       "progeny, or parent with a sex column)\nnothing written\n"},
      {"GenAlEx sheets of mothers, fathers and offspring",
       {{"m.csv", "2,1,1,1\nt,,,a\nSample,Pop,L1,,L2,\nF1,a,150,154,210,212\n"},
        {"f.csv", "2,1,1,1\nt,,,a\nSample,Pop,L1,,L2,,,lat\nM1,a,150,150,210,214,,60.1\n"},
        {"o.csv", "2,1,1,1\nt,,,a\nSample,Pop,L1,,L2,\nO1,b,150,154,210,212\n"}},
       {"convert", "--mothers", "m.csv", "--fathers", "f.csv", "--offspring", "o.csv"},
       wrote,
       "m.csv and f.csv"},
      {"--format genalex on a sheet without GenAlEx's counts",
       {{"p.csv", "id,sex,L1\nF1,F,150/154\n"}, {"o.csv", o}},
       with({"--format", "genalex"}),
       "p.csv:1:1: not GenAlEx's layout: its first row holds the counts of loci, samples and "
       "populations; leave out --format genalex for a sheet with one header row\n"
       "o.csv:1:1: not GenAlEx's layout: its first row holds the counts of loci, samples and "
       "populations; leave out --format genalex for a sheet with one header row\nnothing "
       "written\n"},
      {"Excel's sep= line",
       {{"p.csv", "sep=;\r\nid;sex;L1;L2\r\nF1;F;150/154;210/212\r\nM1;M;150/150;210/214\r\n"},
        {"o.csv", "\"sep=,\"\nid,L1,L2\nO1,150/154,210/212\n"}},
       two,
       wrote},
      {"decimal sizes: one message naming the columns, with their counts",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150.3,154,210,212\nM1,M,149.8,150.1,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:2:3: columns \"L1_1\" (2) and \"L1_2\" (1) hold 3 sizes with decimals, the first "
       "\"150.3\"; give --round to round sizes to whole numbers, as the tables need\n"
       "nothing written\n"},
      {"--round, with decimal commas in a semicolon sheet",
       {{"p.csv", "id;sex;L1_1;L1_2;L2_1;L2_2\nF1;F;150,3;154;210;212\nM1;M;149,8;150,1;210;214\n"},
        {"o.csv", o}},
       with({"--round"}),
       wrote},
      {"a lone allele in a one-column locus",
       {{"p.csv", "id,sex,L1,L2\nF1,F,150/154,210/212\nM1,M,150,210/214\n"},
        {"o.csv", "id,L1,L2\nO1,150 154,210 212\n"}},
       two,
       "p.csv:3:3: column \"L1\" holds 1 cell of one allele, the first \"150\"; write both "
       "alleles, as 150/150 for a homozygote, or give --single-as-homozygote to read them so\n"
       "nothing written\n"},
      {"--single-as-homozygote",
       {{"p.csv", "id,sex,L1,L2\nF1,F,150/154,210/212\nM1,M,150,210/214\n"},
        {"o.csv", "id,L1,L2\nO1,150 154,210 212\n"}},
       with({"--single-as-homozygote"}),
       wrote},
      {"an allele far outside its locus is written, with a warning",
       {{"p.csv",
         "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"
         "M2,M,152,999,212,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:4:4: warning: allele 999 of locus L1 (1 cell) is far from its other alleles (150 "
       "to 154), and is written as it is; if it stands for a missing allele, give --missing "
       "NA,?,0,-9,-99,999\n"
       "wrote ./parents.PAR (1 mother, 2 fathers), ./sons.PRO (1 offspring) and ./ids.tsv; 2 "
       "loci\n"},
      {"a name holding NUL",
       {{"p.csv",
         "id,sex,L1,L2\nF" + std::string(1, '\0') + "1,F,150/154,210/212\nM1,M,150/150,210/214\n"},
        {"o.csv", "id,L1,L2\nO1,150 154,210 212\n"}},
       two,
       "p.csv:2:1: the identifier holds a control character (a byte below 32, such as NUL); "
       "remove it\nnothing written\n"},
      {"a line break in a locus's header",
       {{"p.csv", "id,sex,\"L\n1\",L2\nF1,F,150/154,210/212\nM1,M,150/150,210/214\n"},
        {"o.csv", "id,L1,L2\nO1,150 154,210 212\n"}},
       two,
       "p.csv:1:3: locus name \"L\\n1\" holds a line break or a tab, which the tables' comment "
       "line cannot hold; rename its columns\nnothing written\n"},
      {"a line break in a sheet's name stays in the comment line",
       {{"p\n#1.csv", "id,sex,L1,L2\nF1,F,150/154,210/212\nM1,M,150/150,210/214\n"},
        {"o.csv", "id,L1,L2\nO1,150 154,210 212\n"}},
       {"convert", "--parents", "p\n#1.csv", "--offspring", "o.csv"},
       wrote,
       "p\\n#1.csv"},
      {"UTF-16 code units holding the bytes of CR LF: big endian U+0D0A in a name, little endian "
       "a Malayalam letter before a line end",
       {{"p.csv", utf16("id,sex,L1_1,L1_2,L2_1,L2_2\nF1", true) + "\x0D\x0A" +
                      utf16(",F,150,154,210,212\nM1,M,150,150,210,214\n", true).substr(2)},
        {"o.csv", utf16("L1_1,L1_2,L2_1,L2_2,id\n150,154,210,212,O1", false) + "\x15\x0D" +
                      utf16("\r\n", false).substr(2)}},
       with({"--id", "id"}),
       wrote,
       "p.csv",
       "o.csv",
       "F1\xE0\xB4\x8A"},
      {"--encoding windows-1252 on a UTF-8 sheet holding letters past ASCII warns",
       {{"p.csv",
         "id,sex,L1_1,L1_2,L2_1,L2_2\nJos\xC3\xA9,F,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", o}},
       with({"--encoding", "windows-1252"}),
       "p.csv:2: warning: the sheet is valid UTF-8 text, which --encoding windows-1252 reads as "
       "other letters (\"\xC3\xA9\" as \"\xC3\x83\xC2\xA9\"); leave out --encoding if the sheet "
       "was saved as \"CSV UTF-8\"\n" +
           wrote,
       "p.csv",
       "o.csv",
       "Jos\xC3\x83\xC2\xA9"},
      {"a parentage table given as a sheet",
       {{"p.csv",
         "#mothers (1 up), then fathers (2000 up), from p.csv; names in ids.tsv; loci: L1 "
         "L2\n150 154 210 212 1\n150 150 210 214 2000\n"},
        {"o.csv", o}},
       two,
       "p.csv: already a parentage table (rows of allele sizes, no header row); give it to "
       "parentage as it is, or give convert the spreadsheet it was made from\nnothing written\n"},
      {"one file given as two sheets",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"}},
       {"convert", "--parents", "p.csv", "--offspring", "./p.csv"},
       "--offspring ./p.csv is the same file as --parents p.csv; give each sheet its own file\n"
       "nothing written\n"},
      {"an empty sheet",
       {{"p.csv", ""}, {"o.csv", o}},
       two,
       "p.csv: the file is empty; export the sheet again, with its header row\nnothing written\n"},
      {"the id column defaults past the role column",
       {{"s.csv",
         "type,sample,L1_a,L1_b,L2_a,L2_b\nmother,F1,150,154,210,212\nfather,M1,150,150,210,214\n"
         "offspring,O1,150,154,210,212\n"}},
       {"convert", "--sheet", "s.csv", "--role", "type"},
       wrote,
       "s.csv",
       "s.csv"},
      {"the id column found by a usual name when the first column is something else",
       {{"p.csv",
         "plate,Sample,sex,L1_1,L1_2,L2_1,L2_2\n3,F1,F,150,154,210,212\n3,M1,M,150,150,210,214\n"},
        {"o.csv", "plate,ID,L1_1,L1_2,L2_1,L2_2\n3,O1,150,154,210,212\n"}},
       with({"--ignore", "plate"}),
       wrote},
      {"sexes written as numbers need --sex-codes",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,1,150,154,210,212\nM1,2,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:2:2: sex \"1\" is a number (2 rows), and labs number the sexes either way round; "
       "say which code is the mother's with --sex-codes, the female's first (--sex-codes 1,2 or "
       "--sex-codes 2,1)\nnothing written\n"},
      {"--sex-codes names them, the female's first",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nM1,1,150,150,210,214\nF1,2,150,154,210,212\n"},
        {"o.csv", o}},
       with({"--sex-codes", "2,1"}),
       wrote},
      {"no sex column: the column holding sexes is named, quoted to paste",
       {{"p.csv",
         "id,Known sex,L1_1,L1_2,L2_1,L2_2\nF1,female,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:1:1: no column named \"sex\"; parents need a sex column (F or M), named with --sex; "
       "column \"Known sex\" holds sexes: give --sex 'Known sex'\nnothing written\n"},
      {"a column to leave out is quoted to paste",
       {{"p.csv",
         "id,sex,Known mother,L1_1,L1_2,L2_1,L2_2\nF1,F,,150,154,210,212\n"
         "M1,M,F 2,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:1:3: column \"Known mother\" holds \"F 2\" (line 3), not alleles; leave it out with "
       "--ignore 'Known mother' (or name it with --id, --sex or --role)\nnothing written\n"},
      {"GenAlEx with the last locus's blank header trimmed by an editor",
       {{"g.csv",
         "2,3,1,3\nmy study,,,all\nSample,Pop,L1,,L2\nF1,mother,150,154,210,212\n"
         "M1,father,150,150,210,214\nO1,offspring,150,154,210,212\n"}},
       {"convert", "--sheet", "g.csv", "--role", "Pop"},
       wrote,
       "g.csv",
       "g.csv"},
      {"a comma between two alleles in a tab sheet: two alleles, one locus per column",
       {{"p.csv", "id\tsex\tL1\tL2\nF1\tF\t150,154\t210,212\nM1\tM\t150,150\t210,214\n"},
        {"o.csv", "id\tL1\tL2\nO1\t150,154\t210,212\n"}},
       with({"--round"}),
       wrote},
      {"a comma between two alleles in a semicolon sheet, not a decimal mark",
       {{"p.csv", "id;sex;L1;L2\nF1;F;150,154;210,212\nM1;M;150,150;210,214\n"}, {"o.csv", o}},
       with({"--round", "--single-as-homozygote"}),
       wrote},
      {"a comma cell that reads either way is refused, naming both readings",
       {{"p.csv", "id;sex;L1;L2\nF1;F;150/154;210/212\nM1;M;15,15;210/214\n"}, {"o.csv", o}},
       two,
       "p.csv:3:3: \"15,15\" reads as two alleles (15/15) or as one size with decimals (15.15); "
       "write it as 15/15 or as 15.15\nnothing written\n"},
      {"a quoted line break after an allele is stray text",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,\"150\n\",154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", o}},
       two,
       "p.csv:2:3: allele \"150\\n\" is not a positive whole number; write it as one, or as a "
       "missing code (empty, NA, ?, 0, -9, -99)\nnothing written\n"},
      {"a lab's own missing code is named with --missing, added to the codes",
       {{"p.csv", "id,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n"},
        {"o.csv", "id,L1_1,L1_2,L2_1,L2_2\nO1,150,154,210,212\nO2,-,-,210,212\n"}},
       two,
       "o.csv:3:2: allele \"-\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA, ?, 0, -9, -99), or add it to the missing codes: --missing "
       "'NA,?,0,-9,-99,-'\n"
       "o.csv:3:3: allele \"-\" is not a positive whole number; write it as one, or as a missing "
       "code (empty, NA, ?, 0, -9, -99), or add it to the missing codes: --missing "
       "'NA,?,0,-9,-99,-'\nnothing written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    for (const auto& [name, bytes] : c.files) writeFile(name, bytes);
    const ToolRun run = runTools(dir.path(), c.args);
    EXPECT_EQ(run.err, said(c.err));
    // The expected message tells how the run must end: a success closes with the count of loci, a
    // refusal with "nothing written". A case therefore needs no separate status, but its text has
    // to keep one of these endings.
    const bool done = c.err.ends_with("loci\n");
    EXPECT_EQ(run.status, done ? 0 : 1);
    if (!done) {
      for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
        EXPECT_FALSE(fs::exists(name)) << name;
      }
      continue;
    }
    const std::string comment = "; names in ids.tsv; loci: L1 L2\n";
    // The successful cases differ in layout, separator and encoding but share one set of
    // genotypes, so the tables are built here once and only the names of the sheets vary.
    std::string parents = "#mothers (1 up), then fathers (2000 up), from " + c.parentSource +
                          comment + "150 154 210 212 1\n150 150 210 214 2000\n";
    // The case with the far allele has a third parent, M2, whose 999 must reach the table
    // unchanged. Its message is recognised by the count of fathers.
    if (c.err.find("2 fathers") != std::string::npos) parents += "152 999 212 214 2001\n";
    EXPECT_EQ(readFile("parents.PAR"), parents);
    EXPECT_EQ(readFile("sons.PRO"),
              "#offspring 1 up, from " + c.sonSource + comment + "150 154 210 212\n");
    const std::string ids = readFile("ids.tsv");
    // Only the beginning is compared, up to the row of father 2000, because the rows of a second
    // father and of the offspring come after it.
    EXPECT_TRUE(ids.starts_with(
        support::idsFor(readFile("parents.PAR"), readFile("sons.PRO"),
                        "role\tnumber\tname\nmother\t1\t" + c.mother + "\nfather\t2000\tM1\n")))
        << ids;
  }
}

// Random sheets written from known genotypes: any column order, any allele marks or one column
// per locus, extra columns given to --ignore, names that need quoting or are not ASCII, every
// separator, line end and encoding. The tables must hold exactly those genotypes; a sheet with an
// extra column not given to --ignore must be refused, naming it.
struct Person {
  // The name has to be unique within a run, since convert refuses a name used twice in a sheet.
  // The role also serves as an index into the tables of words and into the lists by role.
  std::string name;
  int role = 0;              // 0 mother, 1 father, 2 offspring
  std::vector<int> alleles;  // two per locus; -99 missing
};

// The test casts a number from 0 to 4 to this type, so a new encoding must also widen that draw.
enum class Encoding { utf8, bom, utf16le, utf16be, windows1252 };

// Writes people as a sheet in a randomly chosen layout. Every choice comes from the one engine
// seeded in the constructor, and the test draws its people from the same engine, so a seed fixes
// the whole run as long as the draws keep their order; adding one changes all that follow. The
// sheet is composed as UTF-8 text and turned into the wanted encoding at the very end.
class SheetWriter {
 public:
  SheetWriter(unsigned seed, std::size_t loci) : random(seed), lociCount(loci) {}

  // Gives 0 to n - 1, so n must be at least 1; a result can index an array of n entries directly.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
  std::mt19937& engine() { return random; }

  // One sheet of `people`; the order in which convert finds its loci goes to `order`.
  std::string sheet(const std::vector<Person>& people, bool sexColumn, bool roleColumn,
                    const std::vector<std::string>& extras, Encoding encoding,
                    std::vector<std::size_t>& order) {
    // A column makes its cells through a function of the person, called when the row is written.
    // This keeps header and cells together while the columns are shuffled. The locus is NO_LOCUS
    // for names, sexes, roles and extras, which keeps them out of the order of loci.
    struct Column {
      std::string header;
      std::function<std::string(const Person&)> cell;
      std::size_t locus = NO_LOCUS;
    };
    std::vector<Column> columns;
    columns.push_back({"name", [](const Person& p) { return p.name; }});
    if (sexColumn) {
      columns.push_back({"Sex", [this](const Person& p) {
                           // The row is the role and the spelling is drawn anew for each cell, so
                           // one column mixes F, female, 1 and f. The digits can only be read
                           // because the test passes --sex-codes 1,2. Offspring get an empty cell,
                           // which occurs when the one sheet of all roles also has a sex column.
                           const char* words[3][4] = {{"F", "female", "1", "f"},
                                                      {"M", "male", "2", "MALE"},
                                                      {"", "", "", ""}};
                           return std::string(words[p.role][pick(4)]);
                         }});
    }
    if (roleColumn) {
      columns.push_back({"role", [this](const Person& p) {
                           const char* words[3][2] = {
                               {"mother", "Dam"}, {"father", "sire"}, {"offspring", "progeny"}};
                           return std::string(words[p.role][pick(2)]);
                         }});
    }
    for (const std::string& extra : extras) {
      // A cell is either a number from 2000 to 2029, which could pass for an allele size, or
      // words, which could not. Depending on the draws, convert may see the column as an allele
      // column without a partner or as one holding no alleles.
      columns.push_back({extra, [this](const Person&) {
                           return pick(2) == 0 ? std::to_string(2000 + pick(30)) : "plate 7";
                         }});
    }
    // The ways of marking the two columns of a locus. One is drawn per sheet, so the sheets of one
    // run may use different marks for the same loci and must still be matched by the name without
    // the mark.
    const char* marks[][2] = {{"_1", "_2"}, {".1", ".2"}, {"-1", "-2"}, {"a", "b"},
                              {"A", "B"},   {" a", " b"}, {"1", "2"}};
    // One sheet in four, on average, holds both alleles in one cell.
    const bool oneColumn = pick(4) == 0;
    const int family = pick(7);
    const std::string between = pick(2) == 0 ? "/" : " ";
    // `shown`: never the empty cell, which beside a value in one cell would read as one allele.
    const auto allele = [this](int value, bool shown = false) {
      if (value != MISSING_VALUE) return std::to_string(value);
      const char* codes[] = {"", "NA", "?", "0", "-9", "-99", "na"};
      return std::string(codes[shown ? 1 + pick(6) : pick(7)]);
    };
    for (std::size_t locus = 0; locus < lociCount; ++locus) {
      // The names end in digits, Ssa101, Ssa108, Ssa115 and so on, which makes the bare marks 1
      // and 2 a hard case: Ssa1011 and Ssa1012 are the columns of Ssa101. The test builds the same
      // names again for the comment lines it expects.
      const std::string base = "Ssa" + std::to_string(101 + 7 * locus);
      if (oneColumn) {
        columns.push_back({base,
                           [=](const Person& p) {
                             const int a = p.alleles[2 * locus];
                             const int b = p.alleles[2 * locus + 1];
                             // With both alleles missing, one code stands for the whole cell, and
                             // it may be the empty one. With one missing, both halves are written
                             // out, as in NA/154.
                             if (a == MISSING_VALUE && b == MISSING_VALUE) return allele(a);
                             return allele(a, true) + between + allele(b, true);
                           },
                           locus});
        continue;
      }
      for (std::size_t half = 0; half < 2; ++half) {
        columns.push_back({base + marks[family][half],
                           [=](const Person& p) { return allele(p.alleles[2 * locus + half]); },
                           locus});
      }
    }
    // The name may now stand in any column, which is why the test names it with --id. The two
    // columns of a locus may be far apart or reversed, so the alleles must be put in order by
    // their marks and not by their place.
    std::shuffle(columns.begin(), columns.end(), random);
    order.clear();
    // A locus takes its place from whichever of its columns comes first. Columns Ssa108_2,
    // Ssa101_1, Ssa108_1, Ssa101_2 give the order 1, 0.
    for (const Column& c : columns) {
      if (c.locus != NO_LOCUS && std::find(order.begin(), order.end(), c.locus) == order.end()) {
        order.push_back(c.locus);
      }
    }

    const char separators[] = {',', ';', '\t'};
    const char separator = separators[pick(3)];
    const std::string end = pick(2) == 0 ? "\n" : "\r\n";
    // Quotes a field that holds a quote, a line end or this sheet's separator, and about a quarter
    // of the others too, since quotes are allowed where they are not needed. The name x;y
    // therefore must be quoted only in a semicolon sheet.
    const auto field = [&](const std::string& text) {
      if (text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos &&
          pick(4) != 0) {
        return text;
      }
      std::string quoted = "\"";
      // A quote inside a quoted field is doubled, so the name o,"q"4 is written as "o,""q""4".
      for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
      }
      return quoted + "\"";
    };
    std::string text;
    // A quarter of the sheets name their separator in a first line, as Excel does; the header is
    // then the second line.
    if (pick(4) == 0) text += std::string("sep=") + separator + end;
    // Writes one line, with cell deciding what each column contributes: its header for the first
    // line, the person's value for the rest.
    const auto row = [&](const std::function<std::string(const Column&)>& cell) {
      for (std::size_t at = 0; at < columns.size(); ++at) {
        if (at > 0) text += separator;
        text += field(cell(columns[at]));
      }
      text += end;
    };
    row([](const Column& c) { return c.header; });
    for (const Person& p : people) row([&](const Column& c) { return c.cell(p); });
    return encode(text, encoding);
  }

 private:
  static constexpr std::size_t NO_LOCUS = static_cast<std::size_t>(-1);

  // Each character of `utf8`, which holds ASCII and two-byte sequences only.
  static std::vector<unsigned> characters(const std::string& utf8) {
    std::vector<unsigned> out;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
      unsigned c = static_cast<unsigned char>(utf8[k]);
      // A byte from C0 up opens a two-byte sequence: its low five bits go above the low six of the
      // next byte, which ++k consumes. For é the bytes C3 A9 give 3 times 64 plus 41, which is E9.
      if (c >= 0xC0) c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++k]) & 0x3F);
      out.push_back(c);
    }
    return out;
  }

  static std::string encode(const std::string& utf8, Encoding encoding) {
    std::string out;
    switch (encoding) {
      case Encoding::utf8:
        return utf8;
      case Encoding::bom:
        return "\xEF\xBB\xBF" + utf8;
      case Encoding::windows1252:
        // The names' letters are Latin-1, where Windows-1252 has the same bytes.
        for (const unsigned c : characters(utf8)) out += static_cast<char>(c);
        return out;
      case Encoding::utf16le:
      case Encoding::utf16be:
        const bool big = encoding == Encoding::utf16be;
        out = big ? "\xFE\xFF" : "\xFF\xFE";
        // The characters are all below U+0800, so each takes exactly one 16-bit unit and no
        // surrogate pairs are needed. Unlike utf16 above, this also handles letters past ASCII;
        // their high byte is still zero for the names used here.
        for (const unsigned c : characters(utf8)) {
          const char high = static_cast<char>(c >> 8);
          const char low = static_cast<char>(c & 0xFF);
          out += big ? high : low;
          out += big ? low : high;
        }
        return out;
    }
    return out;
  }

  std::mt19937 random;
  std::size_t lociCount;
};

TEST(Convert, RandomSheetsGiveBackTheirGenotypesOrAreRefused) {
  // The beginnings of the names: plain, accented, holding a comma and quotes, ending in a blank
  // before the number, holding a semicolon, and empty, which leaves a name that is a number alone.
  // The draw below relies on there being seven.
  const std::vector<std::string> flavours = {"F-", "Mé", "o,\"q\"", "Züri ", "x;y", "Åsa", ""};
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Gives 1 to 5 loci, the same number for every fifth seed.
    const std::size_t loci = 1 + seed % 5;
    SheetWriter w(seed, loci);
    std::vector<Person> people;
    const int count = 3 + w.pick(8);
    for (int k = 0; k < count; ++k) {
      Person p;
      // Unique by their number; some need quoting, some are not ASCII.
      p.name = flavours[static_cast<std::size_t>(w.pick(7))] + std::to_string(k);
      // The first of each role is typed at every allele, so that every column shows its layout.
      p.role = k < 3 ? k : w.pick(3);
      for (std::size_t a = 0; a < 2 * loci; ++a) {
        // A typed allele is an even size from 100 to 178. From the fourth person on, one allele in
        // six is missing on average, each drawn separately, so half-typed genotypes occur as well.
        p.alleles.push_back(k >= 3 && w.pick(6) == 0 ? MISSING_VALUE : 100 + 2 * w.pick(40));
      }
      people.push_back(p);
    }
    std::vector<Person> byRole[3];
    for (const Person& p : people) byRole[p.role].push_back(p);
    // Picks one of convert's three ways to take its input: parents and offspring, one sheet with
    // roles, or mothers, fathers and offspring apart.
    const int mode = w.pick(3);
    const auto encoding = static_cast<Encoding>(w.pick(5));
    std::vector<std::string> extras;
    if (w.pick(2) == 0) extras.push_back("year");
    if (w.pick(3) == 0) extras.push_back("notes");
    // Now and then the extra columns are kept from --ignore, and the run must then fail. This can
    // only happen when there are extras to forget.
    const bool forgetIgnore = !extras.empty() && w.pick(8) == 0;

    ScopedTempDir dir;
    std::vector<std::size_t> order;  // the first sheet's, which the tables follow
    // Each sheet draws its own layout, so the loci of a second or third sheet may stand in another
    // order. Only the order of the first one written is kept, which makes the order of the write
    // calls below matter: a sheet of parents has to come first.
    const auto write = [&](const std::string& file, const std::vector<Person>& who, bool sex,
                           bool role) {
      std::vector<std::size_t> here;
      writeFile(file, w.sheet(who, sex, role, extras, encoding, here));
      if (order.empty()) order = here;
    };
    // The headers are written as name and Sex, while the options say NAME and SEX, so the columns
    // must be found whatever the case of the letters.
    std::vector<std::string> args = {"convert", "--id", "NAME", "--sex-codes", "1,2"};
    std::string parentSource;
    std::string sonSource;
    if (mode == 0) {
      std::vector<Person> parents = byRole[0];
      parents.insert(parents.end(), byRole[1].begin(), byRole[1].end());
      std::shuffle(parents.begin(), parents.end(), w.engine());
      write("p.csv", parents, true, false);
      write("o.csv", byRole[2], false, false);
      args.insert(args.end(), {"--parents", "p.csv", "--offspring", "o.csv", "--sex", "SEX"});
      parentSource = "p.csv";
      sonSource = "o.csv";
      // The shuffle mixed the sexes and changed the order within each. Numbers follow the order in
      // the sheet, so both lists are made again from the rows as they were written.
      byRole[0].clear();
      byRole[1].clear();
      for (const Person& p : parents) byRole[p.role].push_back(p);
    } else if (mode == 1) {
      // A sex column beside the roles is optional here and must not disturb them.
      write("s.csv", people, w.pick(2) == 0, true);
      args.insert(args.end(), {"--sheet", "s.csv", "--role", "role"});
      parentSource = sonSource = "s.csv";
    } else {
      write("m.csv", byRole[0], false, false);
      write("f.csv", byRole[1], false, false);
      write("o.csv", byRole[2], false, false);
      args.insert(args.end(), {"--mothers", "m.csv", "--fathers", "f.csv", "--offspring", "o.csv"});
      parentSource = "m.csv and f.csv";
      sonSource = "o.csv";
    }
    // This encoding has to be named on the command line, while the others are told apart by their
    // mark or are plain UTF-8. Names that happen to be pure ASCII are read the same either way.
    if (encoding == Encoding::windows1252) args.insert(args.end(), {"--encoding", "windows-1252"});
    std::string ignore;
    for (const std::string& e : extras) {
      if (!ignore.empty()) ignore += ',';
      ignore += e;
    }
    if (!extras.empty() && !forgetIgnore) args.insert(args.end(), {"--ignore", ignore});

    const ToolRun run = runTools(dir.path(), args);
    if (forgetIgnore) {
      EXPECT_EQ(run.status, 1);
      // Where two extras were forgotten, asking for the first one's name is enough; the advice
      // must give the option in a form that can be used.
      EXPECT_NE(run.err.find("--ignore " + extras.front()), std::string::npos) << run.err;
      EXPECT_FALSE(fs::exists("parents.PAR"));
      continue;
    }
    // Asserted, since the comparisons below would only repeat the failure for each table; the
    // message is shown beside the seed.
    ASSERT_EQ(run.status, 0) << run.err;

    std::string lociNames;
    // Each name brings its own leading blank, which is why the comment below ends its fixed text
    // at "loci:" without one.
    for (const std::size_t locus : order) lociNames += " Ssa" + std::to_string(101 + 7 * locus);
    const auto genotype = [&](const Person& p) {
      std::string text;
      // Writes the loci in the order of the first sheet but the two alleles of each as the person
      // holds them. A missing allele is kept as MISSING_VALUE, so it comes out as the number the
      // tables use, whatever code the sheet had.
      for (const std::size_t locus : order) {
        for (const std::size_t k : {2 * locus, 2 * locus + 1}) {
          if (!text.empty()) text += ' ';
          text += std::to_string(p.alleles[k]);
        }
      }
      return text;
    };
    const std::string comment = "; names in ids.tsv; loci:" + lociNames + "\n";
    std::string parents = "#mothers (1 up), then fathers (2000 up), from " + parentSource + comment;
    std::string sons = "#offspring 1 up, from " + sonSource + comment;
    std::string ids = "role\tnumber\tname\n";
    // Going through the roles as mothers, fathers, offspring gives the rows their order in both
    // the tables and ids.tsv. Fathers count from 2000, the others from 1, and only parents have
    // the number at the end of their row.
    for (int role = 0; role < 3; ++role) {
      int number = role == 1 ? 2000 : 1;
      for (const Person& p : byRole[role]) {
        const std::string n = std::to_string(number++);
        std::string& table = role == 2 ? sons : parents;
        table += genotype(p);
        if (role != 2) table += ' ' + n;
        table += '\n';
        ids += role == 0 ? "mother" : role == 1 ? "father" : "offspring";
        ids += '\t' + n + '\t';
        // The name is expected exactly as it was before quoting and encoding, in UTF-8 and with
        // its quotes single.
        ids += p.name;
        ids += '\n';
      }
    }
    EXPECT_EQ(readFile("parents.PAR"), parents);
    EXPECT_EQ(readFile("sons.PRO"), sons);
    EXPECT_EQ(readFile("ids.tsv"), support::idsFor(parents, sons, ids));
  }
}

// A sheet large enough to be read in pieces on several threads: the tables, and the faults with
// their places, must be those of one thread, the first fault in the file included.
TEST(Convert, ASheetReadInPiecesGivesWhatOneThreadGives) {
  std::string offspring = "name,L1_1,L1_2,L2_1,L2_2\r\n";
  for (int k = 0; k < 120000; ++k) {
    offspring += 'O';
    offspring += std::to_string(k);
    offspring += ',';
    offspring += std::to_string(150 + 2 * (k % 5));
    offspring += ",154,";
    offspring += std::to_string(210 + 2 * (k % 7));
    offspring += ",212\r\n";
  }
  const std::string parents =
      "name,sex,L1_1,L1_2,L2_1,L2_2\nF1,F,150,154,210,212\nM1,M,150,150,210,214\n";
  // Runs the binary in a fresh folder with the thread count set through the environment, and
  // returns the status with one text made of the messages and all three outputs. An output that
  // was not written adds a line saying so, which makes its absence part of the comparison.
  const auto runWith = [&](const std::string& sheet, const char* threads) {
    ScopedTempDir dir;
    writeFile("p.csv", parents);
    writeFile("o.csv", sheet);
    const support::Run run = execute(
        dir.path(), Command{.program = PARENTAGE_TOOLS_BINARY,
                            .args = {"convert", "--parents", "p.csv", "--offspring", "o.csv"},
                            .environment = {std::string("PARENTAGE_THREADS=") + threads}});
    std::string tables = run.errors;
    for (const char* name : {"parents.PAR", "sons.PRO", "ids.tsv"}) {
      tables += fs::exists(name) ? readFile(name) : std::string("no ") + name + "\n";
    }
    return std::make_pair(run.status, tables);
  };
  std::string faulty = offspring;
  // A word far down one column, and a short row further down still, in later pieces.
  faulty.replace(faulty.find(",154,", faulty.find("\r\nO70000,")), 5, ",x154,");
  faulty.insert(faulty.find("\r\nO100000,") + 2, "O-short,150\r\n");
  // The thread counts are compared with each other first, and the status of the single thread is
  // then checked against what the sheet deserves: 0 for the good one, 1 for the other.
  for (const std::string* sheet : {&offspring, &faulty}) {
    const auto one = runWith(*sheet, "1");
    const auto many = runWith(*sheet, "7");
    EXPECT_EQ(many.first, one.first);
    EXPECT_EQ(many.second, one.second);
    EXPECT_EQ(one.first, sheet == &offspring ? 0 : 1) << one.second.substr(0, 300);
  }
  // The short row is reported first, although the bad cell stands some 30000 lines above it: a row
  // of the wrong length is a fault in the sheet's shape and comes before the faults of single
  // cells. With 7 threads the line number must still count the rows of the pieces before.
  EXPECT_TRUE(
      runWith(faulty, "7")
          .second.starts_with(
              "parentage-tools convert: o.csv:100002:2: the row has 2 fields, the header 5\n"))
      << runWith(faulty, "7").second.substr(0, 300);
}

// The options are checked where convert runs, so a caller in process is refused as the command
// line is, with the same words and status, before any sheet is read.
TEST(Convert, RunConvertInProcessRefusesWhatTheCommandLineRefuses) {
  // The same request in two forms, as arguments and as fields set on ConvertOptions, with the one
  // complaint both must give. The two have to be kept in step by hand.
  struct Case {
    std::vector<std::string> args;
    std::function<void(ConvertOptions&)> set;
    std::string problem;
  };
  const Case cases[] = {
      {{"--sheet", "s.csv"},
       [](ConvertOptions& o) { o.sheet = "s.csv"; },
       "--sheet: needs --role COLUMN"},
      {{"--sheet", "s.csv", "--role", "r", "--offspring", "o.csv"},
       [](ConvertOptions& o) {
         o.offspring = "o.csv";
         o.sheet = "s.csv";
         o.role = "r";
       },
       "--sheet: holds every individual: give no --parents, --offspring, --mothers or --fathers "
       "with it"},
      {{"--role", "r"},
       [](ConvertOptions& o) { o.role = "r"; },
       "--role: names a column of --sheet, which is not given"},
      {{"--mothers", "m.csv", "--offspring", "o.csv"},
       [](ConvertOptions& o) {
         o.offspring = "o.csv";
         o.mothers = "m.csv";
       },
       "--mothers: needs --fathers and --offspring too"},
      {{"--parents", "p.csv", "--mothers", "m.csv", "--fathers", "f.csv", "--offspring", "o.csv"},
       [](ConvertOptions& o) {
         o.parents = "p.csv";
         o.offspring = "o.csv";
         o.mothers = "m.csv";
         o.fathers = "f.csv";
       },
       "--parents: and --mothers/--fathers cannot go together"},
      {{"--parents", "p.csv"},
       [](ConvertOptions& o) { o.parents = "p.csv"; },
       "give --parents and --offspring, or --mothers, --fathers and --offspring, or --sheet and "
       "--role is required"},
      {{"--parents", "p.csv", "--offspring", "o.csv", "--format", "excel"},
       [](ConvertOptions& o) {
         o.parents = "p.csv";
         o.offspring = "o.csv";
         o.format = "excel";
       },
       "--format: excel not in {auto,plain,genalex}"},
      {{"--parents", "p.csv", "--offspring", "o.csv", "--encoding", "latin1"},
       [](ConvertOptions& o) {
         o.parents = "p.csv";
         o.offspring = "o.csv";
         o.encoding = "latin1";
       },
       "--encoding: latin1 not in {utf-8,windows-1252}"},
  };
  // One folder serves all the cases, because none of them may leave anything in it.
  ScopedTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    // The text passed to said has no line end of its own; said supplies it.
    const std::string expected =
        said(c.problem + "; parentage-tools help convert lists the options");
    std::vector<std::string> args{"convert"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // None of the sheets named here exists. Had convert tried to open one before checking the
    // options, the answer would be the "not found" message with status 1 and not the usage error.
    const ToolRun line = runTools(dir.path(), args);
    EXPECT_EQ(line.status, EXIT_USAGE);
    EXPECT_EQ(line.err, expected);
    ConvertOptions options;
    c.set(options);
    const ToolRun inProcess = runInProcess([&] { return runConvert(options, RunContext{}); });
    EXPECT_EQ(inProcess.status, EXIT_USAGE);
    EXPECT_EQ(inProcess.err, expected);
    // Checked after both forms have run, so a file left by either is noticed.
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
}

}  // namespace
