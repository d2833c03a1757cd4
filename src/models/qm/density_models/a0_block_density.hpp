// Block density of the a0 model: the a1 model with every block rotation the
// identity, one level e_p per function, so each density element is the Fock
// element over a pair denominator d = (e_a(i) + e_b(j)) c + c0 (h = 1 / d;
// c = 1, c0 = 0 but for the scaled pair blocks). Dense pair blocks
// column-major (element (i, j) at j n_a + i), F and D packed symmetric over
// all functions, e and its directions one value per function. Pair values s
// and constants w: one per block pair (i, j), j < i, at i (i + 1) / 2 + j.
#pragma once

#include <cstdint>

namespace qv {

// K = h M.
void qm_t_d0aaij(double* K, const double* M, const double* ea, const double* eb, int na, int nb, double c, double c0);
// K = h M; dK = -c h^2 (de_a(i) + de_b(j)) M.
void qm_t_x0aaij(double* K, double* dK, const double* M, const double* ea, const double* eb, const double* dea,
                 const double* deb, int na, int nb, double c, double c0);
// g = c h^2 H M added to G_a(i) and to G_b(j).
void qm_t_g0aaij(const double* H, const double* M, double* Ga, double* Gb, const double* ea, const double* eb, int na,
                 int nb, double c, double c0);
// The change of g along de, -2 c^2 h^3 (de_a(i) + de_b(j)) H M, added to Y_a(i) and Y_b(j).
void qm_t_y0aaij(const double* H, const double* M, double* Ya, double* Yb, const double* ea, const double* eb,
                 const double* dea, const double* deb, int na, int nb, double c, double c0);
// K, its changes along de1 and de2, and the second change along both.
void qm_t_z0aaij(double* K, double* dK1, double* dK2, double* d2K, const double* M, const double* ea, const double* eb,
                 const double* de1a, const double* de1b, const double* de2a, const double* de2b, int na, int nb,
                 double c, double c0);
// D_bb = X(F_bb) + 1/2 I + mu X(I), X(Q) = -Q / (e(i) + e(j)), tr D_bb = t.
void qm_t_Da0ii(double* D, const double* F, const double* e, int n, double t);
// The block and its change along de at fixed trace.
void qm_t_Xa0ii(double* D, double* dD, const double* F, const double* e, const double* de, int n, double t);
// G += the gradient of <H_bb, D_bb> by e; leaves F_bb + mu I in F and the
// projected H_bb - (<X(I), H_bb> / tr X(I)) I in H.
void qm_t_Ga0ii(double* G, double* H, double* F, const double* e, int n, double t);
// Whole molecule with per-block traces (targets required).
void qm_t_Da0N(double* D, const double* F, const double* targets, const double* e, const int32_t* offsets, int nblocks);
// Whole molecule with one multiplier: tr D = x with the half-flag not 0, 0
// with it 0; pair blocks scaled by s (null: none) over denominators shifted
// by w, by -(w + s^2) with the half-flag negative.
void qm_t_Da0QN(double* D, const double* F, const double* e, const double* s, const double* w, const int32_t* offsets,
                int nblocks, double x, int half_flag);
// dD += the change of qm_t_Da0QN (half-flag positive) along de.
void qm_t_Xa0QN(double* dD, const double* F, const double* e, const double* de, const double* s, const double* w,
                const int32_t* offsets, int nblocks, double x);

}  // namespace qv
