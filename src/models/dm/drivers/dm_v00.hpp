// The screened charge-charge interaction of the DM model: the pair function
// v(r; c) = (1 - e^(-cr))/r - (c/2) e^(-cr) (a point charge with a Slater
// density of exponent c/2; c/2 at r = 0, 1/r far away) with c the harmonic
// mean 2 c_i c_j / (c_i + c_j) of the elements' ua a, times 1 (flag != 0)
// or wv[0] (flag 0). R in bohr, atom-major.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// V (packed n x n, diagonal 0) written.
void dm_V00(double* V, const double* R, const int32_t* el, const DmData* b, int n, int flag);
// Adds the gradient of B = sum_{i>j} f_ij V_ij, f = q_i q_j (qd null) or
// q_j qd_i + q_i qd_j.
void dm_V00x(double* G, const double* q, const double* qd, const double* R, const int32_t* el, const DmData* b, int n,
             int flag);
// Adds the Hessian of B to H and the charge derivatives of its gradient to
// M1 (3n x n; with qd: with respect to qd) and M2 (with respect to q, qd given).
void dm_V00xx(double* H, double* M1, double* M2, const double* q, const double* qd, const double* R, const int32_t* el,
              const DmData* b, int n, int flag);

}  // namespace qv
