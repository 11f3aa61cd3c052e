#include "report/parentReport.h"

#include <string_view>

#include "model/individuo.h"
#include "report/text.h"

namespace {

std::string_view halfTag(const Progenitor& p) {
  return p.totalMatch ? "S-TOTAL MATCH" : "NON-TOTAL MATCH";
}

// The fathers in the order the rows take them: every inside one, then every half-inside one.
class FatherQueue {
 public:
  explicit FatherQueue(const Son& son) : inside_(son.pIncluded), half_(son.pSemiIncluded) {}

  bool empty() const { return insideAt_ == inside_.size() && halfAt_ == half_.size(); }

  // Writes the next father as "id(tag)"; nothing when the queue is empty.
  void writeNext(BlockWriter& w) {
    if (insideAt_ < inside_.size()) {
      w << inside_[insideAt_++].id << "(I-TOTAL MATCH)";
    } else if (halfAt_ < half_.size()) {
      const Progenitor& p = half_[halfAt_++];
      w << p.id << '(' << halfTag(p) << ')';
    }
  }

 private:
  const std::vector<Progenitor>& inside_;
  const std::vector<Progenitor>& half_;
  std::size_t insideAt_ = 0;
  std::size_t halfAt_ = 0;
};

}  // namespace

void writeParents(std::ostream& out, const std::vector<Son>& sons) {
  BlockWriter w(out);
  if (!sons.empty()) w << "Radius = " << sons.front().radius().first << '\n';
  w << '\n' << "SONS\t\tMOTHERS\t\t\t\tFATHERS\t" << '\n' << RULE_LINE << '\n';
  for (std::size_t i = 0; i < sons.size(); ++i) {
    const Son& son = sons[i];
    if (son.isEmpty()) continue;
    w << '\n' << i + 1;
    FatherQueue fathers(son);
    for (const Progenitor& m : son.mIncluded) {
      w << "\t\t" << m.id << "(I-TOTAL MATCH)\t\t";
      fathers.writeNext(w);
      w << '\n';
    }
    for (const Progenitor& m : son.mSemiIncluded) {
      w << "\t\t" << m.id << '(' << halfTag(m) << ")\t\t";
      fathers.writeNext(w);
      w << '\n';
    }
    while (!fathers.empty()) {
      w << "\t\t\t\t\t\t\t";
      fathers.writeNext(w);
      w << '\n';
    }
    w << RULE_LINE << '\n';
  }
}
