// Arbitrary bytes as Fam.out, Parent.out, ids.tsv and best.tsv. A report the readers accept,
// written again by the program's own writers from what was read, must read back as the same
// records.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bestReader.h"
#include "formats/bestTable.h"
#include "formats/ids.h"
#include "formats/inputError.h"
#include "formats/reports.h"
#include "model/family.h"
#include "report/familyReport.h"
#include "report/parentReport.h"

namespace {

// The four-iterator form of std::equal also compares lengths, so a list that lost or gained a trio
// at its end counts as different.
bool sameTrios(const std::vector<FamilyTrio>& a, const std::vector<FamilyTrio>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const FamilyTrio& x, const FamilyTrio& y) {
                      return x.offspring == y.offspring && x.mother == y.mother &&
                             x.father == y.father && x.missing == y.missing;
                    });
}

// Builds just enough of a Family from each trio for writeFamilyTable, then parses its output and
// compares the trios. Text the reader refuses ends the check quietly, but the second parse stands
// outside the try, so a refusal of the writer's own output escapes as an uncaught exception and
// ends the run.
void familyRoundTrip(const std::string& text) {
  FamilyReport report;
  try {
    report = parseFamilyReport(text, "Fam.out");
  } catch (const InputError&) {
    return;
  }
  // A radius must be present exactly when there is at least one trio. The loop below relies on
  // this when it dereferences report.radius for each trio.
  if (report.radius.has_value() == report.trios.empty()) __builtin_trap();
  std::vector<Family> families;
  for (const FamilyTrio& t : report.trios) {
    Family& f = families.emplace_back();
    f.son.id = t.offspring;
    f.son.hasMissing = t.missing;
    f.son.sphere.radius = Par{*report.radius, *report.radius};
    f.mother.id = t.mother;
    f.father.id = t.father;
    f.mother.assigned = f.father.assigned = true;
  }
  std::ostringstream again;
  writeFamilyTable(again, families);
  if (!sameTrios(parseFamilyReport(again.str(), "again").trios, report.trios)) __builtin_trap();
}

// Only reports whose offspring numbers rise from 1 within a small range can be written again,
// since the writer numbers sons by position.
void parentRoundTrip(const std::string& text) {
  ParentReport report;
  try {
    report = parseParentReport(text, "Parent.out");
  } catch (const InputError&) {
    return;
  }
  // Bounds the resize below, since the offspring number comes from the input and could otherwise
  // ask for a huge vector. A number outside 1 to 64 ends the check without a verdict.
  constexpr int MOST = 64;
  std::vector<Son> sons;
  for (const Candidate& c : report.candidates) {
    if (c.offspring < 1 || c.offspring > MOST) return;
    // Offspring n lives at index n - 1. Numbers may be skipped: if the first candidate names
    // offspring 3, three sons are made and the first two stay without candidates.
    if (sons.size() < static_cast<std::size_t>(c.offspring)) sons.resize(c.offspring);
    Son& son = sons[static_cast<std::size_t>(c.offspring) - 1];
    Progenitor p;
    p.id = c.id;
    // The tag is spread over two places: totalMatch is false for halfNonTotal alone, and the list
    // chosen below tells insideTotal from the rest. Both are needed for the writer to give the
    // same tag back.
    p.totalMatch = c.tag != MatchTag::halfNonTotal;
    const bool inside = c.tag == MatchTag::insideTotal;
    if (c.sex == Sex::mother) {
      (inside ? son.mIncluded : son.mSemiIncluded).push_back(p);
    } else {
      (inside ? son.pIncluded : son.pSemiIncluded).push_back(p);
    }
  }
  // The writer lists inside candidates before half ones.
  std::vector<Candidate> expected = report.candidates;
  // Orders by offspring, then mothers before fathers, then inside before the rest. The sort must
  // be stable: candidates equal in all three keep their file order, which is also the order
  // push_back gave them in the son's lists.
  std::stable_sort(expected.begin(), expected.end(), [](const Candidate& a, const Candidate& b) {
    if (a.offspring != b.offspring) return a.offspring < b.offspring;
    if (a.sex != b.sex) return a.sex == Sex::mother;
    return a.tag == MatchTag::insideTotal && b.tag != MatchTag::insideTotal;
  });
  // Offspring numbers may repeat or skip but not fall: 1, 1, 3 goes on to the comparison, while 2,
  // 1 returns here.
  if (!std::is_sorted(
          report.candidates.begin(), report.candidates.end(),
          [](const Candidate& a, const Candidate& b) { return a.offspring < b.offspring; })) {
    return;
  }
  std::ostringstream again;
  writeParents(again, sons);
  const ParentReport reread = parseParentReport(again.str(), "again");
  const bool same = std::equal(expected.begin(), expected.end(), reread.candidates.begin(),
                               reread.candidates.end(), [](const Candidate& x, const Candidate& y) {
                                 return x.offspring == y.offspring && x.sex == y.sex &&
                                        x.id == y.id && x.tag == y.tag;
                               });
  if (!same) __builtin_trap();
}

// Entries must come back in the same order with the same role, number and name, and the optional
// tables part must be present or absent as before.
void idsRoundTrip(const std::string& text) {
  IdsFile file;
  try {
    file = parseIdsFile(text, "ids.tsv");
  } catch (const InputError&) {
    return;
  }
  const std::vector<IdEntry>& entries = file.entries;
  const IdsFile reread =
      parseIdsFile(formatIds(entries, file.tables ? &*file.tables : nullptr), "again");
  // Presence is compared first, so reread.tables is dereferenced only when both sides hold a
  // value.
  if (reread.tables.has_value() != file.tables.has_value() ||
      (file.tables && (reread.tables->parents != file.tables->parents ||
                       reread.tables->sons != file.tables->sons))) {
    __builtin_trap();
  }
  const std::vector<IdEntry>& again = reread.entries;
  if (again.size() != entries.size()) __builtin_trap();
  for (std::size_t i = 0; i < again.size(); ++i) {
    if (again[i].role != entries[i].role || again[i].number != entries[i].number ||
        again[i].name != entries[i].name) {
      __builtin_trap();
    }
  }
}

// best writes four decimals, so what it reads may be written rounded; once written, the table
// must read and write again byte for byte. Without thresholds the confidence is always empty, and
// without names the name columns are not written.
void bestRoundTrip(const std::string& text) {
  BestRows table;
  try {
    table = parseBestRows(text, "best.tsv");
  } catch (const InputError&) {
    return;
  }
  const Thresholds none{std::nullopt, std::nullopt};
  const std::string once = bestTable(table.rows, none, nullptr, "");
  const BestRows reread = parseBestRows(once, "again");
  if (reread.rows.size() != table.rows.size()) __builtin_trap();
  for (std::size_t i = 0; i < reread.rows.size(); ++i) {
    const BestRow& a = table.rows[i];
    const BestRow& b = reread.rows[i];
    if (a.offspring != b.offspring || a.mother != b.mother || a.father != b.father ||
        a.trios != b.trios || a.loci != b.loci || a.offsets != b.offsets ||
        a.delta.has_value() != b.delta.has_value() || b.line != i + 2) {
      __builtin_trap();
    }
  }
  // The values reread are already rounded, so a second writing has nothing left to change.
  if (bestTable(reread.rows, none, nullptr, "") != once) __builtin_trap();
}

}  // namespace

// Each check gets the same bytes and handles its own refusal, so text that one reader rejects
// still reaches the other three.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(bytes), size);
  familyRoundTrip(text);
  parentRoundTrip(text);
  idsRoundTrip(text);
  bestRoundTrip(text);
  return 0;
}
