/*
 * Loads an input table from a file, a stream, text in memory or finished rows, and builds
 * individuals from its rows. The first three routes end in keep, which stops the run on a failed
 * read before anything is stored. rows and rowHasMissing run in parallel, one flag per row.
 * Loading does not set nLoci, which generateSon and generateParent need, so it has to be set in
 * between.
 */
#include "input/data.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <istream>
#include <utility>

#include "input/mappedFile.h"
#include "input/tableChecks.h"
#include "input/token.h"
#include "model/openFile.h"
#include "model/stop.h"

namespace {

// Locus k is columns 2k and 2k+1, as stored: not ordered, codes kept.
Punto genotypeOf(const std::vector<int>& row, int nLoci) {
  // For two loci the row 10 12 7 7 becomes (10, 12) and (7, 7). The row is not checked for length,
  // so it must hold 2 * nLoci values.
  Punto genotype(static_cast<std::size_t>(nLoci));
  for (std::size_t k = 0; k < genotype.size(); ++k) {
    genotype[k].first = row[2 * k];
    genotype[k].second = row[2 * k + 1];
  }
  return genotype;
}

}  // namespace

std::string notFoundMessage(std::string_view fileName) {
  return "can not find " + std::string(fileName) + " input file\n";
}

Data::Data(std::string name, int missingCode, std::string marker, unsigned threads)
    : commentMarker(std::move(marker)), fileName(std::move(name)) {
  std::error_code ignored;
  // A directory opens on Linux but cannot be read.
  if (!std::filesystem::is_directory(fileName, ignored)) {
    openFile(file, fileName, std::ios::in | std::ios::binary);
  }
  // Covers a directory, for which no opening was tried, as well as an opening that failed.
  if (!file.is_open()) {
    stopRun(StopKind::fileNotFound, notFoundMessage(fileName));
  }
  // The stream's opening decides whether the file can be read at all; a regular file is then
  // read in place through a mapping of its own.
  const ReadSplit split{.threads = threads};
  TableRows table;
  // Must live until the read is over, since text() is a view of the mapping. The rows are ints and
  // do not point into it.
  MappedFile mapped(fileName);
  // `table` is filled while the first argument is worked out; the second only binds a reference to
  // it, so keep sees the finished rows. The callback passes each offset the reader reports to
  // release, which lets go of the pages before it.
  keep(mapped.isMapped()
           ? readTableText(mapped.text(), CommentChar(commentMarker), missingCode, split, table,
                           [&](std::size_t offset) { mapped.release(offset); })
           : readTable(file, CommentChar(commentMarker), missingCode, split, table),
       table);
}

Data::Data(std::istream& in, int missingCode, std::string marker, unsigned threads)
    : commentMarker(std::move(marker)) {
  const ReadSplit split{.threads = threads};
  TableRows table;
  keep(readTable(in, CommentChar(commentMarker), missingCode, split, table), table);
}

Data::Data(std::string marker) : commentMarker(std::move(marker)) {}

Data Data::fromText(std::string_view text, int missingCode, std::string marker, unsigned threads) {
  Data data(std::move(marker));
  const ReadSplit split{.threads = threads};
  TableRows table;
  // The marker has been moved into `data`, so it must be taken from there and no longer from the
  // parameter.
  data.keep(readTableText(text, CommentChar(data.commentMarker), missingCode, split, table), table);
  return data;
}

Data Data::fromRows(std::vector<std::vector<int>> rows, int missingCode) {
  Data data{std::string(COMMENT_MARKER)};
  data.rowHasMissing.reserve(rows.size());
  // The flags are worked out before the rows are moved away below.
  for (const std::vector<int>& row : rows) {
    data.rowHasMissing.push_back(std::find(row.begin(), row.end(), missingCode) != row.end());
  }
  data.rows = std::move(rows);
  return data;
}

void Data::keep(TableRead read, TableRows& table) {
  // Tested before the moves, so that rows of a failed read never reach the object.
  if (read != TableRead::done) stopRun(StopKind::unreadable, READ_PROBLEM);
  rows = std::move(table.rows);
  rowHasMissing = std::move(table.rowHasMissing);
}

bool Data::get_row(std::string_view line, int missingCode, std::vector<int>& row) {
  bool hasMissing = false;
  switch (readRowValues(line, CommentChar(commentMarker), missingCode, row, hasMissing)) {
    case LineRead::comment:
      return false;
    case LineRead::unreadable:
      // There is no break: this relies on stopRun not returning, or control would run on and flag
      // the line as a row.
      stopRun(StopKind::unreadable, READ_PROBLEM);
    case LineRead::row:
      break;
  }
  // Only the flag is stored here. The caller has to keep `row` itself, or rows and rowHasMissing
  // fall out of step.
  rowHasMissing.push_back(hasMissing);
  return true;
}

Son Data::generateSon(int i) const {
  return Son(genotypeOf(rows[static_cast<std::size_t>(i)], nLoci));
}

Progenitor Data::generateParent(int i) const {
  return parentOf(rows[static_cast<std::size_t>(i)], static_cast<std::size_t>(nLoci));
}

Progenitor parentOf(const std::vector<int>& row, std::size_t nLoci) {
  // The identifier follows the alleles: with 3 loci they fill indexes 0 to 5 and it stands at 6.
  return Progenitor(genotypeOf(row, static_cast<int>(nLoci)), row[2 * nLoci]);
}

int contmadres(const std::vector<std::vector<int>>& rows) {
  assert(!rows.empty());
  // The first row fixes the column for the whole table; a longer row is judged by its value there,
  // not by its own last one.
  const std::size_t motherColumn = rows.front().size() - 1;
  int mothers = 0;
  for (const std::vector<int>& row : rows) {
    if (isMotherRow(row, motherColumn)) ++mothers;
  }
  return mothers;
}
