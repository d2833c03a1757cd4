// Dense kernels of the QM_N3 drivers: the orbitals of a block that
// diagonalise the Fock matrix within it, and the second-order elimination
// of shell set 1. F1 and Y hold N runs of N1 doubles, (i, a) at i N1 + a (an
// N1 x N matrix column by column); F, P and X are packed over set 0; w holds
// the N set-0 then the N1 set-1 function values, d_ia = w[N + a] - w[i].
// Collective: every process calls them alike; the arrays count on the
// master only.
#pragma once

#include <cstdint>

namespace qv {

// C (m orbitals of N) = C V and e (m, ascending) from the eigenpairs of C^T F C.
void qm_n3_eo(const double* F, double* C, double* e, int N, int m);
// X = -1/2 (T^T F1 + F1^T T), T = F1 / d; Y = -1/2 (F1 P / d + T P), half the
// change of tr(X P) with F1.
void qm_n3_F2(double* X, double* Y, const double* F1, const double* P, const double* w, int N, int N1);
// The same with T damped per set-0 shell (shells: lengths closed by 0) by
// 1 / (1 + the shell's mean of sum_a T_ia^2); Y again half the change of tr(X P).
void qm_n3_F2w(double* X, double* Y, const double* F1, const double* P, const double* w, const int32_t* shells, int N,
               int N1);

}  // namespace qv
