// `check`: every fault named where it is, and a last line that says what parentage does, tested
// against the real program on generated bad tables.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "input/data.h"
#include "support.h"
#include "tools/check.h"

using namespace support;

namespace {

namespace fs = std::filesystem;

// The program prints this before anything else. The comparisons below cut off exactly this many
// characters, so what remains is the stop message or the text of a finished run; a changed prompt
// must be changed here too.
constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";

// Two loci make four alleles, then the identifier: below 2000 a mother, from 2000 up a father.
// Mother 103 is untyped at locus 2, one row of six, which stays under the share that brings a
// missing-locus warning; the clean run below relies on that.
const std::string PARENTS =
    "#mothers, then fathers\n150 154 210 214 101\n150 150 212 216 102\n158 160 -99 -99 103\n"
    "154 156 210 212 2001\n146 150 214 218 2002\n160 164 220 224 2003\n";
const std::string SONS = "#two loci\n150 154 210 214\n154 156 212 216\n170 172 230 232\n";

// Writes to relative names, so the caller must hold a ScopedTempDir first. The default options
// then look for these same two names. The check runs inside the test process, which makes it cheap
// enough for long case tables.
ToolRun checkHere(const std::string& parents, const std::string& sons) {
  writeFile("parents.PAR", parents);
  writeFile("sons.PRO", sons);
  return runInProcess([] { return runCheck(CheckOptions{}, RunContext{}); });
}

// A line feed at the end of the text adds no empty element, so the last element is the verdict on
// what parentage would do and the one before it the count of problems and warnings.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A row typed as another one (at most one locus apart) is listed at the later row, naming the
// earlier, within a table and across the two.
TEST(Check, ListsRowsOfOneGenotypeWithBothLines) {
  ScopedTempDir dir;
  const std::string parents =
      "150 154 210 214 300 302 410 412 500 502 1\n"
      "152 156 212 216 304 306 414 416 504 506 2\n"
      "158 160 218 220 308 310 418 420 508 510 2000\n"
      "150 154 210 214 300 302 410 412 500 502 2001\n";
  // Row 1 takes one allele per locus from each of the first two parents, as a true offspring does,
  // and must bring no warning. Row 2 is parent row 2 with the alleles of each locus swapped, so
  // their order may not matter. Row 3 repeats row 1 with the last locus untyped, which is why its
  // warning counts 4 loci and not 5.
  const std::string sons =
      "150 152 210 212 300 304 410 414 500 504\n"
      "156 152 216 212 306 304 416 414 506 504\n"
      "150 152 210 212 300 304 410 414 -99 -99\n";
  const ToolRun run = checkHere(parents, sons);
  EXPECT_EQ(run.status, 0);
  const std::string why =
      " loci typed in both: one individual typed twice, a parent typed again among the offspring, "
      "or a mix-up; keep one row, or type the samples again";
  EXPECT_EQ(run.out, "parents.PAR:4:1: warning: the genotype of parents.PAR:1 at 5 of the 5" + why +
                         "\nsons.PRO:2:1: warning: the genotype of parents.PAR:2 at 5 of the 5" +
                         why + "\nsons.PRO:3:1: warning: the genotype of sons.PRO:1 at 4 of the 4" +
                         why +
                         "\n0 problems, 3 warnings\n"
                         "parentage would run: 3 offspring, 2 mothers, 2 fathers, 5 loci\n");
}

TEST(Check, CleanTablesGiveTheRunParentageWouldMake) {
  ScopedTempDir dir;
  const ToolRun run = checkHere(PARENTS, SONS);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "0 problems, 0 warnings\n"
            "parentage would run: 3 offspring, 3 mothers, 3 fathers, 2 loci\n");
}

TEST(Check, NamesEachCauseWhereItIs) {
  struct Case {
    const char* label;
    std::string parents;
    std::string sons;
    std::vector<std::string> findings;
    const char* last;
  };
  // The cases keep a bare pointer into this string, so it has to be declared before them and must
  // not change while they are in use.
  const std::string readProblem = "parentage would stop: " + std::string(READ_PROBLEM);
  // Lines and columns count from 1: in "150 154 0 0" the zeros stand at columns 9 and 11. Findings
  // are listed parents first, but the verdict follows the program's own order of checks: with
  // short rows in both tables the parents' row is listed first, while the program stops over the
  // sons file. A row of warnings alone still ends in "would run".
  const Case cases[] = {
      {"0 as the missing code",
       PARENTS,
       "150 154 0 0\n",
       {"sons.PRO:1:9: \"0\" reads as 0, which parentage does not accept; write -99 for a missing "
        "allele",
        "sons.PRO:1:11: \"0\" reads as 0, which parentage does not accept; write -99 for a "
        "missing allele"},
       readProblem.c_str()},
      {"NA and ?",
       PARENTS,
       "150 NA 210 ?\n",
       {"sons.PRO:1:5: text \"NA\" where a number belongs; write -99 for a missing allele",
        "sons.PRO:1:12: text \"?\" where a number belongs; write -99 for a missing allele"},
       readProblem.c_str()},
      {"a spreadsheet export: cells joined by a separator, or a header row of names",
       "id,sex,L1a,L1b\nF1;F;150;154\n",
       "id\tL1a\n150\t154\n",
       {"parents.PAR:1:1: text \"id,sex,L1a,L1b\" where a number belongs; this looks like a "
        "spreadsheet; run parentage-tools convert to make parentage's tables",
        "parents.PAR:2:1: text \"F1;F;150;154\" where a number belongs; this looks like a "
        "spreadsheet; run parentage-tools convert to make parentage's tables",
        "sons.PRO:1:1: text \"id\" where a number belongs; this looks like a spreadsheet; run "
        "parentage-tools convert to make parentage's tables",
        "sons.PRO:1:4: text \"L1a\" where a number belongs; write -99 for a missing allele"},
       readProblem.c_str()},
      {"a BOM",
       "\xEF\xBB\xBF"
       "150 154 210 214 101\n",
       SONS,
       {"parents.PAR:1:1: the file starts with a byte-order mark (BOM); save it as plain text "
        "without one (UTF-8 without BOM, or ASCII)"},
       readProblem.c_str()},
      {"a negative allele other than -99, in either table",
       "150 -9 210 214 1\n150 154 210 214 2000\n",
       "150 154 -9 214\n150 154 210 -99\n",
       {"parents.PAR:1:5: warning: negative allele -9: parentage reads it and the value after it "
        "as an allele nobody carries, so this parent is hardly ever a candidate; write -99 for a "
        "missing allele",
        "sons.PRO:1:9: warning: negative allele -9: parentage reads it and the value after it as "
        "an allele nobody carries, so this offspring hardly ever gets a trio; write -99 for a "
        "missing allele"},
       "parentage would run: 2 offspring, 1 mother, 1 father, 2 loci"},
      {"a BOM before a comment is harmless",
       "\xEF\xBB\xBF#x\n150 154 210 214 101\n",
       SONS,
       {},
       "parentage would run: 3 offspring, 1 mother, 0 fathers, 2 loci"},
      {"CR alone and after a trailing blank",
       PARENTS,
       "150 154 210 214\r\n\r\n150 154 210 214 \r\n",
       {"sons.PRO:2:1: a carriage return on its own (a blank line, or a blank before the line "
        "end, in a file with Windows line ends); remove trailing blanks and blank lines, or save "
        "with Unix (LF) line ends",
        "sons.PRO:3:17: a carriage return on its own (a blank line, or a blank before the line "
        "end, in a file with Windows line ends); remove trailing blanks and blank lines, or save "
        "with Unix (LF) line ends"},
       readProblem.c_str()},
      {"commas",
       PARENTS,
       "150,154,210,214\n",
       {"sons.PRO:1:1: the first row holds 1 value, an odd number: it fixes two alleles per "
        "locus for both files; give every locus two alleles (-99 -99 when untyped)",
        "sons.PRO:1:4: warning: ',' between values: parentage reads \"150,154,210,214\" as 150 "
        "and ignores the rest; separate values with spaces or tabs (parentage-tools convert "
        "reads spreadsheet exports)"},
       "parentage would stop: WRONG NUMBER OF COLUMNS IN SONS FILE"},
      {"beyond 32 bits",
       PARENTS,
       "150 154 210 4294967446\n",
       {"sons.PRO:1:13: \"4294967446\" does not fit 32 bits (-2147483648 to 2147483647); write "
        "allele sizes and identifiers as small whole numbers"},
       readProblem.c_str()},
      {"short rows",
       "150 154 210 214 101\n150 154 210 102\n",
       "150 154 210 214\n150 154 210\n",
       {"parents.PAR:2:13: the row holds 4 values, but 5 are needed (2 loci as in the sons file, "
        "then the identifier); give every parent the offspring's loci and its identifier",
        "sons.PRO:2:9: the row holds 3 values, the first row 4; give every offspring the same "
        "loci"},
       "parentage would stop: WRONG NUMBER OF COLUMNS IN SONS FILE"},
      {"mother after father and an invalid identifier",
       "150 154 210 214 2001\n150 154 210 -5 2002\n150 154 210 214 7\n",
       SONS,
       {"parents.PAR:2:16: the identifier is invalid (negative, or right after a negative allele "
        "other than -99, which takes the next value with it); use a positive identifier and -99 "
        "for missing alleles",
        "parents.PAR:2:16: a mother (below 2000) after the father on line 1; list every mother "
        "before the first father (parentage-tools convert does)",
        "parents.PAR:3:17: a mother (below 2000) after the father on line 1; list every mother "
        "before the first father (parentage-tools convert does)"},
       "parentage would stop: INVALID IDENTIFIER IN PARENTS FILE"},
      {"warnings only: untyped, extra column, duplicate",
       "-99 -99 -99 -99 101 7\n150 154 210 214 101 2001\n",
       SONS,
       {"parents.PAR:1:1: warning: untyped at every locus: it matches every offspring and ranks "
        "first; type it or remove the row",
        "parents.PAR:1:21: warning: a value after the identifier; the last column of the first "
        "parents row, not the identifier, decides mother or father",
        "parents.PAR:2:17: warning: identifier 101 is also on line 1; the reports cannot tell the "
        "two apart",
        "parents.PAR:2:21: warning: a value after the identifier; the last column of the first "
        "parents row, not the identifier, decides mother or father"},
       "parentage would run: 3 offspring, 1 mother, 1 father, 2 loci"},
      {"a note behind data drops the line, but not a 0 before it",
       PARENTS,
       "150,154 210 214 # note\n150 0 210 214 # note\n150 154 210 214\n",
       {"sons.PRO:2:5: \"0\" reads as 0, which parentage does not accept; write -99 for a missing "
        "allele"},
       readProblem.c_str()},
      {"a value pasted by mistake, a megabyte long, echoed cut",
       PARENTS,
       "150 " + std::string(1000000, '9') + " 210 214\nAB" + std::string(1000000, 'x') + "\n",
       {"sons.PRO:1:5: \"" + std::string(40, '9') +
            "...\" does not fit 32 bits (-2147483648 to 2147483647); write allele sizes and "
            "identifiers as small whole numbers",
        "sons.PRO:2:1: text \"AB" + std::string(38, 'x') +
            "...\" where a number belongs; write -99 for a missing allele"},
       readProblem.c_str()},
      {"empty tables",
       "#only a comment\n",
       "",
       {"parents.PAR: no data line (parentage: EMPTY PARENTS FILE); fill in the candidate parents",
        "sons.PRO: no data line (parentage: EMPTY SONS FILE); fill in the offspring"},
       "parentage would stop: EMPTY PARENTS FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScopedTempDir dir;
    const ToolRun run = checkHere(c.parents, c.sons);
    std::vector<std::string> lines = linesOf(run.out);
    // Guards the unsigned subtraction below, which would wrap to a huge size if fewer than two
    // lines came back.
    ASSERT_GE(lines.size(), 2u);
    // Must be a copy, since the resize that follows destroys the element it is taken from.
    const std::string last = lines.back();
    lines.resize(lines.size() - 2);  // the count and the last line
    std::vector<std::string> findings;
    for (const std::string& line : lines) {
      // Locus-share warnings come with every missing code; they have a case of their own.
      if (line.find("is missing in") == std::string::npos) findings.push_back(line);
    }
    EXPECT_EQ(findings, c.findings);
    EXPECT_EQ(last, c.last);
    // The status follows from the verdict: 1 when parentage would stop, 0 when it would run,
    // however many warnings were given.
    EXPECT_EQ(run.status, last.starts_with("parentage would stop") ? 1 : 0);
  }
}

TEST(Check, WarnsOfRarelyTypedLociAndAllelesOffTheLadder) {
  ScopedTempDir dir;
  std::string sons;
  // Four rows lack locus 2 and eight are typed in full; with the row added below, that makes 4
  // missing of 13. The missing share is counted within the sons file, but the ladder takes in both
  // tables: 26 alleles from 13 offspring and 12 from 6 parents make 38, and 151 is the single odd
  // one. The identical rows bring no same-genotype warning at two loci.
  for (int i = 0; i < 12; ++i) sons += i < 4 ? "150 154 -99 -99\n" : "150 152 210 214\n";
  sons += "151 154 210 214\n";
  const ToolRun run = checkHere(PARENTS, sons);
  const std::vector<std::string> lines = linesOf(run.out);
  const std::vector<std::string> expected = {
      "sons.PRO:1:9: warning: locus 2 is missing in 4 of 13 rows (this is the first); a locus "
      "typed this rarely adds little and every missing allele matches anything",
      "sons.PRO:13:1: warning: allele 151 is off the 2-unit ladder of locus 1 (37 of its 38 "
      "alleles are 0 modulo 2); check its sizing",
      "0 problems, 2 warnings", "parentage would run: 13 offspring, 3 mothers, 3 fathers, 2 loci"};
  EXPECT_EQ(lines, expected);
}

TEST(Check, CutsALongRunOfOneKindShort) {
  ScopedTempDir dir;
  std::string sons = "150 154 210 214\n";
  for (int i = 0; i < 12; ++i) sons += "150 154 210 214 7\n";
  const std::vector<std::string> lines = linesOf(checkHere(PARENTS, sons).out);
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[9],
            "sons.PRO:11:17: warning: the row holds 5 values, the first row 4; parentage ignores "
            "the values from here on");
  EXPECT_EQ(lines[10], "sons.PRO: 2 more of this kind (long), not shown");
  EXPECT_EQ(lines[11], "0 problems, 12 warnings");
}

TEST(Check, GoldenRunThroughTheProgram) {
  ScopedTempDir dir;
  writeFile("parents.PAR",
            "#mothers, then fathers\r\n150 154 210 214 101\r\n150 0 212 216 102\r\n"
            "154 156 210 212 2001\r\n150 154 210 214 103\r\n");
  // In the second row the reading of "150;154" ends at the semicolon, so the row holds 150, 210
  // and 214: three values, with the last at column 13. The separator is thus a warning, while the
  // short row it causes is a problem. The carriage returns in the parents table directly follow a
  // value and bring no finding.
  writeFile("sons.PRO", "150 154 210 214\n150;154 210 214\n");
  const ToolRun run = runTools(dir.path(), {"check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "parents.PAR:3:5: \"0\" reads as 0, which parentage does not accept; write -99 for a "
            "missing allele\n"
            "parents.PAR:5:17: a mother (below 2000) after the father on line 4; list every mother "
            "before the first father (parentage-tools convert does)\n"
            "sons.PRO:2:4: warning: ';' between values: parentage reads \"150;154\" as 150 and "
            "ignores the rest; separate values with spaces or tabs (parentage-tools convert reads "
            "spreadsheet exports)\n"
            "sons.PRO:2:13: the row holds 3 values, the first row 4; give every offspring the same "
            "loci\n"
            "3 problems, 1 warning\n"
            "parentage would stop: " +
                std::string(READ_PROBLEM) + "\n");
}

TEST(Check, ThroughTheProgramWithItsOptions) {
  ScopedTempDir dir;
  fs::create_directory("data");
  // The sons file is left out on purpose. Its finding has no line or column and uses the path
  // given on the command line, while the verdict repeats the program's fixed message, which names
  // sons.PRO whatever the path was.
  writeFile("data/p.txt", PARENTS);
  const ToolRun run =
      runTools(dir.path(), {"check", "--parents", "data/p.txt", "--sons", "data/s.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "data/s.txt: cannot be opened for reading; check the name and the folder\n"
            "1 problem, 0 warnings\n"
            "parentage would stop: can not find sons.PRO input file\n");
}

// A table that can be read only once, a named pipe: check reads it once for its findings and its
// last line. An alarm ends a check that would wait on the pipe for a second writer.
TEST(Check, ReadsATableGivenAsANamedPipeOnce) {
  ScopedTempDir dir;
  writeFile("sons.PRO", SONS);
  ASSERT_EQ(::mkfifo("parents.fifo", 0600), 0);
  // Opening a pipe for writing blocks until someone opens it for reading, so the writer needs a
  // thread of its own; in the test's thread it would wait for a check that had not started yet.
  std::thread writer([] { std::ofstream("parents.fifo", std::ios::binary) << PARENTS; });
  // A pending alarm survives the start of a new program, and its default action ends the process.
  // A check that opened the pipe a second time would find no writer, hang, and be ended after 20
  // seconds with a status other than 0.
  const support::Run run = execute(dir.path(), {.program = PARENTAGE_TOOLS_BINARY,
                                                .args = {"check", "--parents", "parents.fifo"},
                                                .inChild = [] {
                                                  ::alarm(20);
                                                  return 0;
                                                }});
  // Joined before any expectation is looked at, because destroying a thread that is still joinable
  // ends the whole test program.
  writer.join();
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.console.substr(run.console.rfind("parentage would")),
            "parentage would run: 3 offspring, 3 mothers, 3 fathers, 2 loci\n");
}

// Every golden case of the program: check's last line and status are what the case records.
TEST(Check, AgreesWithEveryGoldenRunOfTheProgram) {
  int cases = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(PARENTAGE_FIXTURES)) {
    const fs::path fixture = entry.path();
    // A directory without a recorded output is no case and is not counted.
    if (!fs::exists(fixture / "stdout")) continue;
    SCOPED_TRACE(fixture.filename().string());
    ScopedTempDir dir;
    for (const char* name : {"parents.PAR", "sons.PRO"}) {
      // A table that the case lacks stays absent here too, so the verdict for a missing file is
      // compared as well.
      if (fs::exists(fixture / name)) fs::copy(fixture / name, dir.path() / name);
    }
    const ToolRun check = runInProcess([] { return runCheck(CheckOptions{}, RunContext{}); });
    const std::vector<std::string> lines = linesOf(check.out);
    ASSERT_FALSE(lines.empty());
    const std::string said = readFile(fixture / "stdout").substr(std::string(PROMPT).size());
    const int status = std::stoi(readFile(fixture / "status"));
    // A finished run records no counts of offspring or loci, so only the start of the verdict can
    // be compared. For a stopped run the whole message must match, after its line feed is dropped,
    // because linesOf has removed that of the verdict.
    if (status == 0) {
      EXPECT_TRUE(lines.back().starts_with("parentage would run: ")) << lines.back();
    } else {
      std::string message = said;
      if (!message.empty() && message.back() == '\n') message.pop_back();
      EXPECT_EQ(lines.back(), "parentage would stop: " + message);
    }
    EXPECT_EQ(check.status, status);
    ++cases;
  }
  // Without a lower bound, an empty or wrongly set fixture directory would let this test pass with
  // nothing compared.
  EXPECT_GT(cases, 20);
}

// Good tables of random size, then a few random faults of the kinds spreadsheets and editors
// make. The last line of check must be what the real program does, and check must report a
// problem exactly when the program stops.
std::string randomTable(std::mt19937& random, int rows, int loci, bool parents, int mothers) {
  std::string text = random() % 3 == 0 ? "#header\n" : "";
  for (int r = 0; r < rows; ++r) {
    // Needs at least one locus, since an offspring row ends by dropping the blank after its last
    // allele. Alleles are even numbers from 100 to 138. The missing code is drawn for each allele
    // by itself, so a locus can be typed in one allele and missing in the other.
    for (int v = 0; v < 2 * loci; ++v) {
      text +=
          random() % 10 == 0 ? "-99" : std::to_string(100 + 2 * static_cast<int>(random() % 20));
      text += ' ';
    }
    // Mothers come first, so the table starts out in valid order. With five rows and two mothers
    // the identifiers are 1, 2, 2002, 2003 and 2004; with no mothers the first one is 2000, the
    // lowest a father can have.
    if (parents) text += std::to_string(r < mothers ? r + 1 : 2000 + r);
    if (!parents) text.pop_back();
    text += '\n';
  }
  return text;
}

std::string mutate(std::mt19937& random, std::string text) {
  // The bound must be above zero, so each choice of a token below is made only when there are
  // tokens. Taking the remainder of the raw generator, not a library distribution, keeps the drawn
  // numbers the same on every standard library.
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  // Not every entry is a fault: 7 and -99 can be ordinary values, depending on where they land.
  // The test therefore never assumes that a change breaks the table, but asks the program.
  const char* const tokens[] = {"0",    "00",          "-0",         "NA",  "?",  "x12",
                                "12x",  "1.5",         "-5",         "-99", "7",  "#",
                                "12#3", "99999999999", "2147483648", "\r",  "+8", "2500"};
  std::vector<std::size_t> starts;  // token starts
  // Only blanks and line feeds separate tokens here. After an earlier change has put in tabs,
  // values joined by a tab count as one token and are replaced or dropped together.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\n' &&
        (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\n')) {
      starts.push_back(i);
    }
  }
  // Replacing a token has two of the fourteen numbers and so comes up twice as often as the
  // others. Number 11 has no label of its own and goes to the default branch.
  switch (pick(14)) {
    case 0:
    case 1: {  // replace a token
      if (starts.empty()) break;
      const std::size_t at = starts[pick(starts.size())];
      const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
      text.replace(at, end - at, tokens[pick(std::size(tokens))]);
      break;
    }
    case 2:
      text.insert(0, "\xEF\xBB\xBF");
      break;
    case 3: {  // Windows line ends, sometimes with a trailing blank or a blank line
      std::string out;
      for (char c : text) {
        if (c == '\n') out += pick(8) == 0 ? " \r" : "\r";
        out += c;
      }
      if (pick(3) == 0) out += "\r\n";
      text = out;
      break;
    }
    case 4: {  // a separator instead of blanks, on one line or all
      const char sep = pick(2) == 0 ? ',' : ';';
      const bool all = pick(2) == 0;
      const std::size_t line =
          starts.empty() ? std::string::npos : text.rfind('\n', starts[pick(starts.size())]);
      // The search backwards finds the line feed that ends the previous line, so the chosen line
      // starts one past it. On the first line there is none, and the loop starts at 0. It stops at
      // the next line feed unless the whole table is to be changed.
      for (std::size_t i = all || line == std::string::npos ? 0 : line + 1;
           i < text.size() && (all || text[i] != '\n'); ++i) {
        if (text[i] == ' ') text[i] = sep;
      }
      break;
    }
    case 5: {  // drop a token: a short row
      if (starts.empty()) break;
      const std::size_t at = starts[pick(starts.size())];
      const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
      // Takes the blank after the token along, so dropping 154 from "150 154 210" leaves "150 210"
      // and not two blanks in a row.
      text.erase(at, end - at + (end < text.size() && text[end] == ' ' ? 1 : 0));
      break;
    }
    case 6: {  // move a line to the end: a mother after the fathers
      const std::size_t at = text.find('\n');
      if (at == std::string::npos) break;
      // Any first line is moved, a header too. If an earlier change took the last line feed, the
      // moved line runs on directly from the last row.
      text = text.substr(at + 1) + text.substr(0, at + 1);
      break;
    }
    case 7:
      text = pick(2) == 0 ? "" : "# nothing but a comment\n";
      break;
    case 8: {  // a note behind the data, or a comment line
      if (starts.empty()) break;
      const std::size_t line = std::min(text.find('\n', starts[pick(starts.size())]), text.size());
      text.insert(line, pick(2) == 0 ? " # note" : "#");
      break;
    }
    case 9:  // tabs and runs of blanks are fine
      for (char& c : text) {
        if (c == ' ' && pick(2) == 0) c = '\t';
      }
      break;
    case 10:  // an extra value on a line
      if (!starts.empty()) {
        text.insert(std::min(text.find('\n', starts[pick(starts.size())]), text.size()), " 150");
      }
      break;
    case 12: {  // a negative value before a line's last one: it takes the identifier with it
      const std::size_t end = text.find('\n');
      const std::size_t cut = text.rfind(' ', end);
      if (end == std::string::npos || cut == std::string::npos) break;
      const std::size_t before = text.rfind(' ', cut - 1);
      // In "150 154 210 214 101" the last blank is at offset 15 and the one before it at 11, so
      // the three characters from 12 on are replaced: "150 154 210 -5 101". A header line has no
      // blank and is left alone.
      text.replace(before == std::string::npos ? 0 : before + 1,
                   cut - (before == std::string::npos ? 0 : before + 1), "-5");
      break;
    }
    case 13: {  // the first line's last value in the fathers' range
      const std::size_t end = std::min(text.find('\n'), text.size());
      const std::size_t cut = text.rfind(' ', end);
      if (cut == std::string::npos || cut > end) break;
      // In the parents table this can turn the first row into a father, which puts any mothers
      // after it out of order. In the sons table it is merely a large allele.
      text.replace(cut + 1, end - cut - 1, "2500");
      break;
    }
    default:  // the last line without its line feed
      if (!text.empty() && text.back() == '\n') text.pop_back();
      break;
  }
  return text;
}

TEST(Check, AgreesWithTheProgramOnGeneratedBadTables) {
  std::mt19937 random(20261222);
  int stopped = 0;
  for (int round = 0; round < 300; ++round) {
    ScopedTempDir dir;
    const int loci = 1 + static_cast<int>(random() % 3);
    const int parentRows = 1 + static_cast<int>(random() % 5);
    std::string parents =
        randomTable(random, parentRows, loci, true, static_cast<int>(random() % (parentRows + 1)));
    std::string sons = randomTable(random, 1 + static_cast<int>(random() % 4), loci, false, 0);
    // One to three changes, each to a table drawn anew, so faults can pile up in one file or
    // cancel out.
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
      std::string& target = random() % 2 == 0 ? parents : sons;
      target = mutate(random, target);
    }
    writeFile("parents.PAR", parents);
    writeFile("sons.PRO", sons);
    if (random() % 40 == 0) fs::remove(random() % 2 == 0 ? "parents.PAR" : "sons.PRO");
    SCOPED_TRACE("parents.PAR:\n" + parents + "\nsons.PRO:\n" + sons);

    // Both runs see the same files, the program with 2 typed in as the radius. What it prints and
    // returns is the expected result; nothing here works out by itself whether a table is good.
    const support::Run program = runBinary(dir.path(), "2\n");
    const ToolRun check = runInProcess([] { return runCheck(CheckOptions{}, RunContext{}); });
    const std::vector<std::string> lines = linesOf(check.out);
    ASSERT_GE(lines.size(), 2u);
    const std::string& last = lines.back();
    // Must hold before the prompt is cut off, as the cut goes by length and would otherwise remove
    // other text.
    ASSERT_TRUE(program.console.starts_with(PROMPT));
    const std::string said = program.console.substr(std::string(PROMPT).size());
    if (program.status == 0) {
      EXPECT_EQ(said, "\nDONE\n");
      EXPECT_TRUE(last.starts_with("parentage would run: ")) << last;
    } else {
      ++stopped;
      std::string message = said;
      if (!message.empty() && message.back() == '\n') message.pop_back();
      EXPECT_EQ(last, "parentage would stop: " + message);
    }
    EXPECT_EQ(check.status, program.status);
    // Looks at the start of the count line, where "10 problems" cannot pass for "0 problems" as it
    // would in a search of the whole line. The comparison goes both ways: a warning may not stand
    // for something that stops the program, nor a problem for something it accepts.
    const bool problems = !lines[lines.size() - 2].starts_with("0 problems");
    EXPECT_EQ(problems, program.status != 0) << check.out;
  }
  // The generator must reach both outcomes often.
  EXPECT_GT(stopped, 60);
  EXPECT_LT(stopped, 270);
}

}  // namespace
