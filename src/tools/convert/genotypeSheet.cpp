/*
 * Reads a genotype sheet in two passes over the same text and hands its rows out one individual at
 * a time. The constructor finds the header, scans the rows to learn what the columns hold, and
 * from both settles which column is the identifier, sex, role, group, birth year or known parent,
 * and which ones make up the loci. read() then goes through the rows again, turns cells into roles
 * and allele values, and calls `take` for rows whose role is settled. A sheet whose layout cannot
 * be used throws, whereas faults of single columns and cells go to the messages, so that one run
 * can show many. Rows with faulty cells may still reach `take`, so the messages must be consulted
 * before the result is used.
 */
#include "tools/convert/genotypeSheet.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <unordered_map>

#include "formats/inputError.h"
#include "formats/textFile.h"
#include "input/data.h"
#include "model/parallel.h"
#include "tools/convert/alleleColumns.h"

namespace {

// Changes ASCII letters alone and leaves the bytes of other UTF-8 letters as they are, so "É" and
// "é" stay different.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

bool sameName(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// The order matters: learnCell takes all values up to `unsexed` as a readable sex.
enum class SexRead { mother, father, unsexed, number, unknown };

// The given codes are tried first, so they overrule the usual letters and give numbers a meaning:
// with codes 2 and 1, the cell "1" is a father. They count only when there are exactly two, the
// mother's first.
SexRead readSex(std::string_view cell, const std::vector<std::string>& codes) {
  const std::string text = lower(cell);
  if (codes.size() == 2) {
    if (text == lower(codes[0])) return SexRead::mother;
    if (text == lower(codes[1])) return SexRead::father;
  }
  if (text == "f" || text == "female") return SexRead::mother;
  if (text == "m" || text == "male") return SexRead::father;
  if (text.empty() || text == "u" || text == "?" || text == "unknown") return SexRead::unsexed;
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  // Numbers are told apart from other unknown text because they get a message of their own, which
  // asks for the codes.
  return digits ? SexRead::number : SexRead::unknown;
}

// A value as a shell reads it back when pasted after an option: quoted when it holds a blank or
// anything else the shell would take.
std::string shellWord(std::string_view s) {
  const bool plain = !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_.,:/@%+=-").find(c) != std::string_view::npos;
  });
  if (plain) return std::string(s);
  std::string out = "'";
  // Inside single quotes a shell takes everything literally except the quote itself, which is
  // closed, escaped and reopened: it's becomes 'it'\''s'. An empty value becomes ''.
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The columns of a count, as the subject of one message: `column "L1" holds 2 cells` or
// `columns "L1" (2) and "L2" (1) hold 3 cells`, the first few named; `first` is set to the column
// whose first cell comes first in the sheet. Empty when no column has any.
std::string tallied(const std::vector<CellTally>& tallies, const std::vector<std::string>& header,
                    const char* one, const char* many, std::size_t& first) {
  constexpr std::size_t NAMED = 5;
  std::vector<std::size_t> columns;
  std::size_t total = 0;
  for (std::size_t k = 0; k < tallies.size(); ++k) {
    if (tallies[k].count == 0) continue;
    // The empty() test comes first because `first` is not yet a tallied column then. On equal
    // lines the leftmost column stays.
    if (columns.empty() || tallies[k].line < tallies[first].line) first = k;
    columns.push_back(k);
    total += tallies[k].count;
  }
  if (columns.empty()) return "";
  const std::string counted = std::to_string(total) + " " + (total == 1 ? one : many);
  if (columns.size() == 1) return "column \"" + header[columns[0]] + "\" holds " + counted;
  std::string text = "columns ";
  const std::size_t shown = std::min(columns.size(), NAMED);
  for (std::size_t i = 0; i < shown; ++i) {
    // "and" stands before the last column only if all are named. With seven columns, five are
    // listed with commas and "and 2 more" follows.
    if (i > 0) text += i + 1 == columns.size() ? " and " : ", ";
    text += "\"" + header[columns[i]] + "\" (" + std::to_string(tallies[columns[i]].count) + ")";
  }
  if (shown < columns.size()) {
    text += " and " + std::to_string(columns.size() - shown) + " more";
  }
  return text + " hold " + counted;
}

// The identifier column's usual names, when --id names none.
bool usualIdName(std::string_view header) {
  const std::string name = lower(header);
  for (const char* usual : {"id", "sample", "name", "individual"}) {
    if (name == usual) return true;
  }
  return false;
}

enum class RoleValue { mother, father, parent, offspring, unknown };

// Compares whole words regardless of case, in the singular and plural forms listed. A blank cell
// is unknown, not a parent.
RoleValue roleOf(std::string_view cell) {
  const std::string text = lower(cell);
  for (const char* word : {"mother", "dam", "mothers", "dams"}) {
    if (text == word) return RoleValue::mother;
  }
  for (const char* word : {"father", "sire", "fathers", "sires"}) {
    if (text == word) return RoleValue::father;
  }
  for (const char* word : {"parent", "parents", "adult", "adults"}) {
    if (text == word) return RoleValue::parent;
  }
  for (const char* word : {"offspring", "progeny", "child", "children", "juvenile", "juveniles"}) {
    if (text == word) return RoleValue::offspring;
  }
  return RoleValue::unknown;
}

// The number must fill the trimmed cell, so "12 loci" fails, as do 0, a sign and a number too
// large for the type. `value` may have been written even when the result is false.
bool positiveWhole(std::string_view cell, std::size_t& value) {
  cell = trimCell(cell);
  const auto [at, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return !cell.empty() && error == std::errc() && at == cell.data() + cell.size() && value > 0;
}

// GenAlEx's first row: loci, samples and populations, then the size of each population.
bool genalexCounts(const std::vector<std::string_view>& first, std::size_t& loci) {
  // Samples and populations are checked for their form and then dropped; the loci count alone is
  // passed on.
  std::size_t samples = 0;
  std::size_t populations = 0;
  return first.size() >= 3 && positiveWhole(first[0], loci) && positiveWhole(first[1], samples) &&
         positiveWhole(first[2], populations);
}

// A byte that would break a table or ids.tsv: a tab, a line end, NUL or another control.
std::optional<char> controlIn(std::string_view s) {
  for (const char c : s) {
    // The cast keeps the bytes of UTF-8 letters, negative where char is signed, from counting as
    // controls.
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') return c;
  }
  return std::nullopt;
}

// Line ends as the reader counts them: LF, CR LF, or a CR alone.
std::size_t lineEnds(std::string_view text) {
  std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    // The CR of a CR LF is left out, as its LF was counted above; a CR at the very end counts.
    if (at + 1 >= text.size() || text[at + 1] != '\n') ++n;
  }
  return n;
}

std::string joined(const std::vector<std::string>& codes, const char* between) {
  std::string text;
  for (const std::string& code : codes) text += (text.empty() ? "" : between) + code;
  return text;
}

std::string codesAdvice(const std::vector<std::string>& codes) {
  // "empty" leads the list whatever the codes are, as a blank cell needs no code: 0 and -9 give
  // "empty, 0, -9".
  std::string text = "empty";
  for (const std::string& code : codes) text += ", " + code;
  return text;
}

}  // namespace

// The text is kept as a view and read again by read(), so it must outlive the sheet. The three
// steps build on one another: the header gives the width for learning, and the learned facts
// decide where the loci are.
GenotypeSheet::GenotypeSheet(std::string_view source, std::string file, SheetKind sheetKind,
                             const SheetLayout& sheetLayout, ConvertMessages& found)
    : content(source),
      fileName(std::move(file)),
      kind(sheetKind),
      layout(sheetLayout),
      cells(sheetLayout.cells),
      messages(found) {
  CsvReader reader(content, fileName);
  // Set before learnColumns, which already reads cells by these rules.
  cells.decimalComma = reader.separator() != ',';
  findHeader(reader);
  learnColumns(reader);
  placeColumns();
}

// Columns are counted from 0 in the code and from 1 in messages.
std::string GenotypeSheet::where(std::size_t line, std::size_t column) const {
  return fileName + ":" + std::to_string(line) + ":" + std::to_string(column + 1) + ": ";
}

// Reads up to and including the header row, leaving the reader at the first data row. For GenAlEx
// a shortened header is completed: 3 loci need 2 + 6 = 8 cells, so a header of 7 gets one blank
// cell more.
void GenotypeSheet::findHeader(CsvReader& reader) {
  std::vector<std::string_view> fields;
  if (!reader.next(fields)) throw InputError(fileName, "no header row; the file is empty");
  const bool genalex = layout.format == SheetFormat::genalex ||
                       (layout.format == SheetFormat::detect && genalexCounts(fields, genalexLoci));
  if (genalex) {
    // Needed when the format was given and not detected, since the counts have not been read then;
    // after a detection it repeats the same test.
    if (!genalexCounts(fields, genalexLoci)) {
      throw InputError(fileName, reader.line(), 1,
                       "not GenAlEx's layout: its first row holds the counts of loci, samples "
                       "and populations; leave out --format genalex for a sheet with one header "
                       "row");
    }
    // The number of rows above the header. A value above 0 also serves the later steps as the sign
    // of GenAlEx's layout.
    skipRecords = 2;
    // The first call reads the title row, the second the header row itself.
    if (!reader.next(fields) || !reader.next(fields)) {
      throw InputError(fileName, "no header row below GenAlEx's counts and title rows");
    }
  }
  headerRow = reader.line();
  // Copied into strings, because the views end with the reader's next record.
  for (const std::string_view f : fields) header.emplace_back(trimCell(f));
  // Spreadsheets often export empty columns after the last named one; GenAlEx's last locus ends
  // in a blank header, so such a column is kept when it holds values.
  named = header.size();
  while (named > 0 && header[named - 1].empty()) --named;
  // An editor that drops a row's empty cells at its end takes the last locus's blank second
  // header with them.
  if (skipRecords > 0 && header.size() + 1 == 2 + 2 * genalexLoci) header.emplace_back();
  // `named` counts the cells up to the last one with text. Rows must have at least that many
  // fields, while blank header cells after it may be missing from a row.
  if (named == 0) throw InputError(fileName, headerRow, 1, "the header row is empty");
  // Two columns per locus after the first two: a count past the header is a slip, and one near
  // the integer's end would wrap the column arithmetic below.
  if (skipRecords > 0 && genalexLoci > header.size()) {
    throw InputError(fileName, 1, 1,
                     "GenAlEx's count of loci, " + std::to_string(genalexLoci) +
                         ", is more than the header row (line " + std::to_string(headerRow) +
                         ") has columns for; correct the first cell");
  }
}

// First pass over the rows: gathers facts per column, and the row count. Each piece of the text
// has facts of its own, which its worker alone writes; they are merged afterwards in file order,
// so the outcome does not depend on the number of threads.
void GenotypeSheet::learnColumns(CsvReader& reader) {
  // Without quotes every line feed ends a record, so the rows can be cut into pieces there and
  // read on every core; a quoted field may hold a line end, and then the rows are one piece.
  constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
  const unsigned threads = layout.threads;
  // The reader stands just behind the header, so this is where the data begin.
  const std::size_t dataStart = reader.offset();
  const std::string_view data = content.substr(dataStart);
  struct Piece {
    std::string_view text;
    std::size_t firstLine = 0;
    std::vector<Facts> facts;
    std::size_t rows = 0;
    std::exception_ptr error;
  };
  std::vector<Piece> pieces;
  // Cutting pays from two pieces up. A single quote mark anywhere in the data rules it out, as a
  // line feed may then lie inside a field.
  if (threads <= 1 || data.size() < 2 * PIECE_BYTES || data.find('"') != std::string_view::npos) {
    pieces.push_back({data, reader.nextLine(), {}, 0, nullptr});
  } else {
    std::size_t line = reader.nextLine();
    for (std::size_t begin = 0; begin < data.size();) {
      std::size_t end = data.size();
      if (data.size() - begin > PIECE_BYTES) {
        // The search starts a full piece length on, so a piece has at least that size and ends
        // just after a line feed. If no feed follows, the rest stays in one piece, as in a sheet
        // with lone CRs.
        const std::size_t feed = data.find('\n', begin + PIECE_BYTES);
        if (feed != std::string_view::npos) end = feed + 1;
      }
      pieces.push_back({data.substr(begin, end - begin), line, {}, 0, nullptr});
      // The next piece needs its true line number for messages, so line ends are counted the way
      // the reader counts them.
      line += lineEnds(pieces.back().text);
      begin = end;
    }
  }
  inBlocks(pieces.size(), threads, [&](std::size_t block, unsigned) {
    Piece& piece = pieces[block];
    // Sized to the header, because fitRow brings every kept row to that width and `k` below
    // indexes both.
    piece.facts.assign(header.size(), Facts{});
    try {
      CsvReader part(piece.text, fileName, reader.separator(), piece.firstLine);
      std::vector<std::string_view> fields;
      while (part.next(fields)) {
        // Blank rows are neither learned from nor counted.
        if (!fitRow(fields, header.size(), named, fileName, part.line())) continue;
        ++piece.rows;
        for (std::size_t k = 0; k < fields.size(); ++k)
          learnCell(piece.facts[k], fields[k], part.line());
      }
    } catch (...) {
      // Kept, so that the fault first in the file is the one reported.
      piece.error = std::current_exception();
    }
  });
  facts.assign(header.size(), Facts{});
  for (Piece& piece : pieces) {
    // Pieces are visited in file order, so the earliest failing piece is reported, whichever
    // worker failed first.
    if (piece.error) std::rethrow_exception(piece.error);
    rowCount += piece.rows;
    for (std::size_t k = 0; k < header.size(); ++k) {
      const Facts& from = piece.facts[k];
      Facts& into = facts[k];
      // A column is empty or holds sexes only if that is so in all pieces, while one pair anywhere
      // makes it a column of pairs.
      into.empty = into.empty && from.empty;
      into.pairs = into.pairs || from.pairs;
      into.sexes = into.sexes && from.sexes;
      // Lines count from 1, so 0 means no text yet. The first piece with text supplies the example
      // for the message.
      if (into.textLine == 0 && from.textLine != 0) {
        into.textLine = from.textLine;
        into.text = from.text;
      }
    }
  }
  // Without rows no column shows how it holds its alleles.
  if (rowCount == 0) throw InputError(fileName, "no rows below the header");
}

// Updates a column's facts with one cell. The flags move one way: `empty` and `sexes` can only be
// lost, `pairs` can only be gained, so the order of the cells does not matter to them.
void GenotypeSheet::learnCell(Facts& f, std::string_view cell, std::size_t line) const {
  int value = 0;
  // Plain numbers fill most of a sheet, and this branch spares them the tests for pairs and text.
  if (plainNumber(cell, value)) {
    // Neither a pair nor text; missing only if it is one of the codes.
    const bool missing = isMissingCell(cell, cells);
    if (f.empty) f.empty = missing;
    // Without sex codes a number does not read as a sex, so a column of 1 and 2 loses the flag;
    // with codes 1 and 2 it keeps it.
    if (f.sexes && !missing) f.sexes = readSex(cell, layout.sexCodes) <= SexRead::unsexed;
    return;
  }
  // A missing cell says nothing about the kind of column and leaves all the facts alone.
  if (isMissingCell(cell, cells)) return;
  f.empty = false;
  if (f.sexes) f.sexes = readSex(trimCell(cell), layout.sexCodes) <= SexRead::unsexed;
  if (!f.pairs && looksLikePair(cell, cells)) f.pairs = true;
  if (f.textLine == 0 && looksLikeText(cell, cells)) {
    // The first text is kept with its line, to be quoted if the column turns out not to fit.
    f.textLine = line;
    f.text = std::string(trimCell(cell));
  }
}

// Gives the columns their uses. The columns named by options come first, because the search for an
// identifier column must step around them; whatever is then neither used nor ignored is a
// candidate for the loci.
void GenotypeSheet::placeColumns() {
  // Returns the first header that matches regardless of case and outer blanks, or NONE.
  const auto find = [&](const std::string& name) -> std::size_t {
    for (std::size_t k = 0; k < header.size(); ++k) {
      if (sameName(header[k], trimCell(name))) return k;
    }
    return NONE;
  };
  // A missing sex column is no error yet: whether one is needed depends on the kind of sheet and
  // is checked below or, in mixed sheets, row by row.
  sexColumn = find(layout.sexColumn);
  if (kind == SheetKind::mixed) roleColumn = find(layout.roleColumn);
  if (!layout.groupColumn.empty()) {
    groupColumn = find(layout.groupColumn);
    if (groupColumn == NONE) {
      throw InputError(fileName, headerRow, 1,
                       "no column named \"" + layout.groupColumn +
                           "\"; every sheet needs the group column of --group (* for any)");
    }
  }
  if (!layout.bornColumn.empty()) {
    bornColumn = find(layout.bornColumn);
    if (bornColumn == NONE) {
      throw InputError(fileName, headerRow, 1,
                       "no column named \"" + layout.bornColumn +
                           "\"; every sheet needs the birth-year column of --born (blank when "
                           "unknown)");
    }
  }
  const std::string* known[2] = {&layout.knownMotherColumn, &layout.knownFatherColumn};
  for (std::size_t side = 0; side < 2; ++side) {
    if (known[side]->empty()) continue;
    knownColumns[side] = find(*known[side]);
    // The option applies to all sheets of a run, but a sheet of parents may lack the column;
    // offspring and mixed sheets may not.
    if (knownColumns[side] == NONE && (kind == SheetKind::offspring || kind == SheetKind::mixed)) {
      throw InputError(fileName, headerRow, 1,
                       "no column named \"" + *known[side] +
                           "\"; the offspring need the column of " +
                           (side == 0 ? "--known-mother" : "--known-father"));
    }
  }
  const auto special = [&](std::size_t k) {
    return k == sexColumn || k == roleColumn || k == groupColumn || k == bornColumn ||
           k == knownColumns[0] || k == knownColumns[1];
  };
  if (!layout.idColumn.empty()) {
    idColumn = find(layout.idColumn);
    if (idColumn == NONE) {
      throw InputError(
          fileName, headerRow, 1,
          "no column named \"" + layout.idColumn + "\"; name the identifier column with --id");
    }
  } else {
    idColumn = NONE;
    // Without --id a usual name wins wherever it stands, then the first column with no other use.
    // "Pop, Sample, L1_1" gives Sample; "Plant, L1_1" gives Plant.
    for (std::size_t k = 0; k < header.size() && idColumn == NONE; ++k) {
      if (!special(k) && usualIdName(header[k])) {
        idColumn = k;
      }
    }
    for (std::size_t k = 0; k < header.size() && idColumn == NONE; ++k) {
      if (!special(k)) idColumn = k;
    }
    if (idColumn == NONE) throw InputError(fileName, headerRow, 1, "no column for the names");
  }
  if (kind == SheetKind::parents && sexColumn == NONE && !layout.noSexes) {
    std::string hint;
    for (std::size_t k = 0; k < header.size() && hint.empty(); ++k) {
      // An empty column has no cell that could contradict the sexes flag, hence the test that it
      // holds something.
      if (k != idColumn && !header[k].empty() && !facts[k].empty && facts[k].sexes) {
        hint = "; column \"" + header[k] + "\" holds sexes: give --sex " + shellWord(header[k]);
      }
    }
    throw InputError(fileName, headerRow, 1,
                     "no column named \"" + layout.sexColumn +
                         "\"; parents need a sex column (F or M), named with --sex" + hint);
  }
  if (kind == SheetKind::mixed) {
    if (roleColumn == NONE) {
      throw InputError(fileName, headerRow, 1,
                       "no column named \"" + layout.roleColumn +
                           "\"; name the column saying mother, father or offspring with --role");
    }
  }
  std::vector<bool> taken(header.size(), false);
  for (const std::size_t k : {idColumn, sexColumn, roleColumn, groupColumn, bornColumn,
                              knownColumns[0], knownColumns[1]}) {
    if (k != NONE) taken[k] = true;
  }
  // All columns of a matching name are taken, not just the first. Names that match nothing in this
  // sheet are left out of ignoredNames and raise no fault here.
  for (const std::string& name : layout.ignore) {
    bool found = false;
    for (std::size_t k = 0; k < header.size(); ++k) {
      // The id, sex or role column is read as such, never as a locus: ignoring it again is no slip.
      if (sameName(header[k], trimCell(name))) taken[k] = found = true;
    }
    if (found) ignoredNames.push_back(name);
  }
  if (skipRecords > 0) {
    // GenAlEx: the population column, and what follows the loci, which GenAlEx itself skips.
    if (header.size() > 1) taken[1] = true;
    // The loci start at column 2 and take two columns each: with 3 loci they fill 2 to 7, and
    // everything from 8 on is left aside.
    for (std::size_t k = 2 + 2 * genalexLoci; k < header.size(); ++k) taken[k] = true;
  }
  // Stays in sheet order, which the pairing of blank headers with the column before them relies
  // on.
  std::vector<std::size_t> candidates;
  for (std::size_t k = 0; k < header.size(); ++k) {
    if (!taken[k]) candidates.push_back(k);
  }
  placeLoci(candidates);
}

// Sorts the candidates into loci held in one column and columns that need a partner, pairs the
// latter by their headers, and then checks the names. Faults are gathered and `fit` is cleared, so
// that all bad columns show in one run.
void GenotypeSheet::placeLoci(const std::vector<std::size_t>& candidates) {
  const auto fault = [&](std::size_t column, const std::string& text) {
    messages.fault(where(headerRow, column) + text);
    fit = false;
  };
  // A column with no allele in any row shows no layout; it takes the one the typed loci show.
  bool twoColumnLoci = false;
  for (const std::size_t k : candidates) {
    const Facts& f = facts[k];
    // One column with values that are neither pairs nor text is enough to show that this sheet
    // spreads loci over two columns.
    twoColumnLoci = twoColumnLoci || (!f.empty && !f.pairs && f.textLine == 0);
  }
  std::vector<AlleleColumn> rest;
  for (const std::size_t k : candidates) {
    const Facts& f = facts[k];
    if (f.pairs) {
      // Equal first and second indexes mark a locus held in one column; read() tells the two
      // layouts apart by that.
      sheetLoci.push_back({header[k], k, k, {}});
    } else if (f.empty && !twoColumnLoci) {
      // Among one-column loci an untyped column is a locus of its own; a nameless one a spacer.
      if (!header[k].empty()) sheetLoci.push_back({header[k], k, k, {}});
    } else {
      // Text columns go along as well. They usually find no partner and are then reported with the
      // text they hold.
      rest.push_back({k, header[k], f.empty});
    }
  }
  std::vector<AlleleColumn> unpaired;
  for (const ColumnPair& p : pairAlleleColumns(rest, unpaired)) {
    const bool firstEmpty = facts[p.first].empty;
    const bool secondEmpty = facts[p.second].empty;
    // A locus empty on both sides is accepted as untyped. With one side empty the fault is
    // reported, and the locus is still added so that the later checks see it.
    if (firstEmpty != secondEmpty) {
      const std::size_t k = firstEmpty ? p.first : p.second;
      fault(k, "column \"" + header[k] +
                   "\" is empty in every row; fill in its alleles, or leave the locus out of "
                   "both files");
    }
    sheetLoci.push_back({p.name, p.first, p.second, {}});
  }
  for (const AlleleColumn& c : unpaired) {
    const Facts& f = facts[c.index];
    const std::string name = "\"" + c.header + "\"";
    // pairAlleleColumns drops nameless columns that are empty, so one that arrives here holds
    // values.
    if (c.header.empty()) {
      fault(c.index,
            "a column without a header holds values; give it a header (an allele "
            "column's name, or one for --ignore)");
    } else if (f.empty) {
      fault(c.index, "column " + name +
                         " is empty in every row; fill in its alleles, or leave the locus out "
                         "of both files");
    } else if (f.textLine != 0) {
      fault(c.index, "column " + name + " holds " + quotedValue(f.text) + " (line " +
                         std::to_string(f.textLine) +
                         "), not alleles; leave it out with --ignore " + shellWord(c.header) +
                         " (or name it with --id, --sex or --role)");
    } else {
      fault(c.index, "column " + name +
                         " has no partner; name a locus's two allele columns as a pair (" +
                         c.header + "_1 and " + c.header +
                         "_2), or hold both alleles in one column as 150/154, or leave it out "
                         "with --ignore " +
                         shellWord(c.header));
    }
  }
  // One-column loci and pairs were added in two separate runs; this brings them together in sheet
  // order, by the leftmost column of each.
  std::sort(sheetLoci.begin(), sheetLoci.end(), [](const SheetLocus& a, const SheetLocus& b) {
    return std::min(a.first, a.second) < std::min(b.first, b.second);
  });
  std::unordered_map<std::string, std::size_t> names;
  names.reserve(sheetLoci.size());
  for (SheetLocus& locus : sheetLoci) {
    const std::size_t column = std::min(locus.first, locus.second);
    if (controlIn(locus.name)) {
      fault(column, "locus name " + quotedValue(locus.name) +
                        " holds a line break or a tab, which the tables' comment line cannot "
                        "hold; rename its columns");
      // Skips the check for equal names, since this one must be changed anyway.
      continue;
    }
    if (locus.name.find(' ') != std::string::npos) {
      // The comment line lists the loci one blank apart; ids.tsv keeps the name as it was.
      locus.fullName = locus.name;
      // Done before the check for equal names, because the change can create one: "L1 x" and
      // "L1_x" both end up as "L1_x".
      std::replace(locus.name.begin(), locus.name.end(), ' ', '_');
    }
    if (!names.emplace(locus.name, column).second) {
      // Counted past the first few: a sheet of one name throughout would flood the terminal.
      messages.fault(fileName, "loci of one name",
                     where(headerRow, column) + "a second locus named \"" + locus.name +
                         "\"; give each locus its own name");
      fit = false;
    }
  }
  // Thrown only if no fault was reported above; otherwise those messages already explain why there
  // are no loci.
  if (sheetLoci.empty() && fit) throw InputError(fileName, headerRow, 1, "no locus columns");
}

// Second pass over the rows. It relies on the constructor's columns and loci, checks each row as
// far as it can, and goes on after a fault. Slips that tend to fill whole columns are tallied and
// reported once at the end.
void GenotypeSheet::read(const std::function<void(const SheetIndividual&)>& take) {
  std::vector<CellTally> decimals(header.size());
  std::vector<CellTally> singles(header.size());
  std::vector<CellTally> halves(header.size());  // by the column of the missing allele
  CellTally numberedSexes;
  const auto tally = [](CellTally& t, std::size_t line, std::string_view cell) {
    // Counts all cells but keeps the line and text of the first alone, which the message then
    // quotes.
    if (t.count++ == 0) {
      t.line = line;
      t.cell = std::string(trimCell(cell));
    }
  };
  const std::string missingAdvice = codesAdvice(cells.missing);
  // A cell without a digit ("-", "x") is more likely a lab's own missing code than a slip; a
  // usual code is refused only where --missing took the usual codes' place.
  const std::vector<std::string> usualCodes = defaultMissingCodes();
  // Adds advice to a bad allele's message if the cell looks like a missing code. With the codes NA
  // and the cell "-" it suggests --missing NA,-. A cell such as "15O" has digits and gets no such
  // hint.
  const auto missingCodeHint = [&](std::string_view field) {
    const std::string_view cell = trimCell(field);
    CellRules usual;
    usual.missing = usualCodes;
    const bool wasUsual = !cell.empty() && isMissingCell(cell, usual);
    const bool codeLike = cell.find_first_of("0123456789") == std::string_view::npos;
    // A cell with a control character gets no hint, as it could not be pasted back as an option.
    if ((!wasUsual && !codeLike) || controlIn(cell)) return std::string();
    std::vector<std::string> codes = cells.missing;
    codes.emplace_back(cell);
    std::string hint =
        ", or add it to the missing codes: --missing " + shellWord(joined(codes, ","));
    if (wasUsual) hint += " (--missing replaced the usual " + joined(usualCodes, ", ") + ")";
    return hint;
  };

  CsvReader reader(content, fileName);
  std::vector<std::string_view> fields;
  // Passes the header and the rows above it: one record in a plain sheet, three in GenAlEx's
  // layout.
  for (std::size_t k = 0; k <= skipRecords; ++k) reader.next(fields);
  // The keys are views, so their characters must stay in place for the whole pass.
  std::unordered_map<std::string_view, std::size_t> seen;  // name -> line
  seen.reserve(rowCount);
  // Names that are no piece of the text (doubled quotes); a deque keeps them where they are.
  std::deque<std::string> ownedNames;
  std::vector<int> alleles;
  alleles.reserve(2 * sheetLoci.size());
  while (reader.next(fields)) {
    const std::size_t line = reader.line();
    if (!fitRow(fields, header.size(), named, fileName, line)) continue;
    SheetIndividual ind;
    ind.line = line;
    ind.name = trimCell(fields[idColumn]);
    // A bad identifier does not end the row: the other cells are still checked, so their faults
    // show in the same run.
    if (ind.name.empty()) {
      messages.fault(fileName, "no identifier",
                     where(line, idColumn) + "no identifier; give every row a name");
    } else if (const std::optional<char> c = controlIn(ind.name)) {
      const bool lineBreak = *c == '\t' || *c == '\r' || *c == '\n';
      messages.fault(
          fileName, "identifier control",
          where(line, idColumn) + (lineBreak ? "the identifier holds a tab or a line end; remove it"
                                             : "the identifier holds a control character "
                                               "(a byte below 32, such as NUL); remove it"));
    } else {
      std::string_view key = ind.name;
      // A name outside the text's memory lies in the reader's own strings, which the next record
      // clears, so it is copied before it becomes a key.
      if (key.data() < content.data() || key.data() >= content.data() + content.size()) {
        key = ownedNames.emplace_back(key);
      }
      // emplace keeps the earlier entry, so a third individual of the same name is also pointed to
      // the first one's line.
      if (const auto [it, added] = seen.emplace(key, line); !added) {
        messages.fault(fileName, "duplicate name",
                       where(line, idColumn) + quotedValue(ind.name) +
                           " is already the name on line " + std::to_string(it->second) +
                           "; give every individual its own name");
      }
    }

    if (groupColumn != NONE) {
      ind.group = trimCell(fields[groupColumn]);
      if (controlIn(ind.group)) {
        messages.fault(fileName, "group control",
                       where(line, groupColumn) +
                           "the group holds a tab, a line end or a control character; remove it");
      }
    }
    for (std::size_t side = 0; side < 2; ++side) {
      if (knownColumns[side] == NONE) continue;
      std::string_view cell = trimCell(fields[knownColumns[side]]);
      // A missing code here means that the parent is not known, and the cell is handed on as
      // empty.
      for (const std::string& code : cells.missing) {
        if (cell == code) cell = {};
      }
      if (controlIn(cell)) {
        messages.fault(fileName, "known control",
                       where(line, knownColumns[side]) +
                           "the known parent holds a tab, a line end or a control character; "
                           "remove it");
      }
      (side == 0 ? ind.knownMother : ind.knownFather) = cell;
    }

    // Handed on as text without a check of its form.
    if (bornColumn != NONE) ind.born = trimCell(fields[bornColumn]);

    // Turns false when the role cannot be settled. The row's alleles are still read for their
    // faults, but `take` does not get it.
    bool placed = true;
    switch (kind) {
      case SheetKind::mothers:
        ind.role = Role::mother;
        break;
      case SheetKind::fathers:
        ind.role = Role::father;
        break;
      case SheetKind::offspring:
        ind.role = Role::offspring;
        break;
      case SheetKind::parents: {
        // An individual without a sex is carried as a mother with `unsexed` set, so users of the
        // role must look at that flag too.
        if (layout.noSexes) {
          ind.role = Role::mother;
          ind.unsexed = true;
        } else {
          placed = sexOf(fields[sexColumn], line, ind, numberedSexes, "");
        }
        break;
      }
      case SheetKind::mixed: {
        const std::string_view cell = trimCell(fields[roleColumn]);
        const RoleValue role = roleOf(cell);
        if (role == RoleValue::mother) ind.role = Role::mother;
        if (role == RoleValue::father) ind.role = Role::father;
        if (role == RoleValue::offspring) ind.role = Role::offspring;
        if (role == RoleValue::unknown) {
          placed = false;
          messages.fault(fileName, "role",
                         where(line, roleColumn) + "unknown role " + quotedValue(cell) +
                             "; use mother, father or offspring (also dam, sire, progeny, or "
                             "parent with a sex column)");
        } else if (layout.noSexes && role != RoleValue::offspring) {
          // Overrules the role set just above: without sexes, even a row labelled father becomes
          // an unsexed mother.
          ind.role = Role::mother;
          ind.unsexed = true;
        } else if (role == RoleValue::parent) {
          if (sexColumn == NONE) {
            placed = false;
            messages.fault(fileName, "sex",
                           where(line, roleColumn) + "a parent, and no column named \"" +
                               layout.sexColumn +
                               "\" to tell mother from father; add one (F or M), or name "
                               "it with --sex");
          } else {
            // The last argument is added to the message on an unknown sex, so that a mixed sheet's
            // user sees it concerns a parent.
            placed = sexOf(fields[sexColumn], line, ind, numberedSexes, " of a parent");
          }
        }
        break;
      }
    }

    // One list serves all rows; clearing it keeps its memory.
    alleles.clear();
    // Reads one allele and deals with its faults. Whatever goes wrong, a value is returned, so
    // that each locus still adds exactly two values and the later ones do not shift.
    const auto allele = [&](std::string_view cell, std::size_t column) {
      int value = 0;
      switch (readAllele(cell, cells, value)) {
        case CellRead::allele:
          return value;
        case CellRead::missing:
          return MISSING_VALUE;
        case CellRead::decimal:
          // Sheets with unrounded sizes have decimals nearly everywhere, so they are tallied for
          // one message per sheet.
          tally(decimals[column], line, cell);
          return MISSING_VALUE;
        case CellRead::eitherWay:
          eitherWay(cell, line, column);
          return MISSING_VALUE;
        case CellRead::notAllele:
          break;
      }
      // A line break is shown: trimmed away, the allele would look right.
      const std::string_view shown =
          cell.find_first_of("\r\n") == std::string_view::npos ? trimCell(cell) : cell;
      messages.fault(fileName, "allele",
                     where(line, column) + "allele " + quotedValue(shown) +
                         " is not a positive whole number; write it as one, or as a missing "
                         "code (" +
                         missingAdvice + ")" + missingCodeHint(cell));
      return MISSING_VALUE;
    };
    for (const SheetLocus& locus : sheetLoci) {
      const std::string_view cell = fields[locus.first];
      if (locus.first != locus.second) {
        const int first = allele(cell, locus.first);
        const int second = allele(fields[locus.second], locus.second);
        // Half a genotype is written as it is, but not without a word.
        if ((first == MISSING_VALUE) != (second == MISSING_VALUE) &&
            isMissingCell(first == MISSING_VALUE ? cell : fields[locus.second], cells)) {
          // Counted only if the absent side is a true missing code; a cell that failed to read has
          // had its message. The tally belongs to the missing allele's column but quotes the typed
          // one.
          tally(halves[first == MISSING_VALUE ? locus.first : locus.second], line,
                first == MISSING_VALUE ? fields[locus.second] : cell);
        }
        alleles.insert(alleles.end(), {first, second});
        continue;
      }
      std::string_view a;
      std::string_view b;
      int value = 0;
      CellRead one = CellRead::notAllele;
      if (isMissingCell(cell, cells)) {
        alleles.insert(alleles.end(), {MISSING_VALUE, MISSING_VALUE});
      } else if (splitPair(cell, cells, a, b)) {
        // The first allele must be read before the second, so that values and messages keep the
        // order of the cell. Both halves share one column.
        alleles.push_back(allele(a, locus.first));
        alleles.push_back(allele(b, locus.first));
      } else if (one = readAllele(cell, cells, value); one == CellRead::allele) {
        // The value is stored twice in either case. Without --single-as-homozygote the tally turns
        // into a fault at the end, so the reading does not pass unnoticed.
        if (!layout.singleAsHomozygote) tally(singles[locus.first], line, cell);
        alleles.insert(alleles.end(), {value, value});
      } else if (one == CellRead::eitherWay) {
        eitherWay(cell, line, locus.first);
        alleles.insert(alleles.end(), {MISSING_VALUE, MISSING_VALUE});
      } else {
        // A lone size with decimals ends here too, since one value with decimals is not two
        // alleles.
        messages.fault(fileName, "not two alleles",
                       where(line, locus.first) + quotedValue(trimCell(cell)) +
                           " is not two alleles; write both, as 150/154");
        alleles.insert(alleles.end(), {MISSING_VALUE, MISSING_VALUE});
      }
    }
    // `take` gets a pointer to the shared list and views into the record. They hold during the
    // call alone, so it must copy what it wants to keep.
    ind.alleles = &alleles;
    if (placed) take(ind);
  }

  // tallied() sets this to the column whose first cell comes earliest, and it is used only when
  // the subject is not empty.
  std::size_t k = 0;
  if (const std::string subject = tallied(decimals, header, "size", "sizes", k); !subject.empty()) {
    messages.fault(where(decimals[k].line, k) + subject + " with decimals, the first " +
                   quotedValue(decimals[k].cell) +
                   "; give --round to round sizes to whole numbers, as the tables need");
  }
  if (const std::string subject = tallied(singles, header, "cell", "cells", k); !subject.empty()) {
    const std::string& cell = singles[k].cell;
    messages.fault(where(singles[k].line, k) + subject + " of one allele, the first " +
                   quotedValue(cell) + "; write both alleles, as " + cell + "/" + cell +
                   " for a homozygote, or give --single-as-homozygote to read them so");
  }
  if (const std::string subject = tallied(halves, header, "missing allele", "missing alleles", k);
      !subject.empty()) {
    // A warning and not a fault: half genotypes are allowed and do not stop the conversion.
    messages.warning(where(halves[k].line, k) + "warning: " + subject +
                     " beside a typed one, the first beside " + quotedValue(halves[k].cell) +
                     "; they are written as -99 beside the typed allele: type both alleles of "
                     "a genotype, or neither");
  }
  // One message for all the rows, quoting the first code, since a single option settles them
  // together. Until then none of these rows has reached `take`.
  if (numberedSexes.count > 0) {
    const std::string& code = numberedSexes.cell;
    messages.fault(where(numberedSexes.line, sexColumn) + "sex " + quotedValue(code) +
                   " is a number (" + std::to_string(numberedSexes.count) +
                   (numberedSexes.count == 1 ? " row" : " rows") +
                   "), and labs number the sexes either way round; say which code is the "
                   "mother's with --sex-codes, the female's first (--sex-codes 1,2 or "
                   "--sex-codes 2,1)");
  }
}

// Sets the role from a sex cell and returns whether that worked. On false the role is left as it
// was, and the row must not be handed on.
bool GenotypeSheet::sexOf(std::string_view field, std::size_t line, SheetIndividual& ind,
                          CellTally& numbered, const char* whose) {
  const std::string_view cell = trimCell(field);
  switch (readSex(cell, layout.sexCodes)) {
    case SexRead::mother:
      ind.role = Role::mother;
      return true;
    case SexRead::father:
      ind.role = Role::father;
      return true;
    case SexRead::unsexed:
      ind.role = Role::mother;
      ind.unsexed = true;
      return true;
    case SexRead::number:
      // Tallied and not reported at once, as a sheet with numbered sexes would repeat the message
      // on each row.
      if (numbered.count++ == 0) {
        numbered.line = line;
        numbered.cell = std::string(cell);
      }
      return false;
    case SexRead::unknown:
      break;
  }
  messages.fault(
      fileName, "sex",
      where(line, sexColumn) + "unknown sex " + quotedValue(cell) + whose +
          "; use F or M (also female/male, or the codes of --sex-codes), or U, ? or blank for "
          "unknown");
  return false;
}

// Shows both readings of a cell with a comma: "150,154" could be the pair 150/154 or the size
// 150.154. Neither is chosen; the callers store missing values and the fault stands.
void GenotypeSheet::eitherWay(std::string_view field, std::size_t line, std::size_t column) {
  const std::string cell(trimCell(field));
  std::string pair = cell;
  std::string size = cell;
  std::replace(pair.begin(), pair.end(), ',', '/');
  std::replace(size.begin(), size.end(), ',', '.');
  messages.fault(fileName, "comma",
                 where(line, column) + quotedValue(cell) + " reads as two alleles (" + pair +
                     ") or as one size with decimals (" + size + "); write it as " + pair +
                     " or as " + size);
}
