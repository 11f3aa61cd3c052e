/*
 * Runs the subcommand that explains offspring by their likeliest parents and writes the result
 * table with its account beside it. addBestCommand binds the command line to a shared BestOptions
 * and stores a closure that calls runBest. runBest goes from checks on the options to reading,
 * then to a CandidateMask of who may be a parent, the estimate, the doubts, the families, the
 * thresholds and last the files. Two things build up on the way: the BestAccount, and `said`,
 * whose lines go both to standard error and into the account. The helpers report trouble as a
 * Problem or an InputError, which runBest turns into an exit code.
 */
#include "tools/best.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sstream>
#include <variant>
#include <vector>

#include "assign/cohort.h"
#include "formats/bestAccount.h"
#include "formats/bestTable.h"
#include "formats/fingerprint.h"
#include "formats/groupTable.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/knownTable.h"
#include "formats/lociTable.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "formats/unsampledTable.h"
#include "input/data.h"
#include "model/genotype.h"
#include "report/text.h"
#include "stats/bestTrio.h"
#include "stats/calibration.h"
#include "stats/candidateMask.h"
#include "stats/doubtfulSamples.h"
#include "stats/explainCohort.h"
#include "stats/families.h"
#include "stats/knownParent.h"
#include "stats/knownRecords.h"
#include "stats/panelStats.h"
#include "stats/sampleIdentity.h"
#include "tools/libraryInput.h"
#include "tools/seedOption.h"
#include "tools/textTable.h"
#include "tools/version.h"

namespace {

constexpr std::string_view COMMAND = "best";
// Doubtful offspring past this many are counted on standard error, listed in the account.
constexpr std::size_t SHOWN_DOUBTS = 10;
constexpr int MAX_CALIBRATION = 1000000;
// Far below this the model's smallest terms would only be told apart by their exponents; lods
// stay finite at any rate (the model is in logs), and no panel errs this rarely.
constexpr double MIN_ERROR = 1e-9;

// "auto" is absent; otherwise a plain number, checked by the caller.
bool readSetting(const std::string& text, std::optional<double>& value) {
  // An absent value is what tells the later steps to estimate the setting, so auto has to be kept
  // apart from a failed parse, which returns false.
  if (text == "auto") {
    value.reset();
    return true;
  }
  double number = 0;
  const char* end = text.data() + text.size();
  // from_chars ignores the locale and takes neither leading blanks nor a plus sign. It stops at
  // the first character that is no part of the number, so for "0.1x" `at` falls short of `end` and
  // the text is refused.
  const auto [at, error] = std::from_chars(text.data(), end, number);
  if (text.empty() || error != std::errc{} || at != end) return false;
  // -0 is 0: it would otherwise be echoed as -0.0000.
  value = number == 0 ? 0.0 : number;
  return true;
}

// The model options read from the command line, or the first setting that could not be used. When
// `problem` is set the model is filled up to that setting, so test `problem` before using it.
struct Settings {
  ModelOptions model;
  std::optional<Problem> problem;
};

// Called twice in a run without --parameters: by optionsProblem, which keeps just the problem, and
// by runBest, which takes the model once that check has passed.
Settings settingsOf(const BestOptions& o) {
  Settings s;
  s.model.step = o.step;
  // The range is written as a negated "inside" test on purpose: from_chars accepts "nan", and
  // every comparison with NaN is false, so NaN is refused here. Written as "below or above" it
  // would pass. The tests on the shares and on the mislabel share have the same form.
  if (!readSetting(o.error, s.model.error) ||
      (s.model.error && !(*s.model.error >= MIN_ERROR && *s.model.error < 1))) {
    s.problem = Problem{
        "--error must be auto or a number from 1e-9 to below 1, not '" + o.error + "'", "--error"};
    return s;
  }
  // Both sides fall back to --unsampled when their own option is empty. The members are
  // references: `value` writes straight into s.model, and `text` is the option string itself, not
  // a copy, which the address comparison in the loop depends on.
  const struct {
    const char* name;
    const std::string& text;
    std::optional<double>& value;
  } shares[] = {
      {"--unsampled-mothers", o.unsampledMothers.empty() ? o.unsampled : o.unsampledMothers,
       s.model.unsampledMothers},
      {"--unsampled-fathers", o.unsampledFathers.empty() ? o.unsampled : o.unsampledFathers,
       s.model.unsampledFathers}};
  for (const auto& share : shares) {
    // Comparing addresses tells whether the side fell back, so a bad --unsampled is reported under
    // that name and not as --unsampled-mothers, which the user did not give. Comparing the
    // contents could not tell two equal texts apart.
    const std::string name =
        (&share.text == &o.unsampled) ? std::string("--unsampled") : std::string(share.name);
    // 0 is allowed here, unlike for the error rate: it says that no offspring has an unsampled
    // parent on that side. 1 is refused.
    if (!readSetting(share.text, share.value) ||
        (share.value && !(*share.value >= 0 && *share.value < 1))) {
      s.problem = Problem{name +
                              " must be auto or a number from 0 to below 1 (a share: 20% is 0.2), "
                              "not '" +
                              share.text + "'",
                          name};
      return s;
    }
  }
  if (!readSetting(o.mislabel, s.model.mislabel) ||
      (s.model.mislabel &&
       !(*s.model.mislabel >= MISLABEL_FLOOR && *s.model.mislabel <= MISLABEL_CEILING))) {
    s.problem = Problem{
        "--mislabel must be auto or a share of wrong records from 0.0001 to 0.5 "
        "(2% is 0.02), not '" +
            o.mislabel + "'",
        "--mislabel"};
  }
  return s;
}

// Returns the first problem found, judged from the options before any table is read. Later code
// leans on these checks: runBest dereferences parseShard's result and reads --groups and --born
// inside its --ids branch without testing again.
std::optional<Problem> optionsProblem(const BestOptions& o) {
  if (o.radius && *o.radius < 0) return Problem{"--radius must be 0 or more", "--radius"};
  if (o.step && *o.step < 1) return Problem{"--step must be 1 or more", "--step"};
  if (o.calibrate && *o.calibrate < 0) {
    return Problem{"--calibrate must be 0 or more", "--calibrate"};
  }
  // The simulated cohort is held whole; a hundred times the default is plenty for the thresholds.
  if (o.calibrate && *o.calibrate > MAX_CALIBRATION) {
    return Problem{"--calibrate must be at most " + std::to_string(MAX_CALIBRATION), "--calibrate"};
  }
  if (o.out.empty()) return Problem{"--out needs a file name", "--out"};
  if (!o.groups.empty() && o.ids.empty()) {
    return Problem{"--groups names individuals as ids.tsv does: give --ids ids.tsv with it",
                   "--groups"};
  }
  // When both options are given without --known, the message names --known-unsampled.
  if (o.known.empty() && (o.knownUnsampled || o.mislabel != "auto")) {
    return Problem{std::string(o.knownUnsampled ? "--known-unsampled" : "--mislabel") +
                       " is about recorded parents: give --known known.tsv with it",
                   o.knownUnsampled ? "--known-unsampled" : "--mislabel"};
  }
  if (o.minAge < 0) return Problem{"--min-age must be 0 or more (years)", "--min-age"};
  if (!o.born.empty() && o.ids.empty()) {
    return Problem{"--born names individuals as ids.tsv does: give --ids ids.tsv with it",
                   "--born"};
  }
  if (o.nulls != "auto" && o.nulls != "off") {
    return Problem{"--nulls must be auto or off, not '" + o.nulls + "'", "--nulls"};
  }
  // Equal paths would have the table and its account written to one file.
  if (accountPath(o.out) == std::filesystem::path(o.out)) {
    return Problem{
        "--out " + o.out + " ends in .log, where best writes the table's account; give a .tsv",
        "--out"};
  }
  if (o.families != "on" && o.families != "off") {
    return Problem{"--families must be on or off, not '" + o.families + "'", "--families"};
  }
  if (o.families == "on" && !o.shard.empty()) {
    return Problem{
        "--families on needs every offspring at once, and a shard holds a slice: merge "
        "the shards, then run best --families on without --shard, with --parameters "
        "and the merged table's best.log to reuse their estimates and thresholds; or "
        "give --families off",
        "--families"};
  }
  // A shard that does not parse ends the run here, which is why runBest may dereference
  // parseShard's result.
  if (!o.shard.empty() && !parseShard(o.shard)) {
    return Problem{"--shard must be K/N, the K-th of N slices (1 <= K <= N), not '" + o.shard + "'",
                   "--shard"};
  }
  if (!o.parameters.empty()) {
    // The account decides the whole model, so that every run given it explains alike.
    const std::pair<const char*, bool> set[] = {
        {"--radius", o.radius.has_value()},
        {"--error", o.error != "auto"},
        {"--unsampled", o.unsampled != "auto"},
        {"--unsampled-mothers", !o.unsampledMothers.empty()},
        {"--unsampled-fathers", !o.unsampledFathers.empty()},
        {"--step", o.step.has_value()},
        {"--nulls", o.nulls != "auto"},
        {"--mislabel", o.mislabel != "auto"}};
    // The first option in the list that was given is the one named. A text of auto for --error,
    // --unsampled, --nulls or --mislabel counts as not given, while the two one-sided shares count
    // as given as soon as they are not empty.
    for (const auto& [name, given] : set) {
      if (given) {
        return Problem{
            std::string(name) + " cannot be given with --parameters, whose account sets it", name};
      }
    }
  }
  // The numeric settings come last. With --parameters they have passed the loop above, so those it
  // names are at auto or empty here.
  return settingsOf(o).problem;
}

// --groups FILE's groups put on the individuals they name; every row must name someone.
void applyGroups(const std::vector<GroupRow>& rows, const std::string& file, IdNames& names) {
  // One entry for each row in the same order, so an index returned by setGroups is also an index
  // into `rows` and leads back to the line to report.
  std::vector<std::pair<std::string, std::string>> byName;
  byName.reserve(rows.size());
  for (const GroupRow& row : rows) byName.emplace_back(row.id, row.group);
  const std::vector<std::size_t> nobody = names.setGroups(byName);
  if (!nobody.empty()) {
    // The first unknown id alone is reported; the exception ends the run.
    const GroupRow& row = rows[nobody.front()];
    throw InputError(file, row.line,
                     "names " + row.id + ", whom ids.tsv does not name; correct the id");
  }
}

// --born FILE's birth years put on the individuals they name; every row must name someone, and an
// empty year is unknown.
void applyBorn(const std::vector<GroupRow>& rows, const std::string& file, IdNames& names) {
  std::vector<std::pair<std::string, int>> byName;
  // Runs parallel to byName. Rows with an empty year are left out of both, so an index into byName
  // is not an index into `rows`: with three rows and the second one empty, index 1 of byName is
  // rows[2], which of[1] points to.
  std::vector<const GroupRow*> of;
  for (const GroupRow& row : rows) {
    if (row.group.empty()) continue;
    // The rows come from the reader shared with --groups, so the year stands in the field called
    // `group`.
    const std::optional<int> year = parseWholeInt(row.group);
    if (!year) {
      throw InputError(file, row.line,
                       "the birth year \"" + row.group + "\" is not a whole number");
    }
    byName.emplace_back(row.id, *year);
    of.push_back(&row);
  }
  const std::vector<std::size_t> nobody = names.setBorn(byName);
  if (!nobody.empty()) {
    const GroupRow& row = *of[nobody.front()];
    throw InputError(file, row.line,
                     "names " + row.id + ", whom ids.tsv does not name; correct the id");
  }
}

// Which candidates each offspring may take by the groups of `names`.
std::variant<CandidateMask, Problem> groupsMask(const IdNames& names, const Cohort& cohort) {
  // Cells are filled in cohort order, one for each row, because the mask finds a candidate or an
  // offspring by its position.
  GroupCells cells;
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
    // The cohort lists the mothers first, so the position decides the role: with 3 mothers,
    // positions 0 to 2 are mothers and 3 onwards are fathers. The id is then looked up within that
    // role.
    cells.parents.push_back(
        names.group(p < cohort.mothers ? Role::mother : Role::father, cohort.parents[p].id));
  }
  std::vector<std::string> sonNames;
  for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
    // Offspring carry no identifier of their own in the cohort; names know them by their row
    // counted from 1, so row 0 is offspring 1.
    const int number = static_cast<int>(i) + 1;
    cells.sons.push_back(names.group(Role::offspring, number));
    const std::string* name = names.find(Role::offspring, number);
    // An offspring without a name goes by its number, which keeps sonNames as long as cells.sons.
    sonNames.push_back(name != nullptr ? *name : std::to_string(number));
  }
  return groupMask(cells, sonNames);
}

// What the individuals behind the rows rule out: one adult as both parents, an offspring as its
// own parent, a candidate too young. False when they rule out nothing.
bool addIndividualsOf(const IdNames& names, const Cohort& cohort, const BestOptions& options,
                      CandidateMask& mask) {
  // Collects names and birth years in cohort order and leaves the ruling out to addIndividuals,
  // whose answer is passed on.
  IndividualCells cells;
  cells.mothers = cohort.mothers;
  cells.selfing = options.selfing;
  cells.minAge = options.minAge;
  const auto roleOf = [&](std::size_t p) {
    return p < cohort.mothers ? Role::mother : Role::father;
  };
  for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
    const std::string* name = names.find(roleOf(p), cohort.parents[p].id);
    // A row without a name gets an empty string instead of being skipped, since skipping it would
    // shift the cells after it onto the wrong rows.
    cells.parents.push_back(name != nullptr ? *name : std::string());
  }
  for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
    const std::string* name = names.find(Role::offspring, static_cast<int>(i) + 1);
    cells.sons.push_back(name != nullptr ? *name : std::string());
  }
  // The two birth columns stay empty when no years are known at all. When there are some, an
  // individual without one gets NO_YEAR, so that the columns stay as long as the rows.
  if (names.hasBorn()) {
    for (std::size_t p = 0; p < cohort.parents.size(); ++p) {
      cells.parentBorn.push_back(
          names.born(roleOf(p), cohort.parents[p].id).value_or(CandidateMask::NO_YEAR));
    }
    for (std::size_t i = 0; i < cohort.sonCount(); ++i) {
      cells.sonBorn.push_back(
          names.born(Role::offspring, static_cast<int>(i) + 1).value_or(CandidateMask::NO_YEAR));
    }
  }
  return addIndividuals(mask, cells);
}

// Rows of one genotype that ids.tsv names as one individual are no doubt: an adult of unknown
// sex written twice, a parent that is also an offspring.
std::vector<IdentityPair> otherIndividuals(std::vector<IdentityPair> pairs, const IdNames* names,
                                           const Cohort& cohort) {
  if (names == nullptr) return pairs;
  // Turns a row of a table into the role and number that names use: an offspring by its row plus
  // 1, a parent by its identifier, with the side taken from its position among the mothers or
  // after them.
  const auto of = [&](const SampleRow& r) {
    if (!r.parent) return std::pair{Role::offspring, static_cast<int>(r.row) + 1};
    return std::pair{r.row < cohort.mothers ? Role::mother : Role::father,
                     cohort.parents[r.row].id};
  };
  // `pairs` was taken by value, so the pairs are dropped from this copy and the copy is returned.
  std::erase_if(pairs, [&](const IdentityPair& p) {
    const auto [a, aNumber] = of(p.first);
    const auto [b, bNumber] = of(p.second);
    return names->sameIndividual(a, aNumber, b, bNumber);
  });
  return pairs;
}

std::string thresholdText(const std::optional<double>& threshold) {
  return threshold ? "posterior >= " + fixed(*threshold, 4) : std::string("none");
}

// Why `reused` was made from other tables than those `current` names, or empty.
std::string otherTables(const BestAccount& reused, const BestAccount& current) {
  // The parents' and offspring tables are compared, by fingerprint and not by file name, so a
  // table moved elsewhere with the same content still passes. A change to ids.tsv or to the
  // recorded parents is not looked at here.
  for (const std::string_view key : {AccountKey::PARENTS, AccountKey::SONS}) {
    const std::optional<AccountTable> then = accountTable(reused, key);
    const std::optional<AccountTable> now = accountTable(current, key);
    // An account that lacks the table counts as made from another. The message below reads `now`
    // without a test, so `current` must hold both tables before this is called; runBest adds them
    // first.
    if (then && now && then->fingerprint == now->fingerprint) continue;
    return "--parameters " + reused.file + " was made from other tables: its " +
           (then ? then->file + " is " + then->fingerprint : std::string(key) + " table is none") +
           ", the " + now->file + " here is " + now->fingerprint +
           "; give the account of a run on these tables, or leave --parameters out";
  }
  return "";
}

// The share of offspring loci with a missing allele, which the calibration's offspring get too.
double missingShare(const Data& sons, std::size_t nLoci, int missingCode) {
  std::size_t loci = 0;
  std::size_t missing = 0;
  // Just the allele columns are counted; for 3 loci the width is 6 and the loop reads the pairs at
  // 0, 2 and 4, leaving aside whatever the row holds after them.
  const std::size_t width = 2 * nLoci;
  for (const std::vector<int>& row : sons.rows) {
    for (std::size_t c = 0; c + 1 < width; c += 2) {
      ++loci;
      // One missing allele makes the whole locus missing, and a locus missing both still adds 1,
      // not 2.
      missing += row[c] == missingCode || row[c + 1] == missingCode;
    }
  }
  // Without offspring or loci there is nothing to divide by, and the share is 0.
  return loci == 0 ? 0 : static_cast<double>(missing) / static_cast<double>(loci);
}

// Whether any parameter is left to the estimate; the mislabel share only with records.
bool estimated(const ModelOptions& given, bool recorded) {
  // The shift and relative terms have no option and settingsOf does not fill them; the reuse of an
  // account does. The mislabel share is left out without records, or its absence would count as
  // something still to estimate.
  return !given.error || !given.unsampledMothers || !given.unsampledFathers || !given.shiftShare ||
         !given.shiftDecay || !given.relativeMothers || !given.relativeFathers ||
         (recorded && !given.mislabel);
}

// How each parameter was set: "given", "estimated" or "from FILE".
struct Sources {
  std::string error;
  std::string mothers;
  std::string fathers;
  std::string shape = "estimated";  // the misreads' shift share and decay
};

Sources sourcesOf(const ModelOptions& given) {
  // `shape` keeps its default, since no option sets the terms it covers. When an account is
  // reused, runBest fills all four texts itself and does not call this.
  const auto how = [](bool set) { return std::string(set ? "given" : "estimated"); };
  return {how(given.error.has_value()), how(given.unsampledMothers.has_value()),
          how(given.unsampledFathers.has_value())};
}

// Reports the parameters in force, whether given or estimated, each with its source. The misreads
// are split in two that add up to 100%: a shift share of 0.9 reads as 90.0% ladder shifts and
// 10.0% gross.
std::string parametersText(const Estimate& e, const ModelOptions& given, const Sources& how,
                           bool recorded) {
  const ModelParameters& p = e.parameters;
  std::ostringstream text;
  text << "error rate " << fixed(p.error, 4) << " (" << how.error << "); unsampled mothers "
       << fixed(p.unsampledMothers, 4) << " (" << how.mothers << "), fathers "
       << fixed(p.unsampledFathers, 4) << " (" << how.fathers << "); misreads "
       << fixed(100 * p.shiftShare, 1) << "% ladder shifts (decay " << fixed(p.shiftDecay, 4)
       << " per further step), " << fixed(100 * (1 - p.shiftShare), 1) << "% gross (" << how.shape
       << "); relatives of a candidate among the unsampled: " << fixed(p.relativeMothers, 4)
       << " of mothers, " << fixed(p.relativeFathers, 4) << " of fathers (" << how.shape << ")";
  // With everything set beforehand, as from another run's account, there were no rounds worth
  // telling and the sentence is left out.
  if (estimated(given, recorded)) {
    text << "; estimate " << (e.converged ? "settled" : "stopped unsettled") << " after "
         << e.rounds << (e.rounds == 1 ? " round" : " rounds");
  }
  return text.str();
}

// Empty when no locus got a null: the run is then what --nulls off gives.
std::string nullsText(const std::vector<double>& nulls, const std::vector<std::string>& names) {
  std::ostringstream text;
  bool any = false;
  for (std::size_t k = 0; k < nulls.size(); ++k) {
    // A frequency of exactly 0 marks a locus without a null allele, so the comparison needs no
    // tolerance.
    if (nulls[k] == 0) continue;
    text << (any ? ", " : "") << locusLabel(k, names) << " " << fixed(nulls[k], 4);
    any = true;
  }
  if (!any) return "";
  return "null alleles (--nulls auto): " + text.str() +
         "; none at the other loci (there the candidate parents' likelihood-ratio test keeps r = "
         "0 at p >= " +
         fixed(NULL_TEST_LEVEL, 2) + ")";
}

// Each side's family column: the named parent's number, else its unsampled parent's label.
void fillFamilies(std::vector<BestRow>& rows, const Families& families) {
  // Row r of the table and entry r of each family list must belong to the same offspring, so
  // nothing may reorder or drop rows between inferFamilies and this.
  for (std::size_t r = 0; r < rows.size(); ++r) {
    BestRow& row = rows[r];
    const int mother = families.motherFamily[r];
    const int father = families.fatherFamily[r];
    // 0 means no parent and no family. A row with neither on both sides is passed over before
    // editWords is called on it.
    if (row.mother == 0 && mother == 0 && row.father == 0 && father == 0) continue;
    BestRowWords& words = row.editWords();
    // The named parent comes first: a mother numbered 12 gives "12" whatever the inferred family
    // is. The label of an unsampled parent is used when no mother is named, and the text stays
    // empty when there is neither.
    words.motherFamily = row.mother != 0 ? std::to_string(row.mother)
                         : mother != 0   ? familyLabel(Sex::mother, mother)
                                         : std::string();
    words.fatherFamily = row.father != 0 ? std::to_string(row.father)
                         : father != 0   ? familyLabel(Sex::father, father)
                                         : std::string();
  }
}

// What the records came to: how many, the share of wrong ones, how many the data reject.
std::string knownText(const RecordedParents& records, const std::string& file, double mislabel,
                      const std::string& how, const std::vector<BestRow>& rows) {
  std::size_t rejected = 0;
  std::size_t rowsWith = 0;
  for (const BestRow& row : rows) {
    // An empty knownKept means that the row has no record to judge, which is different from false,
    // a record the data reject. Rows are counted here, not records.
    if (!row.knownKept) continue;
    ++rowsWith;
    rejected += !*row.knownKept;
  }
  std::string text =
      "recorded parents (--known " + file + "): " + std::to_string(records.records) + " records";
  if (records.untyped > 0)
    text += ", " + std::to_string(records.untyped) + " of parents never typed";
  return text + "; mislabel share " + fixed(mislabel, 4) + " (" + how + "); the data reject " +
         std::to_string(rejected) + " of the " + std::to_string(rowsWith) +
         " rows with a record (best.tsv's known column)";
}

std::string familiesText(const Families& f) {
  // Index 0 is the mothers' side and index 1 the fathers'. An offspring with an unsampled parent
  // on both sides is counted once on each.
  std::size_t counts[2] = {0, 0};
  std::size_t offspring[2] = {0, 0};
  for (const UnsampledParent& p : f.parents) {
    const int side = p.sex == Sex::mother ? 0 : 1;
    ++counts[side];
    offspring[side] += p.offspring.size();
  }
  return "families of the unsampled (--families on): " + std::to_string(counts[0]) +
         " unsampled mothers of " + std::to_string(offspring[0]) + " offspring, " +
         std::to_string(counts[1]) + " unsampled fathers of " + std::to_string(offspring[1]) +
         " offspring; " + std::to_string(f.reassigned) + " named parents gave way to a rebuilt one";
}

// The dash stands for a share of nothing and keeps the division from a zero whole. 1 of 8 gives
// 12.5.
std::string percentText(std::size_t part, std::size_t whole) {
  return whole == 0 ? "-"
                    : fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1);
}

// Reports one confidence level with one of four endings: no simulated row reached it, it kept its
// promise, its threshold was raised, or no threshold would do. A promise of 0.95 is printed both
// as 0.95 and as 95%. Each ending closes with a line break, since runBest splits the text into
// lines.
std::string levelText(const char* name, const LevelCheck& level) {
  std::ostringstream text;
  const std::string promise = fixed(level.promise, 2);
  const std::string share = fixed(100 * level.promise, 0) + "%";
  text << name << " (posterior >= " << promise << ", " << share << " exact promised): ";
  if (level.rows == 0) {
    text << "no simulated row reached it; kept unchecked\n";
    return text.str();
  }
  text << percentText(level.exact, level.rows) << "% of " << level.rows << " simulated rows exact";
  if (!level.raised()) {
    text << '\n';
  } else if (level.threshold) {
    text << ", short of " << share << ": raised to posterior >= " << fixed(*level.threshold, 4)
         << " (" << percentText(level.exactAtThreshold, level.rowsAtThreshold) << "% of "
         << level.rowsAtThreshold << ")\n";
  } else {
    // Raised but without a threshold: no posterior, however high, kept the promise, so the level
    // is given to no row.
    text << ", short of " << share << " at every posterior: no row is called " << name << '\n';
  }
  return text.str();
}

// Why the settings given are not believed, naming each with the estimate beside it; empty when
// the test does not reject them.
std::string rejectedText(const Estimate& e, const ModelOptions& given) {
  // No check means that nothing was tested, and a check that did not reject needs no warning. Both
  // give an empty text, which runBest takes as nothing to say.
  if (!e.check || !e.check->rejected()) return "";
  const ModelParameters& free = e.check->free;
  std::ostringstream text;
  text << "the offspring reject the settings given (likelihood ratio "
       << fixed(e.check->statistic, 1) << " on " << e.check->degrees
       << (e.check->degrees == 1 ? " degree" : " degrees") << " of freedom, p < "
       << fixed(GIVEN_REJECTED, 3) << "):";
  // A blank before the first setting and "; " before the later ones, so settings left at auto can
  // be skipped without leaving a stray separator.
  const char* separator = " ";
  const struct {
    const char* name;
    const std::optional<double>& value;
    double estimated;
  } settings[] = {{"--error", given.error, free.error},
                  {"--unsampled-mothers", given.unsampledMothers, free.unsampledMothers},
                  {"--unsampled-fathers", given.unsampledFathers, free.unsampledFathers}};
  for (const auto& setting : settings) {
    // A setting left to the estimate has nothing to be compared with. One that was given reads,
    // for example, "--error 0.0500, estimated 0.0120".
    if (!setting.value) continue;
    text << separator << setting.name << ' ' << fixed(*setting.value, 4) << ", estimated "
         << fixed(setting.estimated, 4);
    separator = "; ";
  }
  text << ". The rows use the values given; the calibration simulates the estimated ones";
  return text.str();
}

std::string calibrationText(const Calibration& c, const CalibrationOptions& o) {
  std::ostringstream text;
  text << "calibration on " << o.offspring << " simulated offspring (seed " << o.seed;
  // `truth` is set when settings given were tested against a free estimate. The offspring are then
  // simulated at that estimate and scored with the settings in use, so the text has to name both;
  // otherwise one set of parameters serves for both.
  if (o.truth) {
    text << ", errors on parents and offspring at the estimated rate " << fixed(o.truth->error, 4)
         << ", unsampled shares as estimated, " << fixed(o.truth->unsampledMothers, 4) << " and "
         << fixed(o.truth->unsampledFathers, 4) << ", scored with the settings given): ";
  } else {
    text << ", errors on parents and offspring at the rate above, the unsampled shares above): ";
  }
  text << c.exact << " exact (" << percentText(c.exact, c.rows) << "%)\n"
       << levelText("strict", c.strict) << levelText("relaxed", c.relaxed);
  return text.str();
}

}  // namespace

// Each step needs what the ones before it left behind, so the order matters. No output file is
// written until the end; a failure before that returns an exit code, with EXIT_USAGE for bad
// options and EXIT_BAD_INPUT for the rest.
int runBest(const BestOptions& options, const RunContext& context) {
  if (const std::optional<Problem> problem = optionsProblem(options)) {
    return fail(COMMAND, EXIT_USAGE, problem->text);
  }
  const std::filesystem::path accountFile = accountPath(options.out);
  // Both the table and its account are compared with the inputs before anything is read or
  // written. Options that were not given go in as empty strings.
  for (const auto& [option, path] : {std::pair{"--out", std::filesystem::path(options.out)},
                                     std::pair{"--out's account", accountFile}}) {
    if (const std::optional<Problem> problem =
            outputOverInput(option, path,
                            {std::string(PARENTS_TABLE), std::string(SONS_TABLE), options.ids,
                             options.groups, options.known, options.born})) {
      return fail(COMMAND, EXIT_USAGE, problem->text);
    }
  }
  // Tested before the long computation, so that a folder or file that refuses writing ends the run
  // now and not after the estimate.
  if (!canBeWritten(options.out)) {
    return fail(COMMAND, EXIT_BAD_INPUT, cannotBeWritten(options.out));
  }
  std::optional<BestAccount> reused;
  std::optional<AccountModel> reusedModel;
  // Read ahead of the large tables, so a faulty account stops the run early. Whether it belongs to
  // these tables can be told later, once their fingerprints are known.
  try {
    if (!options.parameters.empty()) {
      reused.emplace(readAccount(options.parameters));
      // A shard's account holds the model of the whole run all the same.
      reusedModel = accountModel(*reused);
    }
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }

  const unsigned threads = context.threads;
  std::optional<InputTables> tables = readInputTables(COMMAND, context);
  if (!tables) return EXIT_BAD_INPUT;
  // After the tables, whose own faults come first: ids.tsv is checked against their bytes.
  std::optional<IdNames> names;
  std::string idsWarning;
  KnownTable knownTable;
  try {
    // Groups and birth years are put on names that must already exist, so both wait for ids.tsv to
    // be read. Each call throws InputError for an id it cannot place.
    if (!options.ids.empty()) {
      names.emplace(readIdsFor(options.ids, PARENTS_TABLE, SONS_TABLE, idsWarning));
      if (!options.groups.empty()) {
        applyGroups(readGroupTable(options.groups), options.groups, *names);
      }
      if (!options.born.empty()) {
        applyBorn(readNameTable(options.born, "born"), options.born, *names);
      }
    }
    if (!options.known.empty()) knownTable = readKnownTable(options.known);
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  const std::unique_ptr<Data>& parents = tables->parents;
  const std::unique_ptr<Data>& sons = tables->sons;
  const Cohort& cohort = tables->cohort;
  const std::vector<std::string> locusNamed =
      locusNames(COMMAND, *tables, names ? &*names : nullptr);
  // Comes before the mask and the model, so that they work on alleles that have passed this test.
  if (const std::optional<Problem> problem =
          allelesProblem(*parents, *sons, cohort.nLoci, locusNamed)) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }

  // Stays empty while nothing restricts the candidates, and explainCohort then gets a null
  // pointer. Groups, individuals and recorded parents are added to the same mask in that order.
  std::optional<CandidateMask> mask;
  if (names && names->hasGroups()) {
    std::variant<CandidateMask, Problem> made = groupsMask(*names, cohort);
    if (const Problem* problem = std::get_if<Problem>(&made)) {
      // The message names the file that the groups came from: --groups when it was given, else
      // ids.tsv.
      return fail(COMMAND, EXIT_BAD_INPUT,
                  (options.groups.empty() ? options.ids : options.groups) + ": " + problem->text);
    }
    mask = std::move(std::get<CandidateMask>(made));
  }
  if (names) {
    // The individuals are added to a copy. If they rule out nothing the copy is dropped and the
    // mask stays as the groups left it, or absent if there were none.
    CandidateMask individuals = mask ? *mask : CandidateMask{};
    if (addIndividualsOf(*names, cohort, options, individuals)) mask = std::move(individuals);
  }
  std::optional<RecordedParents> records;
  if (!options.known.empty()) {
    std::variant<RecordedParents, Problem> read = recordedParents(
        knownTable, options.known, cohort, names ? &*names : nullptr, options.knownUnsampled);
    if (const Problem* problem = std::get_if<Problem>(&read)) {
      return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
    }
    records = std::move(std::get<RecordedParents>(read));
    // Recorded parents travel in the mask, so one is made for them even when nothing else
    // restricts the candidates.
    if (!mask) mask.emplace();
    // The lists are moved out of `records`. After this just its counts may be read, which is what
    // knownText does, besides whether it holds a value.
    mask->knownMothers = std::move(records->mothers);
    mask->knownFathers = std::move(records->fathers);
  }

  BestAccount account;
  account.add("version", PARENTAGE_VERSION);
  account.add("table", options.out);
  for (const auto& [key, file] :
       {std::pair{AccountKey::PARENTS, std::string(PARENTS_TABLE)},
        std::pair{AccountKey::SONS, std::string(SONS_TABLE)},
        std::pair{AccountKey::IDS, options.ids}, std::pair{AccountKey::KNOWN, options.known}}) {
    if (key == AccountKey::KNOWN && file.empty()) continue;  // absent without records
    if (file.empty()) {
      // A table that was not given still gets an entry without a file, whereas the recorded
      // parents' entry is left out altogether.
      addTable(account, key, std::nullopt);
      continue;
    }
    const std::optional<std::string> print = fileFingerprint(file);
    if (!print) return fail(COMMAND, EXIT_BAD_INPUT, file + ": cannot be read");
    addTable(account, key, AccountTable{file, *print});
  }
  if (reused) {
    // Must follow the loop above, which puts the fingerprints of the current tables into
    // `account`.
    if (const std::string problem = otherTables(*reused, account); !problem.empty()) {
      return fail(COMMAND, EXIT_BAD_INPUT, problem);
    }
  }
  const std::size_t offspring = sons->rows.size();
  account.add(AccountKey::OFFSPRING, std::to_string(offspring));
  // Without --shard the run is slice 1 of 1, which covers every offspring, so the later code needs
  // no special case. The account mentions a shard only when one was asked for.
  Shard shard = shardOf(1, 1, offspring);
  if (!options.shard.empty()) {
    const std::pair<int, int> which = *parseShard(options.shard);
    shard = shardOf(which.first, which.second, offspring);
    addShard(account, shard);
  }

  // The mask holds a value here because names with groups had groupsMask make one above. The entry
  // is the file followed by the group names, separated by tabs.
  if (names && names->hasGroups()) {
    std::string groups = options.groups.empty() ? options.ids : options.groups;
    for (const std::string& g : mask->groupNames) groups += '\t' + g;
    account.add(AccountKey::GROUPS, groups);
  }
  // Written when the mask restricts pairs of parents, the case that --selfing bears on; otherwise
  // the setting is left out of the account.
  if (mask && mask->restrictsPairs())
    account.add(AccountKey::SELFING, options.selfing ? "on" : "off");
  // Birth years in the mask are the sign that --min-age had something to act on. The file they
  // came from goes in after the tab.
  if (mask && !mask->parentBorn.empty()) {
    account.add(AccountKey::MIN_AGE, std::to_string(options.minAge) + '\t' +
                                         (options.born.empty() ? options.ids : options.born));
  }
  ExplainOptions explain;
  // A pointer into the local `mask`, which has to stay in place and unchanged until explainCohort
  // returns.
  explain.mask = mask ? &*mask : nullptr;
  Sources sources;
  // With a reused account its values are put in as given, so they are not estimated again and this
  // run explains offspring as that one did. The nulls are taken over too, and the search for them
  // is switched off.
  if (reusedModel) {
    explain.model.error = reusedModel->error;
    explain.model.unsampledMothers = reusedModel->unsampledMothers;
    explain.model.unsampledFathers = reusedModel->unsampledFathers;
    explain.model.shiftShare = reusedModel->shiftShare;
    explain.model.shiftDecay = reusedModel->shiftDecay;
    explain.model.relativeMothers = reusedModel->relativeMothers;
    explain.model.relativeFathers = reusedModel->relativeFathers;
    explain.model.step = reusedModel->step;
    explain.model.nulls = reusedModel->nulls;
    explain.model.mislabel = reusedModel->mislabel;
    explain.estimateNulls = false;
    const std::string from = "from " + options.parameters;
    sources = {from, from, from, from};
  } else {
    // The options were checked at the start, so the `problem` of this result is empty and needs no
    // second look.
    explain.model = settingsOf(options).model;
    explain.estimateNulls = options.nulls == "auto";
    // A setting given is still estimated, and tested against the estimate.
    explain.checkGiven = true;
    sources = sourcesOf(explain.model);
  }
  // An account without a radius leaves it absent, and --radius cannot add one, since
  // optionsProblem refuses it beside --parameters.
  const std::optional<int> radius = reusedModel ? reusedModel->radius : options.radius;
  const ModelOptions& given = explain.model;
  Explanation explanation;
  try {
    // The whole cohort is passed with the shard as a range beside it, its end excluded. Running
    // out of memory is caught and reported with an exit code; the failure would otherwise leave
    // runBest as an exception.
    explanation = explainCohort(*parents, cohort, explain, radius, threads,
                                OffspringRange{shard.first, shard.end});
  } catch (const std::bad_alloc&) {
    return fail(COMMAND, EXIT_BAD_INPUT, outOfMemory(COMMAND, context.threads, radius.has_value()));
  }
  const Estimate& estimate = explanation.estimate;
  std::vector<BestRow>& assignments = explanation.assignments;
  // Doubts are looked for among all offspring, even for a shard, since the other copy of a sample
  // may lie in another slice. Pairs that ids.tsv explains as one individual are taken out before
  // they can cast a doubt.
  const std::vector<SampleDoubt> doubts = doubtfulOffspring(
      parents->rows, sons->rows, cohort.nLoci, cohort.mothers,
      otherIndividuals(identicalGenotypes(parents->rows, sons->rows, cohort.nLoci, threads),
                       names ? &*names : nullptr, cohort),
      threads);
  markDoubtful(assignments, doubts);
  std::optional<Families> families;
  // Needs the loci and the parameters of the explanation, and the rows already explained and
  // marked. optionsProblem refuses this together with --shard, so `assignments` covers the whole
  // cohort here.
  if (options.families == "on") {
    const ParentageModel parentage(explanation.loci, estimate.parameters);
    families = inferFamilies(cohort, parentage, assignments, FamilyOptions{}, threads);
  }
  // Without --families the family columns are not written.
  if (families) fillFamilies(assignments, *families);
  // Said once the table is sure to be written, so that a failed run says only why. Each line
  // goes into the account under its key too.
  std::vector<std::pair<std::string_view, std::string>> said;
  if (!idsWarning.empty()) said.emplace_back(AccountKey::WARNING, idsWarning);
  said.emplace_back(AccountKey::ESTIMATE,
                    parametersText(estimate, given, sources, records.has_value()));
  // Three cases: taken from the account, given as an option, or estimated. An account without a
  // mislabel share leaves given.mislabel empty as well, so the last text applies then.
  std::string mislabelHow = reusedModel && reusedModel->mislabel ? "from " + options.parameters
                            : given.mislabel                     ? std::string("given")
                                                                 : std::string("estimated");
  // Counts rejected records over the final rows, so it has to stay after explainCohort and
  // inferFamilies.
  if (records) {
    said.emplace_back(
        AccountKey::ESTIMATE,
        knownText(*records, options.known, estimate.parameters.mislabel, mislabelHow, assignments));
  }
  if (std::string rejected = rejectedText(estimate, given); !rejected.empty()) {
    said.emplace_back(AccountKey::WARNING, std::move(rejected));
  }
  // For a reused account this is what that run did, not this one, for which the search is off. The
  // nulls are thus still reported and recorded as estimated.
  const bool nullsEstimated = reusedModel ? reusedModel->nullsEstimated : explain.estimateNulls;
  if (families) said.emplace_back(AccountKey::ESTIMATE, familiesText(*families));
  if (families && mask && mask->restrictsPairs()) {
    // The families are found side by side, and an adult of unknown sex named on both sides
    // splits its own: the rebuilt parent of the other half then stands in for the adult.
    said.emplace_back(AccountKey::WARNING,
                      "--families on with adults of unknown sex: an adult's offspring named on "
                      "its two sides make two families, and the rebuilt parent of one may take "
                      "the adult's place; compare with --families off");
  }
  if (nullsEstimated) {
    if (std::string nulls = nullsText(estimate.parameters.nulls, locusNamed); !nulls.empty()) {
      said.emplace_back(AccountKey::ESTIMATE, std::move(nulls));
    }
  }

  Thresholds thresholds;
  std::vector<std::pair<std::string_view, std::string>> calibrationEntries;
  // An account's thresholds are taken over unless --calibrate is given too, even as 0. In that
  // case the model still comes from the account, but the thresholds come from this run.
  if (reusedModel && !options.calibrate) {
    thresholds.strict = reusedModel->strict;
    thresholds.relaxed = reusedModel->relaxed;
    for (const std::string_view key : {std::string_view("calibrate"), std::string_view("seed")}) {
      // The size and seed of that run's simulation are copied, so the new account tells which
      // calibration the thresholds rest on and not the seed option of this run, which was not
      // used.
      if (const AccountEntry* e = reused->find(key)) calibrationEntries.emplace_back(key, e->value);
    }
    said.emplace_back(AccountKey::ESTIMATE, "confidence thresholds from " + options.parameters +
                                                ": strict " + thresholdText(thresholds.strict) +
                                                ", relaxed " + thresholdText(thresholds.relaxed));
    for (std::string& line : reused->every(AccountKey::CALIBRATION)) {
      said.emplace_back(AccountKey::CALIBRATION, std::move(line));
    }
  } else {
    const int simulated = options.calibrate.value_or(DEFAULT_CALIBRATION);
    calibrationEntries.emplace_back("calibrate", std::to_string(simulated));
    calibrationEntries.emplace_back("seed", std::to_string(options.seed));
    // 0 offspring means no calibration: the thresholds keep their initial values, and the account
    // records the 0.
    if (simulated > 0) {
      CalibrationOptions calibration;
      calibration.offspring = simulated;
      calibration.seed = options.seed;
      calibration.radius = radius;
      calibration.step = given.step;
      // These are the values the rows were scored with, so the simulated offspring are scored in
      // the same way as the real ones.
      calibration.parameters = estimate.parameters;
      // If settings were given and tested, the offspring are simulated at the free estimate
      // instead. Simulating them at the settings given would check those settings against
      // themselves and hide what they cost.
      if (estimate.check) calibration.truth = estimate.check->free;
      // Taken over all offspring, not just the shard's, so that it does not vary from slice to
      // slice.
      calibration.missing = missingShare(*sons, cohort.nLoci, context.missingCode);
      calibration.threads = threads;
      const Calibration result = calibrate(*parents, cohort.nLoci, cohort.mothers, calibration);
      // A failed calibration does not stop the run: it becomes a warning, and the table is written
      // with the initial thresholds.
      if (result.problem) {
        said.emplace_back(
            AccountKey::WARNING,
            "no calibration, so the thresholds stay unchecked: " + result.problem->text);
      } else {
        thresholds = result.thresholds;
        const std::string lines = calibrationText(result, calibration);
        // The pieces are views into `lines`, which therefore has a name and outlives the loop;
        // each is copied into a string as it is added to `said`.
        for (const std::string_view line : splitLines(lines)) {
          said.emplace_back(AccountKey::CALIBRATION, line);
        }
      }
    }
  }

  // Every doubt goes into the account; standard error shows the first few.
  std::vector<std::string> doubtLines;
  for (const SampleDoubt& d : doubts) {
    // Doubts were found for the whole cohort, and those outside this shard are dropped. The end is
    // excluded: for a shard from 100 to 200, offspring 200 by index belongs to the next slice.
    if (d.offspring < shard.first || d.offspring >= shard.end) continue;
    // The index counts from 0 and the text from 1, so index 0 is reported as offspring 1.
    doubtLines.push_back(
        sampleDoubtText({static_cast<int>(d.offspring) + 1, d.kind == DoubtKind::untyped, d.why}));
  }
  for (std::size_t i = 0; i < doubtLines.size() && i < SHOWN_DOUBTS; ++i) {
    said.emplace_back(AccountKey::WARNING, doubtLines[i]);
  }
  // With 13 doubts the first 10 are said in full and this line says that 3 more exist; the 11th to
  // 13th are added to the account alone further down.
  if (doubtLines.size() > SHOWN_DOUBTS) {
    said.emplace_back(AccountKey::WARNING,
                      std::to_string(doubtLines.size() - SHOWN_DOUBTS) +
                          " more offspring get no confidence level for such a doubt; " +
                          accountFile.string() + " lists each");
  }

  // Holds the parameters in force, not the options, so that a later run given this account can set
  // its whole model from it. `step` is copied as it was set, and may be absent.
  AccountModel model;
  model.radius = radius;
  model.step = given.step;
  model.nullsEstimated = nullsEstimated;
  model.nulls = estimate.parameters.nulls;
  model.error = estimate.parameters.error;
  model.unsampledMothers = estimate.parameters.unsampledMothers;
  model.unsampledFathers = estimate.parameters.unsampledFathers;
  model.shiftShare = estimate.parameters.shiftShare;
  model.shiftDecay = estimate.parameters.shiftDecay;
  model.relativeMothers = estimate.parameters.relativeMothers;
  model.relativeFathers = estimate.parameters.relativeFathers;
  model.errorHow = sources.error;
  model.mothersHow = sources.mothers;
  model.fathersHow = sources.fathers;
  model.strict = thresholds.strict;
  model.relaxed = thresholds.relaxed;
  // Without records the share means nothing for the run and stays out of the account, which a
  // later reuse then finds empty.
  if (records) {
    model.mislabel = estimate.parameters.mislabel;
    model.mislabelHow = mislabelHow;
  }
  if (reused) account.add("parameters", options.parameters);
  addModel(account, model);
  // Written when this run did the estimating; a reused account already settled the parameters.
  if (!reusedModel && estimated(given, records.has_value())) {
    account.add("em", std::to_string(estimate.rounds) + '\t' +
                          (estimate.converged ? "settled" : "unsettled"));
  }
  for (const auto& [key, value] : calibrationEntries) account.add(key, value);
  account.add("families", options.families);
  account.add("threads", std::to_string(threads));
  // Every line said is put into the account and joined into one text, so that standard error gets
  // them in a single call and in the same order.
  std::string messages;
  for (const auto& [key, line] : said) {
    account.add(key, line);
    messages += line;
    messages += '\n';
  }
  for (std::size_t i = SHOWN_DOUBTS; i < doubtLines.size(); ++i) {
    account.add(AccountKey::WARNING, doubtLines[i]);
  }

  // Looks at the final rows, after families may have changed who is named. It comes before the
  // messages and the files, so a row that ids.tsv cannot name ends the run with neither.
  try {
    if (names) {
      for (const BestRow& row : assignments) requireNames(*names, row, options.ids);
    }
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  note(COMMAND, messages);
  const std::string accountBytes = accountText(account, options.out);
  // The table is written as it is made, never whole in memory beside its rows.
  const FileWriter table = [&](OutputFile& file) {
    writeBestTable(assignments, thresholds, names ? &*names : nullptr, options.ids,
                   families.has_value(), records.has_value(),
                   [&](std::string_view piece) { file.write(piece); });
  };
  // The inner function keeps a view, not a copy. What is passed in must outlive the writing, which
  // is why accountBytes and `unsampled` are named variables and not temporaries.
  const auto whole = [](std::string_view text) {
    return [text](OutputFile& file) { file.write(text); };
  };
  // A table written into a stream has no folder for its account: it is said on standard error.
  std::vector<std::pair<std::filesystem::path, FileWriter>> files = {
      {options.out, table}, {accountFile, whole(accountBytes)}};
  const std::string unsampled =
      families ? unsampledTable(families->parents, cohort.nLoci) : std::string();
  if (families) files.emplace_back(unsampledPath(options.out), whole(unsampled));
  // Into a stream the table goes alone, without the account or the unsampled parents' table.
  // Otherwise the two or three files are handed over in one call, which reports a single problem
  // for them together.
  const std::optional<Problem> problem = writesIntoStream(options.out)
                                             ? writeFilesTogether({{options.out, table}})
                                             : writeFilesTogether(files);
  if (problem) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  return EXIT_DONE;
}

void addBestCommand(CLI::App& app, CommandRun& run) {
  // Shared ownership, because the options have to outlive this function: the parser writes into
  // them later, and the callback and the closure it stores each keep a copy of the pointer.
  auto options = std::make_shared<BestOptions>();
  CLI::App* command = app.add_subcommand(
      "best",
      "Explain each offspring by its likeliest parents, unsampled ones included, in best.tsv");
  // The target is an optional, so leaving the option out differs from giving 0: absent means no
  // exclusion by radius, while 0 is a radius of its own.
  command->add_option("--radius", options->radius,
                      "exclusion first: only the trios parentage lists at this radius compete");
  // Kept as text so that auto can be told from a number; settingsOf does the parsing and the range
  // check. The unsampled shares and --mislabel work the same way.
  command
      ->add_option("--error", options->error,
                   "per allele, the share of typing errors, or auto (estimated by EM)")
      ->capture_default_str();
  command
      ->add_option("--unsampled", options->unsampled,
                   "share of offspring whose mother (father) is not in parents.PAR, or auto")
      ->capture_default_str();
  // Empty until given, which is the sign for settingsOf to fall back to --unsampled. No default is
  // shown for that reason, and the text names the fallback instead.
  command->add_option("--unsampled-mothers", options->unsampledMothers,
                      "the mothers' share alone (default: --unsampled)");
  command->add_option("--unsampled-fathers", options->unsampledFathers,
                      "the fathers' share alone (default: --unsampled)");
  command->add_option("--step", options->step,
                      "ladder step of every locus (default: each locus's commonest gap)");
  command
      ->add_option("--nulls", options->nulls,
                   "auto: a null allele where loci flags one (a likelihood-ratio test on the "
                   "candidates); off: none")
      ->capture_default_str();
  // Absent and 0 differ: absent takes the default number, or the thresholds of a reused account,
  // while 0 switches the calibration off.
  command->add_option("--calibrate", options->calibrate,
                      "offspring to simulate to check the confidence thresholds (default 10000; "
                      "with --parameters, that run's thresholds); 0: none");
  addSeedOption(*command, options->seed, "seed of the calibration")->capture_default_str();
  command->add_option("--ids", options->ids,
                      "ids.tsv written by convert: adds the names; with a group column, only "
                      "candidates of an offspring's groups are weighed");
  command->add_option("--groups", options->groups,
                      "table of id (as in --ids) and group (a site, a year; a;b for several, * "
                      "for any): only candidates of an offspring's groups are weighed");
  command->add_option("--born", options->born,
                      "table of id (as in --ids) and born (a birth year, empty when unknown), in "
                      "place of ids.tsv's born column: for --min-age");
  command->add_flag("--selfing", options->selfing,
                    "an adult of unknown sex (ids.tsv's sex U) may be both parents of an "
                    "offspring, as in plants that self");
  command
      ->add_option("--min-age", options->minAge,
                   "with birth years in ids.tsv (convert --born): a candidate must be born this "
                   "many years before the offspring; no individual is ever its own parent")
      ->capture_default_str();
  command->add_option("--out", options->out, "file to write, and its account beside it (.log)")
      ->capture_default_str();
  // Takes the place of the model options, which optionsProblem refuses beside it. --calibrate may
  // still be given, and then replaces that run's thresholds.
  command->add_option("--parameters", options->parameters,
                      "another run's account (best.log) on these tables: its radius, estimates "
                      "and thresholds, with no EM");
  command
      ->add_option(
          "--families", options->families,
          "on: group the offspring of each unsampled parent, rebuild its genotype into "
          "unsampled.tsv and weigh it against the named parents; off: each offspring alone")
      ->capture_default_str();
  command->add_option("--known", options->known,
                      "known.tsv (convert --known-mother/--known-father, or by hand): recorded "
                      "parents, kept unless the data reject them (best.tsv's known column)");
  command->add_flag("--known-unsampled", options->knownUnsampled,
                    "a recorded parent the tables lack is one never typed, not a fault");
  command
      ->add_option("--mislabel", options->mislabel,
                   "the share of recorded parents that are wrong, or auto (estimated by EM)")
      ->capture_default_str();
  command->add_option("--shard", options->shard,
                      "K/N: explain only the K-th of N slices of sons.PRO (join them with merge)");
  // The callback just stores the work in `run`; it starts once the caller supplies a RunContext.
  // `run` is captured by reference and so must live until the command line has been parsed,
  // whereas the stored closure holds its own pointer to the options.
  command->callback([&run, options] {
    run = [options](const RunContext& context) { return runBest(*options, context); };
  });
}
