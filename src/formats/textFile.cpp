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

OutputFile::OutputFile(const std::filesystem::path& path)
    : target(path), temporary(std::filesystem::path(path) += ".partial") {
  if (!canBeWritten(target)) fail();
  // A device, a pipe or a terminal (also behind a link such as /dev/stdout) is written to as it
  // is: renaming a file over it would replace the device itself.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(target, error);
  direct = !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  file.reset(std::fopen((direct ? target : temporary).c_str(), "wb"));
  if (!file) fail();
}

OutputFile::~OutputFile() {
  if (committed || direct) return;
  file.reset();
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
}

void OutputFile::write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) fail();
}

void OutputFile::close() {
  if (std::fclose(file.release()) != 0) fail();
}

void OutputFile::commit() {
  if (direct) return;
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) fail();
  committed = true;
}

void OutputFile::fail() const { throw std::runtime_error(cannotBeWritten(target)); }

std::string writeWholeFiles(
    const std::vector<std::pair<std::filesystem::path, std::string_view>>& files,
    std::size_t* replaced) {
  std::size_t moved = 0;
  if (replaced != nullptr) *replaced = 0;
  try {
    // All opened before any is written: a name that cannot be used costs no writing.
    std::vector<std::unique_ptr<OutputFile>> outputs;
    outputs.reserve(files.size());
    for (const auto& [path, text] : files) outputs.push_back(std::make_unique<OutputFile>(path));
    for (std::size_t k = 0; k < files.size(); ++k) {
      outputs[k]->write(files[k].second);
      outputs[k]->close();
    }
    for (; moved < outputs.size(); ++moved) outputs[moved]->commit();
  } catch (const std::runtime_error& e) {
    if (replaced != nullptr) *replaced = moved;
    std::string problem = e.what();
    // A move that fails after others (rare: the folder changed under the run) cannot be undone;
    // the message says which files are new.
    for (std::size_t k = 0; k < moved; ++k) {
      problem += (k == 0 ? "; already replaced: " : ", ") + files[k].first.string();
    }
    return problem;
  }
  return {};
}

bool writeWholeFile(const std::filesystem::path& path, std::string_view text) {
  return writeWholeFiles({{path, text}}).empty();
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
