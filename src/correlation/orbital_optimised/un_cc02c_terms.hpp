// Unrestricted CC02 terms with a core class over the AO arrays of the
// unrestricted bench: N functions, alpha and beta orbitals Ca, Cb
// orbital-major with the Nc core first, then Noa (Nob) correlated occupied,
// Nva = N - Nc - Noa (Nvb) virtual. Row-major blocks, last index fastest:
// rotation blocks co [c][i], cv [c][a], ov [i][a] of each spin; T2aa
// [i][j][a][b], T2bb [I][J][A][B] antisymmetric and stored in full, T2ab
// [J][i][B][a] (the layout of <iJ|aB>); Fock blocks full. The nine arrays
// of a set go co a, co b, cv a, cv b, ov a, ov b, aa, bb, ab. Nothing is
// kept between calls.
#pragma once

namespace qv {

// E0 (without the nuclear repulsion), E2, the six orbital gradients, the
// three doubles residuals and the Fock blocks of both spins.
void un_G_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                  const double* T2bb, const double* T2ab, double* E0, double* E2, double* g_co_a, double* g_co_b,
                  double* g_cv_a, double* g_cv_b, double* g_ov_a, double* g_ov_b, double* R2aa, double* R2bb,
                  double* R2ab, double* Fcc_a, double* Fcc_b, double* Foo_a, double* Foo_b, double* Fvv_a,
                  double* Fvv_b, int N, int Nc, int Noa, int Nob);
// The multiplier right-hand sides (overwritten): the derivatives of E0 + E2
// along the rotation angles of rn_rotvo, b2 = 1/4 of the integrals.
void un_Y_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                  const double* T2bb, const double* T2ab, double* b_co_a, double* b_co_b, double* b_cv_a,
                  double* b_cv_b, double* b_ov_a, double* b_ov_b, double* b2aa, double* b2bb, double* b2ab, int N,
                  int Nc, int Noa, int Nob);
// Adds to the nine r arrays the transposed Jacobian of the nine residuals
// applied to the nine y arrays (selector != 0), or the Jacobian applied to
// a step held in them (selector 0).
void un_GX_CC02c_v(const double* H, const double* V, const double* Ca, const double* Cb, const double* T2aa,
                   const double* T2bb, const double* T2ab, double* r_co_a, double* r_co_b, double* r_cv_a,
                   double* r_cv_b, double* r_ov_a, double* r_ov_b, double* r2aa, double* r2bb, double* r2ab,
                   const double* y_co_a, const double* y_co_b, const double* y_cv_a, const double* y_cv_b,
                   const double* y_ov_a, const double* y_ov_b, const double* y2aa, const double* y2bb,
                   const double* y2ab, int N, int Nc, int Noa, int Nob, int selector);

// The spin-summed AO densities of L = E0 + E2 + the multipliers times the
// nine residuals: D (N x N, symmetric) and P (N^4 with the eight-fold
// symmetry), so that L = sum H D + sum V P; prints "Dnn:" and D / 2.
void un_D_CC02c_v(double* D, double* P, const double* Ca, const double* Cb, const double* T2aa, const double* T2bb,
                  const double* T2ab, const double* y_co_a, const double* y_co_b, const double* y_cv_a,
                  const double* y_cv_b, const double* y_ov_a, const double* y_ov_b, const double* y2aa,
                  const double* y2bb, const double* y2ab, int N, int Nc, int Noa, int Nob);

}  // namespace qv
