// The doubles a lowest-roots check starts from beside its CIS roots: a
// state led by doubles has little weight on the low CIS roots, and the
// roots that do lead to it may lie far past the check's levels of them
// (C2's 1Delta_g pair of pi^2 -> 3sigma_g^2, reached from CIS roots 12 to
// 16 alone). The doubles of low orbital-energy diagonal that the states
// found hardly hold start it directly, up to the guard's retry bound
// (guard_retry_bound of the states, each by the orbital-energy diagonal of
// its configuration of largest weight). The non-symmetric CCSDSD states
// take them into one joint subspace with the states found (joint_states).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/in_core/state_diis.hpp"

namespace qv {

// The doubles start configurations: of the n positions with orbital-energy
// diagonal d (positions not to take: d infinite), those below `bound` whose
// weight held(p) in the states found is below kGuardHeld, ascending in d
// (ties: the first position), in whole degenerate levels (kGuardDegenerate),
// at most `levels` levels of them.
std::vector<int64_t> doubles_starts(const double* d, int64_t n, double bound, int levels,
                                    const std::function<double(int64_t)>& held);

// The blocks of doubles of a state vector the unit starts are taken over:
// the first element `at`, its occupied and virtual counts (a + nv (b + nv
// (i + no j))); a same-spin block holds each pair a < b, i < j in four
// signed elements, another block each of its no nv elements once (the
// opposite-spin pairs as no = 1, nv = their count).
struct DoublesBlock {
  int64_t at, no, nv;
  bool same;
};

// The diagonal D (L doubles) for the corrections of the joint check: over
// a same-spin block of `blocks` infinite where a = b or i = j, so that the
// corrections -r / (D - E) stay off those elements, which no pair holds:
// corrections there let formaldehyde's U_CCSDSD check reach roots at
// -0.739 and -0.293 that lie on them alone, no roots of the word's matrix.
std::vector<double> pair_diagonal(const std::vector<DoublesBlock>& blocks, const double* D, int64_t L);

// The unit doubles starts of the non-symmetric state words' check (L
// doubles a vector, its orbital-energy diagonal D): doubles_starts over the
// blocks, below the guard's retry bound of the states found (each led by
// the element of largest magnitude in its singles, the first n1, or its
// doubles, whichever weigh more), at most `levels` levels; each to a norm
// of 1 by `product`.
std::vector<std::vector<double>> unit_doubles(const std::vector<DoublesBlock>& blocks, const double* D, int64_t L,
                                              int64_t n1, const std::vector<FoundState>& found, int levels,
                                              const std::function<double(const double*, const double*)>& product);

// The states below those found that one joint subspace reaches: the
// lowest `roots` of lowest_subspace from the states found and the
// `doubles` starts together (`passes`, `loose`), each vector of them that
// is not a state already found (overlap 1/2 and more by s.product) followed
// to s.converged by state_subspace with the states found and added held;
// unconverged ones left out. x, g: rooms of s.L doubles; `now` makes a
// FoundState of x. A state led by doubles may hold little of any one
// start: the joint space reaches it where one follow per start does not.
std::vector<FoundState> joint_states(const StateDiis& s, const std::vector<FoundState>& found,
                                     const std::vector<std::vector<double>>& doubles, int roots, int passes,
                                     double loose, double* x, double* g, const std::function<FoundState(double)>& now);

}  // namespace qv
