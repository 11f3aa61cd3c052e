#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "input/token.h"

// How the lines of a table become rows: the one place that says which lines are skipped, which
// give a row, what a row holds and which lines stop the reading.

// Rows in the order of their lines, and per row whether it holds the missing code.
struct TableRows {
  std::vector<std::vector<int>> rows;
  std::vector<bool> rowHasMissing;
};

enum class LineRead {
  row,         // every token a non-zero int
  comment,     // the marker in some token: the line is dropped
  unreadable,  // a token that is not a non-zero int, before any marker: the reading stops
};

// Appends the values of `line` to `row` and sets `hasMissing` when a value kept is the missing
// code. A negative value other than the missing code, and the value after it, are stored as
// INVALID_ALLELE. Reading ends at the first token that is not a number: values met before it stay
// in `row`.
LineRead readRowValues(std::string_view line, CommentChar marker, int missingCode,
                       std::vector<int>& row, bool& hasMissing);

// Reads every line of `text`, split at line feeds (the last one may lack its line feed), appending
// a row to `out` for each line that is neither blank nor a comment. Returns false at the first
// unreadable line, leaving `out` holding the rows before it.
bool readLines(std::string_view text, CommentChar marker, int missingCode, TableRows& out);

// Appends the rows of `more` to `out`, emptying `more`.
void appendRows(TableRows& out, TableRows& more);
