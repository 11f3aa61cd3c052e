#include "assign/matings.h"

#include <cstdint>
#include <utility>

#include "assign/compatibility.h"
#include "model/family.h"
#include "model/individuo.h"

namespace {

// Nothing reads a stored son's candidate lists, so families do not carry them.
Son withoutCandidates(const Son& son) {
  Son lean;
  static_cast<Individuo&>(lean) = son;
  lean.id = son.id;
  return lean;
}

// One son's ranked candidates, each reduced to the loci where it explains the son's alleles.
class SonTrios {
 public:
  explicit SonTrios(const Son& son)
      : test_(son), mothers_(son.selectBestD3("M")), fathers_(son.selectBestD3("P")) {
    motherCovers_ = coversOf(mothers_);
    fatherCovers_ = coversOf(fathers_);
  }

  // Calls pair(m, f) for every compatible pair, mothers' rank first.
  template <typename Pair>
  void forEachCompatible(Pair pair) const {
    const std::size_t width = test_.width();
    for (std::size_t m = 0; m < mothers_.size(); ++m) {
      for (std::size_t f = 0; f < fathers_.size(); ++f) {
        if (test_.compatible(&motherCovers_[m * width], &fatherCovers_[f * width])) pair(m, f);
      }
    }
  }

  std::vector<Progenitor>& mothers() { return mothers_; }
  std::vector<Progenitor>& fathers() { return fathers_; }

 private:
  std::vector<std::uint64_t> coversOf(const std::vector<Progenitor>& parents) const {
    std::vector<std::uint64_t> covers(parents.size() * test_.width());
    for (std::size_t i = 0; i < parents.size(); ++i) {
      test_.cover(parents[i], &covers[i * test_.width()]);
    }
    return covers;
  }

  TrioTest test_;
  std::vector<Progenitor> mothers_;
  std::vector<Progenitor> fathers_;
  std::vector<std::uint64_t> motherCovers_;
  std::vector<std::uint64_t> fatherCovers_;
};

bool hasBothSexes(const Son& son) {
  return !(son.mIncluded.empty() && son.mSemiIncluded.empty()) &&
         !(son.pIncluded.empty() && son.pSemiIncluded.empty());
}

// The compatible pairs of one son; the order of its lists does not change the count. The two
// buffers are only reused, so that counting allocates nothing per son.
std::size_t compatiblePairs(const Son& son, std::vector<std::uint64_t>& fathers,
                            std::vector<std::uint64_t>& mother) {
  const TrioTest test(son);
  const std::size_t width = test.width();
  fathers.clear();
  for (const std::vector<Progenitor>* list : {&son.pIncluded, &son.pSemiIncluded}) {
    for (const Progenitor& father : *list) {
      fathers.resize(fathers.size() + width);
      test.cover(father, fathers.data() + fathers.size() - width);
    }
  }
  mother.resize(width);
  std::size_t count = 0;
  for (const std::vector<Progenitor>* list : {&son.mIncluded, &son.mSemiIncluded}) {
    for (const Progenitor& m : *list) {
      test.cover(m, mother.data());
      for (std::size_t f = 0; f < fathers.size(); f += width) {
        count += test.compatible(mother.data(), fathers.data() + f);
      }
    }
  }
  return count;
}

}  // namespace

void matings(std::vector<Son> sons, std::vector<Family>& families) {
  // Pair tests are far cheaper than storing families, so count first and store once, without
  // moving families on every growth of the sequence.
  std::size_t count = 0;
  std::vector<std::uint64_t> fatherCovers;
  std::vector<std::uint64_t> motherCover;
  for (const Son& son : sons) {
    if (!son.isEmpty() && hasBothSexes(son)) {
      count += compatiblePairs(son, fatherCovers, motherCover);
    }
  }
  families.reserve(families.size() + count);

  for (Son& son : sons) {
    // Each son is released once its families are stored, so that the next families reuse its
    // memory instead of growing the process.
    const Son done = std::exchange(son, Son());
    if (done.isEmpty() || !hasBothSexes(done)) continue;
    SonTrios trios(done);
    const Son lean = withoutCandidates(done);
    std::vector<Progenitor>& mothers = trios.mothers();
    std::vector<Progenitor>& fathers = trios.fathers();
    trios.forEachCompatible([&](std::size_t m, std::size_t f) {
      mothers[m].assigned = true;
      fathers[f].assigned = true;
      Family& family = families.emplace_back();
      family.son = lean;
      family.setParent(MADRE, mothers[m]);
      family.setParent(PADRE, fathers[f]);
    });
  }
}
