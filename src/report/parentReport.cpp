/*
 * Formats the candidate parents of each offspring as rows of mothers beside fathers. Record input
 * is first flattened into a Classification and an id list, then takes the same path as a run's own
 * lists. That path writes the header, cuts the offspring into blocks and hands them to
 * writeBlocks, whose callback formats each offspring into its block's text. Two cursors over one
 * candidate range, one per sex, supply the rows, so the list needs no sorting.
 */
#include "report/parentReport.h"

#include <string>
#include <string_view>

#include "model/individuo.h"
#include "report/reportFormat.h"
#include "report/text.h"

namespace {

// Offspring per block: enough candidates to make a block worth a thread, few enough offspring
// that blocks stay small.
constexpr std::size_t BLOCK_CANDIDATES = 8192;
constexpr std::size_t BLOCK_SONS = 4096;

// One offspring's candidates of one sex, inside ones first, each in list order.
class Queue {
 public:
  Queue(const CandidateEntry* first, const CandidateEntry* last, bool mothers,
        std::size_t motherCount)
      : begin(first), end(last), mother(mothers), limit(motherCount) {
    skip();
  }

  bool empty() const { return at == end; }

  // Writes the next candidate as "id(tag)"; nothing when the queue is empty.
  void writeNext(TextBuffer& w, const std::vector<int>& ids) {
    if (at == end) return;
    w << ids[at->parent];
    w << '('
      << (at->inside       ? INSIDE_TOTAL_TAG
          : at->totalMatch ? HALF_TOTAL_TAG
                           : HALF_NON_TOTAL_TAG)
      << ')';
    ++at;
    skip();
  }

 private:
  // Parents below `limit` are mothers: with a limit of 3, indices 0 to 2 are mothers and 3 onwards
  // fathers.
  bool wanted(const CandidateEntry& c) const {
    return (c.parent < limit) == mother && c.inside == inside;
  }
  // Leaves `at` on a wanted candidate or at `end`, which empty() and writeNext rely on. When the
  // inside pass runs out, it restarts from `begin` for the others; running out again empties the
  // queue.
  void skip() {
    for (;;) {
      while (at != end && !wanted(*at)) ++at;
      if (at != end || !inside) return;
      inside = false;
      at = begin;
    }
  }

  const CandidateEntry* begin;
  const CandidateEntry* end;
  const CandidateEntry* at = begin;
  bool mother;
  std::size_t limit;
  bool inside = true;
};

void writeSon(TextBuffer& w, std::size_t i, const Classification& classes,
              const std::vector<int>& ids) {
  const CandidateEntry* first = classes.list.data() + classes.start[i];
  const CandidateEntry* last = classes.list.data() + classes.start[i + 1];
  if (first == last) return;
  w << '\n' << i + 1;
  Queue mothers(first, last, true, classes.mothers);
  Queue fathers(first, last, false, classes.mothers);
  // Rows pair by position only. Once the fathers run out, writeNext adds nothing and the mother
  // stands alone: three mothers and one father give one full row and two with a mother only.
  while (!mothers.empty()) {
    w << FIELD_GAP;
    mothers.writeNext(w, ids);
    w << FIELD_GAP;
    fathers.writeNext(w, ids);
    w << '\n';
  }
  while (!fathers.empty()) {
    w << FATHERS_ONLY;
    fathers.writeNext(w, ids);
    w << '\n';
  }
  w << RULE_LINE << '\n';
}

}  // namespace

void writeParents(std::ostream& out, const Classification& classes, const std::vector<int>& ids,
                  unsigned threads) {
  std::string header;
  TextBuffer w(header);
  if (classes.sons() > 0) w << RADIUS_LINE << classes.radius << '\n';
  w << '\n' << PARENT_COLUMNS << '\n' << RULE_LINE << '\n';
  out.write(header.data(), static_cast<std::streamsize>(header.size()));

  std::vector<std::size_t> firstSon = {0};
  for (std::size_t i = 0, sons = 0; i < classes.sons(); ++i) {
    ++sons;
    // Tested after counting offspring i, so a block ends on a whole offspring and may exceed the
    // candidate bound by part of its last one's list.
    if (classes.start[i + 1] - classes.start[firstSon.back()] >= BLOCK_CANDIDATES ||
        sons == BLOCK_SONS) {
      firstSon.push_back(i + 1);
      sons = 0;
    }
  }
  if (firstSon.back() != classes.sons()) firstSon.push_back(classes.sons());
  writeBlocks(out, firstSon.size() - 1, threads, [&](std::size_t block, std::string& text) {
    TextBuffer t(text);
    for (std::size_t i = firstSon[block]; i < firstSon[block + 1]; ++i) {
      writeSon(t, i, classes, ids);
    }
  });
}

void writeParents(std::ostream& out, const std::vector<Son>& sons) {
  // Every candidate copy becomes a parent of its own, the mothers numbered first.
  Classification classes;
  if (!sons.empty()) classes.radius = sons.front().radius().first;
  for (const Son& son : sons) classes.mothers += son.mIncluded.size() + son.mSemiIncluded.size();
  std::vector<int> ids;
  std::size_t mother = 0;
  std::size_t father = classes.mothers;
  classes.start.push_back(0);
  for (const Son& son : sons) {
    for (const std::vector<Progenitor>* list :
         {&son.mIncluded, &son.mSemiIncluded, &son.pIncluded, &son.pSemiIncluded}) {
      const bool mothers = list == &son.mIncluded || list == &son.mSemiIncluded;
      const bool inside = list == &son.mIncluded || list == &son.pIncluded;
      for (const Progenitor& p : *list) {
        std::size_t& index = mothers ? mother : father;
        // Fathers can be stored before later mothers. With two mothers in all, the first
        // offspring's father takes index 2 and grows `ids` to three; slot 1 stays zero until the
        // second mother fills it.
        if (ids.size() <= index) ids.resize(index + 1);
        ids[index] = p.id;
        classes.list.push_back({static_cast<std::uint32_t>(index++), inside, p.totalMatch});
      }
    }
    classes.start.push_back(classes.list.size());
  }
  writeParents(out, classes, ids, 1);
}
