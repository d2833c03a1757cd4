// The pair part of the atomic multipoles of the dd1 state: every pair puts
// its first value t times weighted multipole components of the separation on
// both atoms, and a pair of two four-orbital atoms also the trace tau, the
// quadrupole and the octupole of its perpendicular tensor
//   T = s0 a a^T + s1 (a b^T + b a^T) + s2 b b^T,  b = a x u,
// u the unit vector from the second atom to the first, a the pair's axis.
// Weights from the qb entry of (the other atom's element, the atom's own).
// Multipole vectors as in dm_cmdd1.hpp; the axis follows the bond in the
// coordinate forms (da/drA_k = -(a_k / rho) u).
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Multipole components of the separation rP - rQ for orders 1..L in one
// atom's layout; order 0 one vector, 1 four (values, d/dx, d/dy, d/dz).
void dm_qmij(double* out, const double* rP, const double* rQ, int L, int order);

// The quadrupole of a symmetric tensor packed (zz, xz, xx, yz, yx, yy) and
// its transpose (off-diagonal entries carry half the factor).
void dm_d211(double* q2, const double* T6);
void dm_v211(double* G6, const double* u5);
// The 5 x 7 quadrupole-to-octupole coupling C(v) of v = (v_z, v_x, v_y),
// row-major, and the transpose in v of the contraction W . C(v).
void dm_c321(double* C, const double* v);
void dm_c132(double* g, const double* W);
// C(u) of the bond direction; g3 += the rA-gradient of W . C(u).
void dm_q32(double* C, const double* rA, const double* rB);
void dm_q32g(double* g3, const double* W, const double* rA, const double* rB);

// The three matrices C(du/drA_k), k = x, y, z (3 x 35); h6 += the packed
// rA-Hessian of W . C(u).
void dm_q32x(double* C3, const double* rA, const double* rB);
void dm_q32h(double* h6, const double* W, const double* rA, const double* rB);

// A four-orbital pair's tau, q2 (5) and q3 (7) of s (3) with axis a.
void dm_q2dd11(double* tau, double* q2, const double* s, const double* a, const double* rA, const double* rB);
void dm_qdd11(double* tau, double* q2, double* q3, const double* s, const double* a, const double* rA,
              const double* rB);
// g3 += the s-gradient of u0 tau + u5 . q2 (+ u7 . q3).
void dm_q2dy11(double* g3, double u0, const double* u5, const double* a, const double* rA, const double* rB);
void dm_qdy11(double* g3, double u0, const double* u5, const double* u7, const double* a, const double* rA,
              const double* rB);
// g3 += the rA-gradient of the same contractions at fixed s.
void dm_q2dd11g(double* g3, double u0, const double* u5, const double* s, const double* a, const double* rA,
                const double* rB);
void dm_qdd11g(double* g3, double u0, const double* u5, const double* u7, const double* s, const double* a,
               const double* rA, const double* rB);

// The rA-derivatives of tau (3), q2 (3 x 5) and q3 (3 x 7), written.
void dm_q2dd11x(double* dtau, double* dq2, const double* s, const double* a, const double* rA, const double* rB);
void dm_qdd11x(double* dtau, double* dq2, double* dq3, const double* s, const double* a, const double* rA,
               const double* rB);
// g9 (row k = rA_k, columns the s components) += the rA-derivatives of the
// dm_q2dy11 and dm_qdy11 gradients.
void dm_q2dy11x(double* g9, double u0, const double* u5, const double* a, const double* rA, const double* rB);
void dm_qdy11x(double* g9, double u0, const double* u5, const double* u7, const double* a, const double* rA,
               const double* rB);
// h6 (packed xx, xy, yy, xz, yz, zz) += the rA-Hessians of the contractions.
void dm_q2dd11h(double* h6, double u0, const double* u5, const double* s, const double* a, const double* rA,
                const double* rB);
void dm_qdd11h(double* h6, double u0, const double* u5, const double* u7, const double* s, const double* a,
               const double* rA, const double* rB);

// Q += the pair part of the state d (axes and positions as in dm_tadd1.hpp).
void dm_cmb1(double* Q, const double* d, const double* axes, const double* xyz, const int32_t* codes,
             const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// gd += the gradient of U . Q_pair over d (Q_pair is linear in d).
void dm_cmyb1(double* gd, const double* U, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// G (3n) += the coordinate gradient of U . Q_pair at fixed d.
void dm_cmb1g(double* G, const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n);

// X (3n multipole vectors) += the coordinate derivatives of Q_pair at fixed d.
void dm_cmb1x(double* X, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// Y (3n pair vectors) += the coordinate derivatives of the dm_cmyb1 gradient.
void dm_cmyb1x(double* Y, const double* U, const double* axes, const double* xyz, const int32_t* codes,
               const int32_t* orders, const int32_t* elem, const DmData* b, int n);
// H (packed 3n x 3n) += the coordinate Hessian of U . Q_pair at fixed d.
void dm_cmb1h(double* H, const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
              const int32_t* orders, const int32_t* elem, const DmData* b, int n);

// Check, print only: dm_cmb1g and dm_cmb1h against differences (2^-12) of
// U . Q_pair, the axes re-projected after every move: per coordinate
// "g(%2d) = ... (...)  H(%2d) = ... (...)", "max=" twice, then every
// off-diagonal "H(%2d,%2d) = ... (...)" and "max=".
void dm_cmb1h_test(const double* U, const double* d, const double* axes, const double* xyz, const int32_t* codes,
                   const int32_t* orders, const int32_t* elem, const DmData* b, int n);

}  // namespace qv
