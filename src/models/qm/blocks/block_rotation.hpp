// Rotation of a dense four-index local-frame block (first index fastest,
// w_q = 2 l_q + 1) into the molecular frame, with the derivative terms of
// the rotation. R_q points at the rotation data of index q from rotCll: R,
// then n first-derivative matrices, then n (n + 1) / 2 second-derivative
// matrices (xx, xy, yy, xz, yz, zz), each (2l + 1)^2 row by row.
#pragma once

namespace qv {

// B := (R1 x R2 x R3 x R4) B.
void qm_vcccc(double* B, const double* R1, const double* R2, const double* R3, const double* R4, int l1, int l2,
              int l3, int l4);
// With n >= 1 also the n blocks D1_k = sum over q of the rotation with R_q
// replaced by its derivative k (from the unrotated B).
void qm_vccccx(double* B, double* D1, const double* R1, const double* R2, const double* R3, const double* R4, int l1,
               int l2, int l3, int l4, int n);
// And the n (n + 1) / 2 second-derivative blocks D2_kk' (product rule over
// the four indices).
void qm_vccccxx(double* B, double* D1, double* D2, const double* R1, const double* R2, const double* R3,
                const double* R4, int l1, int l2, int l3, int l4, int n);

}  // namespace qv
