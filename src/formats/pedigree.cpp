#include "formats/pedigree.h"

#include <tuple>
#include <unordered_map>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

std::string csvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

class PedigreeIds {
 public:
  PedigreeIds(const IdNames* namesOf, const std::string& idsOf) : names(namesOf), idsFile(idsOf) {}

  std::string of(Role role, int number) {
    if (names == nullptr) return std::string(roleName(role)) + "_" + std::to_string(number);
    const std::string* name = names->find(role, number);
    if (name == nullptr) {
      throw InputError(
          idsFile, "has no name for " + std::string(roleName(role)) + " " + std::to_string(number));
    }
    return *name;
  }

  // A second individual under a name already given: the pedigree would join the two.
  void claim(const std::string& id, Role role, int number) {
    if (names == nullptr) return;
    const auto [at, fresh] = owners.emplace(id, std::pair{role, number});
    if (!fresh) {
      throw InputError(idsFile, quotedValue(id) + " names both " +
                                    std::string(roleName(at->second.first)) + " " +
                                    std::to_string(at->second.second) + " and " +
                                    std::string(roleName(role)) + " " + std::to_string(number) +
                                    "; a pedigree needs one name per individual: rename one");
    }
  }

 private:
  const IdNames* names;
  const std::string& idsFile;
  std::unordered_map<std::string, std::pair<Role, int>> owners;
};

}  // namespace

std::string pedigreeTable(const std::vector<BestRow>& rows, const PedigreeCandidates& candidates,
                          const IdNames* names, const std::string& bestFile,
                          const std::string& idsFile) {
  PedigreeIds ids(names, idsFile);
  std::unordered_map<int, std::string> mothers;
  std::unordered_map<int, std::string> fathers;
  std::string text = "id,mother,father\n";
  for (const auto& [role, numbers, known] :
       {std::tuple{Role::mother, &candidates.mothers, &mothers},
        std::tuple{Role::father, &candidates.fathers, &fathers}}) {
    for (const int number : *numbers) {
      const std::string id = ids.of(role, number);
      ids.claim(id, role, number);
      (*known)[number] = csvField(id);
      text += (*known)[number] + ",,\n";
    }
  }
  const auto parent = [&](const BestRow& row, Role role, int number,
                          const std::unordered_map<int, std::string>& known) -> std::string {
    if (number == 0 || row.confidence.empty()) return "";
    const auto at = known.find(number);
    if (at == known.end()) {
      throw InputError(bestFile, row.line,
                       std::string(roleName(role)) + " " + std::to_string(number) +
                           " is not in parents.PAR; give the best.tsv made from these tables");
    }
    return at->second;
  };
  for (const BestRow& row : rows) {
    const std::string id = ids.of(Role::offspring, row.offspring);
    ids.claim(id, Role::offspring, row.offspring);
    text += csvField(id) + ',' + parent(row, Role::mother, row.mother, mothers) + ',' +
            parent(row, Role::father, row.father, fathers) + '\n';
  }
  return text;
}
