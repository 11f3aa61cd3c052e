#include "report/familyReport.h"

#include <fstream>
#include <string>
#include <unordered_map>

#include "model/family.h"
#include "report/reportFile.h"
#include "report/text.h"

namespace {

// "first second " for every locus, as stored.
void appendAlleles(std::string& out, const Punto& genotype) {
  for (const Par& locus : genotype) {
    appendInt(out, locus.first);
    out += ' ';
    appendInt(out, locus.second);
    out += ' ';
  }
}

// Families of one son are consecutive, so sons are counted by runs of equal ids.
std::size_t sonsWithFamily(const std::vector<Family>& families) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i == 0 || families[i].son.id != families[i - 1].son.id) ++count;
  }
  return count;
}

// Calls visit(family, firstOfItsSon) for every family that both reports show: those whose two
// parents carry `assigned`. A skipped family does not start a new son.
template <typename Visit>
void forEachShown(const std::vector<Family>& families, Visit visit) {
  int previous = -1;
  for (const Family& family : families) {
    if (!family.isAssigned(MADRE) || !family.isAssigned(PADRE)) continue;
    visit(family, family.son.id != previous);
    previous = family.son.id;
  }
}

// The allele text of each parent, formatted once: the same parents recur in the families of a son
// and across sons. Entries are keyed by id and checked against the genotype, since ids need not be
// unique.
class AlleleTexts {
 public:
  const std::string& of(const Progenitor& parent) {
    auto [it, added] = texts_.try_emplace(parent.id);
    Entry& entry = it->second;
    if (added || !sameAlleles(entry.genotype, parent.genotype())) {
      entry.genotype = parent.genotype();
      entry.text.clear();
      appendAlleles(entry.text, entry.genotype);
    }
    return entry.text;
  }

 private:
  struct Entry {
    Punto genotype;
    std::string text;
  };

  static bool sameAlleles(const Punto& a, const Punto& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k].first != b[k].first || a[k].second != b[k].second) return false;
    }
    return true;
  }

  std::unordered_map<int, Entry> texts_;
};

bool anyMissing(const Family& family) {
  return family.son.hasMissing || family.mother.hasMissing || family.father.hasMissing;
}

}  // namespace

void writeFamilyTable(std::ostream& out, const std::vector<Family>& families) {
  BlockWriter w(out);
  const std::size_t count = sonsWithFamily(families);
  if (count > 0) {
    w << count << " sons with assigned family (R =" << families.front().son.radius().first
      << "):" << '\n';
  } else {
    w << "0 No sons with assigned family!" << '\n';
  }
  w << '\n' << "SON\t\tMOTHER\tFATHER" << '\n' << RULE_LINE << '\n';
  forEachShown(families, [&w](const Family& family, bool firstOfSon) {
    if (firstOfSon) {
      if (family.son.id > 1) w << '\n';
      w << ItoS(family.son.id);
    }
    if (anyMissing(family)) w << '*';
    w << "\t\t" << family.mother.id << "\t\t" << family.father.id << '\n';
  });
}

void writeGenotypeTable(std::ostream& out, const std::vector<Family>& families) {
  BlockWriter w(out);
  const std::string separator(
      families.empty() ? 0 : 17 + 10 * families.front().son.genotype().size(), '_');
  AlleleTexts texts;
  std::string sonAlleles;
  forEachShown(families, [&](const Family& family, bool firstOfSon) {
    if (firstOfSon) {
      const std::string id = ItoS(family.son.id);
      w << "\nOFFSPRING " << id;
      // Left-adjusted in a field of four.
      for (std::size_t pad = id.size(); pad < 4; ++pad) w << ' ';
      w << '\t';
      sonAlleles.clear();
      appendAlleles(sonAlleles, family.son.genotype());
      w << sonAlleles << '\n' << separator << '\n';
    }
    w << "Mother " << family.mother.id << "\t\t" << texts.of(family.mother) << '\n';
    w << "Father " << family.father.id << "\t\t" << texts.of(family.father) << '\n' << '\n';
  });
}

void writeFamilies(std::ostream& fam, std::ostream& genotypes,
                   const std::vector<Family>& families) {
  writeFamilyTable(fam, families);
  writeGenotypeTable(genotypes, families);
}

void writeFamilieswithGenotypes(std::ostream& out, const std::vector<Family>& families) {
  // "Fam.out" is complete and checked before "Famgenotypes.out" is opened, so that a failure of
  // the first leaves the second as it was.
  writeFamilyTable(out, families);
  out.flush();
  if (!out) stopReportFailure(FAMILY_REPORT);
  std::ofstream genotypes;
  openReport(genotypes, GENOTYPE_REPORT);
  writeGenotypeTable(genotypes, families);
  closeReport(genotypes, GENOTYPE_REPORT);
}
