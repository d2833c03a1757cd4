// The block part of the DDb1 variables: one block Y_a per atom (a
// DmBlockVector y after the pair part) adds the one-centre correction C =
// Y'^2 - 2 Y' + I to the DDb1 blocks, and carries the energy E00 (an
// s-occupation term wA and a trace penalty wB). q: the core charge per
// atom. Flag bits: 1 the identity in C, 2 the -2 Y' in C, 8 trace fixing
// (Y' = Y + ((q - tr Y)/4) I; a one-orbital atom uses q), 16 the purified
// block 1.5 Y'^2 - 0.5 Y'^3 in the s-occupation term (only with 8; otherwise
// the run stops), 32 block gradients as the matrix derivative instead of the
// gradient over the packed values. flags = 0: nothing. All add.
#pragma once
#include <cstdint>

namespace qv {

void dm_fD0b1(double* D, const double* y, const double* q, const int32_t* o, int n, int flags);
void dm_fxD0b1(double* Dv, const double* y, const double* v, const double* q, const int32_t* o, int n, int flags);
void dm_fxxD0b1(double* Duv, const double* u, const double* v, const double* q, const int32_t* o, int n, int flags);
// Gradient over y of W . C, and its Hessian applied to v (q not read).
void dm_gD0b1(const double* W, double* g, const double* y, const double* q, const int32_t* o, int n, int flags);
void dm_yD0b1(const double* W, double* g, const double* v, const double* q, const int32_t* o, int n, int flags);
// f += E00(y), g += its gradient when g is not null; g += its Hessian times v.
void dm_f00b1(double* f, double* g, const double* y, const double* q, const int32_t* o, int n, double wA, double wB,
              int flags);
void dm_fx00b1(double* g, const double* y, const double* v, const double* q, const int32_t* o, int n, double wA,
               double wB, int flags);

}  // namespace qv
