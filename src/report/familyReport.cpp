#include "report/familyReport.h"

#include <fstream>
#include <string>

#include "model/family.h"
#include "model/stop.h"
#include "report/text.h"

namespace {

void writeAlleles(BlockWriter& w, const Punto& genotype) {
  for (const Par& locus : genotype) w << locus.first << ' ' << locus.second << ' ';
}

// Families of one son are consecutive, so sons are counted by runs of equal ids.
std::size_t sonsWithFamily(const std::vector<Family>& families) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < families.size(); ++i) {
    if (i == 0 || families[i].son.id != families[i - 1].son.id) ++count;
  }
  return count;
}

}  // namespace

void writeFamilies(std::ostream& fam, std::ostream& genotypes,
                   const std::vector<Family>& families) {
  BlockWriter f(fam);
  BlockWriter g(genotypes);
  const std::size_t count = sonsWithFamily(families);
  std::string separator;
  if (count > 0) {
    const Family& first = families.front();
    separator.assign(17 + 10 * first.son.genotype().size(), '_');
    f << count << " sons with assigned family (R =" << first.son.radius().first << "):" << '\n';
  } else {
    f << "0 No sons with assigned family!" << '\n';
  }
  f << '\n' << "SON\t\tMOTHER\tFATHER" << '\n' << RULE_LINE << '\n';

  int previous = -1;
  std::string firstColumn;
  for (const Family& family : families) {
    if (!family.isAssigned(MADRE) || !family.isAssigned(PADRE)) continue;
    firstColumn.clear();
    const Son& son = family.son;
    if (son.id != previous) {
      firstColumn = ItoS(son.id);
      if (son.id > 1) f << '\n';
      g << "\nOFFSPRING " << firstColumn;
      // Left-adjusted in a field of four.
      for (std::size_t pad = firstColumn.size(); pad < 4; ++pad) g << ' ';
      g << '\t';
      writeAlleles(g, son.genotype());
      g << '\n' << separator << '\n';
    }
    if (son.hasMissing || family.mother.hasMissing || family.father.hasMissing) firstColumn += '*';
    f << firstColumn << "\t\t" << family.mother.id << "\t\t" << family.father.id << '\n';
    g << "Mother " << family.mother.id << "\t\t";
    writeAlleles(g, family.mother.genotype());
    g << '\n' << "Father " << family.father.id << "\t\t";
    writeAlleles(g, family.father.genotype());
    g << '\n' << '\n';
    previous = son.id;
  }
}

void writeFamilieswithGenotypes(std::ostream& out, const std::vector<Family>& families) {
  std::ofstream genotypes("Famgenotypes.out", std::ios::out | std::ios::trunc | std::ios::binary);
  // Written even when the genotype report did not open: a failure of "Fam.out" is reported first.
  writeFamilies(out, genotypes, families);
  out.flush();
  if (!out) stopRun("can not write Fam.out output file\n");
  if (genotypes.is_open()) genotypes.close();
  if (!genotypes) stopRun("can not write Famgenotypes.out output file\n");
}
