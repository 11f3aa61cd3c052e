#pragma once

// Readers of the two reports parentage writes, Fam.out and Parent.out, into plain records.
// Each throws InputError ("FILE:LINE: what") on the first line that is not as the writers make
// it, or at the last line when the report does not end with a line feed (it was cut short);
// `fileName` only names the file in that message.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/trio.h"

// One line of Fam.out: a compatible trio.
struct FamilyTrio : Trio {
  bool missing = false;  // the report's '*': one of the three has a missing allele
  std::size_t line = 0;  // where it stands in the report, from 1
};

struct FamilyReport {
  std::optional<int> radius;  // absent when no offspring has a trio
  std::vector<FamilyTrio> trios;  // in report order
};

FamilyReport parseFamilyReport(std::string_view text, const std::string& fileName);
FamilyReport readFamilyReport(const std::filesystem::path& path);

// How a candidate met the offspring's sphere, as the report tags it.
enum class MatchTag { insideTotal, halfTotal, halfNonTotal };

std::string_view sexName(Sex sex);          // "mother", "father"
std::string_view tagText(MatchTag tag);     // "I-TOTAL MATCH", ...
std::string_view sphereName(MatchTag tag);  // "inside", "half"

// One candidate parent of one offspring in Parent.out.
struct Candidate {
  int offspring = 0;
  Sex sex = Sex::mother;
  int id = 0;
  MatchTag tag = MatchTag::insideTotal;
  std::size_t line = 0;
};

struct ParentReport {
  std::optional<int> radius;
  // Per offspring in report order: its mothers in report order, then its fathers in report order.
  std::vector<Candidate> candidates;
};

ParentReport parseParentReport(std::string_view text, const std::string& fileName);
ParentReport readParentReport(const std::filesystem::path& path);
