// The spreadsheet reader: quoting, separators, marks and line ends as spreadsheets write them.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/inputError.h"
#include "support.h"
#include "tools/convert/csv.h"

namespace {

using support::errorOf;
using Fields = std::vector<std::string>;

// The header goes in as the first element, so one comparison covers both header and data rows;
// line numbers are left out here.
std::vector<Fields> rowsOf(const CsvTable& table) {
  std::vector<Fields> rows{table.header};
  for (const CsvRow& row : table.rows) rows.push_back(row.fields);
  return rows;
}

TEST(CsvReader, ReadsEveryShapeSpreadsheetsExport) {
  struct Case {
    const char* label;
    std::string text;
    char separator;
    std::vector<Fields> rows;
  };
  // Three cases with different separators, line ends and a leading mark must all come out as these
  // same rows.
  const std::vector<Fields> plain = {{"id", "L1"}, {"a", "150"}, {"b", "152"}};
  // Quoting is undone while reading: "a,""x""" becomes a,"x", and "1 and 2" split by a line end
  // stays one field. Trailing blanks are judged against the header: under id,L1,, there are two
  // columns, so a,150,, loses its last two fields, while under id,L1,L2 the row a,, keeps both as
  // empty strings.
  const Case cases[] = {
      {"comma, LF", "id,L1\na,150\nb,152\n", ',', plain},
      {"semicolon, CR LF, BOM", "\xEF\xBB\xBFid;L1\r\na;150\r\nb;152\r\n", ';', plain},
      {"tab, lone CR, no final line end", "id\tL1\ra\t150\rb\t152", '\t', plain},
      {"quoted separators, quotes and line ends",
       "id,L1\n\"a,\"\"x\"\"\",\"1\n2\"\n",
       ',',
       {{"id", "L1"}, {"a,\"x\"", "1\n2"}}},
      {"semicolon sheet with decimal commas", "id;w\na;1,5\n", ';', {{"id", "w"}, {"a", "1,5"}}},
      {"empty rows and trailing empty columns dropped", "id,L1,,\na,150,,\n,,,\n\nb,152\n", ',',
       plain},
      {"empty fields kept", "id,L1,L2\na,,\n", ',', {{"id", "L1", "L2"}, {"a", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CsvTable table = parseCsv(c.text, "s.csv");
    EXPECT_EQ(table.separator, c.separator);
    EXPECT_EQ(rowsOf(table), c.rows);
  }
}

TEST(CsvReader, CountsLinesAsTheFileHasThem) {
  const CsvTable table = parseCsv("id,note\r\na,\"two\r\nlines\"\r\n\r\nb,x\r\n", "s.csv");
  ASSERT_EQ(table.rows.size(), 2u);
  EXPECT_EQ(table.rows[0].line, 2u);
  EXPECT_EQ(table.rows[1].line, 5u);
}

TEST(CsvReader, NamesLineAndFieldOfAFault) {
  struct Case {
    const char* label;
    std::string text;
    const char* error;
  };
  // Positions are file:line:field, both counted from 1. An unclosed quote is reported where it
  // opens, and a row that is too wide at its first surplus field: a,150,7 under two columns gives
  // 2:3.
  const Case cases[] = {
      {"no separator", "id\na\n",
       "s.csv:1:1: no separator in the header row; export the sheet as CSV (comma or semicolon) "
       "or as tab-separated text, with a header row"},
      {"unterminated quote", "id,L1\na,150\nb,\"152\n",
       "s.csv:3:2: a quote opens a field that never closes"},
      {"text after a quote", "id,L1\n\"a\"b,150\n",
       "s.csv:2:1: text after the closing quote; a quote inside a quoted field is written twice "
       "(\"\")"},
      {"short row", "id,L1,L2\na,150\n", "s.csv:2:2: the row has 2 fields, the header 3"},
      {"value past the header", "id,L1\na,150,7\n",
       "s.csv:2:3: a value beyond the last column of the header row; give every column a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(errorOf([&] { parseCsv(c.text, "s.csv"); }), c.error);
  }
}

TEST(CsvReader, DetectsTheSeparatorOutsideQuotes) {
  // The two commas lie inside quotes, so only the semicolon counts.
  EXPECT_EQ(detectSeparator("\"a,b,c\";x"), ';');
  EXPECT_EQ(detectSeparator("a\tb;c"), '\t');
  // The NUL character is the answer when no separator is found.
  EXPECT_EQ(detectSeparator("abc"), '\0');
}

}  // namespace
