// The simulated cohort as the three files' bytes, in memory or straight to disk.

#include <charconv>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "formats/truth.h"
#include "input/data.h"
#include "simulate/simulation.h"

namespace {

constexpr std::size_t SPILL = std::size_t{1} << 20;

// One text being built; with a spill, emptied into it every megabyte or so.
class Text {
 public:
  explicit Text(std::function<void(std::string&)> flush = {}) : spill(std::move(flush)) {
    if (spill) text.reserve(SPILL + 4096);
  }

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
  void endLine() {
    text.push_back('\n');
    if (spill && text.size() >= SPILL) spill(text);
  }
  void finish() {
    if (spill && !text.empty()) spill(text);
  }

  std::string text;

 private:
  std::function<void(std::string&)> spill;
};

struct Texts {
  Text& parents;
  Text& sons;
  Text& truth;
};

void generate(const SimulationOptions& options, const std::string& provenance, Texts out) {
  if (!provenance.empty()) {
    for (Text* t : {&out.parents, &out.sons}) {
      t->text += "# " + commentText(provenance);
      t->endLine();
    }
  }
  out.truth.text += TRUTH_HEADER;
  out.truth.endLine();
  CohortSink sink;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    out.parents.alleles(alleles);
    out.parents.text.push_back(' ');
    out.parents.number(id);
    out.parents.endLine();
  };
  sink.son = [&](const std::vector<int>& alleles, const Trio& truth) {
    out.sons.alleles(alleles);
    out.sons.endLine();
    out.truth.number(truth.offspring);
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

}  // namespace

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
  OutputFile parentsFile(dir / PARENTS_TABLE);
  OutputFile sonsFile(dir / SONS_TABLE);
  OutputFile truthFile(dir / TRUTH_FILE);
  // Each file takes its text a megabyte at a time, so a large cohort never sits whole in memory.
  const auto spillTo = [](OutputFile& file) {
    return [&file](std::string& t) {
      file.write(t);
      t.clear();
    };
  };
  Text parents(spillTo(parentsFile));
  Text sons(spillTo(sonsFile));
  Text truth(spillTo(truthFile));
  generate(options, provenance, {parents, sons, truth});
  for (OutputFile* file : {&parentsFile, &sonsFile, &truthFile}) file->close();
  commitTogether({&parentsFile, &sonsFile, &truthFile});
}
