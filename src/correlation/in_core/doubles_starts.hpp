// The doubles a lowest-roots check starts from beside its CIS roots: a
// state led by doubles has little weight on the low CIS roots, and the
// roots that do lead to it may lie far past the check's levels of them
// (C2's 1Delta_g pair of pi^2 -> 3sigma_g^2, reached from CIS roots 12 to
// 16 alone). The doubles of low diagonal that the states found hardly
// hold start it directly, up to the guard's retry bound (guard_retry_bound
// of the states, each by the diagonal of its configuration of largest
// weight). The non-symmetric CCSDSD states take them, by pair energy
// (pair_energies), into one joint subspace with the states found
// (joint_states).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/in_core/state_diis.hpp"

namespace qv {

// The doubles start configurations: of the n positions with diagonal d
// (positions not to take: d infinite), those below `bound` whose weight
// held(p) in the states found is below kGuardHeld, in whole degenerate
// levels of d (kGuardDegenerate), ascending in d or, given `rank`, by the
// lowest rank of each level (ties: the first level, the first position),
// at most `levels` levels of them.
std::vector<int64_t> doubles_starts(const double* d, int64_t n, double bound, int levels,
                                    const std::function<double(int64_t)>& held, const double* rank = nullptr);

// The blocks of doubles of a state vector the unit starts are taken over:
// the first element `at`, its occupied and virtual counts (a + nv (b + nv
// (i + no j))); a same-spin block holds each pair a < b, i < j in four
// signed elements, another block each of its no nv elements once (the
// opposite-spin pairs as no = 1, nv = their count). A `swap` block holds
// closed-shell doubles (not same), t(a,b,i,j) = t(b,a,j,i): each unit start
// sets both, a singlet of the pair (a,i), (b,j) taken once.
struct DoublesBlock {
  int64_t at, no, nv;
  bool same;
  bool swap = false;
};

// The diagonal D (L doubles) for the corrections of the joint check: over
// a same-spin block of `blocks` infinite where a = b or i = j, so that the
// corrections -r / (D - E) stay off those elements, which no pair holds:
// corrections there let formaldehyde's U_CCSDSD check reach roots at
// -0.739 and -0.293 that lie on them alone, no roots of the word's matrix.
std::vector<double> pair_diagonal(const std::vector<DoublesBlock>& blocks, const double* D, int64_t L);

// The integrals of one doubles block (a, i of the first spaces, b, j of
// the second) its pair energies are made of: the Fock diagonals' blocks, the
// ladder blocks Roooo (no1, no2, no1, no2) and Rvvvv (nv1, nv2, nv1, nv2),
// and the ring blocks Rvovo (v, o, v, o of their spaces) of the pairs (a,
// i), (b, j), (a, j) and (b, i): a same-spin block passes one Rvovo four
// times, the alpha-beta block its aa, bb, ab and ba blocks.
struct PairIntegrals {
  const double *Foo1, *Foo2, *Fvv1, *Fvv2, *Roooo, *Rvvvv, *Rai, *Rbj, *Raj, *Rbi;
  int64_t no1, no2, nv1, nv2;
};

// The pair energies of a doubles block, an Epstein-Nesbet diagonal: the
// diagonal of the doubles-doubles block of H (the sci_H2T2 and uci_H2T2
// terms at unit doubles), d[a + nv1 (b + nv2 (i + no1 j))] = f_aa + f_bb -
// f_ii - f_jj + Rvvvv(a,b,a,b) + Roooo(i,j,i,j) - Rai(a,i,a,i) -
// Rbj(b,j,b,j) - Raj(a,j,a,j) - Rbi(b,i,b,i). A double of two electrons
// in one pair of orbitals lies far below its orbital-energy difference:
// triplet methylene's 0.41500 (S_CCSDSD) comes from a double ranked past
// the check's levels by orbital energies.
void pair_energies(const PairIntegrals& p, double* d);

// The unit doubles starts of the non-symmetric state words' check (L
// doubles a vector, its orbital-energy diagonal D, the pair energies
// `rank` over its doubles): doubles_starts over the blocks, whole levels
// of D by their lowest pair energy, below the guard's retry bound of the
// states found (each led by the element of largest magnitude in its
// singles, the first n1, or its doubles, whichever weigh more), at most
// `levels` levels; each to a norm of 1 by `product`. A level of D holds
// every spin case of its pairs, the components of a multiplet, which pair
// energies alone part: C2's fivefold -0.03099 (S_CCSDSD, 29 states) lost
// one component with levels of pair energy.
std::vector<std::vector<double>> unit_doubles(const std::vector<DoublesBlock>& blocks, const double* D,
                                              const double* rank, int64_t L, int64_t n1,
                                              const std::vector<FoundState>& found, int levels,
                                              const std::function<double(const double*, const double*)>& product);

// The states below those found that one joint subspace reaches: the
// lowest roots + max(kGuardMargin, roots / 2) of lowest_subspace from the
// states found and the `doubles` starts together (`passes`, `loose`), as
// many more as that margin while a start of pair energy (by `rank`, as
// unit_doubles took it) below the roots-th state found and
// kGuardBelow is not held by them; each vector of them that is not a state
// already found (overlap 1/2 and more by s.product) followed to
// s.converged by state_subspace with the states found and added held;
// unconverged ones left out. x, g: rooms of s.L doubles; `now` makes a
// FoundState of x. A state led by doubles may hold little of any one
// start: the joint space reaches it where one follow per start does not.
// Its Ritz values need not be its lowest roots: triplet methylene's 0.41500
// (S_CCSDSD, 16 states), 0.67 of one start, lay in a Ritz vector past the
// lowest 22 (its Ritz values 0.41227, then 0.41955), which a count of
// roots alone never corrected. With `split`, a Ritz vector that overlaps a
// state held is followed too while a quarter or more of its weight lies off
// their span: at the loose residual the Ritz vectors of two states nearly
// degenerate are mixes of both, each overlapping the one found (triplet
// HCl at 2.30 A, U_CCSDSD: the 0.50990 of doubles alone, 4.5e-5 below the
// 0.50994 of singles alone, was skipped for 3 and 5 states).
std::vector<FoundState> joint_states(const StateDiis& s, const std::vector<FoundState>& found,
                                     const std::vector<std::vector<double>>& doubles, const double* rank,
                                     int roots, int passes, double loose, double* x, double* g,
                                     const std::function<FoundState(double)>& now, bool split = false);

}  // namespace qv
