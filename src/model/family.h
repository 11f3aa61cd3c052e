#pragma once

#include <string_view>

#include "model/individuo.h"

// Role keys, compared in full and case-sensitively.
inline constexpr std::string_view MADRE = "madre";
inline constexpr std::string_view PADRE = "padre";

// A compatible trio. The father is declared before the mother.
struct Family {
  Son son;
  Progenitor father;
  Progenitor mother;

  // Stores a copy under "madre" or "padre"; any other key changes nothing.
  void setParent(std::string_view role, const Progenitor& parent);
  // The `assigned` flag of the parent under the key; false for any other key.
  bool isAssigned(std::string_view role) const;
};
