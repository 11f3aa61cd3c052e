#include "assign/classify.h"

#include <optional>
#include <utility>

#include "assign/radiusFilter.h"
#include "input/data.h"
#include "input/tableChecks.h"
#include "model/espacio.h"
#include "model/individuo.h"

namespace {

void classify(const Progenitor& parent, const Distance& d, const Par& radius,
              std::vector<Progenitor>& inside, std::vector<Progenitor>& half) {
  if (Espacio::inSphere(d, radius)) {
    Progenitor& copy = inside.emplace_back(parent);
    copy.included = true;
    copy.totalMatch = true;
    return;
  }
  bool exact = false;
  if (Espacio::semiInSphere(d, radius, exact)) {
    Progenitor& copy = half.emplace_back(parent);
    copy.semiIncluded = true;
    copy.totalMatch = exact;
  }
}

}  // namespace

void fillSpheres(Data& parents, Data& sons, std::vector<Son>& out, int radius) {
  checkTables(parents.rows, sons.rows);
  const int nLoci = static_cast<int>(sons.rows.front().size() / 2);
  parents.nLoci = nLoci;
  sons.nLoci = nLoci;
  const std::size_t mothers = static_cast<std::size_t>(contmadres(parents.rows));

  // Parents do not change between offspring, so each is built once.
  std::vector<Progenitor> candidates;
  std::vector<std::vector<Espacio::Locus>> candidateLoci;
  candidates.reserve(parents.rows.size());
  candidateLoci.reserve(parents.rows.size());
  for (std::size_t j = 0; j < parents.rows.size(); ++j) {
    Progenitor& p = candidates.emplace_back(parents.generateParent(static_cast<int>(j)));
    p.hasMissing = parents.rowHasMissing[j];
    Espacio::lociOf(p.genotype(), candidateLoci.emplace_back());
  }

  const Par sphereRadius{radius, radius};
  const std::size_t lociCount = static_cast<std::size_t>(nLoci);
  const std::optional<RadiusFilter> filter = RadiusFilter::make(candidateLoci, lociCount, radius);
  std::optional<RadiusFilter::Workspace> work;
  if (filter) work = filter->workspace();
  std::vector<std::size_t> near;
  std::vector<Espacio::Locus> sonLoci;

  out.reserve(out.size() + sons.rows.size());
  for (std::size_t i = 0; i < sons.rows.size(); ++i) {
    Son son = sons.generateSon(static_cast<int>(i));
    son.hasMissing = sons.rowHasMissing[i];
    son.sphere.radius = sphereRadius;
    son.id = static_cast<int>(i) + 1;
    Espacio::lociOf(son.genotype(), sonLoci);

    near.clear();
    if (filter) {
      filter->candidates(sonLoci, *work, near);
    } else if (radius >= 0) {
      for (std::size_t j = 0; j < candidates.size(); ++j) near.push_back(j);
    }
    for (std::size_t j : near) {
      Distance d;
      if (!Espacio::boundedD1(sonLoci.data(), candidateLoci[j].data(), lociCount, radius, d)) {
        continue;
      }
      if (j < mothers) {
        classify(candidates[j], d, sphereRadius, son.mIncluded, son.mSemiIncluded);
      } else {
        classify(candidates[j], d, sphereRadius, son.pIncluded, son.pSemiIncluded);
      }
    }
    out.push_back(std::move(son));
  }
}
