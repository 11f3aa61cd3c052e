#pragma once

// best.tsv read back: the one reader behind score, loci --best and report.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bestTable.h"

struct BestRows {
  std::vector<std::string> columns;  // the header's names, in order, known or not
  std::vector<BestRow> rows;         // in file order, each with its line
  bool has(std::string_view column) const;
};

// Finds the columns of bestColumns() by their header names and ignores any other column. Empty
// lines are skipped (line numbers still count them); every other line after the header is a row
// with as many fields as the header, row k for offspring k. Throws InputError ("FILE:LINE: what")
// on an empty file, a header without a required column (naming each), a known column given twice, a
// row of another width or out of order, or a field that does not read as its column's. A shard's
// table (best --shard) starts at `firstOffspring`: row k is offspring firstOffspring + k - 1.
// Rows are read on up to `threads` threads, with the same rows and the same first fault on any.
BestRows parseBestRows(std::string_view text, const std::string& fileName,
                       std::size_t firstOffspring = 1, unsigned threads = 1);
// parseBestRows of the file, or an InputError when it cannot be read.
BestRows readBestRows(const std::filesystem::path& path, unsigned threads = 1);
