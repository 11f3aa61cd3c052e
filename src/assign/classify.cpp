/*
 * Finds, for each offspring, the parents inside or half inside its sphere, in two independent
 * ways. classifyCohort splits the offspring over threads; each worker's Classifier narrows the
 * parents with the shared RadiusFilter when there is one, measures the remaining distances and
 * lets addCandidate decide. fillSpheres instead tests every parent against every son through the
 * Sphere and copies the matching records into the son.
 */
#include "assign/classify.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "assign/cohort.h"
#include "assign/radiusFilter.h"
#include "input/data.h"
#include "input/tableChecks.h"
#include "model/espacio.h"
#include "model/individuo.h"
#include "model/parallel.h"

namespace {

// Offspring per block, so that every thread gets several blocks of uneven work.
constexpr std::size_t BLOCKS_PER_THREAD = 16;

// Appends the candidates of one offspring whose sphere holds the parent.
class Classifier {
 public:
  Classifier(const Cohort& of, const std::optional<RadiusFilter>& by, int sphereRadius)
      : cohort(of), filter(by), radius(sphereRadius) {
    // The workspace exists exactly when the filter does, which is what lets classify dereference
    // it in the filter branch.
    if (filter) work = filter->workspace();
  }

  // Overwrites the buffers sonLoci, near and work on each call, so one Classifier must not be used
  // by two threads at once.
  void classify(std::size_t son, std::vector<CandidateEntry>& out) {
    cohort.sonLoci(son, sonLoci);
    near.clear();
    if (filter) {
      filter->candidates(sonLoci, *work, near);
    } else if (radius >= 0) {
      // Without a filter every parent is measured. A negative radius leaves near empty, so the
      // offspring gets no candidate.
      for (std::size_t j = 0; j < cohort.parents.size(); ++j) near.push_back(j);
    }
    const Par sphere{radius, radius};
    for (std::size_t j : near) {
      Distance d;
      // A false return drops the parent before d is used.
      if (!Espacio::boundedD1(sonLoci.data(), cohort.parentLoci[j].data(), cohort.nLoci, radius,
                              d)) {
        continue;
      }
      addCandidate(d, sphere, static_cast<std::uint32_t>(j), out);
    }
  }

 private:
  // The cohort and the filter are held by reference and must outlive the classifier.
  const Cohort& cohort;
  const std::optional<RadiusFilter>& filter;
  int radius;
  std::optional<RadiusFilter::Workspace> work;
  std::vector<std::size_t> near;
  std::vector<Espacio::Locus> sonLoci;
};

}  // namespace

void addCandidate(const Distance& d, const Par& sphere, std::uint32_t parent,
                  std::vector<CandidateEntry>& out) {
  bool exact = false;
  if (Espacio::inSphere(d, sphere)) {
    // A parent wholly inside is also recorded as a total match; a half-inside one only if
    // semiInSphere sets exact.
    out.push_back({parent, true, true});
  } else if (Espacio::semiInSphere(d, sphere, exact)) {
    out.push_back({parent, false, exact});
  }
}

Classification classifyCohort(const Cohort& cohort, int radius, unsigned threads) {
  Classification result;
  result.radius = radius;
  result.mothers = cohort.mothers;
  const std::optional<RadiusFilter> filter =
      RadiusFilter::make(cohort.parentLoci, cohort.nLoci, radius, threads);
  // One slot per worker, filled at that worker's first offspring so that its buffers are reused
  // afterwards. The max keeps one slot when threads is 0.
  std::vector<std::optional<Classifier>> classifiers(std::max(threads, 1u));
  gatherInBlocks(cohort.sonCount(), threads, BLOCKS_PER_THREAD, result.start, result.list,
                 [&](std::size_t i, unsigned worker, std::vector<CandidateEntry>& list) {
                   std::optional<Classifier>& classifier = classifiers[worker];
                   if (!classifier) classifier.emplace(cohort, filter, radius);
                   classifier->classify(i, list);
                 });
  return result;
}

void fillSpheres(Data& parents, Data& sons, std::vector<Son>& out, int radius) {
  // Has to come before sons.rows.front(), which needs at least one row.
  checkTables(parents.rows, sons.rows);
  // The records are built from the tables, which learn their loci here.
  const int nLoci = static_cast<int>(sons.rows.front().size() / 2);
  parents.nLoci = nLoci;
  sons.nLoci = nLoci;
  const auto mothers = static_cast<std::size_t>(contmadres(parents.rows));
  // Parents do not change between offspring, so each is built once.
  std::vector<Progenitor> built;
  built.reserve(parents.rows.size());
  for (std::size_t j = 0; j < parents.rows.size(); ++j) {
    Progenitor& p = built.emplace_back(parents.generateParent(static_cast<int>(j)));
    p.hasMissing = parents.rowHasMissing[j];
  }
  // Sons already in `out` are kept, so the room is added to its present size.
  out.reserve(out.size() + sons.rows.size());
  for (std::size_t i = 0; i < sons.rows.size(); ++i) {
    Son son = sons.generateSon(static_cast<int>(i));
    son.hasMissing = sons.rowHasMissing[i];
    son.sphere.radius = Par{radius, radius};
    son.id = static_cast<int>(i) + 1;
    for (std::size_t j = 0; j < built.size(); ++j) {
      // Mothers fill the first rows: with 40 of them, rows 0 to 39 go to the m lists and row 40
      // starts the p lists.
      const bool mother = j < mothers;
      bool exact = false;
      if (son.sphere.inSphere(built[j].genotype())) {
        // The flags are set on the son's copy, because `built` is shared by all sons.
        Progenitor& copy = (mother ? son.mIncluded : son.pIncluded).emplace_back(built[j]);
        copy.included = true;
        copy.totalMatch = true;
      } else if (son.sphere.semiInSphere(built[j].genotype(), exact)) {
        Progenitor& copy = (mother ? son.mSemiIncluded : son.pSemiIncluded).emplace_back(built[j]);
        copy.semiIncluded = true;
        copy.totalMatch = exact;
      }
    }
    out.push_back(std::move(son));
  }
}
