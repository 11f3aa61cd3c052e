/*
 * Checks that a parents table and a sons table fit together. tableWidths takes the expected widths
 * from the first row of each, small predicates test one row against them, and checkTables applies
 * these in a fixed order and stops the run at the first failure.
 */
#include "input/tableChecks.h"

#include <algorithm>
#include <cassert>

#include "input/data.h"
#include "model/genotype.h"
#include "model/stop.h"

TableWidths tableWidths(std::span<const int> firstParent, std::span<const int> firstSon) {
  assert(!firstParent.empty() && !firstSon.empty());
  TableWidths widths;
  widths.sons = firstSon.size();
  widths.identifier = widths.sons;
  // If the first son has 6 values, the identifier is at index 6 and a parents row needs at least
  // 7. If the first parent has 9, each parent needs 9, and motherColumn is 8.
  widths.parents = std::max(widths.identifier + 1, firstParent.size());
  widths.motherColumn = firstParent.size() - 1;
  return widths;
}

bool sonsWidthIsEven(const TableWidths& widths) { return widths.sons % 2 == 0; }

bool sonsRowIsLongEnough(std::span<const int> son, const TableWidths& widths) {
  return son.size() >= widths.sons;
}

bool parentsRowIsLongEnough(std::span<const int> parent, const TableWidths& widths) {
  return parent.size() >= widths.parents;
}

bool hasValidIdentifier(std::span<const int> parent, const TableWidths& widths) {
  // The row's length has to be checked before this call, as the index below is not.
  assert(parentsRowIsLongEnough(parent, widths));
  return parent[widths.identifier] != INVALID_ALLELE;
}

bool isMotherRow(std::span<const int> parent, std::size_t motherColumn) {
  // The length comes first, so that a short row counts as no mother instead of being read past its
  // end. 1999 is a mother, 2000 is not.
  return parent.size() > motherColumn && parent[motherColumn] < MOTHER_ID_LIMIT;
}

void checkTables(const std::vector<std::vector<int>>& parents,
                 const std::vector<std::vector<int>>& sons) {
  // Both tables must have a row before front() is called on them.
  if (parents.empty()) stopRun(StopKind::emptyParents, EMPTY_PARENTS);
  if (sons.empty()) stopRun(StopKind::emptySons, EMPTY_SONS);
  const TableWidths widths = tableWidths(parents.front(), sons.front());
  if (!sonsWidthIsEven(widths)) stopRun(StopKind::wrongSonsColumns, WRONG_SONS_COLUMNS);
  for (const std::vector<int>& row : sons) {
    if (!sonsRowIsLongEnough(row, widths)) stopRun(StopKind::wrongSonsColumns, WRONG_SONS_COLUMNS);
  }
  for (const std::vector<int>& row : parents) {
    if (!parentsRowIsLongEnough(row, widths))
      stopRun(StopKind::wrongParentsColumns, WRONG_PARENTS_COLUMNS);
  }
  // A pass of its own, after all the lengths are known to be good; a short row is thus reported
  // ahead of a bad identifier higher up.
  for (const std::vector<int>& row : parents) {
    if (!hasValidIdentifier(row, widths)) stopRun(StopKind::invalidIdentifier, INVALID_IDENTIFIER);
  }
  // One object follows the whole table, so the rows must be handed to it in table order.
  MotherOrder order;
  for (const std::vector<int>& row : parents) {
    if (!order.inOrder(isMotherRow(row, widths.motherColumn)))
      stopRun(StopKind::mothersFirst, MOTHERS_FIRST);
  }
}
