#pragma once

#include <string>

#include "formats/bestTable.h"
#include "tools/command.h"

struct ReportOptions {
  std::string out = "report.html";
  std::string ids;  // ids.tsv to name the individuals; empty: best.tsv's own names, if any
  std::string best = std::string(BEST_FILE);
  std::string loci;  // loci's table; empty: loci.tsv when it is in the working directory
  std::string log;   // best's account; empty: accountPath(best) when it is there
};

// Writes one self-contained HTML page from best.tsv in the working directory, with the tables,
// Parent.out or Fam.out, and loci's table where they are there. Everything is read before the
// page is written; a file that does not read writes nothing and returns EXIT_BAD_INPUT.
int runReport(const ReportOptions& options, const RunContext& context);

void addReportCommand(CLI::App& app, CommandRun& run);
