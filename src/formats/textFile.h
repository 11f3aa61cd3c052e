#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/problem.h"

// The most a whole-file reader takes: far past any table or report the programs write, and a
// bound on what a device or an endless pipe can make it hold.
inline constexpr std::uintmax_t MAX_WHOLE_FILE = std::uintmax_t{4} << 30;

// The whole file as bytes, never a part of it; nullopt when it cannot be read whole, and then
// `problem` (when given) says why: "cannot be read", "a device, not a file; ..." (such as
// /dev/zero), or "larger than 4 GiB, ..." (checked before reading where the size is known).
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         std::string* problem = nullptr);

// readWholeFile, or an InputError "PATH: problem"; each CR LF line end read as LF, so that a
// report, truth or ids.tsv that passed through a Windows editor reads as it was written.
std::string readTextFile(const std::filesystem::path& path);

// The lines of `text`, split at line feeds, which are not kept. A last line without its line
// feed counts; the empty piece after a final line feed does not.
std::vector<std::string_view> splitLines(std::string_view text);

// The fields of one line of a tab-separated table, split at every tab: n tabs give n + 1 fields.
std::vector<std::string_view> splitFields(std::string_view line);

// The whole of `text` as an int: an optional '-' and decimal digits, nothing else, in range.
std::optional<int> parseWholeInt(std::string_view text);

// How a whole number given on the command line is written: an optional '-' and decimal digits,
// without a leading 0 (CLI11 would read 010 as octal, and a list should read as an option does).
bool isPlainDecimal(std::string_view text);
// "'TEXT' is not a whole number written in decimal", the one message of a number that is not.
std::string notDecimal(std::string_view text);
// parseWholeInt of a plain decimal only.
std::optional<int> parseDecimalInt(std::string_view text);

// `text` made fit for one comment line of a table: each line break or other control character
// but the tab (a path or a header cell may hold one) written as \n, \r or \xHH, so that nothing
// after it spills into a row of its own.
std::string commentText(std::string_view text);

// `value` as a message echoes it: in double quotes, control bytes written as commentText writes
// them, and past its first 40 bytes cut (never inside a UTF-8 character) and ended with "...":
// a value pasted by mistake can be megabytes long.
std::string quotedValue(std::string_view value);

// "PATH: cannot be written", the one message of a file that could not be written.
std::string cannotBeWritten(const std::filesystem::path& path);

// "PATH: already there; use --force to replace it, or --out for another folder" when a file (or
// anything else) is at `path`, nullopt otherwise: commands that write a folder of tables replace
// none of the user's own without being told to.
std::optional<Problem> alreadyThere(const std::filesystem::path& path);

// False when `path` can not become a file at all: its directory is missing, or a directory is in
// its place. Checked before long work, so that a typo costs no wait.
bool canBeWritten(const std::filesystem::path& path);

// "OPTION PATH is one of the input files" when `path` names one of `inputs`, also through a link
// (writing it would destroy the input), with OPTION at fault; nullopt otherwise. Empty inputs are
// skipped.
std::optional<Problem> outputOverInput(std::string_view option, const std::filesystem::path& path,
                                       const std::vector<std::filesystem::path>& inputs);
