/*
 * Defines the columns of best.tsv as one table of write and read functions, and writes whole
 * tables from it. COLUMNS drives the header and the rows here and reaches the reader through
 * bestColumns(), so its order is at once the order of the fields in a line and the order in which
 * a row's fields are filled. Several readers lean on that: they check their field against values
 * that earlier columns have already put in the row. A read function returns its complaint as text,
 * empty when the field reads, and the caller adds the file and line. The file also holds the
 * copying of a row's words and the choice of its confidence level.
 */
#include "formats/bestTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/textFile.h"
#include "report/text.h"

namespace {

// Four decimals are far finer than any lod means; a value that rounds to zero is written
// without a sign, so that equal rows read equal.
void appendLod(std::string& text, double value) {
  // The limit is half a unit of the fourth decimal: -0.00004 becomes 0, while -0.00006 stays and
  // rounds to -0.0001.
  if (std::fabs(value) < 0.00005) value = 0;
  appendFixed(text, value, 4);
}

// Three significant digits, in exponent form below 0.0001: a runner-up's posterior is mostly far
// below what four decimals show.
void appendSmall(std::string& text, double value) {
  char digits[32];
  // For example, 0.5 gives "0.5" and 0.0000123456 gives "1.23e-05"; three digits with sign, point
  // and exponent fit easily in the 32 bytes.
  const int n = std::snprintf(digits, sizeof digits, "%.3g", value);
  text.append(digits, static_cast<std::size_t>(n));
}

// requireNames has checked the row before its first name is written.
void appendName(std::string& text, Role role, int number, const BestWriting& writing) {
  if (number != 0) text += *writing.names->find(role, number);
}

// The readers' rules, each the inverse of its column's writer; they keep what the text says and
// refuse what best cannot have written.

std::string wholeFrom(std::string_view field, int least, int& value) {
  // `value` is set only when the field reads, so a refused field leaves the caller's number as it
  // was.
  const std::optional<int> n = parseWholeInt(field);
  if (!n || *n < least) return "not a whole number from " + std::to_string(least);
  value = *n;
  return "";
}

// An empty field is a parent not named.
std::string parentFrom(std::string_view field, int& parent) {
  // `parent` keeps its default 0, the number that stands for no parent throughout the row.
  if (field.empty()) return "";
  return wholeFrom(field, 1, parent);
}

// The fixed format takes no exponent: in "1e-5" reading stops at the "e", so `at` falls short of
// `end` and the field is refused. The isfinite test is needed because from_chars also accepts
// "inf" and "nan". `value` may have been changed even when the field is refused.
std::string numberFrom(std::string_view field, double& value) {
  const char* end = field.data() + field.size();
  const auto [at, error] = std::from_chars(field.data(), end, value, std::chars_format::fixed);
  if (field.empty() || error != std::errc{} || at != end || !std::isfinite(value)) {
    return "not a number";
  }
  return "";
}

std::string probabilityFrom(std::string_view field, double& value) {
  if (!numberFrom(field, value).empty() || !(value >= 0 && value <= 1)) {
    return "not a number from 0 to 1";
  }
  return "";
}

// appendSmall's text, or four decimals as tables before it have.
std::string smallProbabilityFrom(std::string_view field, double& value) {
  const char* end = field.data() + field.size();
  const auto [at, error] = std::from_chars(field.data(), end, value, std::chars_format::general);
  // The range is tested as a negated "inside" because a NaN fails both comparisons and is thereby
  // refused without a test of its own.
  if (field.empty() || error != std::errc{} || at != end || !(value >= 0 && value <= 1)) {
    return "not a number from 0 to 1";
  }
  return "";
}

// A side's posterior is there exactly when its parent is.
std::string sidePosteriorFrom(std::string_view field, int parent, double& value) {
  // One comparison catches both mismatches: an empty field beside a named parent, and a filled one
  // beside parent 0. It needs `parent` already read, so the parent columns must stand before the
  // posterior columns in COLUMNS.
  if (field.empty() != (parent == 0)) {
    return parent == 0 ? "but the row names no parent on that side"
                       : "but the row names that parent";
  }
  return field.empty() ? "" : probabilityFrom(field, value);
}

std::string offsetsFrom(std::string_view field, std::vector<int>& offsets) {
  // "3,-,12" gives 3, -1 and 12. The last piece has no comma and runs to the field's end, after
  // which `from` is one past the size and ends the loop. The `<=` matters for a trailing comma: it
  // leaves `from` equal to the size, so the empty piece after it is still examined instead of
  // being dropped.
  for (std::size_t from = 0; !field.empty() && from <= field.size();) {
    const std::size_t comma = std::min(field.find(',', from), field.size());
    const std::string_view piece = field.substr(from, comma - from);
    const std::optional<int> offset = piece == "-" ? std::optional<int>(-1) : parseWholeInt(piece);
    if (!offset || *offset < -1) return "not numbers from 0 or -, comma-separated";
    offsets.push_back(*offset);
    from = comma + 1;
  }
  return "";
}

// Columns alike but for the side (or the individual) they are about.
using Side = int Trio::*;

// The member is a template argument rather than a captured value. The lambdas therefore capture
// nothing and convert to the plain function pointers that BestColumn holds, which also lets
// COLUMNS be constexpr. The same holds for the column templates below.
template <Side SIDE>
constexpr BestColumn parentColumn(std::string_view name) {
  return {name, true, false,
          [](std::string& t, const BestRow& r, const BestWriting&) {
            if (r.*SIDE != 0) appendInt(t, r.*SIDE);
          },
          [](std::string_view f, BestRow& r) { return parentFrom(f, r.*SIDE); }};
}

template <Side SIDE, double BestRow::*POSTERIOR>
constexpr BestColumn sidePosteriorColumn(std::string_view name) {
  return {
      name, true, false,
      [](std::string& t, const BestRow& r, const BestWriting&) {
        // With no parent on this side the field stays empty instead of showing 0.0000, as
        // sidePosteriorFrom demands when the row is read back.
        if (r.*SIDE != 0) appendLod(t, r.*POSTERIOR);
      },
      [](std::string_view f, BestRow& r) { return sidePosteriorFrom(f, r.*SIDE, r.*POSTERIOR); }};
}

// A side's lod against its relative, there exactly when its parent is (absent in older tables).
template <Side SIDE, std::optional<double> BestRow::*LOD>
constexpr BestColumn sideLodColumn(std::string_view name) {
  return {name, false, false,
          [](std::string& t, const BestRow& r, const BestWriting&) {
            if (r.*SIDE != 0 && r.*LOD) appendLod(t, *(r.*LOD));
          },
          [](std::string_view f, BestRow& r) {
            // Unlike a side's posterior, this may be empty beside a named parent; only a filled
            // field needs the parent.
            if (f.empty()) return std::string();
            if (r.*SIDE == 0) return std::string("but the row names no parent on that side");
            return numberFrom(f, (r.*LOD).emplace());
          }};
}

// ROLE and SIDE must speak of the same individual, since the number taken from SIDE is looked up
// among the names of ROLE.
template <Role ROLE, Side SIDE, std::string BestRowWords::*NAME>
constexpr BestColumn nameColumn(std::string_view name) {
  return {name, false, true,
          [](std::string& t, const BestRow& r, const BestWriting& w) {
            appendName(t, ROLE, r.*SIDE, w);
          },
          [](std::string_view f, BestRow& r) {
            // editWords() allocates, so it is called only for a field with text; a row whose word
            // fields are all empty keeps nothing on the heap.
            if (!f.empty()) r.editWords().*NAME = f;
            return std::string();
          }};
}

// A runner-up's side, empty for "not sampled", and only with a runner-up.
template <int BestRow::*SIDE>
constexpr BestColumn runnerUpColumn(std::string_view name) {
  return {name, false, false,
          [](std::string& t, const BestRow& r, const BestWriting&) {
            // Number 0 writes an empty field both for "not sampled" and for no runner-up at all;
            // whether runner_up_posterior is filled tells the two apart.
            if (r.*SIDE != 0) appendInt(t, r.*SIDE);
          },
          [](std::string_view f, BestRow& r) { return parentFrom(f, r.*SIDE); }};
}

// The closing `true` sets `family`, so these columns are left out of both header and rows unless
// families are asked for.
template <std::string BestRowWords::*FAMILY>
constexpr BestColumn familyColumn(std::string_view name) {
  return {name,
          false,
          false,
          [](std::string& t, const BestRow& r, const BestWriting&) { t += r.words().*FAMILY; },
          [](std::string_view f, BestRow& r) {
            if (!f.empty()) r.editWords().*FAMILY = f;
            return std::string();
          },
          true};
}

// A column whose reader looks at another field has to stand after that field's column. The count
// must equal the number of entries: a larger one would end the array with columns whose function
// pointers are null.
constexpr std::array<BestColumn, 25> COLUMNS = {{
    {"offspring", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) { appendInt(t, r.offspring); },
     [](std::string_view f, BestRow& r) { return wholeFrom(f, 1, r.offspring); }},
    parentColumn<&Trio::mother>("mother"),
    parentColumn<&Trio::father>("father"),
    {"posterior", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) { appendLod(t, r.posterior); },
     [](std::string_view f, BestRow& r) { return probabilityFrom(f, r.posterior); }},
    sidePosteriorColumn<&Trio::mother, &BestRow::motherPosterior>("mother_posterior"),
    sidePosteriorColumn<&Trio::father, &BestRow::fatherPosterior>("father_posterior"),
    {"lod", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) { appendLod(t, r.lod); },
     [](std::string_view f, BestRow& r) { return numberFrom(f, r.lod); }},
    {"delta", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.delta) appendLod(t, *r.delta);
     },
     [](std::string_view f, BestRow& r) {
       // Returning before emplace() keeps an absent delta as nullopt; emplacing first would turn
       // it into a delta of 0.
       if (f.empty()) return std::string();
       return numberFrom(f, r.delta.emplace());
     }},
    runnerUpColumn<&BestRow::runnerUpMother>("runner_up_mother"),
    runnerUpColumn<&BestRow::runnerUpFather>("runner_up_father"),
    // After its sides: a side named with no posterior is a runner-up that cannot be.
    {"runner_up_posterior", false, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.runnerUpPosterior) appendSmall(t, *r.runnerUpPosterior);
     },
     [](std::string_view f, BestRow& r) {
       // Both sides 0 with an empty posterior means no runner-up. Both sides 0 with a posterior is
       // accepted too: the runner-up then has neither parent sampled.
       if (f.empty()) {
         return r.runnerUpMother != 0 || r.runnerUpFather != 0
                    ? std::string("but the row names a runner-up")
                    : std::string();
       }
       return smallProbabilityFrom(f, r.runnerUpPosterior.emplace());
     }},
    {"trios", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.trios) appendInt(t, static_cast<std::int64_t>(*r.trios));
     },
     [](std::string_view f, BestRow& r) {
       if (f.empty()) return std::string();
       // wholeFrom fills an int, so the count passes through one. A refused field leaves it 0, and
       // an accepted one is at least 0, so the cast never meets a negative number.
       int trios = 0;
       std::string problem = wholeFrom(f, 0, trios);
       r.trios = static_cast<std::size_t>(trios);
       return problem;
     }},
    {"loci", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) { appendInt(t, r.loci); },
     [](std::string_view f, BestRow& r) { return wholeFrom(f, 0, r.loci); }},
    // After loci: never more of them.
    {"mismatches", false, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.mismatches) appendInt(t, *r.mismatches);
     },
     [](std::string_view f, BestRow& r) {
       if (f.empty()) return std::string();
       std::string problem = wholeFrom(f, 0, r.mismatches.emplace());
       // Compared only once the field has read. With 10 loci, 10 mismatches pass and 11 are
       // refused.
       if (problem.empty() && *r.mismatches > r.loci) problem = "more than its loci";
       return problem;
     }},
    {"offsets", true, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       // Offsets 3, -1 and 12 become "3,-,12", and an empty vector gives an empty field.
       for (std::size_t k = 0; k < r.offsets.size(); ++k) {
         if (k != 0) t += ',';
         if (r.offsets[k] < 0) {
           t += '-';
         } else {
           appendInt(t, r.offsets[k]);
         }
       }
     },
     [](std::string_view f, BestRow& r) { return offsetsFrom(f, r.offsets); }},
    {"confidence", true, false,
     [](std::string& t, const BestRow& r, const BestWriting& w) {
       t += confidenceOf(r, w.thresholds);
     },
     [](std::string_view f, BestRow& r) {
       if (f != "strict" && f != "relaxed" && !f.empty()) {
         return std::string("not strict, relaxed or empty");
       }
       r.confidence = f;
       return std::string();
     }},
    {"outside_radius", false, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.outsideRadius) t += "yes";
     },
     [](std::string_view f, BestRow& r) {
       if (f != "yes" && !f.empty()) return std::string("neither yes nor empty");
       r.outsideRadius = f == "yes";
       return std::string();
     }},
    {"known", false, false,
     [](std::string& t, const BestRow& r, const BestWriting&) {
       if (r.knownKept) t += *r.knownKept ? "kept" : "rejected";
     },
     [](std::string_view f, BestRow& r) {
       if (f != "kept" && f != "rejected" && !f.empty()) {
         return std::string("not kept, rejected or empty");
       }
       // An empty field must leave `knownKept` unset; assigning the comparison regardless would
       // turn "nothing recorded" into "rejected".
       if (!f.empty()) r.knownKept = f == "kept";
       return std::string();
     },
     false, true},
    sideLodColumn<&Trio::mother, &BestRow::motherVsRelative>("mother_vs_relative"),
    sideLodColumn<&Trio::father, &BestRow::fatherVsRelative>("father_vs_relative"),
    familyColumn<&BestRowWords::motherFamily>("mother_family"),
    familyColumn<&BestRowWords::fatherFamily>("father_family"),
    nameColumn<Role::offspring, &Trio::offspring, &BestRowWords::offspringName>("offspring_name"),
    nameColumn<Role::mother, &Trio::mother, &BestRowWords::motherName>("mother_name"),
    nameColumn<Role::father, &Trio::father, &BestRowWords::fatherName>("father_name"),
}};

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
std::span<const BestColumn> bestColumns() { return COLUMNS; }

// A unique_ptr cannot be copied, so the copy gets words of its own, and later edits to one row do
// not show in the other. Copying a row without words allocates nothing.
HeldWords::HeldWords(const HeldWords& other)
    : held(other.held ? std::make_unique<BestRowWords>(*other.held) : nullptr) {}

HeldWords& HeldWords::operator=(const HeldWords& other) {
  // The new words are built before the old ones are released, so a failed allocation leaves this
  // row's words as they were.
  if (this != &other) held = other.held ? std::make_unique<BestRowWords>(*other.held) : nullptr;
  return *this;
}

const BestRowWords& HeldWords::get() const {
  // Rows without words all share this one empty set. A reference obtained here before the first
  // edit() goes on showing the empty set, so get() has to be called again afterwards.
  static const BestRowWords NONE;
  return held ? *held : NONE;
}

BestRowWords& HeldWords::edit() {
  // Later calls return the same words, which lets the family and name columns fill them one after
  // another.
  if (!held) held = std::make_unique<BestRowWords>();
  return *held;
}

std::string_view confidenceOf(const BestRow& row, const Thresholds& thresholds) {
  if (row.doubtful || row.outsideRadius) return "";
  // Strict is tested first, or a posterior of 0.97 would come out as relaxed. With the default
  // thresholds 0.95 is strict and 0.80 relaxed, the limits included. Without a strict threshold,
  // 0.97 falls through to the relaxed test. The unrounded posterior counts: 0.94996 is written as
  // 0.9500 but is only relaxed.
  if (thresholds.strict && row.posterior >= *thresholds.strict) return "strict";
  if (thresholds.relaxed && row.posterior >= *thresholds.relaxed) return "relaxed";
  return "";
}

std::string lodText(double value) {
  std::string text;
  appendLod(text, value);
  return text;
}

std::string bestHeader(bool named, bool families, bool known) {
  std::string text;
  for (const BestColumn& c : COLUMNS) {
    // This must skip the same columns as the row loop in writeBestTable, or the fields would no
    // longer stand under their names.
    if ((c.named && !named) || (c.family && !families) || (c.known && !known)) continue;
    if (!text.empty()) text += '\t';
    text += c.name;
  }
  return text;
}

void writeBestTable(const std::vector<BestRow>& rows, const Thresholds& thresholds,
                    const IdNames* names, const std::string& idsFile, bool families, bool known,
                    const std::function<void(std::string_view)>& write) {
  constexpr std::size_t PIECE_BYTES = 1 << 20;
  if (names != nullptr) {
    // A separate pass over every row, because a piece once handed to `write` cannot be taken back.
    // appendName then relies on it when it dereferences what find() returns.
    for (const BestRow& r : rows) requireNames(*names, r, idsFile);
  }
  const BestWriting writing{thresholds, names, idsFile};
  std::string text = bestHeader(names != nullptr, families, known);
  text += '\n';
  // A piece is handed on only after the row that reaches the limit, so it can run past a mebibyte
  // by part of a row; the extra eighth, 131072 bytes, leaves room for that.
  text.reserve(PIECE_BYTES + PIECE_BYTES / 8);
  for (const BestRow& r : rows) {
    // bestHeader can ask whether `text` is empty, but here it may already hold the header or
    // earlier rows, so the first field needs a flag.
    bool first = true;
    for (const BestColumn& c : COLUMNS) {
      if ((c.named && names == nullptr) || (c.family && !families) || (c.known && !known)) {
        continue;
      }
      if (!first) text += '\t';
      first = false;
      c.write(text, r, writing);
    }
    text += '\n';
    if (text.size() >= PIECE_BYTES) {
      // `write` receives a view of a buffer that is cleared right after, so it must use or copy
      // the piece before it returns.
      write(text);
      text.clear();
    }
  }
  // This hands on what is left after the last full piece. A table without rows arrives here with
  // its header line; nothing is written when the last row has just completed a piece.
  if (!text.empty()) write(text);
}

std::string bestTable(const std::vector<BestRow>& rows, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile, bool families, bool known) {
  std::string text;
  writeBestTable(rows, thresholds, names, idsFile, families, known,
                 [&](std::string_view piece) { text += piece; });
  return text;
}
