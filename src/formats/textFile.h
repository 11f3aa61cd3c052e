#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// The lines of `text`, split at line feeds, which are not kept. A last line without its line
// feed counts; the empty piece after a final line feed does not.
std::vector<std::string_view> splitLines(std::string_view text);

// The whole of `text` as an int: an optional '-' and decimal digits, nothing else, in range.
std::optional<int> parseWholeInt(std::string_view text);

// "PATH: cannot be written", the one message of a file that could not be written.
std::string cannotBeWritten(const std::filesystem::path& path);

// "PATH: already there; use --force to replace it, or --out for another folder" when a file (or
// anything else) is at `path`, empty otherwise: commands that write a folder of tables replace
// none of the user's own without being told to.
std::string alreadyThere(const std::filesystem::path& path);

// False when `path` can not become a file at all: its directory is missing, or a directory is in
// its place. Checked before long work, so that a typo costs no wait.
bool canBeWritten(const std::filesystem::path& path);

// "OPTION PATH is one of the input files" when `path` names one of `inputs`, also through a link
// (writing it would destroy the input); empty otherwise. Empty inputs are skipped.
std::string outputOverInput(std::string_view option, const std::filesystem::path& path,
                            const std::vector<std::filesystem::path>& inputs);

// One of the files a command writes together: written beside its place, as PATH.partial, and
// moved there by commit(). One not committed removes that temporary, so that a failed run leaves
// the folder as it was; a temporary it could not make is not its own and stays. A PATH that is
// no regular file (a device, a pipe, /dev/stdout) is written directly, and commit() does
// nothing. Every failure throws std::runtime_error with cannotBeWritten(PATH).
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text);
  void close();
  void commit();

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  [[noreturn]] void fail() const;
  std::filesystem::path target;
  std::filesystem::path temporary;
  std::unique_ptr<std::FILE, Closer> file;
  bool committed = false;
  bool direct = false;
};

// Writes each text as the whole file at its path: all of them to their temporaries first, renamed
// only once every one is complete, so that the files appear together or an existing set is left
// as it was. Returns cannotBeWritten of the first file that failed, or empty. Only a rename that
// fails after others leaves some files new; the message then names them, and `replaced` (when
// given) counts them.
std::string writeWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
    std::size_t* replaced = nullptr);

// writeWholeFiles for one file; false on any failure.
bool writeWholeFile(const std::filesystem::path& path, std::string_view text);
