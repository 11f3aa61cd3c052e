/*
 * Turns the text of a best.tsv into rows. The header is matched once against bestColumns(), and
 * header faults are thrown before any row is read. Each further line is then split and its fields
 * handed to the read functions of the matching columns. Threads fill a row table sized beforehand,
 * each block writing only its own rows, and a block's fault is kept until inBlocks returns.
 */
#include "formats/bestReader.h"

#include <algorithm>
#include <optional>

#include "formats/inputError.h"
#include "formats/textFile.h"
#include "model/parallel.h"

namespace {

// Blocks of rows per thread: enough that a thread slowed by the machine's load holds up little.
constexpr std::size_t ROW_BLOCKS_PER_THREAD = 4;

}  // namespace

bool BestRows::has(std::string_view column) const {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

BestRows parseBestRows(std::string_view text, const std::string& fileName,
                       std::size_t firstOffspring, unsigned threads) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty() || lines[0].empty()) {
    throw InputError(fileName, 1, "no header; run parentage-tools best first");
  }
  BestRows table;
  // Copied into strings, since the table outlives the text: in readBestRows the text is a
  // temporary.
  for (const std::string_view name : splitFields(lines[0])) table.columns.emplace_back(name);
  const std::span<const BestColumn> known = bestColumns();
  // Per known column, its field in a row.
  std::vector<std::optional<std::size_t>> at(known.size());
  std::string missing;
  for (std::size_t k = 0; k < known.size(); ++k) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
      // The scan goes on after a match, which is how a second column of the same name is found.
      if (table.columns[c] != known[k].name) continue;
      if (at[k]) {
        throw InputError(fileName, 1,
                         "the column " + std::string(known[k].name) +
                             " is there twice; give the best.tsv that parentage-tools best wrote");
      }
      at[k] = c;
    }
    if (!at[k] && known[k].required) {
      if (!missing.empty()) missing += ", ";
      missing += known[k].name;
    }
  }
  if (!missing.empty()) {
    throw InputError(
        fileName, 1,
        "no column " + missing + "; give the best.tsv that parentage-tools best wrote");
  }
  // Rows are read on the threads in blocks; the first fault in file order is the one said.
  std::vector<std::size_t> rowLines;  // per row, its index in `lines`
  rowLines.reserve(lines.size());
  // An editor's trailing line end is no row.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) rowLines.push_back(i);
  }
  // Sized before the threads start, so that no row moves while another is being filled.
  table.rows.resize(rowLines.size());
  const auto readRow = [&](std::size_t r) {
    const std::size_t line = rowLines[r] + 1;
    const std::vector<std::string_view> fields = splitFields(lines[rowLines[r]]);
    if (fields.size() != table.columns.size()) {
      throw InputError(fileName, line,
                       std::to_string(fields.size()) + " fields, but the header has " +
                           std::to_string(table.columns.size()));
    }
    BestRow& row = table.rows[r];
    row.line = line;
    // In the order of bestColumns(), not the header's: some read functions check fields that
    // earlier columns set, so a file with its columns shuffled reads the same.
    for (std::size_t k = 0; k < known.size(); ++k) {
      if (!at[k]) continue;
      const std::string_view field = fields[*at[k]];
      if (const std::string problem = known[k].read(field, row); !problem.empty()) {
        throw InputError(fileName, line,
                         "the " + std::string(known[k].name) + " column holds " +
                             quotedValue(field) + ", " + problem);
      }
    }
    // Another run's table, or one cut or joined by hand.
    const std::size_t expected = firstOffspring + r;
    // With `firstOffspring` 101, row 0 must say 101 and row 4 must say 105.
    if (row.offspring != static_cast<int>(expected)) {
      throw InputError(fileName, line,
                       "offspring " + std::to_string(row.offspring) + ", expected offspring " +
                           std::to_string(expected) +
                           ": best writes every offspring once, in order");
    }
  };
  const BlockSplit split(rowLines.size(), threads, ROW_BLOCKS_PER_THREAD);
  std::vector<std::optional<InputError>> faults(split.blocks);
  inBlocks(split.blocks, split.threads, [&](std::size_t block, unsigned /*worker*/) {
    try {
      for (std::size_t r = split.first(block); r < split.first(block + 1); ++r) readRow(r);
    } catch (const InputError& e) {
      faults[block] = e;
    }
  });
  // A block stops at its first fault and blocks follow file order, so the lowest block with a
  // fault holds the earliest one.
  for (const std::optional<InputError>& fault : faults) {
    if (fault) throw *fault;
  }
  return table;
}

// The start is fixed at offspring 1; a shard's table has to go through parseBestRows with its own
// start.
BestRows readBestRows(const std::filesystem::path& path, unsigned threads) {
  return parseBestRows(readTextFile(path), path.string(), 1, threads);
}
