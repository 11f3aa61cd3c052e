/*
 * Finds the offspring whose genotypes cannot support a confident parentage, and flags their result
 * rows. Each locus's non-exclusion is computed once from the whole panel, then multiplied over the
 * loci an offspring is typed at; identical pairs are indexed by offspring beforehand. The
 * resulting doubts carry offspring rows from 0, which the marking step matches to result rows
 * numbered from 1.
 */
#include "stats/doubtfulSamples.h"

#include <map>

#include "model/alleles.h"
#include "report/text.h"
#include "stats/panelStats.h"

namespace {

// How `row` is named in a message: a parent by its identifier, an offspring by its number.
std::string sampleName(const SampleRow& sample, const std::vector<std::vector<int>>& parentRows,
                       std::size_t nLoci, std::size_t mothers) {
  if (!sample.parent) return "offspring " + std::to_string(sample.row + 1);
  const std::vector<int>& row = parentRows[sample.row];
  // A row that ends with its alleles has no identifier to read, and is shown as "?".
  const std::string id = row.size() > 2 * nLoci ? std::to_string(row[2 * nLoci]) : "?";
  return (sample.row < mothers ? "mother " : "father ") + id;
}

}  // namespace

std::vector<SampleDoubt> doubtfulOffspring(const std::vector<std::vector<int>>& parentRows,
                                           const std::vector<std::vector<int>>& sonRows,
                                           std::size_t nLoci, std::size_t mothers,
                                           const std::vector<IdentityPair>& pairs,
                                           unsigned threads) {
  // A locus typed in no sample keeps 1, which leaves a product unchanged.
  std::vector<double> nonExclusion(nLoci, 1);
  const std::vector<LocusGenotypes> loci = panelGenotypes(parentRows, sonRows, nLoci, threads);
  for (std::size_t k = 0; k < nLoci; ++k) {
    if (loci[k].typed() > 0) nonExclusion[k] = 1 - exclusionOf(plainFrequencies(loci[k])).first;
  }
  const std::size_t fathers = parentRows.size() - mothers;
  // The larger side decides, as more candidates mean more chance passes.
  const std::size_t most = std::max(mothers, fathers);
  const char* const side = mothers >= fathers ? "mothers" : "fathers";

  // Each offspring's first pair: the pairs come sorted, parents first.
  std::map<std::size_t, std::string> identical;
  for (const IdentityPair& p : pairs) {
    // Taken in both directions, so a pair of two offspring gives each of them a reason naming the
    // other.
    for (const auto& [self, other] : {std::pair{p.first, p.second}, std::pair{p.second, p.first}}) {
      if (self.parent || identical.count(self.row) != 0) continue;
      identical[self.row] =
          "its genotype is " + sampleName(other, parentRows, nLoci, mothers) + "'s at " +
          std::to_string(p.compared - p.mismatches) + " of the " + std::to_string(p.compared) +
          " loci typed in both: one individual typed twice, a parent typed again among the "
          "offspring, or a mix-up";
    }
  }

  std::vector<SampleDoubt> doubts;
  for (std::size_t o = 0; o < sonRows.size(); ++o) {
    const std::vector<int>& row = sonRows[o];
    std::size_t typed = 0;
    double passes = 1;
    for (std::size_t k = 0; k < nLoci; ++k) {
      // A locus with only one allele typed counts as untyped, in the product as in the message.
      if (isTyped(row[2 * k]) && isTyped(row[2 * k + 1])) {
        ++typed;
        passes *= nonExclusion[k];
      }
    }
    const std::string of = std::to_string(typed) + " of " + std::to_string(nLoci) + " loci";
    if (typed == 0) {
      doubts.push_back({o, DoubtKind::untyped, "typed at no locus"});
    } else if (const auto it = identical.find(o); it != identical.end()) {
      doubts.push_back({o, DoubtKind::identical, it->second});
    } else if (passes * static_cast<double>(most) > 1) {
      // With non-exclusion 0.5 at each of 3 typed loci, an unrelated candidate passes with 0.125;
      // among 10 candidates that is 1.25 expected passes, so the offspring is doubted. A fourth
      // such locus gives 0.625 and no doubt.
      doubts.push_back(
          {o, DoubtKind::fewLoci,
           "typed at " + of + ", too few to tell its " + std::to_string(most) + " candidate " +
               side + " apart: an unrelated one passes them with probability " + fixed(passes, 4)});
    }
  }
  return doubts;
}

void markDoubtful(std::vector<BestRow>& rows, const std::vector<SampleDoubt>& doubts) {
  std::map<int, BestRow*> byNumber;
  // The pointers stay valid because `rows` is not resized while the map is in use.
  for (BestRow& row : rows) byNumber[row.offspring] = &row;
  for (const SampleDoubt& d : doubts) {
    const auto it = byNumber.find(static_cast<int>(d.offspring) + 1);
    if (it == byNumber.end()) continue;
    BestRow& row = *it->second;
    row.doubtful = true;
    // The other kinds are only flagged: their parents and posterior stay as scored.
    if (d.kind != DoubtKind::untyped) continue;
    // Its likelihood is 1 under every explanation: the posterior would be the prior alone.
    row.mother = 0;
    row.father = 0;
    row.posterior = 0;
    row.motherPosterior = 0;
    row.fatherPosterior = 0;
    row.lod = 0;
    row.delta.reset();
    row.loci = 0;
    row.offsets.clear();
  }
}
