#include "tools/libraryInput.h"

#include <iostream>
#include <sstream>

#include "input/data.h"
#include "model/genotype.h"
#include "model/stop.h"

namespace {

// Restores standard output's buffer however the scope ends.
class CoutCapture {
 public:
  CoutCapture() : previous(std::cout.rdbuf(captured.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(previous); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  std::string text() const { return captured.str(); }

 private:
  std::ostringstream captured;
  std::streambuf* previous;
};

}  // namespace

bool readOrReport(std::string_view command, const std::function<void()>& read,
                  std::string_view file) {
  std::string message;
  {
    CoutCapture capture;
    try {
      read();
      return true;
    } catch (const RunStopped&) {
      message = capture.text();
    }
  }
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  std::cerr << "parentage-tools " << command << ": ";
  if (!file.empty() && message.find(file) == std::string::npos) std::cerr << file << ": ";
  std::cerr << message;
  // The program's reading message names neither file nor line; check finds both.
  if (message == READ_PROBLEM) {
    std::cerr << " parentage-tools check names the file, line and column.";
  }
  std::cerr << '\n';
  return false;
}

std::optional<InputTables> readInputTables(std::string_view command, unsigned threads) {
  InputTables tables;
  const bool read = readOrReport(command, [&] {
    tables.parents = std::make_unique<Data>(std::string(PARENTS_TABLE), MISSING_VALUE,
                                            std::string(COMMENT_MARKER), threads);
    tables.sons = std::make_unique<Data>(std::string(SONS_TABLE), MISSING_VALUE,
                                         std::string(COMMENT_MARKER), threads);
    valoresperdidos = MISSING_VALUE;
    tables.cohort = makeCohort(*tables.parents, *tables.sons);
  });
  if (!read) return std::nullopt;
  return tables;
}
