#include "driver/run.h"

#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "assign/classify.h"
#include "assign/matings.h"
#include "input/data.h"
#include "model/family.h"
#include "model/genotype.h"
#include "model/individuo.h"
#include "model/stop.h"
#include "report/familyReport.h"
#include "report/parentReport.h"
#include "report/reportFile.h"

namespace {

constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";

int run() {
  std::cout << PROMPT << std::flush;
  // No number (letters, end of input) leaves 0; out of range gives INT_MAX or INT_MIN.
  int radius = 0;
  std::cin >> radius;

  // Every input check comes before the first report is opened.
  Data parents(std::string(PARENTS_TABLE), MISSING_VALUE, std::string(COMMENT_MARKER));
  Data sons(std::string(SONS_TABLE), MISSING_VALUE, std::string(COMMENT_MARKER));
  valoresperdidos = MISSING_VALUE;
  std::vector<Son> sonList;
  std::vector<Family> families;
  fillSpheres(parents, sons, sonList, radius);
  // Nothing reads the table rows again.
  parents.rows = {};
  sons.rows = {};

  std::ofstream report;
  openReport(report, PARENT_REPORT);
  writeParents(report, sonList);
  closeReport(report, PARENT_REPORT);

  matings(std::move(sonList), families);

  openReport(report, FAMILY_REPORT);
  writeFamilieswithGenotypes(report, families);
  closeReport(report, FAMILY_REPORT);

  std::cout << "\nDONE" << std::endl;
  return 0;
}

}  // namespace

int runProgram() {
  try {
    return run();
  } catch (const RunStopped&) {
    return 1;
  } catch (const std::bad_alloc&) {
    std::cout << "OUT OF MEMORY\n" << std::flush;
    return 1;
  }
}
