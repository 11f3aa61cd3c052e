#pragma once

// Families of the unsampled: among the offspring whose mother (father) is explained as not
// sampled, which share one unsampled mother (father), and that parent's genotype rebuilt from its
// offspring; then each offspring with a named parent weighs that parent against the rebuilt ones.
//
// Symbols, per side (the mothers' here; the fathers' the same with the sexes swapped) and locus k,
// with the model's P(o | t), p(t) and e(o) (stats/parentageModel.h):
//   S          the offspring whose mother is "not sampled", each with its father F_i as explained
//              (a sampled father's e_F, else the population's e(o) = u(o))
//   h_i(t)     the chance of offspring i's typed genotype (o1, o2) given its mother passed on the
//              true allele t:  h_i(t) = P(o1 | t) e_F(o2) + [o1 != o2] P(o2 | t) e_F(o1)
//   H_i        sum_t p(t) h_i(t): the same for a mother drawn from the population, and
//              g_i(t) = h_i(t) / H_i (an untyped offspring locus: g_i = 1)
//   G          an unordered true genotype (t1, t2) of the unsampled mother, w(G) its Hardy-Weinberg
//              frequency (p(t1)^2, or 2 p(t1) p(t2))
// A family C of S shares one unsampled mother of unknown genotype; against every member having a
// mother of its own from the population, its likelihood ratio is (Wang 2004, Genetics 166; Jones
// and Wang 2010, Mol Ecol Resour 10, whose full-pedigree likelihood this is with the fathers as
// explained and the mothers' genotypes summed out)
//   R(C) = prod_k sum_G w(G) prod_{i in C} [g_i(t1) + g_i(t2)] / 2,
// 1 for a lone offspring, and for a pair at a locus (1 + sum_t p(t) g_i(t) g_j(t)) / 2. The
// family's mother has genotype G with posterior P(G | C) = w(G) prod_{i in C} [g_i(t1) +
// g_i(t2)] / 2 / R_k(C) and passes on t with chance q_C(t) = sum_G P(G | C) ([t1 = t] + [t2 = t]) /
// 2; an offspring i more joins it by the exact R(C + i) / R(C) = prod_k sum_t q_C(t) g_i(t).
//
// The partition's prior is Ewens's with alpha the number of unsampled mothers expected,
// u_m / (1 - u_m) times the candidate mothers: joining families of a and b offspring multiplies it
// by (a + b - 1)! / ((a - 1)! (b - 1)! alpha). The search is deterministic, in three steps:
//   greedy joins: every offspring's likeliest partners by the pair ratio seed the candidate
//   joins; the join of highest log posterior gain ln R(A u B) - ln R(A) - ln R(B) + ln prior is
//   made while one gains at least -2 (a family of half sibs gains little from its first pair);
//   sweeps: each offspring in turn goes where its conditional posterior (Ewens's as a Chinese
//   restaurant) is highest: its own family C without it, ln(|C| - 1) - ln alpha + sum_k ln
//   sum_t q_{C\i}(t) g_i(t); a partner's family D, ln |D| - ln alpha + sum_k ln sum_t q_D(t)
//   g_i(t); a lone partner, the pair ratio - ln alpha; or alone, 0; a family only where it gains
//   at least FAMILY_MARGIN; until nothing moves;
//   both sides at once: where an offspring's other parent is not named, its g_i takes that
//   parent from the other side's family without it (e_F(o) = sum_t q_{F\i}(t) P(o | t)), so that
//   alleles shared through a father are not read as a mother's; the sides are swept in turn
//   until neither changes, so that full sibs of two unsampled parents come out as one family on
//   each side, half sibs on one side only.
// A family of two or more is a rebuilt "dummy" parent (Huisman 2017, Mol Ecol Resour 17): per
// locus its likeliest genotype by P(G | C) and that probability, "unknown" where no member is
// typed.
//
// The joint pass weighs each row on both sides at once. A side's options: its named parent M,
// with e_M(o) the model's and ln pi = ln((1 - u_m) / n_m); an unsampled mother of its own, e =
// u(o), ln pi = ln u_m + ln(alpha / (|S| + alpha)); its own family C without it, e(o) = sum_t
// q_{C\i}(t) P(o | t), ln pi = ln u_m + ln((|C| - 1) / (|S| + alpha)); for a row in none, the
// JOINT_FITS rebuilt mothers D it fits best, e(o) = sum_t q_D(t) P(o | t), ln pi = ln u_m + ln(|D|
// / (|S| + alpha)), less FAMILY_MARGIN for a row alone on that side. Every pair of a mother's
// option and a father's is scored by ln pi_M + ln pi_F + sum_k ln[e_M(o1) e_F(o2) + [o1 != o2]
// e_M(o2) e_F(o1)], and a pair that puts the row with a rebuilt parent is taken where it beats the
// row as it stands: so a sampled sib of a missing father stops taking his offspring, and an
// offspring whose wrongly named father hid its mother's alleles joins her family once he gives way.
// Then the search runs again from these families with the rows as changed, and the joint pass once
// more. Null alleles are left out of the families' terms: a null shows as a homozygote, as a
// misread would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bestTable.h"
#include "formats/trio.h"
#include "formats/unsampledTable.h"
#include "stats/parentageModel.h"

struct Cohort;

// Joins gain at least this much log posterior; above 0, to keep "same unsampled parent" precise
// (at 2, the fathers' pairwise precision fell to 0.977 on the benchmark of a fifth unsampled).
inline constexpr double FAMILY_MARGIN = 3.0;

struct Families {
  std::vector<UnsampledParent> parents;  // the mothers, then the fathers
  // Per row of the assignments: the label of the row's unsampled mother (father), 0 for none.
  std::vector<int> motherFamily;
  std::vector<int> fatherFamily;
  std::size_t reassigned = 0;  // rows whose named parent gave way to a rebuilt one
};

struct FamilyOptions {
  bool joint = true;  // the joint pass; false: sibships and rebuilt parents alone
};

// The families of every row of `rows` (the whole cohort's explanations, in offspring order),
// which the joint pass may change: a named parent set to 0 with its posterior. Split over
// `threads` without changing the result.
Families inferFamilies(const Cohort& cohort, const ParentageModel& model,
                       std::vector<BestRow>& rows, const FamilyOptions& options, unsigned threads);

// ln R(C) of a family at one locus, by the members' g_i over the locus's alleles: the sum over
// every genotype. What the search keeps in its families' tables, exposed to be checked.
double familyLocusLogRatio(const std::vector<std::vector<double>>& memberShares,
                           const std::vector<double>& frequencies);
