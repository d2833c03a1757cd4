// Idempotency residual of the a model (one total N through a common shift)
// and the kernels its solver and response use. d: per block the packed
// symmetric d_i (blocks one after another, m = sum n_i (n_i + 1) / 2
// doubles); every derivative by d is by its packed elements (an off-diagonal
// one moves both triangles). r, dr, p, g, lambda: layout of d; r holds the
// packed (D^2 - D)_ii with halved diagonals, so S = lambda . r = (1/2) sum
// tr(Lambda_i R_i). F, W, P packed symmetric; <W, D> and dS = sum P dF run
// over both triangles.
#pragma once

#include <cstdint>

namespace qv {

void qm_t_ADDaQ(double* r, const double* d, const double* F, const int32_t* offsets, int L, double N);
// dr = change of r along p (F and N fixed).
void qm_t_ADXaQ(double* dr, const double* d, const double* p, const double* F, const int32_t* offsets, int L, double N);
// X (m x m, column c = dr/dd_c).
void qm_t_ADXanQ(double* X, const double* d, const double* F, const int32_t* offsets, int L, double N);
// g = d<W, D>/dd, N fixed.
void qm_t_GDaQ(double* g, const double* d, const double* W, const double* F, const int32_t* offsets, int L, double N);
// P = d<W, D>/dF at fixed d (every block written).
void qm_t_PDaQ(double* P, const double* W, const double* d, const int32_t* offsets, int L);
// P += dS/dF at fixed d.
void qm_t_PDDaQ(double* P, const double* F, const double* lambda, const double* d, const int32_t* offsets, int L,
                double N);
// *E += w sum_i |d_i - I/2|^2 (both triangles); g = its derivative by d.
void qm_t_Eaa(double* E, double* g, const double* d, const int32_t* offsets, int L, double w);

}  // namespace qv
