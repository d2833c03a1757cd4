// One state of a non-symmetric H by a subspace iteration that follows the
// root of its start vector: the closed-shell CCSDSD(I) state from a hole,
// where the DIIS steps of state_diis over x += r / D drift among the 2h1p
// satellites of an inner-valence hole.
#pragma once

#include "correlation/in_core/state_diis.hpp"

namespace qv {

// From the start x (in place; g the room of H on a vector, s.L doubles):
// the subspace V, orthonormal by s.product, W = H V (s.sigma, its return
// ignored), G = V^T W; each pass the right eigenvector y of G whose V y
// overlaps most with the start, x = V y of unit norm, r = W y - E x and
// the correction -r / (D - E) over the diagonal D (L doubles), made
// orthogonal to V. The line " iter=..: E=.., g=.." per pass unless s.quiet;
// s.correct and the DIIS fields are not used. Returns E at |r| <= s.converged,
// x its vector, r in g, weight[0] the start's weight in x (<x|start>^2
// over both norms) and weight[1] the largest in another root of the last
// G; at s.passes it stops with the driver's not-converged line, or quietly
// returns NaN, or with s.open returns the last E and leaves its |r| there
// (zero when converged).
// With `held`, those states (converged vectors) stay in V from the first
// pass and through every restart, deflated: the root followed is among the
// roots of the rest of V, a new state.
double state_subspace(const StateDiis& s, double* x, double* g, const double* D, double weight[2],
                      const std::vector<FoundState>* held = nullptr);

// One state from a start vector (state_from: v's n1 doubles, made
// orthogonal to `off` when given) by the DIIS steps; where they do not
// converge within s.passes, or (with `off`) lead to one of those states
// again, and s.diagonal is set, by state_subspace from the same start with
// `held` in its space. Unconverged: NaN when s.quiet, else the driver's
// stop. Judged on the whole DIIS run, not by residual_stalls: a fall onto
// a state of `off` shows only in the vector the run ends with.
double state_settled(const StateDiis& s, const DiisRing& ring, double* x, double* g, const double* v, int64_t n1,
                     const std::vector<FoundState>* off, const std::vector<FoundState>& held);

// The lowest `roots` roots of the same non-symmetric H by one subspace
// iteration from all the starts (x form, each a vector of s.L doubles)
// together: each pass the eigenvalues of G by their real parts, the
// lowest `roots` of them (a complex pair whole) in levels (kLevelSpread
// apart), each level's invariant space of G by inverse iteration, its
// residuals over the vectors c the sigma returns and their shifted
// corrections -r / (D - E) over s.diagonal; until every residual is at most
// `loose` or `passes` are done (quietly, no stop). Past the lowest
// `roots`, the next levels join them (at most `more` roots) while a start
// of `hold` (indices into starts) has less than kGuardHeld of its weight
// in the space of their vectors. The vectors (x form, unit norm) of those
// roots are returned, each with the diagonal element of its level's block
// as its energy: starts for the one-state iteration (state_subspace), not
// states.
std::vector<FoundState> lowest_subspace(const StateDiis& s, const std::vector<std::vector<double>>& starts, int roots,
                                        int passes, double loose, const std::vector<int>& hold = {}, int more = 0);

}  // namespace qv
