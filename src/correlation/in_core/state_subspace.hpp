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
// returns NaN.
double state_subspace(const StateDiis& s, double* x, double* g, const double* D, double weight[2]);

}  // namespace qv
