#pragma once

// What convert finds in the sheets, each "FILE:LINE:COLUMN: what; what to do": faults, after which
// nothing is written, and warnings, which leave the tables as they are.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class ConvertMessages {
 public:
  // `kind` groups the faults of one cause in one file: past FAULTS_SHOWN of them they are counted,
  // not listed, so that a sheet with one systematic slip does not flood the terminal.
  void fault(const std::string& file, const std::string& kind, std::string text);
  void fault(std::string text) { fault("", "", std::move(text)); }
  void warning(std::string text) { warningLines.push_back(std::move(text)); }

  bool hasFaults() const { return !faultLines.empty(); }
  // The faults, each kind's count of those not listed, then the warnings; one line each.
  std::vector<std::string> lines() const;

  static constexpr std::size_t FAULTS_SHOWN = 20;

 private:
  std::vector<std::string> faultLines;
  std::vector<std::string> warningLines;
  std::map<std::pair<std::string, std::string>, std::size_t> perKind;
};
