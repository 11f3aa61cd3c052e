#pragma once

// A table file as the reader sees it, line by line, for `check`: what each token reads as, which
// tokens stop the reader or are misread, and the rows the reader would store, with the line
// and the columns they came from.

#include <cstddef>
#include <cstdint>
#include <span>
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

// A row's values and columns lie in its table's storage, one array per block of lines: a
// million rows scanned each into vectors of their own spent a tenth of check's run in malloc.
struct ScannedRow {
  std::size_t line = 0;
  std::span<const int> values;  // as the reader stores them
  // Each value's character column, from 1; 32 bits, as there is one per value of the table.
  std::span<const std::uint32_t> columns;
  bool hasMissing = false;
  // The place among `values` and the value of each negative number other than the missing code,
  // which the reader stores, with the value after it, as INVALID_ALLELE.
  std::vector<std::pair<std::uint32_t, int>> negatives;
};

struct ScannedTable {
  ScannedTable() = default;
  // Moved, never copied: the rows' spans point into the storage moved with them.
  ScannedTable(const ScannedTable&) = delete;
  ScannedTable& operator=(const ScannedTable&) = delete;
  ScannedTable(ScannedTable&&) = default;
  ScannedTable& operator=(ScannedTable&&) = default;
  ~ScannedTable() = default;

  std::string file;
  bool readable = false;
  std::size_t dataLines = 0;     // lines neither blank nor comments, stored or not
  std::vector<ScannedRow> rows;  // the rows of the lines the reader stores without stopping
  std::vector<Finding> findings;
  // Where the rows' values and columns are held, a pair of arrays per block scanned.
  std::vector<std::vector<int>> valueStore;
  std::vector<std::vector<std::uint32_t>> columnStore;
};

// `text` is the file's content; `file` names it in the findings. Read on up to `threads` threads,
// with the same result for every count.
ScannedTable scanTable(std::string_view text, const std::string& file, unsigned threads = 1);
