// Which columns hold a locus's two alleles, told by their headers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/convert/alleleColumns.h"

namespace {

// Pairs are told by name alone; `empty` marks the columns missing in every row.
TEST(AlleleColumns, PairsColumnsByTheirHeadersNeverByPosition) {
  struct Case {
    const char* label;
    std::vector<std::string> headers;
    // Indexed like `headers`, so where it is given it needs one entry per header.
    std::vector<bool> empty;  // none: all typed
    std::string pairs;        // "name:first,second" each, in sheet order
    std::string unpaired;     // indices
  };
  // A pair lists the column of the first mark first, wherever it stands: L1.2 in column 0 and L1.1
  // in column 1 give "L1:1,0". The spacer in column 2 is expected in neither list, unlike "year"
  // and "plate", which are reported as unpaired. Where L1_2 comes twice, those two columns pair
  // under their full header and L1_1 in column 0 is left over.
  const Case cases[] = {
      {"underscore marks", {"L1_1", "L1_2", "L2_1", "L2_2"}, {}, "L1:0,1 L2:2,3", ""},
      {"interleaved", {"L1_1", "L2_1", "L1_2", "L2_2"}, {}, "L1:0,2 L2:1,3", ""},
      {"second before first", {"L1.2", "L1.1"}, {}, "L1:1,0", ""},
      {"dash, letters, blank letters, digits",
       {"A-1", "A-2", "Bb", "Ba", "C a", "C b", "D1", "D2", "EA", "EB"},
       {},
       "A:0,1 B:3,2 C:4,5 D:6,7 E:8,9",
       ""},
      {"extra columns stay unpaired", {"year", "L1_1", "L1_2", "plate"}, {}, "L1:1,2", "0 3"},
      {"the same header twice", {"L1", "L1", "L2", "L2"}, {}, "L1:0,1 L2:2,3", ""},
      {"bare base and its second",
       {"L1", "L1.1", "L2", "L2b", "L3", "L3_2"},
       {},
       "L1:0,1 L2:2,3 L3:4,5",
       ""},
      {"a blank header belongs to the column before",
       {"L1", "", "L2", ""},
       {},
       "L1:0,1 L2:2,3",
       ""},
      {"an empty nameless column after a typed one is a spacer",
       {"L1_1", "L1_2", ""},
       {false, false, true},
       "L1:0,1",
       ""},
      {"a mark given twice pairs neither with its partner",
       {"L1_1", "L1_2", "L1_2"},
       {},
       "L1_2:1,2",
       "0"},
      {"pandas's repeated names", {"L1", "L1.1", "L2", "L2.1"}, {}, "L1:0,1 L2:2,3", ""},
      {"one-letter headers have no base", {"a", "b"}, {}, "", "0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<AlleleColumn> columns;
    for (std::size_t k = 0; k < c.headers.size(); ++k) {
      // The first test keeps c.empty[k] from being read when the list was left out, which means
      // that no column is empty.
      columns.push_back({k, c.headers[k], !c.empty.empty() && c.empty[k]});
    }
    std::vector<AlleleColumn> unpaired;
    std::string pairs;
    // The call also fills `unpaired`, so the loop over the leftovers must come after it. Both
    // results are flattened to text, which lets one comparison show a whole case.
    for (const ColumnPair& p : pairAlleleColumns(columns, unpaired)) {
      if (!pairs.empty()) pairs += ' ';
      pairs += p.name;
      pairs += ':' + std::to_string(p.first) + ',' + std::to_string(p.second);
    }
    std::string left;
    for (const AlleleColumn& u : unpaired) {
      if (!left.empty()) left += ' ';
      left += std::to_string(u.index);
    }
    EXPECT_EQ(pairs, c.pairs);
    EXPECT_EQ(left, c.unpaired);
  }
}

}  // namespace
