#pragma once

// best.tsv as score reads it: every row's explanation, its posteriors and confidence.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

// One row of best.tsv as score reads it back: the offspring's likeliest explanation, 0 for a side
// left empty. Apart from BestAssignment, which holds what the model found (lod, delta, offsets):
// this is what the text says, a side's posterior absent where the side is empty.
struct BestPick : Trio {
  std::optional<int> trios;  // the offspring's compatible trios at best's radius, if it had one
  double posterior = 0;
  std::optional<double> motherPosterior;  // with a named mother
  std::optional<double> fatherPosterior;
  std::string confidence;  // "strict", "relaxed" or ""
};

// Throws InputError ("FILE:LINE: what") on a bad header or row or a file that cannot be read.
std::vector<BestPick> parseBestTable(std::string_view text, const std::string& fileName);
std::vector<BestPick> readBestTable(const std::filesystem::path& path);

// A best.tsv row as `loci` reads it. Columns are found by their header names, so that columns
// added to the table do not matter.
// A parent not named is 0.
struct BestExplanation : Trio {
  std::vector<int> offsets;  // per locus; -1 where not compared
  std::string confidence;
};

// Throws InputError ("FILE:LINE: what") on a header without offspring, mother, father, offsets
// or confidence, a bad row, or a file that cannot be read.
std::vector<BestExplanation> parseBestExplanations(std::string_view text,
                                                   const std::string& fileName);
std::vector<BestExplanation> readBestExplanations(const std::filesystem::path& path);

// A row of best.tsv with every column the report shows, read by the header's names so that a
// table with more columns (a posterior, names) reads as well. Absent or empty values are nullopt
// or empty; a parent column left empty is 0.
struct BestRow {
  int offspring = 0;
  int mother = 0;
  int father = 0;
  std::optional<double> lod;
  std::optional<double> delta;
  std::optional<double> posterior;  // of the whole trio, where best wrote one
  std::optional<double> motherPosterior;
  std::optional<double> fatherPosterior;
  std::optional<int> trios;  // empty where best ran without a radius
  int loci = 0;
  std::string confidence;
  std::string offspringName;
  std::string motherName;
  std::string fatherName;
};

struct BestRows {
  std::vector<std::string> columns;  // the header's names, in order
  std::vector<BestRow> rows;
  bool has(std::string_view column) const;
};

// Needs the columns offspring, mother, father and trios; throws InputError ("FILE:LINE: what") on
// a missing one, a row of another width, or a value that does not read as its column's.
BestRows parseBestRows(std::string_view text, const std::string& fileName);
BestRows readBestRows(const std::filesystem::path& path);
