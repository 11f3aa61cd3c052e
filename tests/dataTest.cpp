/*
 * Feeds small genotype tables to the reader as in-memory text and checks the rows, the missing
 * flag of each row, and the stop on input that cannot be read. Reading happens while a Data object
 * is constructed, so a stop comes out of the constructor and is recorded by the capture wrapper.
 * The later tests turn rows into sons and parents and count the mothers. Those builders need nLoci
 * set on the table first, since the tests read the text without giving a number of loci.
 */
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "input/data.h"
#include "support.h"

using namespace support;
using namespace std::string_literals;

namespace {

using Rows = std::vector<std::vector<int>>;

// Replaces a negative value other than the missing code, and the token after it as well: 120 -5
// 130 140 reads as 120, INV, INV, 140.
constexpr int INV = INVALID_ALLELE;

// The stream lives only for this call, so the returned table must already hold its rows. The
// comment marker is # throughout.
Data readText(const std::string& text, int missingCode = MISSING_VALUE) {
  std::istringstream in(text);
  return Data(in, missingCode, "#");
}

// Reads `text`, expecting no stop, into `rows` and `missing`.
void readExpectingRows(const std::string& text, Rows& rows, std::vector<bool>& missing) {
  // The results leave through the references because the lambda runs inside capture. If reading
  // stops, the assignments are not reached and both keep what the caller passed in.
  const Outcome outcome = capture([&] {
    const Data data = readText(text);
    rows = data.rows;
    missing = data.rowHasMissing;
  });
  EXPECT_FALSE(outcome.stopped);
  EXPECT_EQ(outcome.console, "");
}

// Hands out `text` on the first read, then fails as a device would.
class FailingBuf : public std::streambuf {
 public:
  // The buffer owns its text, since the get area set up in underflow points straight into it.
  explicit FailingBuf(std::string text) : content(std::move(text)) {}

 protected:
  // The stream calls this when its get area is used up. The first call exposes the whole text; the
  // next one throws, as does the first if the text is empty. Standard stream input functions catch
  // such an exception and set badbit, so the reader sees a failed stream and not an ordinary end
  // of file.
  int_type underflow() override {
    if (!served && !content.empty()) {
      served = true;
      setg(content.data(), content.data(), content.data() + content.size());
      // underflow returns the current character without moving past it, and to_int_type keeps a
      // byte such as 0xFF distinct from end of file.
      return traits_type::to_int_type(*gptr());
    }
    throw std::runtime_error("device error");
  }

 private:
  std::string content;
  bool served = false;
};

// The missing list holds one flag for each kept row, so it is as long as rows; a dropped line adds
// to neither.
struct LexCase {
  const char* label;
  std::string text;
  Rows rows;
  std::vector<bool> missing;
};

TEST(DataLexical, LinesBecomeRows) {
  // An invalid value overwrites its follower whatever that is. In -5 -99 130 the -99 is
  // overwritten, so the row has no missing flag; in -5 -99 -99 only the second survives and sets
  // it. An invalid follower passes the effect on: -5 -7 130 140 gives three INV and 140. The
  // effect ends with the line. A marker anywhere drops the whole line, including the values before
  // it.
  const std::vector<LexCase> cases = {
      {"every line rule at once",
       "#a comment line\n"
       "120 124 200 204 1001\n"
       "  118   120     202 202   1002\n"
       "120 124 #a note behind data\n"
       "120 -5 130 -99 140\n"
       "-99 -5 130\n"
       "12x 1.9 +7 007\n",
       {{120, 124, 200, 204, 1001},
        {118, 120, 202, 202, 1002},
        {120, INV, INV, -99, 140},
        {-99, INV, INV},
        {12, 1, 7, 7}},
       {false, false, true, true, false}},
      {"runs of blanks and tabs", "\t\t120 \t 124\t\t  130\t\n", {{120, 124, 130}}, {false}},
      {"blank, tab-only and empty lines skipped",
       "120 124\n \t \t\n\n\t\n130 -99\n",
       {{120, 124}, {130, -99}},
       {false, true}},
      {"marker behind data drops the line", "120 124 # note\n130 134\n", {{130, 134}}, {false}},
      {"marker directly after a digit", "120#x 124\n130 124#\n140\n", {{140}}, {false}},
      {"zero or text glued to a marker is never converted", "0# x\nabc#\n150\n", {{150}}, {false}},
      {"two invalid values in a row", "-5 -7 130 140\n", {{INV, INV, INV, 140}}, {false}},
      {"invalid last token does not carry to the next line",
       "120 -5\n130 140\n",
       {{120, INV}, {130, 140}},
       {false, false}},
      {"missing code replaced by the carry is not missing",
       "-5 -99 130\n",
       {{INV, INV, 130}},
       {false}},
      {"missing code after the carry is spent counts", "-5 -99 -99\n", {{INV, INV, -99}}, {true}},
      {"-099 is the missing code", "120 -099\n", {{120, -99}}, {true}},
      {"CRLF data lines",
       "120 124\r\n130 134\r\n12\r\n",
       {{120, 124}, {130, 134}, {12}},
       {false, false, false}},
      {"last line without a line feed",
       "120 124\n130 134",
       {{120, 124}, {130, 134}},
       {false, false}},
      {"comments only", "#one\n#two\n", {}, {}},
      {"empty file", "", {}, {}},
      {"vertical tab and form feed lead a number", "\v7 \f8\n", {{7, 8}}, {false}},
      {"int limits accepted",
       "2147483647 -2147483648 130 140\n",
       {{INT_MAX, INV, INV, 140}},
       {false}},
      {"leading zeros", "007 0012 -007 5\n", {{7, 12, INV, INV}}, {false}},
      {"plus sign", "+7 +120\n", {{7, 120}}, {false}},
      {"letters after digits dropped", "12x 130abc\n", {{12, 130}}, {false}},
      {"point ends the number", "1.9 130.99\n", {{1, 130}}, {false}},
      {"NUL after digits ends the number", "12\0x 7\n"s, {{12, 7}}, {false}},
      {"byte-order mark followed by the marker is a comment",
       "\xEF\xBB\xBF#head\n120 124\n",
       {{120, 124}},
       {false}},
  };
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.label);
    Rows rows;
    std::vector<bool> missing;
    readExpectingRows(c.text, rows, missing);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(missing, c.missing);
  }
}

// The only way to see the lowest int read exactly: make it the missing code, so it is kept.
TEST(DataLexical, LowestIntReadsExactly) {
  const Data data = readText("-2147483648 120\n", INT_MIN);
  EXPECT_EQ(data.rows, (Rows{{INT_MIN, 120}}));
  EXPECT_EQ(data.rowHasMissing, std::vector<bool>{true});
}

// Lines cut by the reader's buffer, and a line longer than it, read as if whole.
TEST(DataLexical, LongInputReadsLikeShortInput) {
  // The comment line takes 1 + 1048572 + 1 = 1048574 bytes, two short of 1 MiB, so the first data
  // row straddles that offset and 1234 is cut into 12 and 34.
  std::string text = "#" + std::string((1 << 20) - 4, 'c') + "\n";
  constexpr int SHORT_LINES = 250000;
  // Ten bytes a line does not divide 1 MiB, so later multiples cut elsewhere in the row: the one
  // at 2 MiB falls between 567 and 8.
  for (int i = 0; i < SHORT_LINES; ++i) text += "1234 5678\n";
  constexpr int LONG_VALUES = 700000;
  // Two bytes a value make one line of 1400000 bytes, longer than 1 MiB.
  for (int i = 0; i < LONG_VALUES; ++i) text += "7 ";
  text += "\n-99 3";
  const Data data = readText(text);
  // The two extra rows are the long line and the final -99 3, which has no line feed.
  ASSERT_EQ(data.rows.size(), static_cast<std::size_t>(SHORT_LINES + 2));
  ASSERT_EQ(data.rowHasMissing.size(), data.rows.size());
  for (int i = 0; i < SHORT_LINES; ++i) {
    if (data.rows[i] != std::vector<int>{1234, 5678} || data.rowHasMissing[i]) {
      // FAIL leaves the test at the first wrong row, so one shifted cut does not report thousands
      // of rows.
      FAIL() << "row " << i << " misread";
    }
  }
  EXPECT_EQ(data.rows[SHORT_LINES], std::vector<int>(LONG_VALUES, 7));
  EXPECT_EQ(data.rows.back(), (std::vector<int>{-99, 3}));
  EXPECT_TRUE(data.rowHasMissing.back());
}

TEST(DataLexical, BadTokensStopWithTheReadingMessage) {
  // Here the order of reading matters. In 0 #x the blank ends the token, so the zero is converted
  // and stops the reading before the marker is met, unlike 0# x, where the line is dropped. A zero
  // after -5 stops too, although its value would have been overwritten. A carriage return is
  // harmless after digits but, standing alone, is a token without a number.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"zero", "120 0\n"},
      {"zeros", "000\n"},
      {"minus zero", "-0\n"},
      {"two signs", "+-5\n"},
      {"lone sign", "-\n"},
      {"letters", "abc\n"},
      {"lone carriage return line", "120 124\r\n\r\n130 134\r\n"},
      {"blank before carriage return", "120 124\r\n \r\n"},
      {"zero before a later marker", "0 #x\n"},
      {"zero after an invalid value", "-5 0\n"},
      {"byte-order mark before data",
       "\xEF\xBB\xBF"
       "120 124\n"},
      {"NUL at the start of a token",
       "120 \0"
       "12\n"s},
      {"just above the int range", "2147483648\n"},
      {"just below the int range", "-2147483649\n"},
      {"far above the int range", "99999999999\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const Outcome outcome = capture([&] { readText(c.second); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.kind, StopKind::unreadable);
    EXPECT_EQ(outcome.message, READ_PROBLEM);
    EXPECT_EQ(outcome.console, "");
  }
}

TEST(DataGetRow, CommentLineKeepsEarlierValuesAndAddsNoFlag) {
  // Empty text gives a table with no rows or flags, on which get_row can be called directly.
  Data data = readText("");
  std::vector<int> row;
  // A false result means the line is to be dropped, but values read before the marker are already
  // in the row. A caller must clear the row before using it again.
  EXPECT_FALSE(data.get_row("120 124 #x 130", MISSING_VALUE, row));
  EXPECT_EQ(row, (std::vector<int>{120, 124}));
  EXPECT_TRUE(data.rowHasMissing.empty());

  row.clear();
  EXPECT_FALSE(data.get_row("#120", MISSING_VALUE, row));
  EXPECT_TRUE(row.empty());
  EXPECT_TRUE(data.rowHasMissing.empty());
}

TEST(DataGetRow, DataLineAppendsValuesAndOneFlag) {
  Data data = readText("");
  // The 5 already present shows that get_row appends and does not clear.
  std::vector<int> row{5};
  EXPECT_TRUE(data.get_row("120 -99", MISSING_VALUE, row));
  EXPECT_EQ(row, (std::vector<int>{5, 120, -99}));
  EXPECT_EQ(data.rowHasMissing, std::vector<bool>{true});

  row.clear();
  // An empty string passed directly counts as a data line and adds a false flag, whereas empty
  // lines in a whole text yield no row. Flags pile up over calls, hence two at the end.
  EXPECT_TRUE(data.get_row("", MISSING_VALUE, row));
  EXPECT_TRUE(row.empty());
  EXPECT_EQ(data.rowHasMissing, (std::vector<bool>{true, false}));
}

TEST(DataReadError, FailingStreamGivesTheReadingMessage) {
  // The device fails either at once or after two complete rows; rows already read do not turn the
  // failure into a short but accepted table.
  for (const std::string& before : {""s, "120 124\n130 134\n"s}) {
    SCOPED_TRACE("after '" + before + "'");
    FailingBuf buf(before);
    std::istream in(&buf);
    const Outcome outcome = capture([&] { Data data(in, MISSING_VALUE, "#"); });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.kind, StopKind::unreadable);
    EXPECT_EQ(outcome.message, READ_PROBLEM);
    EXPECT_EQ(outcome.console, "");
  }
}

// Alleles are compared in stored order, and the three flags must start out false.
void expectLocus(const Par& locus, int first, int second) {
  EXPECT_EQ(locus.first, first);
  EXPECT_EQ(locus.second, second);
  EXPECT_FALSE(locus.sorted);
  EXPECT_FALSE(locus.reservedA);
  EXPECT_FALSE(locus.reservedB);
}

// Checks only what is the same for every newly built parent; id and spread depend on the row and
// are checked by the callers.
void expectFreshParent(const Progenitor& p) {
  EXPECT_FALSE(p.hasMissing);
  EXPECT_FALSE(p.included);
  EXPECT_FALSE(p.semiIncluded);
  EXPECT_FALSE(p.reservedFlag);
  EXPECT_FALSE(p.assigned);
  EXPECT_FALSE(p.totalMatch);
  EXPECT_EQ(p.reservedValue, 0);
  EXPECT_EQ(p.radius().first, 0);
  EXPECT_EQ(p.radius().second, 0);
}

// Each row is two alleles per locus, then the identifier. The comment line makes no row, so index
// 0 is parent 1001.
const char* const TWO_LOCI_PARENTS =
    "#parents.PAR: mothers first (identifiers below 2000), then fathers\n"
    "120 124 200 204 1001\n"
    "118 120 202 202 1002\n"
    "120 122 -99 -99 1003\n"
    "124 126 200 208 2001\n"
    "118 124 204 206 2002\n";

const char* const TWO_LOCI_SONS =
    "#sons.PRO: two loci, two alleles each\n"
    "120 124 202 204\n"
    "118 122 200 206\n";

TEST(DataBuilders, RowsBecomeSonsAndParentsWithFreshFlags) {
  Data parents = readText(TWO_LOCI_PARENTS);
  Data sons = readText(TWO_LOCI_SONS);
  // The builders use nLoci to split a row into allele pairs, so it has to be set before the first
  // generate call.
  parents.nLoci = sons.nLoci = 2;

  const Son first = sons.generateSon(0);
  const Son second = sons.generateSon(1);
  ASSERT_EQ(first.genotype().size(), 2u);
  ASSERT_EQ(second.genotype().size(), 2u);
  expectLocus(first.genotype()[0], 120, 124);
  expectLocus(first.genotype()[1], 202, 204);
  expectLocus(second.genotype()[0], 118, 122);
  expectLocus(second.genotype()[1], 200, 206);
  // The spread adds up the allele distances over the loci: 4 + 2 = 6 here, and 4 + 6 = 10 for the
  // second son.
  EXPECT_EQ(first.spread, 6);
  EXPECT_EQ(second.spread, 10);
  for (const Son* s : {&first, &second}) {
    EXPECT_EQ(s->id, 0);
    EXPECT_TRUE(s->isEmpty());
    EXPECT_FALSE(s->hasMissing);
    EXPECT_EQ(s->radius().first, 0);
    EXPECT_EQ(s->radius().second, 0);
  }

  EXPECT_EQ(contmadres(parents.rows), 3);
  const std::vector<int> ids = {1001, 1002, 1003, 2001, 2002};
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(ids[i]);
    const Progenitor p = parents.generateParent(static_cast<int>(i));
    EXPECT_EQ(p.id, ids[i]);
    EXPECT_EQ(p.genotype().size(), 2u);
    expectFreshParent(p);
  }
  const Progenitor withMissing = parents.generateParent(2);
  expectLocus(withMissing.genotype()[0], 120, 122);
  expectLocus(withMissing.genotype()[1], -99, -99);
  // Only the first locus adds to the spread, 122 - 120; the pair of missing codes differs by 0.
  EXPECT_EQ(withMissing.spread, 2);
  // The row flag is the table's; the builder leaves hasMissing to the classification.
  EXPECT_TRUE(parents.rowHasMissing[2]);
  EXPECT_FALSE(withMissing.hasMissing);
}

TEST(DataBuilders, AllelesKeptAsStoredAndExtraColumnsIgnored) {
  Data sons = readText("124 120 -5 130 -99 150 7 8\n");
  Data parents = readText("204 200 -99 -99 120 124 1001 3000\n");
  // Three loci take the first six values. The son's 7 and 8 are left over, and the parent's
  // identifier is the seventh value, 1001, not the last.
  sons.nLoci = parents.nLoci = 3;

  const Son s = sons.generateSon(0);
  ASSERT_EQ(s.genotype().size(), 3u);
  expectLocus(s.genotype()[0], 124, 120);
  expectLocus(s.genotype()[1], INV, INV);
  expectLocus(s.genotype()[2], -99, 150);
  // The spread works on the stored numbers, codes included: the INV pair gives 0, and the
  // half-missing locus gives 150 - (-99) = 249.
  EXPECT_EQ(s.spread, 4 + 0 + 249);

  const Progenitor p = parents.generateParent(0);
  ASSERT_EQ(p.genotype().size(), 3u);
  expectLocus(p.genotype()[0], 204, 200);
  expectLocus(p.genotype()[1], -99, -99);
  expectLocus(p.genotype()[2], 120, 124);
  EXPECT_EQ(p.id, 1001);
  expectFreshParent(p);
}

TEST(DataBuilders, InvalidOrMissingIdentifierCountsAsMother) {
  // The -5 in the second row also overwrites the identifier 2002 after it. Both INV and -99 lie
  // below 2000, so those two rows count as mothers. A missing code in the identifier column sets
  // the row's flag just as one among the alleles does.
  Data parents = readText(
      "120 124 200 204 2001\n"
      "120 124 200 -5 2002\n"
      "120 124 200 204 -99\n");
  parents.nLoci = 2;
  EXPECT_EQ(parents.generateParent(1).id, INV);
  EXPECT_EQ(parents.generateParent(2).id, -99);
  EXPECT_EQ(parents.rowHasMissing, (std::vector<bool>{false, false, true}));
  EXPECT_EQ(contmadres(parents.rows), 2);
}

// Rows one value wider than a well-formed parents row: the id and the mother test read
// different columns.
TEST(DataBuilders, ExtraLastColumnDecidesMothersNotIds) {
  Data parents = readText(
      "120 124 200 204 1001 2500\n"
      "120 124 200 204 2001 1500\n");
  // With two loci the identifier is the fifth value, directly after the four alleles, whatever
  // follows it.
  parents.nLoci = 2;
  EXPECT_EQ(parents.generateParent(0).id, 1001);
  EXPECT_EQ(parents.generateParent(1).id, 2001);
  EXPECT_EQ(contmadres(parents.rows), 1);
}

TEST(DataBuilders, ContmadresCountsByTheFirstRowsLastColumn) {
  // The first row fixes which column is tested, here the third. A row too short to have it is
  // passed over, even though the last value it does have, 2 or 1, is below 2000. The whole table
  // is searched, so a mother listed after a father still counts.
  const std::vector<std::tuple<const char*, Rows, int>> cases = {
      {"unsorted ids", {{1, 2, 1001}, {1, 2, 2001}, {1, 2, 1002}}, 2},
      {"limit is exclusive", {{1, 2, 1999}, {1, 2, 2000}}, 1},
      {"missing and invalid ids count", {{1, 2, 2001}, {1, 2, -99}, {1, 2, INV}}, 2},
      {"no mothers", {{1, 2, 2001}, {1, 2, 2002}}, 0},
      {"all mothers", {{1, 2, 1}, {1, 2, 1999}}, 2},
      {"shorter row not counted", {{1, 2, 1001}, {1, 2}, {1}}, 1},
  };
  for (const auto& [label, rows, expected] : cases) {
    SCOPED_TRACE(label);
    EXPECT_EQ(contmadres(rows), expected);
  }
}

}  // namespace
