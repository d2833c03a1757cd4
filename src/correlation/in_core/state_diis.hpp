// One state by a direct iteration with DIIS, as the ionised and excited
// state drivers of CCSDSD and CCSDSD(I) take it over every spin case: per
// pass g = sigma of x, E = <c|g>/<c|c> over the vector c the sigma returns
// (x itself, its copy or its dressed form), r = g - E c in g, the line
// " iter=..: E=.., g=.." with the norm of r, then a DIIS step over the ring
// and x corrected by r (the ring restarted from x every 16 passes after
// 64). What a spin case supplies: the sizes, its kernels
// (sigma, correction), its weighted inner product, its pass limit,
// threshold and the label of the weights. The CC2 excitation energy takes
// the same iteration with a line of its own and no weights printed.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/in_core/diis_ring.hpp"

namespace qv {

// The drivers build it in the order of its fields.
struct StateDiis {
  const char* driver = "";  // named by the not-converged and not-finite lines
  int64_t L = 0;            // doubles of x, g and the vector sigma returns
  int passes = 32;
  double converged = 1e-6;  // on the norm of r
  const char* label = "";   // printed before the DIIS weights (null: no weights printed)
  bool overlap = false;     // the DIIS overlap matrix printed before the weights
  std::function<double(const double*, const double*)> product;
  // g = H on x; returns the vector the quotient is taken over.
  std::function<const double*(const double* x, double* g)> sigma;
  // x corrected by r after the DIIS step (x += r / D, and any normalisation).
  std::function<void(double* x, const double* r)> correct;
  const char* line = nullptr;  // the line of E and the norm of r (null: " iter=..: E=.., g=..")
  bool quiet = false;          // no lines, and at the pass limit NaN returned rather than the stop
  // Not null: at the pass limit the last E is returned and the norm of its
  // r left here (zero when converged), rather than the stop.
  double* open = nullptr;
  // Not null: the diagonal of H (L doubles) over which state_settled's
  // subspace iteration corrects, where the DIIS steps do not settle.
  const double* diagonal = nullptr;
  // Set where the vector c the sigma returns is not x but a linear map of it
  // (the excited states' x2 + T1^x1): x of c, so that the subspace
  // iterates over the c (H c means the sigma of the x of c).
  std::function<void(const double* c, double* x)> unmap = nullptr;
  // Set where elements of x stand for no configuration (the same-spin
  // doubles' a = b or i = j, and each pair's four signed elements): the
  // subspace iterations take each correction onto the configurations'
  // space, or rounding there grows into roots of the redundant elements
  // alone (N2+'s -0.44294 at 1.60 A, 0.19 below its lowest root).
  std::function<void(double* x)> physical = nullptr;
};

// The start of the one-state drivers: the roots of H (packed, n of them) by
// Jacobi into the vectors V and energies e, " E1:" and the first `shown`
// energies printed, and with `vectors` " T1:" and those vectors.
void state_guess(double* H, double* V, double* e, int n, int shown, bool vectors);

// Iterates x (in place; g the residual's room, L doubles) until the norm of
// r is at most s.converged, returning E; at the pass limit it stops with
// the driver's not-converged line (or as s.quiet and s.open say). The ring keeps its vectors from call to
// call: the caller sets it up (or resets n and slot) for a new state.
double state_diis(const StateDiis& s, DiisRing& ring, double* x, double* g);

// A state found: its energy, the norms of its singles and doubles, its vector.
struct FoundState {
  double E, t1, t2;
  std::vector<double> x;
};

// Whether x is one of `states` (records with the vector x) again: its
// overlap with one of them, by product, at least half the product of their
// norms. The test the state drivers of this folder take a state found twice by.
template <class Product, class State>
bool seen_state(const Product& product, const double* x, const std::vector<State>& states) {
  const double xx = product(x, x);
  for (const State& f : states)
    if (std::abs(product(x, f.x.data())) >= 0.5 * std::sqrt(xx * product(f.x.data(), f.x.data()))) return true;
  return false;
}

// The check that no lower state was missed: each state follows its start
// root (of the n ascending e), and correlation need not keep their order.
// The next start roots (guard_check_count: whole degenerate levels past the
// `asked`) are followed quietly by `follow` (start root j to
// its energy, NaN unconverged, its vector in X); one converged below the
// highest asked by more than tol, and not a state already found (overlap
// 1/2 and more, by `product`), proves the asked were not the lowest. True
// when the states are to be printed again: found then holds the lowest
// `asked` in energy order (also when only their order was off), after a
// line naming the start roots (`what`). `now` makes a FoundState of X. An
// asked state that two start roots led to counts once, and the next roots
// fill its place (past the guard's count if need be); with too few distinct
// states the run stops with the driver's not-converged line. A start root
// that leads to a state already found is followed once more from the part
// of its start vector that the found states' first blocks leave (`follow`
// with them: start_off), which reaches a state its degenerate partners
// hid (over spin orbitals a singlet among a triplet's components). With
// `follow_held` (start root j as it is, the states given held in the space;
// NaN unconverged), the start root of a state whose singles are less than
// half its norm is followed once more that way: the state of mostly doubles
// leaves its root's singles to another state it hid. With `joint` (the
// states found to new converged states, their vectors from the driver's
// doubles starts, the count of those starts left in its int), the states
// it gives are taken as the roots past the asked are: a state led by
// doubles may come from no CIS root of the margin at all.
// The first n1 doubles of x (a start vector) made orthogonal to those of
// the states `off` and normalised; false when less than 1/100 is left.
bool start_off(double* x, int64_t n1, const std::vector<FoundState>& off);

// state_diis from a start vector: x the n1 doubles of v and zeros to s.L,
// with `off` made orthogonal to those states first (NaN when start_off
// leaves too little), over a fresh copy of the empty `ring`.
double state_from(const StateDiis& s, DiisRing ring, double* x, double* g, const double* v, int64_t n1,
                  const std::vector<FoundState>* off);

// With a finite `e0` (the states' E less e0 comparable to the start roots'
// e), the start roots past the guard's count are followed too while their
// e lies below the highest asked state's E - e0 plus kGuardBeyond times the
// most a state lies below its own start root's e: over an unstable
// reference correlation moves states by more than the guard's levels (N2+
// at 1.80 A, whose 0.05307 comes from a start root past the 7-state check).
bool lower_states(const char* driver, const double* e, int n, int asked, double tol, const char* what,
                  const std::function<double(const double*, const double*)>& product,
                  const std::function<double(int, const std::vector<FoundState>*)>& follow, const double* X,
                  const std::function<FoundState(double)>& now, std::vector<FoundState>& found,
                  const std::function<double(int, const std::vector<FoundState>&)>& follow_held = {},
                  const std::function<std::vector<FoundState>(const std::vector<FoundState>&, int*)>& joint = {},
                  double e0 = NAN);

// The pairs (a < b) of the vectors x whose first n1 doubles meet at a
// cosine of more than kParallel in magnitude: two states of nearly one
// direction in singles, which leave another direction of their start
// roots' plane to a state no root leads to.
std::vector<std::array<int, 2>> parallel_pairs(const std::vector<const double*>& x, int64_t n1);

// The state of start root k - 1 (of the n ascending e; energy E, its vector
// the L doubles of X) need not be the k-th lowest, as correlation need not
// keep the start roots' order: the start roots of whole degenerate levels
// past k's (guard_check_count, as lower_states) are followed quietly by
// `follow` (start root j to its energy, NaN unconverged, its vector in X),
// and the k-th lowest of the distinct states (overlap below 1/2 with each
// found before, by `product`) is the state when its energy is more than
// tol from E (so a degenerate partner's state is the same state). X then
// holds that state's vector, or else the vector it held on entry. With
// `follow_off`, a start root that leads to a state already found is
// followed once more from the part of its start vector those states leave
// (start root j, the states to be orthogonal to; NaN unconverged or too
// little left), as in lower_states: two mixed start roots may lead to one
// state and hide the next.
struct KthState {
  int root;                     // the k-th lowest state's start root (k - 1: the state stands)
  int wide;                     // the start roots looked at
  std::vector<FoundState> off;  // the states its start vector is made orthogonal to (none: as it is)
  std::vector<FoundState> states;  // the distinct states followed, in energy order (t1, t2 not set)
};
KthState kth_state(const double* e, int64_t n, int k, double E, double* X, int64_t L, double tol,
                   const std::function<double(const double*, const double*)>& product,
                   const std::function<double(int)>& follow,
                   const std::function<double(int, const std::vector<FoundState>&)>& follow_off = {});

}  // namespace qv
