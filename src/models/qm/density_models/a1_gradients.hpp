// Parameter gradients and Hessian-times-direction of E = <H, D> for the a1
// block density (H and F fixed): G kernels add the gradient by the elements
// of R (layout of R) and of e (layout of e), Y kernels add its change along
// a direction (dR, de). Whole-molecule <., .> runs over all N^2 elements,
// so an off-diagonal pair counts twice. Layouts as in a1_block_density.hpp.
#pragma once

#include <cstdint>

namespace qv {

// Adds h^2 H'(i, j) M(i, j) to Ge_a(i) and Ge_b(j); H' becomes h H', M
// becomes h M (h = 1 / (e_a(i) + e_b(j))).
void qm_t_gaaij(double* Hp, double* M, double* Gea, double* Geb, const double* ea, const double* eb, int na, int nb);
// The change of the above along de: adds Hd dK + K dHd; the four inputs
// become Hd, dHd, K, dK.
void qm_t_yaaij(double* Hp, double* dHp, double* M, double* dM, double* Yea, double* Yeb, const double* ea,
                const double* eb, const double* dea, const double* deb, int na, int nb);
// Adds the gradient of <H, qm_t_Da1ij(Q)> (in-flag set).
void qm_t_Ga1ij(double* GRa, double* GRb, double* Gea, double* Geb, const double* H, const double* Q, const double* Ra,
                const double* Rb, const double* ea, const double* eb, int na, int nb, int out_flag);
// Adds the change of the qm_t_Ga1ij gradient along (dR, de).
void qm_t_Ya1ij(double* YRa, double* YRb, double* Yea, double* Yeb, const double* H, const double* Q, const double* Ra,
                const double* Rb, const double* ea, const double* eb, const double* dRa, const double* dRb,
                const double* dea, const double* deb, int na, int nb, int out_flag);
// Adds the gradient of <H_bb, qm_t_Da1ii block>; leaves F_bb + mu I and the
// trace-projected H_bb in its arguments.
void qm_t_Ga1ii(double* GR, double* Ge, double* H, double* F, const double* R, const double* e, double t, int n,
                int out_flag);
// Adds u times the gradient of <H_bb, X(I)> / tr X(I); H_bb projected.
void qm_t_GQa1ii(double* GR, double* Ge, double* H, const double* R, const double* e, int n, int out_flag, double u);
// Adds the change of the qm_t_Ga1ii gradient along (dR, de) while H_bb moves
// by dH_bb; H, dH and F are changed (F ends as dmu I).
void qm_t_Ya1ii(double* YR, double* Ye, double* H, double* dH, double* F, const double* R, const double* e,
                const double* dR, const double* de, int n, int out_flag, double t);
// GR, Ge = the gradient of <H, qm_t_Da1N(F, t)> (written).
void qm_t_Ga1N(const double* H, const double* F, const double* targets, double* GR, double* Ge, const double* R,
               const double* e, const int32_t* offsets, int nblocks);
// Adds the Hessian of <H, qm_t_Da1N(F, t)> times (dR, de).
void qm_t_Ya1N(const double* H, const double* F, const double* targets, double* YR, double* Ye, const double* R,
               const double* e, const double* dR, const double* de, const int32_t* offsets, int nblocks);

}  // namespace qv
