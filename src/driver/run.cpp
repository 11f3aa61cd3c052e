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

namespace {

constexpr char PROMPT[] = "Input the radius value (0, 2, 4, 6,8 ...): ";

void openReport(std::ofstream& report, const std::string& name) {
  report.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!report.is_open()) stopRun("can not write " + name + " output file\n");
}

void closeReport(std::ofstream& report, const std::string& name) {
  report.close();
  if (!report) stopRun("can not write " + name + " output file\n");
}

int run() {
  std::cout << PROMPT << std::flush;
  // No number (letters, end of input) leaves 0; out of range gives INT_MAX or INT_MIN.
  int radius = 0;
  std::cin >> radius;

  // Every input check comes before the first report is opened.
  Data parents("parents.PAR", MISSING_VALUE, std::string(COMMENT_MARKER));
  Data sons("sons.PRO", MISSING_VALUE, std::string(COMMENT_MARKER));
  valoresperdidos = MISSING_VALUE;
  std::vector<Son> sonList;
  std::vector<Family> families;
  fillSpheres(parents, sons, sonList, radius);
  // Nothing reads the table rows again.
  parents.rows = {};
  sons.rows = {};

  std::ofstream report;
  openReport(report, "Parent.out");
  writeParents(report, sonList);
  closeReport(report, "Parent.out");

  matings(std::move(sonList), families);

  openReport(report, "Fam.out");
  writeFamilieswithGenotypes(report, families);
  closeReport(report, "Fam.out");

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
