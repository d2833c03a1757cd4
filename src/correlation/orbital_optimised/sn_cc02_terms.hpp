// Spin-orbital CC02 terms over the AO arrays of the spin-orbital bench: N
// spin-orbital functions, orbitals orbital-major with the No occupied first
// (every one correlated), Nv = N - No virtual. Row-major blocks, last index
// fastest: g_ov, b_ov, y_ov [i][a]; T2, R2, b2, y2 [i][j][a][b], antisymmetric
// in i, j and in a, b and stored in full; Foo, Fvv full. Nothing is kept
// between calls: each builds its MO blocks afresh from H, V and C.
#pragma once

namespace qv {

// E0 (without the nuclear repulsion), E2 = 1/4 sum <ij||ab> t, the orbital
// gradient g_ov, the first-order doubles residual R2 and the Fock blocks,
// through the AO Fock matrix F = H + J(D0) - K(D0).
void sn_G_CC02(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
               double* g_ov, double* R2, double* Foo, double* Fvv, int N, int No);
// The same numbers through the MO blocks of the bare H and the CC02 kernel.
void sn_G_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                 double* g_ov, double* R2, double* Foo, double* Fvv, int N, int No);
// The multiplier right-hand side: b_ov = dE/dx_ov (x the angles of rn_rotvo),
// b2 = dE/dT2 = 1/4 <ij||ab>.
void sn_Y_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* b_ov, double* b2,
                 int N, int No);
// out_ov, out2 (overwritten) = the Jacobian of (g_ov, R2) with respect to
// (angles, amplitudes) applied to (u_ov, u2), or with transpose != 0 its
// transpose applied to the multipliers (u_ov, u2).
void sn_GX_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* out_ov, double* out2,
                  const double* u_ov, const double* u2, int N, int No, int transpose);

// The AO densities of L = E0 + E2 + y_ov.g_ov + y2.R2: D (N x N, symmetric)
// and P (N^4 with the eight-fold symmetry), so that L = sum H D + sum V P;
// the MO blocks are printed first ("Doo:", "Dvv:", "Dvo:", "Poooo:" ...).
void sn_D_CC02_v(double* D, double* P, const double* C, const double* T2, const double* y_ov, const double* y2, int N,
                 int No);

}  // namespace qv
