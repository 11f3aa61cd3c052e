#pragma once

// What a sheet's cell says about an allele: a size, a missing code, two alleles in one cell.

#include <string>
#include <string_view>
#include <vector>

struct CellRules {
  std::vector<std::string> missing;  // codes for a missing allele besides the empty cell
  bool round = false;                // decimal sizes are rounded to whole numbers
  bool decimalComma = false;         // a comma may stand in a cell (sheets not separated by ',')
};

// A cell of digits alone, not starting with 0, that fits an int: nearly every cell of a sheet,
// so it is told first. `value` is set; the caller still asks whether it is a missing code.
bool plainNumber(std::string_view cell, int& value);

enum class CellRead {
  allele,     // a positive whole number (or, with `round`, a decimal rounded to one)
  missing,    // empty, or one of the missing codes
  decimal,    // a decimal size, and `round` is off
  eitherWay,  // "12,14": two alleles or one size with decimals, which the cell cannot tell
  notAllele   // anything else: text, zero, a negative number not among the codes, a line break
};

// How a cell of two whole numbers joined by a comma reads where a comma may stand in a cell.
// Sizes carry one or two decimals, so three digits after the comma are a second allele
// ("150,154"), fewer are decimals ("150,3"), unless both numbers have as many digits ("12,14").
enum class CommaReading { none, pair, decimal, either };
CommaReading commaReading(std::string_view cell);

// The missing codes when none are given: NA, ?, 0, -9 and -99.
std::vector<std::string> defaultMissingCodes();

// The codes of a --missing list, trimmed, without empty ones.
std::vector<std::string> missingCodes(const std::vector<std::string>& given);

std::string_view trimCell(std::string_view s);

// `cell` is trimmed first; `value` is set for an allele.
CellRead readAllele(std::string_view cell, const CellRules& rules, int& value);
bool isMissingCell(std::string_view cell, const CellRules& rules);

// The two halves of a one-column locus, "150/154", "150 154", or "150,154" where a comma may stand
// in a cell, trimmed; false for anything else, and for a cell holding a line break.
bool splitPair(std::string_view cell, const CellRules& rules, std::string_view& a,
               std::string_view& b);

// A cell that reads as two alleles or missing codes side by side, as a one-column locus holds.
bool looksLikePair(std::string_view cell, const CellRules& rules);

// Neither missing nor a number of any kind: a name, a date written in words, a note.
bool looksLikeText(std::string_view cell, const CellRules& rules);
