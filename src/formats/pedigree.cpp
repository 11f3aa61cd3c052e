/*
 * Builds the pedigree as CSV text in three passes: candidates are entered, rows of the best table
 * fill in the parents of offspring, and a depth-first walk writes the lines. Individuals are keyed
 * by id text, not by role and number, so entries that share a name merge. The candidate pass must
 * come first, since parents are looked up among the ids it entered. Bad input throws InputError
 * before any text is returned.
 */
#include "formats/pedigree.h"

#include <tuple>
#include <unordered_map>

#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/textFile.h"

namespace {

// Plain values pass through unchanged; otherwise the value is wrapped and inner quotes are
// doubled, so a"b becomes "a""b".
std::string csvField(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

// Keeps the names pointer and a reference to the file name, so both must outlive this object.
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

  // Rows of one name are one individual (an adult of unknown sex, a parent that is also an
  // offspring), but two offspring rows of one name would give it two sets of parents.
  void claimOffspring(const std::string& id, int number) {
    // emplace leaves an existing entry alone, so at->second is still the number that claimed the
    // id first. A repeated row for one offspring is refused too.
    const auto [at, fresh] = offspring.emplace(id, number);
    if (!fresh) {
      throw InputError(idsFile, quotedValue(id) + " names both offspring " +
                                    std::to_string(at->second) + " and offspring " +
                                    std::to_string(number) +
                                    "; a pedigree needs one name per individual: rename one");
    }
  }

 private:
  const IdNames* names;
  const std::string& idsFile;
  std::unordered_map<std::string, int> offspring;
};

struct Individual {
  std::string id;
  std::string mother;  // ids, empty when not named
  std::string father;
};

}  // namespace

std::string pedigreeTable(const std::vector<BestRow>& rows, const PedigreeCandidates& candidates,
                          const IdNames* names, const std::string& bestFile,
                          const std::string& idsFile) {
  PedigreeIds ids(names, idsFile);
  std::unordered_map<int, std::string> mothers;
  std::unordered_map<int, std::string> fathers;
  // Every individual once, where first met: the candidates, then the offspring.
  std::vector<Individual> individuals;
  // Holds indexes into `individuals`, not pointers, because push_back may move the elements.
  std::unordered_map<std::string, std::size_t> at;
  // The returned reference is good only until the next call that adds an individual.
  const auto individual = [&](const std::string& id) -> Individual& {
    const auto [it, fresh] = at.emplace(id, individuals.size());
    if (fresh) individuals.push_back({id, "", ""});
    return individuals[it->second];
  };
  // Numbers are kept per role, so mother 3 and father 3 may have different ids.
  for (const auto& [role, numbers, known] :
       {std::tuple{Role::mother, &candidates.mothers, &mothers},
        std::tuple{Role::father, &candidates.fathers, &fathers}}) {
    for (const int number : *numbers) {
      const std::string id = ids.of(role, number);
      individual(id);
      (*known)[number] = id;
    }
  }
  const auto parent = [&](const BestRow& row, Role role, int number,
                          const std::unordered_map<int, std::string>& known) -> std::string {
    // Tested before the lookup: a row without a confidence level raises no error even if its
    // parent is not a candidate.
    if (number == 0 || row.confidence.empty()) return "";
    const auto found = known.find(number);
    if (found == known.end()) {
      throw InputError(bestFile, row.line,
                       std::string(roleName(role)) + " " + std::to_string(number) +
                           " is not in parents.PAR; give the best.tsv made from these tables");
    }
    return found->second;
  };
  for (const BestRow& row : rows) {
    const std::string id = ids.of(Role::offspring, row.offspring);
    ids.claimOffspring(id, row.offspring);
    std::string mother = parent(row, Role::mother, row.mother, mothers);
    std::string father = parent(row, Role::father, row.father, fathers);
    // A candidate that is also an offspring already has an entry here; it keeps its place in the
    // order and gains parents.
    Individual& self = individual(id);
    self.mother = std::move(mother);
    self.father = std::move(father);
  }
  // Each individual after its parents, else in the order met; an individual its own ancestor has
  // no such order.
  std::string text = "id,mother,father\n";
  std::vector<char> state(individuals.size(), 0);  // 0 new, 1 on the path, 2 written
  std::vector<std::size_t> path;
  // Takes itself as `self` because a lambda cannot call itself by name. Recursion goes as deep as
  // the longest line of ancestors.
  const auto write = [&](auto&& self, std::size_t i) -> void {
    if (state[i] == 2) return;
    if (state[i] == 1) {
      std::string cycle;
      bool on = false;
      // The path may begin with descendants outside the loop, so names are collected only from i
      // on: with path A, B, C and i = B, the message reads "B, C, B".
      for (const std::size_t j : path) {
        on = on || j == i;
        if (on) cycle += individuals[j].id + ", ";
      }
      throw InputError(bestFile, individuals[i].id + " would be its own ancestor (" + cycle +
                                     individuals[i].id + ") under the names of " + idsFile +
                                     "; correct the names, or give their birth years "
                                     "(convert --born) so that best names no parent born after "
                                     "its offspring");
    }
    state[i] = 1;
    path.push_back(i);
    for (const std::string* p : {&individuals[i].mother, &individuals[i].father}) {
      // The lookup cannot miss: a non-empty parent id was entered with the candidates.
      if (!p->empty()) self(self, at.at(*p));
    }
    path.pop_back();
    state[i] = 2;
    const Individual& one = individuals[i];
    text += csvField(one.id) + ',' + (one.mother.empty() ? "" : csvField(one.mother)) + ',' +
            (one.father.empty() ? "" : csvField(one.father)) + '\n';
  };
  // An individual already written as someone's ancestor returns at once, so it gets one line.
  for (std::size_t i = 0; i < individuals.size(); ++i) write(write, i);
  return text;
}
