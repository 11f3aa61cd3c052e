#pragma once

// A table file as the reader sees it, line by line, for `check`: what each token reads as, which
// tokens stop the reader or are misread, and the rows the reader would store, with the line
// and the columns they came from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One finding of `check`, printed "FILE:LINE:COLUMN: [warning: ]what; what to do". A stop is a
// fault that makes parentage stop; a warning is legal input that is likely unintended.
struct Finding {
  std::string file;
  std::size_t line = 0;    // from 1; 0 for the file as a whole
  std::size_t column = 0;  // character column, from 1
  bool warning = false;
  std::string kind;  // groups findings of one cause, so that a long run of them can be cut short
  std::string text;
};

std::string formatFinding(const Finding& f);

struct ScannedRow {
  std::size_t line = 0;
  std::vector<int> values;  // as the reader stores them
  // Each value's character column, from 1; 32 bits, as there is one per value of the table.
  std::vector<std::uint32_t> columns;
  bool hasMissing = false;
  // The place among `values` and the value of each negative number other than the missing code,
  // which the reader stores, with the value after it, as INVALID_ALLELE.
  std::vector<std::pair<std::uint32_t, int>> negatives;
};

struct ScannedTable {
  std::string file;
  bool readable = false;
  std::size_t dataLines = 0;     // lines neither blank nor comments, stored or not
  std::vector<ScannedRow> rows;  // the rows of the lines the reader stores without stopping
  std::vector<Finding> findings;
};

// `text` is the file's content; `file` names it in the findings. Read on up to `threads` threads,
// with the same result for every count.
ScannedTable scanTable(std::string_view text, const std::string& file, unsigned threads = 1);
