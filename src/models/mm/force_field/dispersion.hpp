// Dispersion E6 = -sum_{i<j} c6_i c6_j (q_i - cq_i)(q_j - cq_j) F_ij / r^6, F
// the Tang-Toennies damping inside the pair cut-off, excluded bonds left out.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Serial form: S (packed, S_ij = -c6_i c6_j F/r^6, 0 on the diagonal and for
// excluded bonds; set when given); g, H of w^T S w / 2 at fixed w (w_i = q_i -
// cq_i); D (3N x N) += d(S w)/dx.
void mm_V6b(double* S, double* g, double* H, double* D, const double* w, const MmSystem& s);
// *c = -sum c6_i w_i.
void mm_c6(double* c, const double* w, const int32_t* atom_type, const MmData* block, int N);
// Distributed, w_i = c6_i (q_i - cq_i): what damping and exclusions change
// for this process's rows (W += dE6/dw, g += the gradient).
void mm_V61(double* W, double* g, const double* w, const MmSystem& s);
// Distributed: the bare -w_i w_j / r^6 of all pairs of this process's rows.
void mm_V62(double* W, double* g, const double* w, const double* x, int N);

}  // namespace qv
