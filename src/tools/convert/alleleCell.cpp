/*
 * Classifies the text of one cell as an allele size, a missing code, a pair or plain text.
 * readAllele tries the cheap plainNumber first and goes on to trimming, missing codes, commas and
 * decimals only when that fails. commaReading settles what a comma means for both readAllele and
 * splitPair, so the two agree on it. The looksLike functions build on isMissingCell and splitPair
 * to judge a cell's shape without reading its value.
 */
#include "tools/convert/alleleCell.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (lowerAscii(a[k]) != lowerAscii(b[k])) return false;
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, one decimal mark, digits: "150.3", or "150,3" where a comma may be one.
bool isDecimal(std::string_view s, bool comma) {
  // Only the first mark may be a non-digit, so "1,234.5" fails at its point, and ".5" and "150."
  // fail for want of digits on one side.
  const std::size_t mark = s.find_first_of(comma ? ".," : ".");
  if (mark == std::string_view::npos || mark == 0 || mark + 1 == s.size()) return false;
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (k != mark && !isDigit(s[k])) return false;
  }
  return true;
}

bool hasLineBreak(std::string_view cell) {
  return cell.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::vector<std::string> defaultMissingCodes() { return {"NA", "?", "0", "-9", "-99"}; }

std::vector<std::string> missingCodes(const std::vector<std::string>& given) {
  std::vector<std::string> codes;
  for (const std::string& code : given) {
    const std::string_view trimmed = trimCell(code);
    if (!trimmed.empty()) codes.emplace_back(trimmed);
  }
  return codes;
}

std::string_view trimCell(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isMissingCell(std::string_view cell, const CellRules& rules) {
  cell = trimCell(cell);
  if (cell.empty()) return true;
  // The codes are compared as they stand, so they must come trimmed, as missingCodes leaves them.
  // Case is ignored: "na" matches NA.
  for (const std::string& code : rules.missing) {
    if (equalNoCase(cell, code)) return true;
  }
  return false;
}

bool plainNumber(std::string_view cell, int& value) {
  // Nine digits at most, so the sum below cannot exceed 999999999 and overflow an int.
  if (cell.empty() || cell.size() > 9 || cell.front() < '1' || cell.front() > '9') return false;
  int v = 0;
  for (const char c : cell) {
    if (!isDigit(c)) return false;
    v = 10 * v + (c - '0');
  }
  value = v;
  return true;
}

CommaReading commaReading(std::string_view cell) {
  cell = trimCell(cell);
  const std::size_t comma = cell.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == cell.size()) {
    return CommaReading::none;
  }
  for (std::size_t k = 0; k < cell.size(); ++k) {
    if (k != comma && !isDigit(cell[k])) return CommaReading::none;
  }
  const std::size_t whole = comma;
  const std::size_t after = cell.size() - comma - 1;
  // No size starts with 0, so "0,5" and "150,05" can only be decimals. This comes before the digit
  // count, which would take "10,012" for a pair.
  if (cell.front() == '0' || cell[comma + 1] == '0') return CommaReading::decimal;
  if (after >= 3) return CommaReading::pair;
  // "150,30" has three digits before the comma and two after, hence a decimal.
  return after == whole ? CommaReading::either : CommaReading::decimal;
}

// `value` means something only when the result is allele: for "150.3" the integer attempt leaves
// 150 in it although the cell is reported as a decimal.
CellRead readAllele(std::string_view cell, const CellRules& rules, int& value) {
  if (plainNumber(cell, value)) {
    // "999" may be one of the codes; the codes are few.
    for (const std::string& code : rules.missing) {
      if (code == cell) return CellRead::missing;
    }
    return CellRead::allele;
  }
  // A line break, even at a quoted cell's end ("150\n"), is stray text.
  if (hasLineBreak(cell)) return CellRead::notAllele;
  cell = trimCell(cell);
  if (isMissingCell(cell, rules)) return CellRead::missing;
  const char* end = cell.data() + cell.size();
  // front() is valid here because an empty cell has already returned as missing. Numbers such as
  // "0150" succeed in this branch; "150.3" stops short of the end and goes on, and a number too
  // large for int ends as notAllele.
  if (isDigit(cell.front())) {
    const auto [at, error] = std::from_chars(cell.data(), end, value);
    if (error == std::errc() && at == end)
      return value > 0 ? CellRead::allele : CellRead::notAllele;
  }
  if (rules.decimalComma) {
    const CommaReading comma = commaReading(cell);
    // Returned ahead of the rounding, so that `round` cannot turn two alleles into one size.
    if (comma == CommaReading::either) return CellRead::eitherWay;
    if (comma == CommaReading::pair) return CellRead::notAllele;
  }
  if (!isDecimal(cell, rules.decimalComma)) return CellRead::notAllele;
  if (!rules.round) return CellRead::decimal;
  std::string text(cell);
  // from_chars knows only the point as decimal mark, whatever the locale.
  for (char& c : text) c = c == ',' ? '.' : c;
  double size = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || at != text.data() + text.size()) return CellRead::notAllele;
  const double rounded = std::round(size);
  // Tested before the cast, which is undefined for a value outside int. "0.4" rounds to 0 and is
  // refused; "150.5" becomes 151.
  if (rounded < 1 || rounded > std::numeric_limits<int>::max()) return CellRead::notAllele;
  value = static_cast<int>(rounded);
  return CellRead::allele;
}

bool splitPair(std::string_view cell, const CellRules& rules, std::string_view& a,
               std::string_view& b) {
  if (hasLineBreak(cell)) return false;
  cell = trimCell(cell);
  // The slash goes first, so "150 / 154" is cut there and not at its first blank.
  std::size_t cut = cell.find('/');
  if (cut == std::string_view::npos) cut = cell.find_first_of(" \t");
  if (cut == std::string_view::npos && rules.decimalComma &&
      commaReading(cell) == CommaReading::pair) {
    cut = cell.find(',');
  }
  if (cut == std::string_view::npos) return false;
  a = trimCell(cell.substr(0, cut));
  b = trimCell(cell.substr(cut + 1));
  // A second separator means more than two parts: "150 154 158" leaves "154 158" and fails. An
  // empty half passes, so "150/" gives "150" and "". Both views point into the caller's cell.
  return b.find_first_of("/ \t") == std::string_view::npos;
}

bool looksLikePair(std::string_view cell, const CellRules& rules) {
  std::string_view a;
  std::string_view b;
  // A code that itself contains a separator counts as missing, not as a pair.
  if (isMissingCell(cell, rules) || !splitPair(cell, rules, a, b)) return false;
  const auto part = [&](std::string_view s) {
    return isMissingCell(s, rules) || (!s.empty() && isDigit(s.front()));
  };
  return part(a) && part(b);
}

bool looksLikeText(std::string_view cell, const CellRules& rules) {
  cell = trimCell(cell);
  if (isMissingCell(cell, rules) || looksLikePair(cell, rules)) return false;
  const char c = cell.front();
  // The first character decides, so "3 May" is not text while "May 3" is.
  return !(isDigit(c) || c == '-' || c == '+' || c == '.');
}
