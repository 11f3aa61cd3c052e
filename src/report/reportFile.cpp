/*
 * Opens and closes report streams so that a failure ends the run with one message, whether the
 * path is an input table, the open fails or a write was lost.
 */
#include "report/reportFile.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "model/openFile.h"
#include "model/stop.h"
#include "model/tables.h"

void stopReportFailure(std::string_view name) {
  stopRun(StopKind::reportFailure, "can not write " + std::string(name) + " output file\n");
}

void openReport(std::ofstream& report, std::string_view name) {
  const std::string path(name);
  for (std::string_view table : {PARENTS_TABLE, SONS_TABLE}) {
    // Same device and inode; false when either does not exist.
    std::error_code ignored;
    if (std::filesystem::equivalent(path, table, ignored)) stopReportFailure(name);
  }
  if (!openFile(report, path, std::ios::out | std::ios::trunc | std::ios::binary)) {
    stopReportFailure(name);
  }
}

void closeReport(std::ofstream& report, std::string_view name) {
  // Closing flushes what is still buffered and sets failbit if that fails, so the stream is tested
  // only afterwards.
  report.close();
  if (!report) stopReportFailure(name);
}
