// The weighted response iteration of the a1 model: a shift A of F moved by
// line steps along G = w0 ({Q, D} - Q) - A, Q = D^2 - D of the density
// solved at F + A, the step from the first-order change of G along that
// direction.
#pragma once

#include <cstdint>

namespace qv {

// Exactly iterations passes on every process (the master's arrays); q per-
// atom targets or null for one total N; mode for the solver and the density
// change. D ends as the density of the last pass (before its step on A).
// An inner solve that stops short is reported in one line and the pass goes
// on; a pass whose change of G vanishes leaves A as it is.
void qm_t_DDa1w_opt(double* D, double* A, const double* F, const double* q, double* c, double* a, double N, double w0,
                    double thr, const int32_t* offsets, int L, int mode, int iterations);

}  // namespace qv
