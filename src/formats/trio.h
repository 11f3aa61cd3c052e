#pragma once

// An offspring and its two parents, by the identifiers of the tables; 0 is a parent that is
// unknown, unsampled or left unassigned. Every companion record of a trio is this one, or extends
// it with only what its own file adds (a Fam.out line, a best.tsv row); a truth row is one as is.
struct Trio {
  int offspring = 0;
  int mother = 0;
  int father = 0;
};

// The sex of a parent, as the reports and the sheets give it.
enum class Sex { mother, father };
