#pragma once

// The report a scientist reads after `best`: one HTML page that needs nothing else (no network,
// no file beside it; the styles and the charts are inline), reads on a phone and prints. Its
// sections: the run, the assignments, the panel, the offspring to look at, how to read it. Each
// part appears when its input does. The numbers a reader checks carry an id, so that a test can
// read them back from the page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/bestReader.h"
#include "formats/tsvTable.h"

class IdNames;

struct ReportFile {
  std::string name;
  std::uintmax_t bytes = 0;
  std::string modified;  // "2026-12-25 23:10 UTC"
};

// The two tables as parentage reads them.
struct ReportTables {
  int offspring = 0;
  int mothers = 0;
  int fathers = 0;
  int loci = 0;
  int unsexed = 0;  // adults of unknown sex, each counted among the mothers and the fathers
};

// What the model takes from the tables, per locus.
struct LocusModel {
  std::size_t alleles = 0;
  int step = 1;
};

struct ReportContents {
  std::string folder;
  std::string version;
  std::string generated;  // when the page was made, "2026-12-25 23:10 UTC"
  std::vector<ReportFile> files;
  std::optional<ReportTables> tables;
  std::optional<int> radius;
  std::string radiusSource;  // the file it was read from; with no radius, why none
  std::vector<std::pair<std::string, std::string>> model;  // parameter, value and where from
  std::vector<LocusModel> lociModel;
  std::vector<std::string> bestLog;  // best's own lines on its model, from its account
  std::string bestFile;
  BestRows best;
  const IdNames* names = nullptr;  // from ids.tsv; else the names best.tsv holds, if any
  // Why best gave an offspring's sample no level (untyped, too few loci, another row's
  // genotype), by offspring number, from the warnings of its account.
  std::unordered_map<int, std::string> sampleDoubts;
  std::string lociFile;
  std::optional<TsvTable> loci;
};

// A trio below this posterior is listed among the offspring to look at.
inline constexpr double LOW_POSTERIOR = 0.8;
// The offspring to look at listed by name at most; all are counted. A page of a million-offspring
// cohort stays one a browser opens at once.
inline constexpr int LOOK_LIMIT = 1000;
// Past this many offspring the page lists none of them and points to best.tsv.
inline constexpr std::size_t EVERYONE_LIMIT = 20000;

struct AssignmentCounts {
  int offspring = 0;
  int assigned = 0;    // a mother and a father
  int partial = 0;     // one parent only
  int unassigned = 0;  // neither
  // Of the assigned, by confidence in the order strict, relaxed, then "" for none given.
  std::vector<std::pair<std::string, int>> byConfidence;
  int lowPosterior = 0;  // assigned with a posterior below LOW_POSTERIOR
};

AssignmentCounts countAssignments(const BestRows& best);

// A named parent that beats an unsampled relative of its own in its place by less than this lod
// (a factor of e) puts its row on the list to look at, whatever the row's level.
inline constexpr double RELATIVE_LOOK = 1.0;
bool relativeDoubt(const BestRow& row);

// How doubtful a row is, for the list of offspring to look at, which holds every rank from 0 in
// order: 0 a row of no confidence level, 1 a relaxed one, 2 one whose sample best doubts
// (`sampleDoubt`), 3 a strict one with a relativeDoubt; -1 for a strict one without.
int doubtRank(const BestRow& row, bool sampleDoubt);

// The loci table's flagged rows: a column named flag, flags or NAME_flag (loci's null_flag and
// best_flag) holds something other than "" or "-".
bool lociRowFlagged(const TsvTable& loci, const std::vector<std::string>& row);

std::string htmlReport(const ReportContents& contents);
