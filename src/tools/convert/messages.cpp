/*
 * Keeps faults and warnings as finished lines and gives them back faults first. A fault past its
 * kind's limit is only counted, and lines() makes one line of that count.
 */
#include "tools/convert/messages.h"

void ConvertMessages::fault(const std::string& file, const std::string& kind, std::string text) {
  // A fault without a kind is not counted and so is listed however many there are; of one kind,
  // the 21st is the first left out.
  if (!kind.empty() && ++perKind[{file, kind}] > FAULTS_SHOWN) return;
  faultLines.push_back(std::move(text));
}

std::vector<std::string> ConvertMessages::lines() const {
  std::vector<std::string> out = faultLines;
  for (const auto& [key, count] : perKind) {
    if (count > FAULTS_SHOWN) {
      out.push_back(key.first + ": " + std::to_string(count - FAULTS_SHOWN) +
                    " more like the above (" + key.second + "), not shown");
    }
  }
  out.insert(out.end(), warningLines.begin(), warningLines.end());
  return out;
}
