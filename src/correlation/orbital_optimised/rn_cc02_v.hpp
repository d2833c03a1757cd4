// The restricted CC02 terms through MO blocks: every block the generated
// restricted CC02 kernels read is transformed from the core Hamiltonian H
// and the AO integrals V with the current orbitals, core blocks included,
// and the kernels build their Fock blocks themselves. The argument lists
// and results are those of rn_cc02_terms.hpp; rn_D_CC02_v gives the one-
// and two-particle densities only (no W). No driver calls them: they are a
// second implementation of the same terms.
#pragma once

namespace qv {

void rn_G_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* E0, double* E2,
                 double* g_co, double* g_cv, double* g_ov, double* R2, double* Fcc, double* Foo, double* Fvv, int N,
                 int Nc, int No);
void rn_Y_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* b_co, double* b_cv,
                 double* b_ov, double* b2, int N, int Nc, int No);
// transpose 0: adds what rn_GX_CC02 adds for the step s; otherwise what
// rn_YX_CC02 adds for the multipliers s.
void rn_GX_CC02_v(const double* H, const double* V, const double* C, const double* T2, double* r_co, double* r_cv,
                  double* r_ov, double* r2, const double* s_co, const double* s_cv, const double* s_ov,
                  const double* s2, int N, int Nc, int No, int transpose);
// D (N^2) and P (N^4), overwritten.
void rn_D_CC02_v(double* D, double* P, const double* C, const double* T2, const double* y_co, const double* y_cv,
                 const double* y_ov, const double* y2, int N, int Nc, int No);

}  // namespace qv
