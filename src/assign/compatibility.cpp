/*
 * Decides whether a mother and a father can together explain both alleles of a son at every locus.
 * checkCompatibility compares the alleles directly, pair by pair. TrioTest does the allele
 * comparisons once per parent in cover, as bits, so that compatible needs only word operations for
 * each pair; both rest on the same explains.
 */
#include "assign/compatibility.h"

#include <algorithm>
#include <cstdint>

#include "model/individuo.h"

namespace {

// A missing value is at distance 0 from anything. 64-bit, so that extreme alleles neither wrap
// nor match by accident. Both tests are evaluated, without branches: they run for every candidate
// and locus, and their outcomes do not predict.
bool matches(int sonAllele, int tolerance, int parentAllele, int missingCode) {
  const std::int64_t d = static_cast<std::int64_t>(sonAllele) - parentAllele;
  const bool missing = (sonAllele == missingCode) | (parentAllele == missingCode);
  // With tolerance 2, alleles 120 and 123 differ by 3 and do not match. A negative tolerance
  // matches nothing, not even a missing value.
  return (missing ? 0 : (d < 0 ? -d : d)) <= tolerance;
}

bool explains(int sonAllele, int tolerance, const Par& parent, int missingCode) {
  const bool first = matches(sonAllele, tolerance, parent.first, missingCode);
  const bool second = matches(sonAllele, tolerance, parent.second, missingCode);
  return first || second;
}

}  // namespace

bool checkCompatibility(const Son& son, const Progenitor& mother, const Progenitor& father) {
  const Punto& s = son.genotype();
  const Par& r = son.radius();
  for (std::size_t k = 0; k < s.size(); ++k) {
    const Par& m = mother.genotype()[k];
    const Par& f = father.genotype()[k];
    // Each locus may choose its own assignment: a son 104/100 with mother 100/100, father 104/104
    // and tolerance 0 fails a but passes b.
    const bool a = explains(s[k].first, r.first, m, valoresperdidos) &&
                   explains(s[k].second, r.second, f, valoresperdidos);
    const bool b = explains(s[k].first, r.first, f, valoresperdidos) &&
                   explains(s[k].second, r.second, m, valoresperdidos);
    if (!a && !b) return false;
  }
  return true;
}

TrioTest::TrioTest(const Son& son) : TrioTest(son.genotype(), son.radius(), valoresperdidos) {}

// The word count rounds up: 70 loci take 2 words, and lastWord has the low 6 bits set. A multiple
// of 64 needs the full word, since the shift formula would give 0.
TrioTest::TrioTest(const Punto& genotype, const Par& radius, int missingCode)
    : sonGenotype(genotype),
      sonRadius(radius),
      missing(missingCode),
      words((genotype.size() + 63) / 64),
      lastWord(genotype.size() % 64 == 0 ? ~std::uint64_t{0}
                                         : (std::uint64_t{1} << (genotype.size() % 64)) - 1) {}

void TrioTest::cover(const Progenitor& parent, std::uint64_t* out) const {
  const Punto& s = sonGenotype;
  const Punto& p = parent.genotype();
  const Par& r = sonRadius;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    const std::size_t end = std::min(s.size(), (w + 1) * 64);
    for (std::size_t k = w * 64; k < end; ++k) {
      first |= static_cast<std::uint64_t>(explains(s[k].first, r.first, p[k], missing)) << (k % 64);
      second |= static_cast<std::uint64_t>(explains(s[k].second, r.second, p[k], missing))
                << (k % 64);
    }
    // The two covers are interleaved word by word, the layout compatible reads.
    out[2 * w] = first;
    out[2 * w + 1] = second;
  }
}

bool TrioTest::compatible(const std::uint64_t* mother, const std::uint64_t* father) const {
  for (std::size_t w = 0; w < words; ++w) {
    const std::uint64_t a = mother[2 * w] & father[2 * w + 1];
    const std::uint64_t b = father[2 * w] & mother[2 * w + 1];
    // Bits past the last locus stay 0 in every cover, so the last word is compared with lastWord
    // instead of a full word.
    if ((a | b) != (w + 1 == words ? lastWord : ~std::uint64_t{0})) return false;
  }
  return true;
}
