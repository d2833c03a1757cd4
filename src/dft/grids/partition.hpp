// Atomic partitions of space w_A(P) = G_A(P) / sum_B G_B(P) over the atoms of
// a point's neighbour list, with derivatives in the listed atoms' positions
// (the point held fixed).
#pragma once
#include <cstdint>

namespace qv {

// Analytic partition, G_B = r_B^-x exp(-(alpha_B r_B^2)^2): w (in: a factor,
// out: factor G_own/S); g (3c, order >= 1) and H (3c x 3c by rows, lower
// triangle only, order 2) may be null below their order. alpha and coords are
// indexed by atom, list (c entries) by list position; own is the point's
// atom's position in the list. Blocks of the own entry are left to the caller.
void apfe(double* w, double* g, double* H, const double* alpha, const double* P, const double* coords, double x,
          const int32_t* list, int own, int c, int order);
// apfe's weight alone (order 0) with the exponentials and logarithms from
// lane_math: the same factor within a few units in the last place, for the
// construction's trial points (where speed counts and the last bits do not).
void apfe_lanes(double* w, const double* alpha, const double* P, const double* coords, double x,
                const int32_t* list, int own, int c);
// apfe_lanes of npt points (pts + 3 ids[k], weights w[k]) of one atom's
// shell, eight points per lane: the same bits as apfe_lanes point by point.
void apfe_points(double* w, const double* alpha, const double* pts, const int32_t* ids, int npt,
                 const double* coords, double x, const int32_t* list, int own, int c);
// apfe at order 1, for the finite-difference check.
void apfe1(double* w, double* g, const double* alpha, const double* P, const double* coords, const int32_t* list,
           double x, int own, int c);
// Fitted-atom partition, G_B = F(rho_B)^(4/3) with rho_B the part of the
// partition density (coefficients coef) on atom B's fit functions and F the
// smooth floor f_d0(rho, 1e-7, 1e-16): values/selected/offsets as bfval
// returns them on the fit basis (stride doubles per function: order 1 needs
// 4, order 2 needs 10).
void apfa(double* w, double* g, double* H, const double* coef, const double* values, const int32_t* selected,
          const int32_t* offsets, int own, int stride, int c, int order);
// Prints apfe's gradient and Hessian beside central differences.
void apfe_test(const double* alpha, const double* P, const double* coords, const int32_t* list, int own, int c,
               double x);

}  // namespace qv
