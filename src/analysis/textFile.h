#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// The lines of `text`, split at line feeds, which are not kept. A last line without its line
// feed counts; the empty piece after a final line feed does not.
std::vector<std::string_view> splitLines(std::string_view text);

// The whole of `text` as an int: an optional '-' and decimal digits, nothing else, in range.
std::optional<int> parseWholeInt(std::string_view text);

// Writes `text` as the whole file, through a temporary beside it that is then renamed, so an
// existing file is either replaced whole or left as it was. Returns false on any failure.
bool writeWholeFile(const std::filesystem::path& path, std::string_view text);
