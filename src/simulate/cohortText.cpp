#include "simulate/cohortText.h"

// The simulated cohort as the three files' bytes, in memory or straight to disk.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "formats/fingerprint.h"
#include "formats/ids.h"
#include "formats/outputFile.h"
#include "formats/textFile.h"
#include "formats/truth.h"
#include "input/data.h"
#include "report/text.h"
#include "simulate/allelePool.h"
#include "simulate/simulation.h"

namespace {

constexpr std::size_t SPILL = std::size_t{1} << 20;

// One text being built; with a spill, emptied into it every megabyte or so.
class Text {
 public:
  explicit Text(std::function<void(std::string&)> flush = {}) : spill(std::move(flush)) {
    if (spill) text.reserve(SPILL + 4096);
  }

  void number(int value) { appendInt(text, value); }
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
  std::vector<IdEntry>* ids;  // with sites or adults of unknown sex
};

bool writesIds(const SimulationOptions& options) {
  return options.sites > 1 || options.unsexed > 0 || options.generations > 1;
}

std::string offspringName(int number) {
  std::string name(1, 'O');
  name += std::to_string(number);
  return name;
}

// An offspring among the candidates keeps its own name.
std::string parentName(int id, const SimulationOptions& options) {
  if (const int number = offspringAsParent(id, options); number > 0) return offspringName(number);
  std::string name(1, id < FIRST_FATHER ? 'M' : 'F');
  name += std::to_string(id);
  return name;
}

// With generations: the candidates are born in year 0, generation g in year g.
std::optional<int> parentBorn(int id, const SimulationOptions& options) {
  if (options.generations <= 1) return std::nullopt;
  const int number = offspringAsParent(id, options);
  return number > 0 ? generationOf(number, options.offspring) : 0;
}

std::string siteName(int site) { return "site" + std::to_string(site + 1); }

TypingCounts generate(const SimulationOptions& options, const std::string& provenance, Texts out) {
  if (!provenance.empty()) {
    for (Text* t : {&out.parents, &out.sons}) {
      t->text += "# " + commentText(provenance);
      t->endLine();
    }
  }
  out.truth.text += TRUTH_HEADER;
  out.truth.endLine();
  const auto writeParent = [&](const std::vector<int>& alleles, int id, int number,
                               const char* sex) {
    out.parents.alleles(alleles);
    out.parents.text.push_back(' ');
    out.parents.number(number);
    out.parents.endLine();
    if (out.ids != nullptr) {
      out.ids->push_back({number < FIRST_FATHER ? Role::mother : Role::father, number,
                          parentName(id, options),
                          options.sites > 1 ? siteName(parentSite(id, options.sites)) : "", sex,
                          parentBorn(id, options)});
    }
  };
  // Adults of unknown sex are written on both sides: each side's rows are held until the last
  // father, as the copies of unknown fathers come after the mothers.
  struct Held {
    std::vector<int> alleles;
    int id = 0;
  };
  std::vector<Held> held;
  CohortSink sink;
  sink.parent = [&](const std::vector<int>& alleles, int id) {
    if (options.unsexed > 0) {
      held.push_back({alleles, id});
    } else {
      writeParent(alleles, id, id, "");
    }
  };
  const auto writeHeld = [&] {
    std::size_t mothers = 0;
    while (mothers < held.size() && held[mothers].id < FIRST_FATHER) ++mothers;
    const auto unknown = [&](std::size_t k) { return unsexedAt(k, options.unsexed); };
    const auto sexOf = [&](std::size_t k) { return unknown(k) ? "U" : k < mothers ? "F" : "M"; };
    int nextMother = static_cast<int>(mothers) + 1;
    int nextFather = FIRST_FATHER + static_cast<int>(held.size() - mothers);
    for (std::size_t k = 0; k < mothers; ++k)
      writeParent(held[k].alleles, held[k].id, held[k].id, sexOf(k));
    for (std::size_t k = mothers; k < held.size(); ++k) {
      if (unknown(k)) writeParent(held[k].alleles, held[k].id, nextMother++, "U");
    }
    for (std::size_t k = mothers; k < held.size(); ++k) {
      writeParent(held[k].alleles, held[k].id, held[k].id, sexOf(k));
    }
    for (std::size_t k = 0; k < mothers; ++k) {
      if (unknown(k)) writeParent(held[k].alleles, held[k].id, nextFather++, "U");
    }
    held = {};
  };
  sink.son = [&](const std::vector<int>& alleles, const TruthRow& truth) {
    if (!held.empty()) writeHeld();
    out.sons.alleles(alleles);
    out.sons.endLine();
    for (const int field : {truth.offspring, truth.mother, truth.father, truth.unsampledMother}) {
      out.truth.number(field);
      out.truth.text.push_back('\t');
    }
    out.truth.number(truth.unsampledFather);
    out.truth.endLine();
    if (out.ids != nullptr) {
      std::optional<int> born;
      if (options.generations > 1) born = generationOf(truth.offspring, options.offspring);
      out.ids->push_back(
          {Role::offspring, truth.offspring, offspringName(truth.offspring),
           options.sites > 1 ? siteName(offspringSite(truth.offspring, options.sites)) : "", "",
           born});
    }
  };
  const TypingCounts typing = simulate(options, sink);
  out.parents.finish();
  out.sons.finish();
  out.truth.finish();
  return typing;
}

}  // namespace

CohortText simulateText(const SimulationOptions& options, const std::string& provenance) {
  Text parents;
  Text sons;
  Text truth;
  std::vector<IdEntry> ids;
  const TypingCounts typing =
      generate(options, provenance, {parents, sons, truth, writesIds(options) ? &ids : nullptr});
  CohortText text{std::move(parents.text), std::move(sons.text), std::move(truth.text), typing, {}};
  if (writesIds(options)) {
    // With the tables' fingerprints, as convert writes it, so that best checks the names.
    const IdsTables tables{fingerprintOf(text.parents), fingerprintOf(text.sons)};
    text.ids = formatIds(ids, &tables);
  }
  return text;
}

std::uintmax_t simulationBytes(const SimulationOptions& options, const std::string& provenance) {
  const auto digits = [](std::int64_t value) {
    std::uintmax_t width = value < 0 ? 2 : 1;
    for (value = value < 0 ? -value : value; value >= 10; value /= 10) ++width;
    return width;
  };
  const bool synthetic = options.source == ParentSource::synthetic;
  std::int64_t loci = options.loci;
  std::int64_t mothers = options.mothers;
  std::int64_t fathers = options.fathers;
  std::int64_t largest = largestSyntheticAllele(options);
  if (!synthetic) {
    const ParentTable& table = *options.table;
    loci = table.loci;
    const auto rows = static_cast<std::int64_t>(table.rows.size());
    if (options.source == ParentSource::reuse || mothers == 0) mothers = table.mothers;
    if (options.source == ParentSource::reuse || fathers == 0) fathers = rows - table.mothers;
    largest = 0;
    for (const std::vector<int>& row : table.rows) {
      for (std::size_t c = 0; c + 1 < row.size(); ++c)
        largest = std::max<std::int64_t>(largest, row[c]);
    }
  }
  // The missing code and a typing error's shift may be wider than the largest allele.
  const std::uintmax_t allele =
      std::max(digits(MISSING_VALUE), digits(largest + std::int64_t{options.shift} * options.step));
  const std::uintmax_t genotype = 2 * static_cast<std::uintmax_t>(loci) * (allele + 1);
  const std::uintmax_t id = digits(MOTHER_ID_LIMIT + fathers);
  const auto offspring = static_cast<std::uintmax_t>(options.offspring) *
                         static_cast<std::uintmax_t>(std::max(1, options.generations));
  const std::uintmax_t comment = provenance.empty() ? 0 : commentText(provenance).size() + 3;
  // Adults of unknown sex are written twice.
  // Adults of unknown sex are written twice, and every generation but the last among the
  // candidates.
  const auto generations = static_cast<std::uintmax_t>(std::max(1, options.generations));
  const auto written = static_cast<std::uintmax_t>(std::ceil(
                           static_cast<double>(mothers + fathers) * (1 + options.unsexed))) +
                       static_cast<std::uintmax_t>(options.offspring) * (generations - 1);
  const std::uintmax_t parents = written * (genotype + id + 1);
  const std::uintmax_t sons = offspring * genotype;
  const std::uintmax_t truth =
      TRUTH_HEADER.size() + 1 + offspring * (digits(options.offspring) + 4 * id + 5);
  return 2 * comment + parents + sons + truth;
}

namespace {

void writeFiles(const SimulationOptions& options, const std::filesystem::path& dir,
                const std::string& provenance) {
  OutputFile parentsFile(dir / PARENTS_TABLE);
  OutputFile sonsFile(dir / SONS_TABLE);
  OutputFile truthFile(dir / TRUTH_FILE);
  if (writesIds(options)) {
    // ids.tsv records the tables' fingerprints, so these are made whole first: a cohort of
    // sites, or of adults of unknown sex, is one study's size.
    const CohortText text = simulateText(options, provenance);
    OutputFile idsFile(dir / IDS_FILE);
    parentsFile.write(text.parents);
    sonsFile.write(text.sons);
    truthFile.write(text.truth);
    idsFile.write(text.ids);
    for (OutputFile* file : {&parentsFile, &sonsFile, &truthFile, &idsFile}) file->close();
    commitTogether({&parentsFile, &sonsFile, &truthFile, &idsFile});
    return;
  }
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
  generate(options, provenance, {parents, sons, truth, nullptr});
  for (OutputFile* file : {&parentsFile, &sonsFile, &truthFile}) file->close();
  commitTogether({&parentsFile, &sonsFile, &truthFile});
}

}  // namespace

std::optional<Problem> writeSimulation(const SimulationOptions& options,
                                       const std::filesystem::path& dir,
                                       const std::string& provenance) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return Problem{dir.string() + ": cannot be created"};
  try {
    writeFiles(options, dir, provenance);
  } catch (const std::runtime_error& e) {
    // The output files' own failures, each naming its file.
    return Problem{e.what()};
  }
  return std::nullopt;
}
