#include "report/familyReport.h"

#include <fstream>
#include <string>

#include "model/family.h"
#include "report/reportFile.h"
#include "report/reportFormat.h"
#include "report/text.h"

namespace {

// Text per block, by estimate: enough to keep a thread busy a while, small enough that the
// blocks waiting to be written stay a few MiB. A bound on the offspring slots a block covers
// when few have trios.
constexpr std::size_t BLOCK_BYTES = std::size_t{256} << 10;
constexpr std::size_t BLOCK_SONS = 8192;

// "first second " for every locus, as stored.
void appendAlleles(std::string& out, const ReportMember& member) {
  for (std::size_t c = 0; c < 2 * member.loci; ++c) {
    appendInt(out, member.alleles[c]);
    out += ' ';
  }
}

// Consecutive offspring slots, cut at about BLOCK_BYTES of text for a trio of `trioBytes` and an
// offspring's first lines of `sonBytes`; each block knows the id of the last offspring written
// before it, -1 for none.
struct Blocks {
  std::vector<std::size_t> firstSon;
  std::vector<int> previous;

  Blocks(const FamilyReportInput& input, std::size_t trioBytes, std::size_t sonBytes) {
    const Trios& trios = *input.trios;
    firstSon.push_back(0);
    previous.push_back(-1);
    int last = -1;
    std::size_t bytes = 0;
    for (std::size_t i = 0, sons = 0; i < trios.sons(); ++i) {
      const std::size_t count = trios.start[i + 1] - trios.start[i];
      if (count > 0) {
        last = input.sons[i].id;
        bytes += sonBytes + count * trioBytes;
      }
      if (bytes >= BLOCK_BYTES || ++sons == BLOCK_SONS) {
        firstSon.push_back(i + 1);
        previous.push_back(last);
        sons = 0;
        bytes = 0;
      }
    }
    if (firstSon.back() != trios.sons()) {
      firstSon.push_back(trios.sons());
    } else {
      previous.pop_back();
    }
  }

  std::size_t count() const { return firstSon.size() - 1; }
};

// Calls visit(son, pair, firstOfItsSon) for the trios of one block, in order.
template <typename Visit>
void forEachTrio(const FamilyReportInput& input, const Blocks& blocks, std::size_t block,
                 Visit visit) {
  const Trios& trios = *input.trios;
  int previous = blocks.previous[block];
  for (std::size_t i = blocks.firstSon[block]; i < blocks.firstSon[block + 1]; ++i) {
    const ReportMember& son = input.sons[i];
    for (std::size_t t = trios.start[i]; t < trios.start[i + 1]; ++t) {
      visit(son, trios.pairs[t], son.id != previous);
      previous = son.id;
    }
  }
}

// Record path (the reference form the tests hold the program's reports to): keeps the trios of
// the families that both reports show, those whose two parents carry
// `assigned`, each family an offspring slot of its own with its own three members.
class FamilyView {
 public:
  explicit FamilyView(const std::vector<Family>& families) {
    // Counted over every family: a hidden one still counts its offspring.
    for (std::size_t i = 0; i < families.size(); ++i) {
      if (i == 0 || families[i].son.id != families[i - 1].son.id) ++input.sonsWithFamily;
    }
    if (!families.empty()) {
      input.radius = families.front().son.radius().first;
      input.nLoci = families.front().son.genotype().size();
    }
    for (const Family& f : families) {
      if (!f.isAssigned(MADRE) || !f.isAssigned(PADRE)) continue;
      shown.push_back(&f);
    }
    alleles.resize(3 * shown.size());
    trios.start.push_back(0);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Family& f = *shown[i];
      input.sons.push_back(member(f.son.id, f.son, alleles[3 * i]));
      input.parents.push_back(member(f.mother.id, f.mother, alleles[3 * i + 1]));
      input.parents.push_back(member(f.father.id, f.father, alleles[3 * i + 2]));
      trios.pairs.push_back(
          {static_cast<std::uint32_t>(2 * i), static_cast<std::uint32_t>(2 * i + 1)});
      trios.start.push_back(trios.pairs.size());
    }
    input.trios = &trios;
  }

  FamilyReportInput input;

 private:
  static ReportMember member(int id, const Individuo& who, std::vector<int>& values) {
    for (const Par& locus : who.genotype()) {
      values.push_back(locus.first);
      values.push_back(locus.second);
    }
    return {id, who.hasMissing, values.data(), who.genotype().size()};
  }

  std::vector<const Family*> shown;
  std::vector<std::vector<int>> alleles;
  Trios trios;
};

}  // namespace

void writeFamilyTable(std::ostream& out, const FamilyReportInput& input, unsigned threads) {
  std::string header;
  TextBuffer w(header);
  if (input.sonsWithFamily > 0) {
    w << input.sonsWithFamily << FAMILY_COUNT << input.radius << FAMILY_COUNT_END << '\n';
  } else {
    w << FAMILY_NONE << '\n';
  }
  w << '\n' << FAMILY_COLUMNS << '\n' << RULE_LINE << '\n';
  out.write(header.data(), static_cast<std::streamsize>(header.size()));

  // A row holds three ids and separators.
  const Blocks blocks(input, 20, 8);
  writeBlocks(out, blocks.count(), threads, [&](std::size_t block, std::string& text) {
    TextBuffer t(text);
    forEachTrio(input, blocks, block,
                [&](const ReportMember& son, const ParentPair& pair, bool firstOfSon) {
                  const ReportMember& mother = input.parents[pair.mother];
                  const ReportMember& father = input.parents[pair.father];
                  if (firstOfSon) {
                    if (son.id > 1) t << '\n';
                    t << son.id;
                  }
                  if (son.hasMissing || mother.hasMissing || father.hasMissing) t << MISSING_MARK;
                  t << FIELD_GAP << mother.id << FIELD_GAP << father.id << '\n';
                });
  });
}

void writeGenotypeTable(std::ostream& out, const FamilyReportInput& input, unsigned threads) {
  const std::string separator(17 + 10 * input.nLoci, '_');
  // Each parent's allele text once: the same parents recur in many trios.
  std::vector<std::string> parentTexts(input.parents.size());
  for (std::size_t j = 0; j < input.parents.size(); ++j) {
    appendAlleles(parentTexts[j], input.parents[j]);
  }
  // Two genotype lines per trio, a genotype line and the separator per offspring: about ten
  // characters a locus each.
  const std::size_t lineBytes = 20 + 10 * input.nLoci;
  const Blocks blocks(input, 2 * lineBytes, 2 * lineBytes);
  writeBlocks(out, blocks.count(), threads, [&](std::size_t block, std::string& text) {
    TextBuffer t(text);
    forEachTrio(input, blocks, block,
                [&](const ReportMember& son, const ParentPair& pair, bool firstOfSon) {
                  if (firstOfSon) {
                    const std::string id = ItoS(son.id);
                    t << '\n' << OFFSPRING_LINE << id;
                    // Left-adjusted in a field of four.
                    for (std::size_t pad = id.size(); pad < 4; ++pad) t << ' ';
                    t << '\t';
                    appendAlleles(text, son);
                    t << '\n' << separator << '\n';
                  }
                  const ReportMember& mother = input.parents[pair.mother];
                  const ReportMember& father = input.parents[pair.father];
                  t << MOTHER_LINE << mother.id << FIELD_GAP << parentTexts[pair.mother] << '\n';
                  t << FATHER_LINE << father.id << FIELD_GAP << parentTexts[pair.father] << '\n'
                    << '\n';
                });
  });
}

void writeFamilyTable(std::ostream& out, const std::vector<Family>& families) {
  const FamilyView view(families);
  writeFamilyTable(out, view.input, 1);
}

void writeFamilies(std::ostream& fam, std::ostream& genotypes,
                   const std::vector<Family>& families) {
  const FamilyView view(families);
  writeFamilyTable(fam, view.input, 1);
  writeGenotypeTable(genotypes, view.input, 1);
}

void writeFamilieswithGenotypes(std::ostream& out, const std::vector<Family>& families) {
  const FamilyView view(families);
  writeFamilieswithGenotypes(out, view.input, 1);
}

void writeFamilieswithGenotypes(std::ostream& out, const FamilyReportInput& input,
                                unsigned threads) {
  // "Fam.out" is complete and checked before "Famgenotypes.out" is opened, so that a failure of
  // the first leaves the second as it was.
  writeFamilyTable(out, input, threads);
  out.flush();
  if (!out) stopReportFailure(FAMILY_REPORT);
  std::ofstream genotypes;
  openReport(genotypes, GENOTYPE_REPORT);
  writeGenotypeTable(genotypes, input, threads);
  closeReport(genotypes, GENOTYPE_REPORT);
}
