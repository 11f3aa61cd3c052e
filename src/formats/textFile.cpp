#include "formats/textFile.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::optional<int> parseWholeInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes no '+', which the reports never write.
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::string commentText(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      static constexpr std::string_view HEX = "0123456789abcdef";
      line += "\\x";
      line += HEX[byte >> 4];
      line += HEX[byte & 0xf];
    } else {
      line += c;
    }
  }
  return line;
}

std::string cannotBeWritten(const std::filesystem::path& path) {
  return path.string() + ": cannot be written";
}

std::string alreadyThere(const std::filesystem::path& path) {
  std::error_code ignored;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return {};
  return path.string() + ": already there; use --force to replace it, or --out for another folder";
}

bool canBeWritten(const std::filesystem::path& path) {
  std::error_code ignored;
  const std::filesystem::path dir = path.parent_path();
  if (!dir.empty() && !std::filesystem::is_directory(dir, ignored)) return false;
  return !std::filesystem::is_directory(path, ignored);
}

std::string outputOverInput(std::string_view option, const std::filesystem::path& path,
                            const std::vector<std::filesystem::path>& inputs) {
  for (const std::filesystem::path& input : inputs) {
    std::error_code ignored;
    if (!input.empty() && std::filesystem::equivalent(path, input, ignored)) {
      return std::string(option) + " " + path.string() + " is one of the input files";
    }
  }
  return "";
}
