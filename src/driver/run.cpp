#include "driver/run.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "assign/classify.h"
#include "assign/cohort.h"
#include "assign/trioSearch.h"
#include "driver/reportInputs.h"
#include "input/data.h"
#include "model/candidates.h"
#include "model/espacio.h"
#include "model/genotype.h"
#include "model/parallel.h"
#include "model/runContext.h"
#include "model/stop.h"
#include "model/trios.h"
#include "report/familyReport.h"
#include "report/parentReport.h"
#include "report/reportFile.h"

namespace {

constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";

int run(const RunContext& context) {
  std::cout << PROMPT << std::flush;
  // No number (letters, end of input) leaves 0; out of range gives INT_MAX or INT_MIN.
  int radius = 0;
  std::cin >> radius;

  const unsigned threads = context.threads;
  // Every input check comes before the first report is opened.
  Data parents(std::string(PARENTS_TABLE), context.missingCode, std::string(COMMENT_MARKER),
               threads);
  Data sons(std::string(SONS_TABLE), context.missingCode, std::string(COMMENT_MARKER), threads);
  valoresperdidos = context.missingCode;
  const Cohort cohort = makeCohort(parents, sons, context.missingCode);
  Classification classes = classifyCohort(cohort, radius, threads);
  // The parents are built; the offspring are read in place until the last report.
  parents.rows = {};

  std::ofstream report;
  openReport(report, PARENT_REPORT);
  writeParents(report, classes, parentIds(cohort), threads);
  closeReport(report, PARENT_REPORT);

  const Trios trios = findTrios(cohort, classes, threads);
  classes = {};

  openReport(report, FAMILY_REPORT);
  std::vector<int> parentAlleles;
  writeFamilieswithGenotypes(report, familyReportInput(cohort, radius, trios, parentAlleles),
                             threads);
  closeReport(report, FAMILY_REPORT);

  std::cout << "\nDONE" << std::endl;
  return 0;
}

}  // namespace

void sayStop(const RunStopped& stop) {
  if (stop.kind == StopKind::spaceDimension) {
    std::ofstream log(std::string(Espacio::SPACE_DIMENSION_LOG), std::ios::out | std::ios::trunc);
    log << stop.message << std::flush;
    return;
  }
  std::cout << stop.message << std::flush;
}

int runProgram() {
  int status = 1;
  try {
    RunContext context;
    context.threads = threadCountFrom(std::getenv("PARENTAGE_THREADS"));
    status = run(context);
  } catch (const RunStopped& stop) {
    sayStop(stop);
  } catch (const std::bad_alloc&) {
    std::cout << "OUT OF MEMORY\n" << std::flush;
  }
  // The reports are the product, so a console that cannot be written does not stop the run, but
  // the caller must learn of it.
  std::cout.flush();
  return std::cout ? status : 1;
}
