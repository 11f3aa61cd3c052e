#pragma once

// unsampled.tsv, which best writes beside best.tsv with --families on: one row per inferred
// unsampled parent (a family of two or more offspring that share a parent not in parents.PAR),
// mothers first, each with its label, the offspring that best.tsv names it for, and per locus its
// rebuilt genotype "A/B" with that genotype's posterior, or "unknown" and an empty posterior where
// no offspring of the family is typed.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

inline constexpr std::string_view UNSAMPLED_FILE = "unsampled.tsv";

// One locus of a rebuilt parent: its likeliest genotype, as allele values, and its posterior.
struct RebuiltLocus {
  bool typed = false;  // false: no offspring of the family is typed at the locus
  int first = 0;
  int second = 0;
  double probability = 0;
};

struct UnsampledParent {
  Sex sex = Sex::mother;
  int label = 0;                       // from 1 per sex
  std::vector<int> offspring;          // ascending
  std::vector<RebuiltLocus> genotype;  // per locus
};

// The label best.tsv writes in mother_family and father_family: "M3" for unsampled mother 3, "F3"
// for unsampled father 3; a letter first, so that it never reads as a parent's number.
std::string familyLabel(Sex sex, int label);

// The file beside `bestFile`, in its directory.
std::filesystem::path unsampledPath(const std::filesystem::path& bestFile);

// The whole table for `loci` loci.
std::string unsampledTable(const std::vector<UnsampledParent>& parents, std::size_t loci);
