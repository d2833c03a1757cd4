// The task DIMER (Dimer in dynamics.hpp) and its set-up: the frames of the
// two fragments and the start state of fragment 2. Lengths in bohr.
#pragma once

namespace qv {

// Fragment 1 (the first N1 atoms of X) to its principal frame (a linear one
// turned so that fragment 2 lies in its xz half-plane), X moved into that
// frame; P the local coordinates of both fragments, S the state of fragment
// 2 (centroid, quaternion or axis), r1, r2 the radii, a, b the kinds.
void dimer_axes(double* P, double* X, double* S, double* r1, double* r2, int* a, int* b, int N1, int N2);

}  // namespace qv
