// The projected one-centre blocks of the DDb1 variables: the one-centre
// block function applied atom by atom to the blocks D(x), with the atom's
// charge q (a four-orbital atom's block minus I from dm_qwdd11 at q - 4, a
// one-orbital atom's minus 1 from dm_qwdd00 at q - 1), weight c_k = 2 w /
// wa_k (0 for w = 0, the wa values then not read). DmBlockVector layouts.
#pragma once
#include <cstdint>

namespace qv {

// B = the block function of T; returns 0 (no caller reads it).
double dm_qwDDb1(double* B, const double* T, const double* q, const double* wa, const int32_t* o, int n, double w);
// B = dm_qwDDb1 of dm_fDDb1(x).
double dm_tcDDb1(double* B, const double* x, const double* q, const double* R, const double* wa, const int32_t* o,
                 double w, int n);
// f = sum_k tr(D_k E_k).
void dm_fdDDb1(double* f, const double* D, const double* E, const int32_t* o, int n);

// Derivative forms at weight 0 (a one-orbital atom's block is its charge).
// Bb: an adjoint block vector; L = sum_k tr(Bb_k B_k); D the blocks of x
// and B = dm_tcDDb1 of them. Columns of block vectors have stride N = n + 9
// n1, charge columns n; directions in x have stride L (nt + N for
// dm_tcxDDb1). All add, except dm_tcDDb1x, which clears Y first.
// G += dL/dD (trace convention), dq += dL/dq (dq may be null).
void dm_uqDDb1(double* dq, double* G, const double* D, const double* Bb, const double* B, const int32_t* o, int n);
// g += dL/dx, dq += dL/dq.
void dm_ucDDb1(double* g, const double* x, double* dq, const double* Bb, const double* B, const double* R,
               const int32_t* o, int n);
// Y_i += (dB/dD) V_i + (dB/dq) qd_i for m columns (qd may be null).
void dm_qxDDb1(double* Y, const double* qd, const double* V, const double* D, const double* B, const int32_t* o, int n,
               int m);
// Y_i += the derivative of B along (V_i in x, qd_i).
void dm_tcxDDb1(double* Y, const double* V, const double* x, const double* B, const double* qd, const double* R,
                const int32_t* o, int n, int m);
// Y (3n columns) = dB/dR at fixed x and q; p += dL/dR; P += d2L/dR2
// (packed).
void dm_tcDDb1x(double* Y, const double* x, const double* B, const double* R, const int32_t* o, int n);
void dm_tcDDb1g(double* p, const double* Bb, const double* B, const double* x, const double* R, const int32_t* o,
                int n);
void dm_tcDDb1h(double* P, const double* Bb, const double* B, const double* x, const double* R, const int32_t* o,
                int n);
// Y_i += the derivative of dL/dD along (V_i as a change of D, qd_i), dq_i +=
// that of dL/dq.
void dm_uqxDDb1(double* dq, double* Y, const double* qd, const double* V, const double* D, const double* Bb,
                const double* B, const int32_t* o, int n, int m);
// The coordinate derivatives of dm_ucDDb1's outputs: row k of P (L values)
// = d(dL/dx)/dR_k, column k of dQ (n values) = d(dL/dq)/dR_k.
void dm_ucDDb1x(double* P, const double* x, double* dQ, const double* Bb, const double* B, const double* R,
                const int32_t* o, int L, int n);
// Their derivatives along m directions (V_i in x, stride L; qd_i).
void dm_ucxDDb1(double* P, const double* V, const double* x, double* dq, const double* qd, const double* Bb,
                const double* B, const double* R, const int32_t* o, int L, int n, int m);

// Checks against central differences of the projection, print only (weight
// 0): dm_ucDDb1 over each variable (step 2^-16), dm_ucDDb1x over each
// coordinate, dm_tcxDDb1 and dm_ucxDDb1 along 3n directions (V stride nt +
// N, qd columns of n), dm_tcDDb1g, dm_tcDDb1h and dm_tcDDb1x over each
// coordinate (step 2^-12).
void dm_ucDDb1_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n);
void dm_ucDDb1x_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n);
void dm_ucxDDb1_test(const double* Bb, const double* x, const double* V, const double* q, const double* qd,
                     const double* R, const int32_t* o, int n);
void dm_tcDDb1g_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n);

}  // namespace qv
