/*
 * Joins the shard tables of one split of best into a single table and account. readPiece loads
 * each shard and checks its table against its account, mismatch checks the shards against each
 * other, and runMerge then sorts them, makes sure each is present once, and concatenates their
 * rows under one header. The output is written after all these checks, so a refused merge does not
 * get as far as writing the table. Faults in the input travel as InputError up to runMerge, which
 * turns them into a message and an exit status.
 */
#include "tools/merge.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "formats/bestAccount.h"
#include "formats/bestReader.h"
#include "formats/inputError.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"

namespace {

constexpr std::string_view COMMAND = "merge";

// One shard as read. The whole table text stays in memory until the join, which copies its lines
// unchanged instead of writing parsed rows back out.
struct Piece {
  std::string file;
  BestAccount account;
  // `index` counts from 1 to `count`; `first` and `end` are a half-open range of offspring counted
  // from 0.
  Shard shard;
  std::string text;
};

std::string shardName(const Shard& s) {
  return std::to_string(s.index) + "/" + std::to_string(s.count);
}

// The first field of `key` in `account`, or "none" where it has no such entry.
std::string fieldOf(const BestAccount& account, std::string_view key) {
  const AccountEntry* entry = account.find(key);
  return entry == nullptr ? std::string("none") : std::string(firstField(*entry));
}

// Why `piece` cannot join `first`'s split, or empty.
std::string mismatch(const Piece& first, const Piece& piece) {
  // Compared first, since shards 1/3 and 2/4 cut the offspring differently and could not fit even
  // if made from the same tables.
  if (piece.shard.count != first.shard.count) {
    return piece.file + " is shard " + shardName(piece.shard) + ", " + first.file + " shard " +
           shardName(first.shard) + ": give the shards of one split, all with the same N";
  }
  for (const std::string_view key :
       {AccountKey::PARENTS, AccountKey::SONS, AccountKey::IDS, AccountKey::KNOWN}) {
    // The recorded parents are absent from a run without them.
    const bool known = key == AccountKey::KNOWN;
    // The recorded parents' entry is looked up before it is read, as it may be absent; the other
    // tables go straight to accountTable.
    const std::optional<AccountTable> a = known && first.account.find(key) == nullptr
                                              ? std::nullopt
                                              : accountTable(first.account, key);
    const std::optional<AccountTable> b = known && piece.account.find(key) == nullptr
                                              ? std::nullopt
                                              : accountTable(piece.account, key);
    // Two runs without recorded parents both give "none" and agree, while one with and one without
    // differ. The fingerprint alone is compared, not the rest of the entry.
    const std::string printA = a ? a->fingerprint : "none";
    const std::string printB = b ? b->fingerprint : "none";
    if (printA == printB) continue;
    std::string text = piece.file + " was made from other tables than " + first.file + ": ";
    text += piece.account.file + " gives its " + std::string(key) + " table as " + printB;
    text += ", " + first.account.file + " as " + printA + "; run every shard on the same tables";
    return text;
  }
  // Parameters are compared as text, so 0.01 and 0.010 count as different.
  for (const std::string_view key : modelKeys()) {
    const std::string a = fieldOf(first.account, key);
    const std::string b = fieldOf(piece.account, key);
    if (a == b) continue;
    std::string text = piece.file + " was explained with other parameters than " + first.file;
    text += ": " + std::string(key) + " " + b + " in " + piece.account.file;
    text += ", " + a + " in " + first.account.file;
    text += "; run every shard with --parameters of one account";
    return text;
  }
  return "";
}

// The shard's table and account, checked against each other.
Piece readPiece(const std::string& file) {
  // Checks run from the account to the table: the account says which offspring the shard holds,
  // and the table is then held to that.
  Piece p;
  p.file = file;
  const std::filesystem::path accountFile = accountPath(file);
  if (!std::filesystem::exists(accountFile)) {
    throw InputError(file, "no account beside it (" + accountFile.string() +
                               "); give the tables best --shard K/N wrote, each with its account");
  }
  p.account = readAccount(accountFile);
  // An account without a shard entry belongs to a table that was not split.
  const std::optional<Shard> shard = accountShard(p.account);
  if (!shard) {
    throw InputError(file, "a whole table, not a shard (" + accountFile.string() +
                               " has no shard entry); give the tables best --shard K/N wrote");
  }
  p.shard = *shard;
  const std::string& offspring = p.account.need(AccountKey::OFFSPRING).value;
  const std::optional<int> total = parseWholeInt(offspring);
  // The slice is computed again from K, N and the number of offspring, and must match the recorded
  // one. The 0 used for an unreadable number merely lets the call be made; the test below rejects
  // that case by itself.
  const Shard expected =
      shardOf(shard->index, shard->count, total ? static_cast<std::size_t>(*total) : 0);
  if (!total || *total < 0 || expected.first != shard->first || expected.end != shard->end) {
    throw InputError(accountFile.string(), p.account.need(AccountKey::SHARD).line,
                     "shard " + shardName(*shard) + " of " + offspring +
                         " offspring is not the slice best cuts; run best --shard again");
  }
  p.text = readTextFile(file);
  // `first` counts from 0 and offspring from 1. A shard with first 500 and end 750 covers
  // offspring 501 to 750 and must have 250 rows, so a table cut short is caught here.
  const BestRows rows = parseBestRows(p.text, file, shard->first + 1);
  if (rows.rows.size() != shard->end - shard->first) {
    throw InputError(file, "has " + std::to_string(rows.rows.size()) + " rows, but " +
                               accountFile.string() + " gives offspring " +
                               std::to_string(shard->first + 1) + " to " +
                               std::to_string(shard->end) + "; run best --shard " +
                               shardName(*shard) + " again");
  }
  return p;
}

// The merged account: the first shard's, without what was only that shard's, then the warnings
// the others add and the shards it was joined from.
BestAccount mergedAccount(const std::vector<Piece>& pieces, const std::string& out) {
  // Expects the pieces sorted, so that the entries kept come from the lowest shard and the merged
  // lines follow shard order.
  BestAccount account;
  for (const AccountEntry& e : pieces.front().account.entries) {
    // These two describe one shard's run and would be untrue of the joined table.
    if (e.key == AccountKey::SHARD || e.key == "threads") continue;
    account.add(e.key, e.key == "table" ? out : e.value);
  }
  // The first shard's warnings were already copied by the loop above; they are listed here to
  // recognise repeats. If shard 1 has warning A and shard 2 has A and B, the account gets A once
  // and then B.
  std::vector<std::string> warnings = pieces.front().account.every(AccountKey::WARNING);
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    for (std::string& w : pieces[i].account.every(AccountKey::WARNING)) {
      if (std::find(warnings.begin(), warnings.end(), w) != warnings.end()) continue;
      // The copy into the account has to come before the move, which leaves `w` without its text.
      account.add(AccountKey::WARNING, w);
      warnings.push_back(std::move(w));
    }
  }
  for (const Piece& p : pieces) account.add("merged", shardName(p.shard) + '\t' + p.file);
  return account;
}

}  // namespace

int runMerge(const MergeOptions& options, const RunContext& /*context*/) {
  if (options.shards.empty()) {
    return fail(COMMAND, EXIT_USAGE, "give the shards' tables, the files best --shard K/N wrote");
  }
  if (options.out.empty()) return fail(COMMAND, EXIT_USAGE, "--out needs a file name");
  // The two paths are equal when the output name already ends in .log; table and account would
  // then be the same file.
  const std::filesystem::path outAccount = accountPath(options.out);
  if (outAccount == std::filesystem::path(options.out)) {
    return fail(COMMAND, EXIT_USAGE,
                "--out " + options.out +
                    " ends in .log, where merge writes the table's account; give a .tsv");
  }
  // Holds each shard's table and its account, because writing over either would destroy an input.
  std::vector<std::filesystem::path> inputs;
  for (const std::string& s : options.shards) {
    inputs.emplace_back(s);
    inputs.push_back(accountPath(s));
  }
  for (const auto& [option, path] : {std::pair{"--out", std::filesystem::path(options.out)},
                                     std::pair{"--out's account", outAccount}}) {
    if (const std::optional<Problem> problem = outputOverInput(option, path, inputs)) {
      return fail(COMMAND, EXIT_USAGE, problem->text);
    }
  }
  // Asked before the shards are read, so an output that cannot be written is reported without that
  // work.
  if (!canBeWritten(options.out)) {
    return fail(COMMAND, EXIT_BAD_INPUT, cannotBeWritten(options.out));
  }

  std::vector<Piece> pieces;
  try {
    for (const std::string& file : options.shards) pieces.push_back(readPiece(file));
    // Equality with one shard is enough to make all agree. The pieces are still in command-line
    // order, so the reference is the first file given.
    for (const Piece& p : pieces) {
      if (const std::string problem = mismatch(pieces.front(), p); !problem.empty()) {
        return fail(COMMAND, EXIT_BAD_INPUT, problem);
      }
    }
  } catch (const InputError& e) {
    return fail(COMMAND, EXIT_BAD_INPUT, e.what());
  }
  // Files with the same index keep their command-line order, and duplicates become neighbours,
  // which is what the next loop relies on.
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.shard.index < b.shard.index; });
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (pieces[i].shard.index == pieces[i - 1].shard.index) {
      return fail(COMMAND, EXIT_BAD_INPUT,
                  pieces[i - 1].file + " and " + pieces[i].file + " are both shard " +
                      shardName(pieces[i].shard) + "; give each shard once");
    }
  }
  const int count = pieces.front().shard.count;
  // Duplicates are already refused, so a differing number of pieces means a gap. With N = 5 and
  // shards 2 and 4 given, the loop notes 1, then 3, and the one after it adds 5: "1, 3, 5", with
  // absent at 3.
  if (static_cast<int>(pieces.size()) != count) {
    std::string missing;
    int absent = 0;
    int next = 1;
    for (const Piece& p : pieces) {
      for (; next < p.shard.index; ++next, ++absent) {
        missing += (missing.empty() ? "" : ", ") + std::to_string(next);
      }
      next = p.shard.index + 1;
    }
    for (; next <= count; ++next, ++absent) {
      missing += (missing.empty() ? "" : ", ") + std::to_string(next);
    }
    std::string given;
    for (const Piece& p : pieces) {
      given += (given.empty() ? "" : ", ") + p.file + " (" + shardName(p.shard) + ")";
    }
    return fail(COMMAND, EXIT_BAD_INPUT,
                (absent == 1 ? "shard " : "shards ") + missing + " of " + std::to_string(count) +
                    " missing: given " + given + "; give all " + std::to_string(count) + " shards");
  }
  // Every shard's header is the same: one run's columns, with names or without.
  const std::string_view header =
      std::string_view(pieces.front().text).substr(0, pieces.front().text.find('\n'));
  // `header` is a view into the first piece's text, so the pieces must stay untouched until the
  // loop ends.
  std::string table(header);
  table += '\n';
  for (const Piece& p : pieces) {
    const std::vector<std::string_view> lines = splitLines(p.text);
    if (lines.front() != header) {
      return fail(COMMAND, EXIT_BAD_INPUT,
                  p.file + ": its header is not " + pieces.front().file +
                      "'s; give the shards of one run of best");
    }
    // Starts after the header, which is already in the table. Empty lines are dropped and each row
    // gets its own newline, so a shard whose last line lacks one does not run into the next shard.
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      table += lines[i];
      table += '\n';
    }
  }
  const std::string account = accountText(mergedAccount(pieces, options.out), options.out);
  // A table written into a stream has no folder for its account, which is then not written.
  const std::optional<Problem> problem =
      writesIntoStream(options.out)
          ? writeWholeFile(options.out, table)
          : writeWholeFiles({{options.out, table}, {outAccount, account}});
  if (problem) {
    return fail(COMMAND, EXIT_BAD_INPUT, problem->text);
  }
  return EXIT_DONE;
}

void addMergeCommand(CLI::App& app, CommandRun& run) {
  auto options = std::make_shared<MergeOptions>();
  CLI::App* command = app.add_subcommand(
      std::string(COMMAND),
      "Join the tables of best --shard K/N, and their accounts, into one best.tsv");
  command->add_option("shards", options->shards, "the shards' tables, in any order")->required();
  command->add_option("--out", options->out, "file to write, and its account beside it (.log)")
      ->capture_default_str();
  // Parsing stores the work without doing it; main calls `run` afterwards. The options are
  // captured by value as a shared pointer, while `run` is a reference and must outlive the parse.
  command->callback([&run, options] {
    run = [options](const RunContext& context) { return runMerge(*options, context); };
  });
}
