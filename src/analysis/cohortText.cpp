// The simulated cohort as the three files' bytes, in memory or straight to disk.

#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "analysis/simulation.h"
#include "analysis/textFile.h"
#include "input/data.h"

namespace {

constexpr std::size_t SPILL = std::size_t{1} << 20;

// One text being built; with a spill, emptied into it every megabyte or so.
class Text {
 public:
  // The room beyond SPILL lets the line that crosses the limit usually fit without a reallocation.
  // Without a spill the text simply grows in memory.
  explicit Text(std::function<void(std::string&)> spill = {}) : spill_(std::move(spill)) {
    if (spill_) text.reserve(SPILL + 4096);
  }

  // The longest int, -2147483648, takes 11 characters, so the buffer cannot run short and the
  // error code needs no test.
  void number(int value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
  }
  void alleles(const std::vector<int>& values) {
    for (std::size_t c = 0; c < values.size(); ++c) {
      if (c != 0) text.push_back(' ');
      number(values[c]);
    }
  }
  // Spilling happens only at a line's end, so each piece holds whole lines. The spill function
  // must empty the text, or the same bytes would be handed over again.
  void endLine() {
    text.push_back('\n');
    if (spill_ && text.size() >= SPILL) spill_(text);
  }
  // Hands over the last piece, which stayed below SPILL; without this call the end of the file
  // would be lost.
  void finish() {
    if (spill_ && !text.empty()) spill_(text);
  }

  std::string text;

 private:
  std::function<void(std::string&)> spill_;
};

// Holds references, so passing it by value still fills the caller's three texts.
struct Texts {
  Text& parents;
  Text& sons;
  Text& truth;
};

void generate(const SimulationOptions& options, const std::string& provenance, Texts out) {
  if (!provenance.empty()) {
    for (Text* t : {&out.parents, &out.sons}) {
      t->text += "# " + provenance;
      t->endLine();
    }
  }
  out.truth.text += TRUTH_HEADER;
  out.truth.endLine();
  // Numbers the sons from 1 in the order they arrive. Each call of sink.son writes one sons line
  // and one truth line, which keeps the two in step.
  int row = 0;
  CohortSink sink;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    out.parents.alleles(alleles);
    out.parents.text.push_back(' ');
    out.parents.number(id);
    out.parents.endLine();
  };
  sink.son = [&](const std::vector<int>& alleles, Parentage truth) {
    out.sons.alleles(alleles);
    out.sons.endLine();
    out.truth.number(++row);
    out.truth.text.push_back('\t');
    out.truth.number(truth.mother);
    out.truth.text.push_back('\t');
    out.truth.number(truth.father);
    out.truth.endLine();
  };
  simulate(options, sink);
  out.parents.finish();
  out.sons.finish();
  out.truth.finish();
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One of the three files, written beside its place and moved there by commit(); one not
// committed is removed, so that a failed run leaves the directory as it was.
class OutputFile {
 public:
  // The temporary name is the target's with ".partial" added, in the same directory, so commit()
  // can rename it without crossing file systems.
  explicit OutputFile(const std::filesystem::path& path)
      : target_(path), temporary_(std::filesystem::path(path) += ".partial") {
    if (!canBeWritten(target_)) fail();
    file_.reset(std::fopen(temporary_.c_str(), "wb"));
    if (!file_) fail();
  }
  ~OutputFile() {
    if (committed_) return;
    // The file is closed before it is removed. After close() the pointer is already empty and this
    // does nothing.
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_.get()) != text.size()) fail();
    text.clear();
  }
  void close() {
    // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
    // fclose. release() gives up the handle first, so that the destructor does not close it twice.
    if (std::fclose(file_.release()) != 0) fail();
  }
  void commit() {
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error) fail();
    committed_ = true;
  }

 private:
  [[noreturn]] void fail() const { throw std::runtime_error(cannotBeWritten(target_)); }
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  bool committed_ = false;
};

}  // namespace

// The texts have no spill, so after generate each still holds its whole file and can be moved out.
CohortText simulateText(const SimulationOptions& options, const std::string& provenance) {
  Text parents;
  Text sons;
  Text truth;
  generate(options, provenance, {parents, sons, truth});
  return {std::move(parents.text), std::move(sons.text), std::move(truth.text)};
}

void writeSimulation(const SimulationOptions& options, const std::filesystem::path& dir,
                     const std::string& provenance) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) throw std::runtime_error(dir.string() + ": cannot be created");
  // All three are opened before the simulation starts, so a path that cannot be written stops the
  // run before any work. They are declared ahead of the texts, whose spill functions refer to
  // them.
  OutputFile parentsFile(dir / PARENTS_TABLE);
  OutputFile sonsFile(dir / SONS_TABLE);
  OutputFile truthFile(dir / TRUTH_FILE);
  Text parents([&](std::string& t) { parentsFile.write(t); });
  Text sons([&](std::string& t) { sonsFile.write(t); });
  Text truth([&](std::string& t) { truthFile.write(t); });
  generate(options, provenance, {parents, sons, truth});
  // Every file is closed before the first is moved, so a write error in any of the three is thrown
  // while no target has been replaced.
  for (OutputFile* file : {&parentsFile, &sonsFile, &truthFile}) file->close();
  for (OutputFile* file : {&parentsFile, &sonsFile, &truthFile}) file->commit();
}
