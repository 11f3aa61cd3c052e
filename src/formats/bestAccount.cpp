/*
 * Turns the settings and results behind a best table into lines of key, tab and value, and reads
 * them back with checks. Writers append entries through add and accountText joins them; readers
 * start at parseAccount, look entries up with find or need, and get typed values from
 * accountModel, accountTable or accountShard. A parsed entry keeps its line number, so that a bad
 * value found later can still be reported by its place in the file. Doubt sentences are written
 * and recognised from the same constants, which must stay shared for the round trip to work.
 */
#include "formats/bestAccount.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

constexpr std::string_view NONE = "none";
constexpr std::string_view AUTO = "auto";
constexpr std::string_view OFF = "off";
constexpr std::string_view RERUN = "; run parentage-tools best again, which writes it";
constexpr std::string_view DOUBTED = "offspring ";
constexpr std::string_view NO_LEVEL = " gets no confidence level: ";
constexpr std::string_view NO_PARENT = " gets no parent and no confidence level: ";

// An index past the last field gives an empty view and no error, so trailing fields such as the
// note on how a value was set may be missing.
std::string_view fieldAt(std::string_view value, std::size_t index) {
  const std::vector<std::string_view> fields = splitFields(value);
  return index < fields.size() ? fields[index] : std::string_view();
}

// Never returns, so callers may use the parsed value straight after their check.
[[noreturn]] void badEntry(const BestAccount& account, const AccountEntry& entry,
                           std::string_view what) {
  throw InputError(account.file, entry.line,
                   "the " + entry.key + " entry holds " + quotedValue(entry.value) + ", " +
                       std::string(what) + std::string(RERUN));
}

// A whole number from `least`, or absent for `word`.
std::optional<int> wholeOrWord(const BestAccount& account, std::string_view key, int least,
                               std::string_view word) {
  const AccountEntry& entry = account.need(key);
  const std::string_view field = firstField(entry);
  // The word is tested before the number, which keeps absent apart from zero: a radius of none
  // gives nullopt, a radius of 0 gives 0. A step of 0 is refused, since its least value is 1.
  if (field == word) return std::nullopt;
  const std::optional<int> n = parseWholeInt(field);
  if (!n || *n < least) {
    badEntry(account, entry,
             "not " + std::string(word) + " or a whole number from " + std::to_string(least));
  }
  return n;
}

// Reads the first field alone, so a note may follow after a tab. Both ends of the range pass: 0
// and 1 are accepted, 1.5 stops the reading.
double probability(const BestAccount& account, std::string_view key) {
  const AccountEntry& entry = account.need(key);
  const std::optional<double> v = exactValue(firstField(entry));
  if (!v || !(*v >= 0 && *v <= 1)) badEntry(account, entry, "not a number from 0 to 1");
  return *v;
}

// The entry must exist even when no threshold was found: none gives nullopt, while a missing entry
// throws. Anything but none has to pass as a probability.
std::optional<double> threshold(const BestAccount& account, std::string_view key) {
  const AccountEntry& entry = account.need(key);
  if (firstField(entry) == NONE) return std::nullopt;
  return probability(account, key);
}

// An empty note leaves out the tab as well; fieldAt then reads the note back as empty.
std::string withHow(double value, const std::string& how) {
  return how.empty() ? exactText(value) : exactText(value) + '\t' + how;
}

}  // namespace

void BestAccount::add(std::string_view key, std::string_view value) {
  // A tab inside a field is the writer's own; only line breaks and the like are escaped.
  entries.push_back({std::string(key), commentText(value), 0});
}

// The pointer leads into entries, so a later add may invalidate it when the vector grows.
const AccountEntry* BestAccount::find(std::string_view key) const {
  for (const AccountEntry& e : entries) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

// A missing entry has no line, so the error names the file alone. The reference is bound by the
// same lifetime as find's pointer.
const AccountEntry& BestAccount::need(std::string_view key) const {
  const AccountEntry* entry = find(key);
  if (entry == nullptr)
    throw InputError(file, "no " + std::string(key) + " entry" + std::string(RERUN));
  return *entry;
}

std::vector<std::string> BestAccount::every(std::string_view key) const {
  std::vector<std::string> values;
  for (const AccountEntry& e : entries) {
    if (e.key == key) values.push_back(e.value);
  }
  return values;
}

std::filesystem::path accountPath(const std::filesystem::path& bestFile) {
  std::filesystem::path path = bestFile;
  return path.replace_extension(".log");
}

// The leading # makes parseAccount skip the heading when the text is read back. The table name is
// escaped here, whereas values are written as stored, because add has already escaped them.
std::string accountText(const BestAccount& account, std::string_view table) {
  std::string text = "# parentage-tools best's account of " + commentText(table) +
                     ": one entry a line, its key, a tab, its value\n";
  for (const AccountEntry& e : account.entries) {
    text += e.key;
    text += '\t';
    text += e.value;
    text += '\n';
  }
  return text;
}

BestAccount parseAccount(std::string_view text, const std::string& fileName) {
  BestAccount account;
  account.file = fileName;
  const std::vector<std::string_view> lines = splitLines(text);
  // Skipped lines still count, so i + 1 is the line's real number in the file.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || line.front() == '#') continue;
    // Only the first tab separates key from value; later ones stay in the value as field
    // separators. A tab at position 0 would mean an empty key and is refused.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0) {
      throw InputError(
          fileName, i + 1,
          "not KEY, a tab, then a value: not an account best wrote" + std::string(RERUN));
    }
    account.entries.push_back(
        {std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)), i + 1});
  }
  // Reached by an empty file and by one that holds nothing but comments and blank lines.
  if (account.entries.empty()) {
    throw InputError(fileName, "no entry: not an account best wrote" + std::string(RERUN));
  }
  return account;
}

BestAccount readAccount(const std::filesystem::path& path) {
  return parseAccount(readTextFile(path), path.string());
}

// The shortest form that reads back exactly takes at most 24 characters for a double, so 32 are
// enough. The fallback text nan would be refused by exactValue.
std::string exactText(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? std::string(text, end) : std::string("nan");
}

std::optional<double> exactValue(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so the end check is what refuses
  // 0.5x. It also accepts the words inf and nan, which the finite check turns away.
  if (text.empty() || error != std::errc{} || at != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string_view firstField(const AccountEntry& entry) {
  // Without a tab, find gives npos and substr keeps the whole value. The view points into the
  // entry, which must outlive it.
  return std::string_view(entry.value).substr(0, entry.value.find('\t'));
}

void addModel(BestAccount& account, const AccountModel& model) {
  // The choice yields a view of the temporary number text; that text lasts until the statement
  // ends, and add copies it before then.
  account.add(AccountKey::RADIUS, model.radius ? std::to_string(*model.radius) : NONE);
  account.add(AccountKey::STEP, model.step ? std::to_string(*model.step) : AUTO);
  // Two loci give auto, a tab, then 0.01,0.02. With no loci the part after the tab is empty, which
  // accountModel reads back as an empty list.
  std::string nulls(model.nullsEstimated ? AUTO : OFF);
  nulls += '\t';
  for (std::size_t k = 0; k < model.nulls.size(); ++k) {
    if (k > 0) nulls += ',';
    nulls += exactText(model.nulls[k]);
  }
  account.add(AccountKey::NULLS, nulls);
  account.add(AccountKey::ERROR_RATE, withHow(model.error, model.errorHow));
  account.add(AccountKey::UNSAMPLED_MOTHERS, withHow(model.unsampledMothers, model.mothersHow));
  account.add(AccountKey::UNSAMPLED_FATHERS, withHow(model.unsampledFathers, model.fathersHow));
  account.add(AccountKey::SHIFT_SHARE, exactText(model.shiftShare));
  account.add(AccountKey::SHIFT_DECAY, exactText(model.shiftDecay));
  account.add(AccountKey::RELATIVE_MOTHERS, exactText(model.relativeMothers));
  account.add(AccountKey::RELATIVE_FATHERS, exactText(model.relativeFathers));
  for (const auto& [key, value] : {std::pair{AccountKey::STRICT, model.strict},
                                   std::pair{AccountKey::RELAXED, model.relaxed}}) {
    account.add(key, value ? exactText(*value) : NONE);
  }
  // Written only when there is a share, so that the entry's absence reads back as no records.
  if (model.mislabel) {
    account.add(AccountKey::MISLABEL, withHow(*model.mislabel, model.mislabelHow));
  }
}

// Entries fetched with need are required; those tested with find may be absent and then leave the
// default from AccountModel in place. The first bad or missing required entry ends the reading
// with an exception, so no half-filled model is returned.
AccountModel accountModel(const BestAccount& account) {
  AccountModel model;
  model.radius = wholeOrWord(account, AccountKey::RADIUS, 0, NONE);
  model.step = wholeOrWord(account, AccountKey::STEP, 1, AUTO);
  const AccountEntry& nulls = account.need(AccountKey::NULLS);
  const std::string_view how = firstField(nulls);
  if (how != AUTO && how != OFF) badEntry(account, nulls, "neither auto nor off first");
  model.nullsEstimated = how == AUTO;
  const std::string_view values = fieldAt(nulls.value, 1);
  std::size_t at = 0;
  // For 0.01,0.02 the first pass reads positions 0 to 3 and moves on to 5, and the second runs to
  // the end of the text. An empty item between two commas is refused, because exactValue takes no
  // empty text. Unlike a probability, a value here must stay below 1.
  while (at < values.size()) {
    std::size_t comma = values.find(',', at);
    if (comma == std::string_view::npos) comma = values.size();
    const std::optional<double> v = exactValue(values.substr(at, comma - at));
    if (!v || !(*v >= 0 && *v < 1)) badEntry(account, nulls, "not numbers from 0 to below 1");
    model.nulls.push_back(*v);
    at = comma + 1;
  }
  model.error = probability(account, AccountKey::ERROR_RATE);
  model.unsampledMothers = probability(account, AccountKey::UNSAMPLED_MOTHERS);
  model.unsampledFathers = probability(account, AccountKey::UNSAMPLED_FATHERS);
  // Without this test, probability would throw on an account that lacks the entry.
  if (account.find(AccountKey::SHIFT_SHARE) != nullptr) {
    model.shiftShare = probability(account, AccountKey::SHIFT_SHARE);
  }
  if (account.find(AccountKey::SHIFT_DECAY) != nullptr) {
    model.shiftDecay = probability(account, AccountKey::SHIFT_DECAY);
  }
  if (account.find(AccountKey::RELATIVE_MOTHERS) != nullptr) {
    model.relativeMothers = probability(account, AccountKey::RELATIVE_MOTHERS);
  }
  if (account.find(AccountKey::RELATIVE_FATHERS) != nullptr) {
    model.relativeFathers = probability(account, AccountKey::RELATIVE_FATHERS);
  }
  model.errorHow = fieldAt(account.need(AccountKey::ERROR_RATE).value, 1);
  model.mothersHow = fieldAt(account.need(AccountKey::UNSAMPLED_MOTHERS).value, 1);
  model.fathersHow = fieldAt(account.need(AccountKey::UNSAMPLED_FATHERS).value, 1);
  model.strict = threshold(account, AccountKey::STRICT);
  model.relaxed = threshold(account, AccountKey::RELAXED);
  if (const AccountEntry* mislabel = account.find(AccountKey::MISLABEL)) {
    model.mislabel = probability(account, AccountKey::MISLABEL);
    model.mislabelHow = fieldAt(mislabel->value, 1);
  }
  return model;
}

// The list goes beyond addModel, which does not write known, selfing or min-age. Some of these
// keys can be absent from an account, so look them up with find where absence is allowed; need
// would throw.
std::vector<std::string_view> modelKeys() {
  return {AccountKey::RADIUS,
          AccountKey::STEP,
          AccountKey::NULLS,
          AccountKey::ERROR_RATE,
          AccountKey::UNSAMPLED_MOTHERS,
          AccountKey::UNSAMPLED_FATHERS,
          AccountKey::SHIFT_SHARE,
          AccountKey::SHIFT_DECAY,
          AccountKey::RELATIVE_MOTHERS,
          AccountKey::RELATIVE_FATHERS,
          AccountKey::STRICT,
          AccountKey::RELAXED,
          AccountKey::KNOWN,
          AccountKey::MISLABEL,
          AccountKey::SELFING,
          AccountKey::MIN_AGE};
}

void addTable(BestAccount& account, std::string_view key,
              const std::optional<AccountTable>& table) {
  account.add(key, table ? table->file + '\t' + table->fingerprint : std::string(NONE));
}

std::optional<AccountTable> accountTable(const BestAccount& account, std::string_view key) {
  const AccountEntry& entry = account.need(key);
  // The whole value is compared, not its first field, so a table file that is itself named none,
  // followed by its fingerprint, still reads as a table.
  if (entry.value == NONE) return std::nullopt;
  const std::vector<std::string_view> fields = splitFields(entry.value);
  if (fields.size() < 2 || fields[0].empty() || fields[1].empty()) {
    badEntry(account, entry, "not a file name, a tab and a fingerprint");
  }
  return AccountTable{std::string(fields[0]), std::string(fields[1])};
}

// Needs 1 <= index <= count. Each slice ends where the next begins, so no row is lost or taken
// twice: 10 rows in 3 slices give [0, 3), [3, 6) and [6, 10). Multiplying before dividing spreads
// the remainder. With more slices than rows some are empty: 2 rows in 3 slices start with [0, 0).
Shard shardOf(int index, int count, std::size_t total) {
  Shard s;
  s.index = index;
  s.count = count;
  const auto n = static_cast<std::size_t>(count);
  s.first = total * static_cast<std::size_t>(index - 1) / n;
  s.end = total * static_cast<std::size_t>(index) / n;
  return s;
}

std::optional<std::pair<int, int>> parseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<int> index = parseDecimalInt(text.substr(0, slash));
  const std::optional<int> count = parseDecimalInt(text.substr(slash + 1));
  // A count below 1 needs no test of its own, since index is at least 1 and may not exceed it.
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return std::pair{*index, *count};
}

// Only first is shifted by one, because an exclusive end counted from 0 equals the last row
// counted from 1: slice 2 of 3 over 10 rows, [3, 6), is written as 2/3, 4 and 6. An empty slice
// comes out with its last offspring one below its first.
void addShard(BestAccount& account, const Shard& shard) {
  // The offspring as best.tsv numbers them: the first and the last of the slice.
  account.add(AccountKey::SHARD, std::to_string(shard.index) + '/' + std::to_string(shard.count) +
                                     '\t' + std::to_string(shard.first + 1) + '\t' +
                                     std::to_string(shard.end));
}

std::optional<Shard> accountShard(const BestAccount& account) {
  const AccountEntry* entry = account.find(AccountKey::SHARD);
  if (entry == nullptr) return std::nullopt;
  const std::vector<std::string_view> fields = splitFields(entry->value);
  const std::optional<std::pair<int, int>> which =
      fields.empty() ? std::nullopt : parseShard(fields[0]);
  int first = 0;
  int last = -1;
  // All three fields are required; the flag gathers every way of failing, so that one error below
  // covers them.
  bool reads = which.has_value() && fields.size() > 2;
  if (reads) {
    const std::optional<int> from = parseWholeInt(fields[1]);
    const std::optional<int> to = parseWholeInt(fields[2]);
    reads = from && to;
    if (reads) {
      first = *from;
      last = *to;
    }
  }
  // A last offspring one below the first is allowed, as that is how addShard writes an empty
  // slice: 1 and 0 read back as [0, 0).
  if (!reads || first < 1 || last < first - 1) {
    badEntry(account, *entry, "not K/N, then the first and the last offspring");
  }
  Shard s;
  s.index = which->first;
  s.count = which->second;
  s.first = static_cast<std::size_t>(first - 1);
  s.end = static_cast<std::size_t>(last);
  return s;
}

std::string sampleDoubtText(const SampleDoubtLine& doubt) {
  return std::string(DOUBTED) + std::to_string(doubt.offspring) +
         std::string(doubt.untyped ? NO_PARENT : NO_LEVEL) + doubt.why;
}

std::optional<SampleDoubtLine> parseSampleDoubt(std::string_view line) {
  if (!line.starts_with(DOUBTED)) return std::nullopt;
  line.remove_prefix(DOUBTED.size());
  const std::size_t digits = line.find_first_not_of("0123456789");
  // Refuses a line with no number after the opening words, and one that ends with the number.
  if (digits == 0 || digits == std::string_view::npos) return std::nullopt;
  const std::optional<int> offspring = parseWholeInt(line.substr(0, digits));
  if (!offspring || *offspring < 1) return std::nullopt;
  line.remove_prefix(digits);
  // The two phrases part ways after "gets no", so neither can match the other's line and the order
  // of trying does not matter. Whatever follows the phrase is the reason, kept word for word.
  for (const bool untyped : {false, true}) {
    const std::string_view says = untyped ? NO_PARENT : NO_LEVEL;
    if (line.starts_with(says)) {
      return SampleDoubtLine{*offspring, untyped, std::string(line.substr(says.size()))};
    }
  }
  return std::nullopt;
}
