#include "formats/bestTable.h"

#include <cmath>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "report/text.h"

namespace {

// Four decimals are far finer than any lod means; a value that rounds to zero is written
// without a sign, so that equal rows read equal.
void appendLod(std::string& text, double value) {
  if (std::fabs(value) < 0.00005) value = 0;
  appendFixed(text, value, 4);
}

void appendName(std::string& text, const IdNames& names, Role role, int number,
                const std::string& idsFile) {
  text += '\t';
  if (number == 0) return;
  const std::string* name = names.find(role, number);
  if (name == nullptr) {
    throw InputError(
        idsFile, "has no name for " + std::string(roleName(role)) + " " + std::to_string(number));
  }
  text += *name;
}

}  // namespace

std::string_view confidenceOf(const BestAssignment& assignment, const Thresholds& thresholds) {
  if (thresholds.strict && assignment.posterior >= *thresholds.strict) return "strict";
  if (thresholds.relaxed && assignment.posterior >= *thresholds.relaxed) return "relaxed";
  return "";
}

std::string lodText(double value) {
  std::string text;
  appendLod(text, value);
  return text;
}

std::string bestTable(const std::vector<BestAssignment>& assignments, const Thresholds& thresholds,
                      const IdNames* names, const std::string& idsFile) {
  std::string text(BEST_HEADER);
  if (names) text += BEST_NAME_HEADER;
  text += '\n';
  for (const BestAssignment& a : assignments) {
    appendInt(text, a.offspring);
    text += '\t';
    if (a.mother != 0) appendInt(text, a.mother);
    text += '\t';
    if (a.father != 0) appendInt(text, a.father);
    text += '\t';
    appendLod(text, a.posterior);
    text += '\t';
    if (a.mother != 0) appendLod(text, a.motherPosterior);
    text += '\t';
    if (a.father != 0) appendLod(text, a.fatherPosterior);
    text += '\t';
    appendLod(text, a.lod);
    text += '\t';
    if (a.delta) appendLod(text, *a.delta);
    text += '\t';
    if (a.trios) appendInt(text, static_cast<std::int64_t>(*a.trios));
    text += '\t';
    appendInt(text, a.loci);
    text += '\t';
    for (std::size_t k = 0; k < a.offsets.size(); ++k) {
      if (k != 0) text += ',';
      if (a.offsets[k] < 0) {
        text += '-';
      } else {
        appendInt(text, a.offsets[k]);
      }
    }
    text += '\t';
    text += confidenceOf(a, thresholds);
    if (names) {
      appendName(text, *names, Role::offspring, a.offspring, idsFile);
      appendName(text, *names, Role::mother, a.mother, idsFile);
      appendName(text, *names, Role::father, a.father, idsFile);
    }
    text += '\n';
  }
  return text;
}
