// Spin-orbital CC02 terms with a core class over the AO arrays of the
// spin-orbital bench: N spin-orbital functions, orbitals orbital-major with
// the Nc core first, then the No correlated occupied, Nv = N - Nc - No
// virtual. The core is occupied and rotated but not correlated: T2, R2, b2,
// y2 [i][j][a][b] run over the correlated occupied only. Rotation blocks
// row-major: co [c][i], cv [c][a], ov [i][a]; Fcc, Foo, Fvv full. Nothing is
// kept between calls.
#pragma once

namespace qv {

// E0 (without the nuclear repulsion), E2 = 1/4 sum <ij||ab> t, the
// gradients g_co = f_ci, g_cv = f_ca, g_ov, the residual R2 and the Fock
// blocks, through the AO Fock matrix of core and occupied orbitals.
void sn_G_CC02c(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                int Nc, int No);
// The same numbers through the MO blocks of the bare H and the CC02 kernel.
void sn_G_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                  double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                  int Nc, int No);
// The multiplier right-hand sides: the derivatives of E0 + E2 along the
// three families of rotation angles (those of rn_rotvo) and b2 = 1/4 <ij||ab>.
void sn_Y_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
                  double* b_ov, double* b2, int N, int Nc, int No);
// The four outputs (overwritten) = the Jacobian of (g_co, g_cv, g_ov, R2)
// applied to a step (u_co, u_cv, u_ov, u2), or with transpose != 0 its
// transpose applied to multipliers.
void sn_GX_CC02c_v(const double* H, const double* V, const double* C, const double* T2, double* out_co,
                   double* out_cv, double* out_ov, double* out2, const double* u_co, const double* u_cv,
                   const double* u_ov, const double* u2, int N, int Nc, int No, int transpose);
// The AO densities of L = E0 + E2 + y.g (over the three rotation blocks) +
// y2.R2: D (N x N, symmetric) and P (N^4 with the eight-fold symmetry), so
// that L = sum H D + sum V P. Prints nothing.
void sn_D_CC02c_v(double* D, double* P, const double* C, const double* T2, const double* y_co, const double* y_cv,
                  const double* y_ov, const double* y2, int N, int Nc, int No);

}  // namespace qv
