// Terms of restricted orbital-optimised CC02 and CCD on the full AO arrays
// (CC0D: the same conditions with the full coupled-cluster doubles
// equations, constant, linear and quadratic terms). For CC02: the
// energy E = E0 + E2 of the closed-shell determinant of the current orbitals
// and the first-order doubles, the orbital gradient (core rows: the Fock
// matrix block-diagonal; occupied-virtual: the singles residual at zero
// singles), the doubles residual, and their first-order change under a step.
//
// Orbitals C orbital-major, core (Nc), occupied (No), virtual (Nv = N - Nc -
// No); H (N^2), V (N^4) in the bench layouts. Rotation-shaped arrays co[c][i],
// cv[c][a], ov[i][a] with the upper orbital fastest; doubles T2[i][j][a][b] =
// t_ij^ab with b fastest and t_ij^ab = t_ji^ba. Energies in hartree, without
// the nuclear repulsion.
#pragma once

namespace qv {

// E0, E2; g_co = F_ci, g_cv = F_ca, g_ov the singles residual; R2_ij^ab =
// <ij|ab> + sum_d (F_ad t_ij^db + F_bd t_ij^ad) - sum_k (F_ik t_kj^ab +
// F_jk t_ik^ab); the Fock blocks Fcc, Foo, Fvv (all outputs overwritten).
void rn_G_CC02(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
               int Nc, int No);
// Adds to r the Jacobian of (g_co, g_cv, g_ov, R2) applied to the step:
// rotation angles x (the convention of rn_rotvo, lower orbital first) and
// the amplitude increment dT2.
void rn_GX_CC02(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* x_co, const double* x_cv, const double* x_ov,
                const double* dT2, int N, int Nc, int No);

// The right-hand side of the multiplier equations: one half of the
// derivative of E0 + E2 with respect to each rotation angle, and
// b2 = <ij|ab> / 4 for the amplitudes (all overwritten).
void rn_Y_CC02(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
               double* b_ov, double* b2, int N, int Nc, int No);
// Adds to r the transposed Jacobian of (g_co, g_cv, g_ov, R2) applied to the
// multipliers y, in the scaling of rn_Y_CC02.
void rn_YX_CC02(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* y_co, const double* y_cv, const double* y_ov,
                const double* y2, int N, int Nc, int No);
// The AO densities of the Lagrangian E0 + E2 + y (g, R2): D = dL/dH, P = dL/dV
// (N^4), W = dL/dS (all overwritten), so that sum H D + sum V P gives L.
void rn_D_CC02(double* W, double* D, double* P, const double* H, const double* V, const double* C, const double* T2,
               const double* y_co, const double* y_cv, const double* y_ov, const double* y2, int N, int Nc, int No);

// The CC0D twins: the same energy and orbital conditions, the doubles
// residual with the ladders, rings and quadratic terms.
void rn_G_CC0D(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
               int Nc, int No);
void rn_GX_CC0D(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* x_co, const double* x_cv, const double* x_ov,
                const double* dT2, int N, int Nc, int No);
// The energy expression E0 + E2 is that of CC02, so is its derivative: the
// right-hand side of rn_Y_CC02.
void rn_Y_CC0D(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
               double* b_ov, double* b2, int N, int Nc, int No);
// One orbital set in the MO basis, for the repeated Jacobian products of a
// step: the integrals (pq|rs) over all N orbitals, W[p][q][r][s] (N^4), and
// the Fock matrix F[p][q] (N^2), in one arena block taken by rn_frame_CC0D
// and given back by rn_frame_free (the newest block of the arena then).
struct Cc0dFrame {
  double* W = nullptr;
  double* F = nullptr;
  int N = 0, Nc = 0, No = 0;
};
Cc0dFrame rn_frame_CC0D(const double* H, const double* V, const double* C, int N, int Nc, int No);
void rn_frame_free(Cc0dFrame& f);
// rn_GX_CC0D at the frame's orbitals: the rotation acts on the MO blocks
// as the antisymmetric generator of dC = C K, so nothing returns to the AO
// basis.
void rn_GX_CC0D_frame(const Cc0dFrame& f, const double* T2, double* r_co, double* r_cv, double* r_ov, double* r2,
                      const double* x_co, const double* x_cv, const double* x_ov, const double* dT2);
// rn_YX_CC0D at the frame's orbitals, its orbital derivatives taken along
// the MO generator.
void rn_YX_CC0D_frame(const Cc0dFrame& f, const double* T2, double* r_co, double* r_cv, double* r_ov, double* r2,
                      const double* y_co, const double* y_cv, const double* y_ov, const double* y2);
void rn_YX_CC0D(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                double* r_ov, double* r2, const double* y_co, const double* y_cv, const double* y_ov,
                const double* y2, int N, int Nc, int No);
void rn_D_CC0D(double* W, double* D, double* P, const double* H, const double* V, const double* C, const double* T2,
               const double* y_co, const double* y_cv, const double* y_ov, const double* y2, int N, int Nc, int No);

}  // namespace qv
