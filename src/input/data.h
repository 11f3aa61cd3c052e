#pragma once

#include <fstream>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "input/tableReader.h"
#include "input/tableRows.h"
#include "model/individuo.h"
#include "model/tables.h"

// A parents row whose last value is below this is a mother row.
inline constexpr int MOTHER_ID_LIMIT = 2000;
// The identifier of the first father in the tables the companion writes.
inline constexpr int FIRST_FATHER = MOTHER_ID_LIMIT;

// What the reader says when `fileName` cannot be opened.
std::string notFoundMessage(std::string_view fileName);

inline constexpr std::string_view READ_PROBLEM =
    "There was a problem reading the input file. Check it is a plain text file and there are "
    "number instead of text inside.";

// One input table: every data line of a text file as a row of non-zero ints. Comment lines
// (the marker anywhere in the line) and blank lines are dropped. A file that cannot be read, or a
// token that does not read as a non-zero int, stops the run.
class Data {
 public:
  // Reads the whole file, opened for reading only, on up to `threads` threads.
  Data(std::string fileName, int missingCode, std::string commentMarker, unsigned threads = 1);
  // Reads the whole stream; `fileName` stays empty and `file` closed.
  Data(std::istream& in, int missingCode, std::string commentMarker, unsigned threads = 1);
  // A table from bytes already in memory, read as the file holding them would be.
  static Data fromText(std::string_view text, int missingCode, std::string commentMarker,
                       unsigned threads = 1);
  // A table from rows made elsewhere (simulated ones), flagged as the reader flags its rows.
  static Data fromRows(std::vector<std::vector<int>> rows, int missingCode);

  // Appends the values of one line to `row` and one entry to rowHasMissing. Returns false,
  // appending no flag, when the line is a comment line; values met before the marker stay in `row`.
  bool get_row(std::string_view line, int missingCode, std::vector<int>& row);

  // Need nLoci set and a row long enough (2*nLoci values, one more for a parent).
  Son generateSon(int i) const;
  Progenitor generateParent(int i) const;

  std::vector<bool> rowHasMissing;
  std::string commentMarker;
  std::string fileName;
  std::ifstream file;
  std::vector<std::vector<int>> rows;
  int nLoci = 0;

 private:
  explicit Data(std::string commentMarker);
  void keep(TableRead read, TableRows& table);
};

// A parents row's loci, the first 2 * nLoci values as stored, and its identifier, the next.
Progenitor parentOf(const std::vector<int>& row, std::size_t nLoci);

// The number of rows whose value in the last column of the first row is below MOTHER_ID_LIMIT.
// Needs at least one row; a row shorter than the first is not counted.
int contmadres(const std::vector<std::vector<int>>& rows);
