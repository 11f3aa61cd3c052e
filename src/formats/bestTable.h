#pragma once

// best.tsv, the table `best` writes and `score`, `loci --best` and `report` read. A header, then
// one row per offspring in offspring order, with the columns of bestColumns() in their order
// (docs/formats.md says what each holds). Numbers have four decimals, but for the runner-up's
// posterior, in three significant digits. With names, the columns
// offspring_name, mother_name and father_name follow.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

class IdNames;

// What a best.tsv row says in words: its family labels and names, as written.
struct BestRowWords {
  // A side's family: the named parent's number, the label of the inferred unsampled parent
  // (formats/unsampledTable.h), or empty; best fills them, and they are read as written.
  std::string motherFamily;
  std::string fatherFamily;
  std::string offspringName;  // as read from the name columns; empty without them
  std::string motherName;
  std::string fatherName;
};

// A row's words, on the heap only once it has any, and copied with it.
class HeldWords {
 public:
  HeldWords() = default;
  HeldWords(const HeldWords& other);
  HeldWords(HeldWords&&) = default;
  HeldWords& operator=(const HeldWords& other);
  HeldWords& operator=(HeldWords&&) = default;
  ~HeldWords() = default;
  const BestRowWords& get() const;
  BestRowWords& edit();

 private:
  std::unique_ptr<BestRowWords> held;
};

// One offspring's likeliest explanation: what stats/bestTrio finds and best writes, and what the
// reader gives back. A parent 0 where "not sampled" is that side's answer. Numbers only, but for
// its words, held apart and only once a row has any: best holds a million rows at once.
struct BestRow : Trio {
  int loci = 0;  // typed in the offspring and every named parent
  // Of those loci, the ones where the explanation needs a misread or a null allele; absent
  // (nullopt) from tables written before it.
  std::optional<int> mismatches;
  // The likeliest explanation after this one (a side 0 where not sampled) and its posterior;
  // no posterior when nothing else competed. Absent from tables written before it.
  int runnerUpMother = 0;
  int runnerUpFather = 0;
  // With a radius: the likeliest explanation lies outside it, and the runner-up columns name it.
  // Such a row names the likeliest within the radius and gets no confidence level.
  bool outsideRadius = false;
  // Not a column: a doubt about the sample itself (stats/doubtfulSamples.h) that no posterior
  // outweighs. A row with one gets no confidence level; the run says why.
  bool doubtful = false;
  // With recorded parents (best --known): whether the row names every parent recorded for it
  // ("kept"), or the data reject a record ("rejected"); absent where none is recorded.
  std::optional<bool> knownKept;
  double posterior = 0;        // of the explanation
  double motherPosterior = 0;  // of the named mother, over every explanation with her; 0 unnamed
  double fatherPosterior = 0;
  double lod = 0;  // against both parents unsampled (unrelated)
  // The explanation's log posterior odds against the runner-up. Without a restriction, at most
  // the offspring's search reach (how far below the best every pair left out lies, ln 10^6 or
  // more), which then means "at least".
  std::optional<double> delta;
  std::optional<double> runnerUpPosterior;
  // Per named parent, lod(named) - lod(its unsampled first-degree relative in its place), the
  // other side as named: under ln 2 per locus however well the parent fits; absent unnamed.
  std::optional<double> motherVsRelative;
  std::optional<double> fatherVsRelative;
  std::optional<std::size_t> trios;  // with a restriction: the offspring's compatible trios
  std::vector<int> offsets;  // per locus, -1 where not compared; empty with no parent named
  // As read: "strict", "relaxed" or "". The writer writes confidenceOf(row, thresholds) instead.
  std::string confidence;
  std::size_t line = 0;  // as read: the row's line in its file, from 1 (the header)

  // The row's words, empty ones until it has any; editWords() gives them a place.
  const BestRowWords& words() const { return held.get(); }
  BestRowWords& editWords() { return held.edit(); }

  bool isTrio() const { return mother != 0 && father != 0; }

 private:
  HeldWords held;
};

// The posteriors at and above which a row is called strict or relaxed; absent when no posterior
// keeps its promise in the calibration.
inline constexpr double STRICT_SHARE = 0.95;
inline constexpr double RELAXED_SHARE = 0.80;
struct Thresholds {
  std::optional<double> strict = STRICT_SHARE;
  std::optional<double> relaxed = RELAXED_SHARE;
};

// The confidence column: "strict", "relaxed" or "" for a row of any shape, by its posterior; ""
// for a doubtful row and for one whose likeliest explanation lies outside the radius.
std::string_view confidenceOf(const BestRow& row, const Thresholds& thresholds);

inline constexpr std::string_view BEST_FILE = "best.tsv";

// What writing a row needs besides the row.
struct BestWriting {
  const Thresholds& thresholds;
  const IdNames* names;  // with names, the name columns are written
  const std::string& idsFile;
};

// One column of best.tsv, written and read in one place: a column added here is written by
// best and read by every reader. Readers find columns by name and ignore names they do not know,
// so a column added later never breaks an older reader; a new column is therefore not `required`
// (tables written before it lack it) and reads as its field's default where absent.
struct BestColumn {
  std::string_view name;
  bool required;  // a header without it is refused
  bool named;     // written only with names
  void (*write)(std::string& text, const BestRow& row, const BestWriting& writing);
  // Reads `field` into `row`, after every column before this one in bestColumns(); returns what
  // is wrong with the field ("not a whole number from 1"), empty when it reads.
  std::string (*read)(std::string_view field, BestRow& row);
  bool family = false;  // written only with best --families on
  bool known = false;   // written only with best --known
};

// Every column in the order best writes them.
std::span<const BestColumn> bestColumns();

// The header line, without its line feed; with the name columns when `named`, the family columns
// when `families`, the known column when `known`.
std::string bestHeader(bool named, bool families = false, bool known = false);

// A lod, delta or posterior as best.tsv writes it.
std::string lodText(double value);

// With `names`, a number without a name throws InputError naming `idsFile`, before any piece is
// handed on. With `families`, the family columns are written; with `known`, the known column.
std::string bestTable(const std::vector<BestRow>& rows, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile, bool families = false,
                      bool known = false);

// bestTable's text in pieces of about a mebibyte, each handed to `write` in order, so that a
// million rows never stand as text all at once beside themselves.
void writeBestTable(const std::vector<BestRow>& rows, const Thresholds& thresholds,
                    const IdNames* names, const std::string& idsFile, bool families, bool known,
                    const std::function<void(std::string_view)>& write);
