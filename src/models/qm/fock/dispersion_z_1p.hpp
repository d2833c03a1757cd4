// Single-process r^-6 and Z contractions of the QM model: the packed r^-6
// pair matrix G6 over the n set-0 functions (Coulomb-like through the
// density diagonal, exchange-like through the matching element, f = -x/2),
// and the one-centre Z stream (term 0: (i0i0|i0i0) iiii per atom; term 1:
// (i1i0|i0i0) ijjj per atom).
#pragma once

#include <cstdint>

namespace qv {

void qm_F6J_1p(double* F, const double* D, const double* G6, int n);
void qm_D6J_1p(const double* D, const double* D2, double* P6, int n);
void qm_F6K_1p(double* F, const double* D, const double* G6, int n, double x);
void qm_D6K_1p(const double* D, const double* D2, double* P6, int n, double x);
int qm_FZ0_1p(double* F, const double* D, const double* Z, const int32_t* off, int N);
int qm_FZ1_1p(double* F, const double* D, const double* Z1, const int32_t* off, int N);
int qm_FZ_1p(double* F, const double* D, const double* Z, const int32_t* off, int N, int term1);

}  // namespace qv
