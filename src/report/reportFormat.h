#pragma once

// The words of parentage's three reports, written once: the program's writers and the
// companion's readers (formats/reports) both spell the reports from here.

#include <string_view>

inline constexpr std::string_view PARENT_REPORT = "Parent.out";
inline constexpr std::string_view FAMILY_REPORT = "Fam.out";
inline constexpr std::string_view GENOTYPE_REPORT = "Famgenotypes.out";

// Under the column headers of Parent.out and Fam.out, and after every offspring of Parent.out.
inline constexpr std::string_view RULE_LINE =
    "-----------------------------------------------------------------";
// Every field of a row ends with this separator.
inline constexpr std::string_view FIELD_GAP = "\t\t";

// Parent.out: "Radius = <r>" (when there is an offspring), an empty line, the columns, the rule;
// then per offspring with candidates its number, rows "\t\t<mother>\t\t<father>" of
// "<id>(<tag>)" entries, fathers left over after FATHERS_ONLY, and the rule.
inline constexpr std::string_view RADIUS_LINE = "Radius = ";
inline constexpr std::string_view PARENT_COLUMNS = "SONS\t\tMOTHERS\t\t\t\tFATHERS\t";
inline constexpr std::string_view FATHERS_ONLY = "\t\t\t\t\t\t\t";
// A candidate's tag, by how it met the offspring's sphere: inside, or half inside with every
// locus matched in total or not.
inline constexpr std::string_view INSIDE_TOTAL_TAG = "I-TOTAL MATCH";
inline constexpr std::string_view HALF_TOTAL_TAG = "S-TOTAL MATCH";
inline constexpr std::string_view HALF_NON_TOTAL_TAG = "NON-TOTAL MATCH";

// Fam.out: "<n> sons with assigned family (R =<r>):", or FAMILY_NONE when no offspring has a
// trio; an empty line, the columns, the rule; then rows "<offspring>[*]\t\t<mother>\t\t<father>",
// the offspring's number on its first trio only, '*' where one of the three misses an allele.
inline constexpr std::string_view FAMILY_COUNT = " sons with assigned family (R =";
inline constexpr std::string_view FAMILY_COUNT_END = "):";
inline constexpr std::string_view FAMILY_NONE = "0 No sons with assigned family!";
inline constexpr std::string_view FAMILY_COLUMNS = "SON\t\tMOTHER\tFATHER";
inline constexpr char MISSING_MARK = '*';

// Famgenotypes.out: per offspring "OFFSPRING <id>" and its alleles, a line of underscores, then
// per trio the mother's and the father's line of alleles.
inline constexpr std::string_view OFFSPRING_LINE = "OFFSPRING ";
inline constexpr std::string_view MOTHER_LINE = "Mother ";
inline constexpr std::string_view FATHER_LINE = "Father ";
