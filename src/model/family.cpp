/*
 * Maps a role key to the father or mother slot, so writing and querying use the same keys.
 */
#include "model/family.h"

void Family::setParent(std::string_view role, const Progenitor& parent) {
  if (role == MADRE) {
    mother = parent;
  } else if (role == PADRE) {
    father = parent;
  }
}

bool Family::isAssigned(std::string_view role) const {
  if (role == MADRE) return mother.assigned;
  if (role == PADRE) return father.assigned;
  return false;
}
