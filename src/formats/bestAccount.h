#pragma once

// best.log, best's account of the best.tsv beside it: how the table was made (the settings, the
// tables' fingerprints, the estimates, the confidence thresholds) and what best said about it.
// One line per entry, KEY, a tab, then the value (which may hold further tab-separated fields);
// lines that start with '#' and empty lines are no entry. A key may repeat where it holds lines
// of text (estimate, calibration, warning). Readers find keys by name and ignore keys they do not
// know, so that an entry added later never breaks an older reader; docs/formats.md lists them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The account's keys that more than one command reads or writes.
namespace AccountKey {
inline constexpr std::string_view PARENTS = "parents";  // FILE, fingerprint
inline constexpr std::string_view SONS = "sons";
inline constexpr std::string_view IDS = "ids";              // FILE, fingerprint; none without
inline constexpr std::string_view OFFSPRING = "offspring";  // in the whole sons table
inline constexpr std::string_view SHARD = "shard";          // K/N, FIRST-LAST (absent: whole)
inline constexpr std::string_view RADIUS = "radius";        // a number, or none
inline constexpr std::string_view STEP = "step";            // a number, or auto
inline constexpr std::string_view NULLS = "nulls";          // auto or off, then v per locus
inline constexpr std::string_view ERROR_RATE = "error";     // value, how it was set
inline constexpr std::string_view UNSAMPLED_MOTHERS = "unsampled_mothers";
inline constexpr std::string_view UNSAMPLED_FATHERS = "unsampled_fathers";
// The misreads' shift share and decay; absent from an account written before they were estimated.
inline constexpr std::string_view SHIFT_SHARE = "shift_share";
inline constexpr std::string_view SHIFT_DECAY = "shift_decay";
// The relatives' shares of the unsampled; absent from an account written before relatives.
inline constexpr std::string_view RELATIVE_MOTHERS = "relative_mothers";
inline constexpr std::string_view RELATIVE_FATHERS = "relative_fathers";
inline constexpr std::string_view STRICT = "strict";            // a threshold, or none
inline constexpr std::string_view RELAXED = "relaxed";          // a threshold, or none
inline constexpr std::string_view ESTIMATE = "estimate";        // a line best printed
inline constexpr std::string_view CALIBRATION = "calibration";  // a line best printed
inline constexpr std::string_view WARNING = "warning";          // a line best printed
// FILE the groups came from (ids.tsv or --groups), then every group by name; absent: none.
inline constexpr std::string_view GROUPS = "groups";
// best --known: FILE, fingerprint of the recorded parents; and m, the share of wrong records, with
// how it was set. Both absent without records.
inline constexpr std::string_view KNOWN = "known";
inline constexpr std::string_view MISLABEL = "mislabel";
// With adults of unknown sex: on or off. With birth years: the least age of a candidate, then the
// file the years came from (ids.tsv or --born).
inline constexpr std::string_view SELFING = "selfing";
inline constexpr std::string_view MIN_AGE = "min-age";
}  // namespace AccountKey

struct AccountEntry {
  std::string key;
  std::string value;
  std::size_t line = 0;  // as read: the entry's line in its file, from 1
};

struct BestAccount {
  std::string file;  // as read
  std::vector<AccountEntry> entries;

  // Adds an entry; a line break or control character in the value is written as commentText
  // writes it, so that nothing spills onto a line of its own.
  void add(std::string_view key, std::string_view value);
  // The first entry of `key`, or null.
  const AccountEntry* find(std::string_view key) const;
  // The value of the first entry of `key`; throws InputError ("FILE: no KEY entry; ...") when
  // there is none.
  const AccountEntry& need(std::string_view key) const;
  // Every value of `key`, in order.
  std::vector<std::string> every(std::string_view key) const;
};

// The account of the table at `bestFile`: beside it, its extension replaced by .log (best.tsv:
// best.log). Equal to `bestFile` when that ends in .log already, which best refuses.
std::filesystem::path accountPath(const std::filesystem::path& bestFile);

// The account's text: a comment line naming `table`, then each entry in order.
std::string accountText(const BestAccount& account, std::string_view table);

// Throws InputError ("FILE:LINE: what") on a line without a key or a tab after it, and on a file
// that is not an account at all (no entry).
BestAccount parseAccount(std::string_view text, const std::string& fileName);
// parseAccount of the file, or an InputError when it cannot be read.
BestAccount readAccount(const std::filesystem::path& path);

// A double as the account writes it: the shortest text that reads back as the same value, so that
// a reused estimate explains exactly as the original did.
std::string exactText(double value);
// exactText read back; nullopt when `text` is not such a number.
std::optional<double> exactValue(std::string_view text);

// The first tab-separated field of an entry's value.
std::string_view firstField(const AccountEntry& entry);

// What decides every row of a best.tsv besides the tables: what best --parameters reuses and
// merge holds every shard to.
struct AccountModel {
  std::optional<int> radius;   // absent: every candidate competed
  std::optional<int> step;     // absent: each locus's own
  bool nullsEstimated = true;  // --nulls auto
  std::vector<double> nulls;   // per locus, as explained with
  double error = 0;
  double unsampledMothers = 0;
  double unsampledFathers = 0;
  // Where absent from the account, the values the model had before they were estimated.
  double shiftShare = 0.95;
  double shiftDecay = 0.1;
  // Absent: no relatives, as the model had before them.
  double relativeMothers = 0;
  double relativeFathers = 0;
  // How each was set, for people ("estimated", "given", "from best.log"); not read back.
  std::string errorHow;
  std::string mothersHow;
  std::string fathersHow;
  std::optional<double> strict;  // absent: no posterior is called strict
  std::optional<double> relaxed;
  std::optional<double> mislabel;  // absent: no records
  std::string mislabelHow;
};

// The model's entries, in the order docs/formats.md lists them.
void addModel(BestAccount& account, const AccountModel& model);
// Throws InputError naming the account's line when an entry is missing or does not read.
AccountModel accountModel(const BestAccount& account);

// The keys of the entries that addModel writes, whose first fields two shards must share.
std::vector<std::string_view> modelKeys();

// A table an account was made from: its name as given and its fingerprint.
struct AccountTable {
  std::string file;
  std::string fingerprint;
};
void addTable(BestAccount& account, std::string_view key, const std::optional<AccountTable>& table);
// Absent when the entry says none; throws InputError when it is missing or does not read.
std::optional<AccountTable> accountTable(const BestAccount& account, std::string_view key);

// Slice `index` (from 1) of `count` of a table of `total` offspring: rows [first, end), from 0,
// as even as whole rows allow, in order.
struct Shard {
  int index = 1;
  int count = 1;
  std::size_t first = 0;
  std::size_t end = 0;
};
Shard shardOf(int index, int count, std::size_t total);
// "K/N" read, with 1 <= K <= N; nullopt otherwise.
std::optional<std::pair<int, int>> parseShard(std::string_view text);

void addShard(BestAccount& account, const Shard& shard);
// Absent for an account of a whole table; throws InputError when the entry does not read.
std::optional<Shard> accountShard(const BestAccount& account);

// A doubt about an offspring's sample, as best says it and keeps it among its warnings: "offspring
// N gets no confidence level: WHY", or "... gets no parent and no confidence level: WHY" for one
// typed at no locus. `report` reads them back to say why such a row is on its list.
struct SampleDoubtLine {
  int offspring = 0;  // as numbered in best.tsv, from 1
  bool untyped = false;
  std::string why;
};
std::string sampleDoubtText(const SampleDoubtLine& doubt);
// nullopt for any other warning.
std::optional<SampleDoubtLine> parseSampleDoubt(std::string_view line);
