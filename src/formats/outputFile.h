#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/problem.h"

// Every file the companion writes is complete or absent. Each is written to a temporary made
// exclusively beside its place (PATH.XXXXXX.partial, a name no other run and no planted link can
// share) and renamed over PATH last. The temporary is removed when the file is not committed, and
// also when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process: the first OutputFile installs a
// handler for each of those still at its default, which removes every live temporary and
// re-raises.
//
// PATH itself is never replaced when it is not a regular file or nothing:
// - a device, a pipe or a terminal is written into, as is the descriptor that /dev/stdout,
//   /dev/stderr, /dev/fd/N or /proc/self/fd/N names (wherever it leads); commit() then does
//   nothing;
// - a link (also a broken one) and a directory are refused.
// Every failure throws std::runtime_error naming PATH.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text);
  // Ends the writing; a write the system deferred and then failed is caught here.
  void close();
  // Renames the closed temporary over PATH.
  void commit();

  const std::filesystem::path& path() const { return target; }

 private:
  [[noreturn]] void fail() const;
  void discard();
  std::filesystem::path target;
  std::filesystem::path temporary;  // empty when PATH is written into directly
  int fd = -1;
  int slot = -1;  // where the temporary is registered for the signal handler
  bool committed = false;
};

// True when an OutputFile at PATH would write into what is there (a named descriptor, a device, a
// pipe, a terminal, a link to one of those) rather than replace a file: such an output has no
// folder to put a file beside it.
bool writesIntoStream(const std::filesystem::path& path);

// For a temporary made elsewhere (a scratch file): removed by the same signal handler until it
// is forgotten. -1 (nothing to forget) when all 64 places are taken.
int rememberTemporary(const std::string& path);
void forgetTemporary(int slot);

// Commits each closed file in order, under a lock on their folder, so that two runs committing
// sets into one folder at once leave one run's set, never a mix. Throws std::runtime_error with
// the failing file's problem, followed by "; already replaced: A, B" when others moved first (a
// rename cannot be undone); `replaced` (when given) counts those.
void commitTogether(const std::vector<OutputFile*>& files, std::size_t* replaced = nullptr);

// Writes each text as the whole file at its path: all of them to their temporaries first, renamed
// only once every one is complete, so that the files appear together or an existing set is left
// as it was. Returns the problem (see commitTogether), or nullopt.
std::optional<Problem> writeWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
    std::size_t* replaced = nullptr);

// writeWholeFiles for texts made while they are written: each writer is handed its open file,
// which it writes into; a writer's std::runtime_error is the problem returned, every file left as
// it was.
using FileWriter = std::function<void(OutputFile&)>;
std::optional<Problem> writeFilesTogether(
    const std::vector<std::pair<std::filesystem::path, FileWriter>>& files,
    std::size_t* replaced = nullptr);

// writeWholeFiles for one file.
std::optional<Problem> writeWholeFile(const std::filesystem::path& path, std::string_view text);
