// Idempotency residual of the a1 density: per atom block i the packed lower
// triangle of R_i = (D^2 - D)_ii = sum_{j != i} D_ij D_ji + D_ii^2 - D_ii
// with its diagonal halved, blocks one after another (m = sum n_i (n_i + 1)
// / 2 = angles + values doubles). flag 1: blocks in the atom basis of F;
// flag 0: in the frame of the blocks, c_i^T R_i c_i. Targets q per block, or
// (Q forms) one total N with a common multiplier. Parameters x: the block
// angles (layout of qm_t_carot), then the values a.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_ADDa1(double* r, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                int L, int flag);
void qm_t_ADDa1Q(double* r, const double* c, const double* a, const double* F, const int32_t* offsets, int L, double N,
                 int flag);
// Change of r along a raw direction (dc in the layout of c, da), targets fixed.
void qm_t_ADXa1(double* dr, const double* c, const double* a, const double* dc, const double* da, const double* F,
                const double* q, const int32_t* offsets, int L, int flag);
// The same along angles dtheta (dc = c K(dtheta)).
void qm_t_ADXa1o(double* dr, const double* c, const double* a, const double* dtheta, const double* da, const double* F,
                 const double* q, const int32_t* offsets, int L, int flag);
void qm_t_ADXa1Q(double* dr, const double* c, const double* a, const double* dc, const double* da, const double* F,
                 double N, const int32_t* offsets, int L, int flag);
void qm_t_ADXa1Qo(double* dr, const double* c, const double* a, const double* dtheta, const double* da, const double* F,
                  double N, const int32_t* offsets, int L, int flag);
// X = the m x m Jacobian dr/dx of the frame form, column k for parameter k.
void qm_t_ADXa1n(double* X, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                 int L);

// The same for the one-total form (frame form): the columns at a fixed
// common multiplier plus dr/dmu times the multiplier's change.
void qm_t_ADXa1Qn(double* X, const double* c, const double* a, const double* F, const int32_t* offsets, int L,
                  double N);

}  // namespace qv
