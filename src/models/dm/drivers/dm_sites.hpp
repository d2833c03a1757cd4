// Site coefficients, bond-site multipoles and dipole matrices of the DM
// model. Ordered pairs i != j, d = R_i - R_j: s_ij the switch dm_uij and
// sigma_ij the peaked function dm_u0ij (ua b and o of both elements); the ub
// and vb entries of the ordered element pair. R bohr; per-atom arrays n
// doubles; 3n x n and 3n x M mixed matrices; all derivative forms add.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

void dm_u0a(double* u, double* w, const int32_t* e, const DmData* b, int n);  // ua u, ua v (written)
void dm_v0a(double* u, double* w, const int32_t* e, const DmData* b, int n);  // ea eu, ea ev (written)
// E = sum (ea e + ua u k - ua v k^2 / 2), k the integer code of ea (written).
void dm_e0a(double* E, const int32_t* e, const DmData* b, int n);
void dm_una(double* u, const double* q, const int32_t* e, const DmData* b, int n);  // u += (vn2 q + vn1) q
// u_i += sum_j b_ij s_ij, b = ub u0 (which 0) or ub u; its gradient with weights x; Hessian and dx mixed.
void dm_u0b(double* u, const double* R, const int32_t* e, const DmData* b, int n, int which);
void dm_u0bx(double* g, const double* x, const double* R, const int32_t* e, const DmData* b, int n, int which);
void dm_u0bxx(double* H, double* X, const double* x, const double* R, const int32_t* e, const DmData* b, int n,
              int which);
// u_i += (ub u + ub ui x_i + ub uj x_j) sigma_ij, w_i += ub v sigma_ij.
void dm_u0bs(double* u, double* w, const double* x, const double* R, const int32_t* e, const DmData* b, int n);
// For E = sum sigma_ij [(u + ui x_i + uj x_j) q_i + v p_i]: gradient to g, dE/dx to y.
void dm_u0bsx(double* g, double* y, const double* q, const double* p, const double* x, const double* R, const int32_t* e,
              const DmData* b, int n);
// Its Hessian at fixed x, and the mixed derivatives with respect to q (Xq,
// with the dependence of x through DX = dx/dR), p (Xp) and x (Xx).
void dm_u0bsxx(double* H, double* Xq, double* Xp, double* Xx, const double* q, const double* p, const double* x,
               const double* DX, const double* R, const int32_t* e, const DmData* b, int n);

// mu0_i = sum_j sum_l (vb u + vb ui x_i + vb uj x_j)_l U_l(i, j) (written).
void dm_umbs(double* mu0, const double* x, const double* R, const int32_t* e, const DmData* b, int n);
// For E = mu . mu0: dE/dR to g, dE/dx to y.
void dm_umbsx(double* g, double* y, const double* mu, const double* x, const double* R, const int32_t* e,
              const DmData* b, int n);
// Its Hessian at fixed x, d2E/dR dmu (with x(R) by DX) to Xmu and d2E/dR dx to Xx.
void dm_umbsxx(double* H, double* Xmu, double* Xx, const double* mu, const double* x, const double* DX, const double* R,
               const int32_t* e, const DmData* b, int n);

void dm_u1(double* Dq, const double* R, int n);               // Dq[c][i] = -R_i,c (3 x n)
void dm_u1x(double* DX, const double* q, int n);              // DX[3i + c][c] -= q_i
void dm_um1(double* Dmu, const int32_t* L, int n);            // 3 x M: -sqrt(3) on the order-1 components

}  // namespace qv
