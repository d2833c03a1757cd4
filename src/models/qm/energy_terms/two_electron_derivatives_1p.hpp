// Nuclear gradients and Hessians of the QM model's two-electron energies on
// one process for fixed density products P (in the layouts of the stores):
// E0 = <R0, P> (+ <R0 screened, P2>), E1 = <R1, P1>, E6 = sum R6 P6, where
// <,> contracts every block over all its index quadruples. The blocks are
// recomputed in derivative mode in the order of the stores; the gradient
// (3n) and the packed Hessian are added to. The term-0 and term-1 members
// return the length of their store.
#pragma once

#include <cstdint>

namespace qv {

int qm_R0xPn_1p(double* g, const double* P, const double* P2, const double* X, const int32_t* Z, const char* qmdata,
                int n);
int qm_R1xPn_1p(double* g, const double* P1, const double* X, const int32_t* Z, const char* qmdata, int n, int level);
void qm_RxPn_1p(double* g, const double* P, const double* X, const int32_t* Z, const char* qmdata, int n);
int qm_R0xxPn_1p(double* h, const double* P, const double* P2, const double* X, const int32_t* Z,
                 const char* qmdata, int n);
int qm_R1xxPn_1p(double* h, const double* P1, const double* X, const int32_t* Z, const char* qmdata, int n,
                 int level);
void qm_RxxPn_1p(double* h, const double* P, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_R6xPn_1p(double* g, const double* P6, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_R6xxPn_1p(double* h, const double* P6, const double* X, const int32_t* Z, const char* qmdata, int n);

// Derivative Fock-type matrices at fixed density: 3n packed matrices (stride
// doubles apart, matrix 3a + x) of dF/dR_(a, x) with F = J(D) - x/2 K(D), and
// F2 = -x/2 K(D2) when F2 is given; with D2 and "rx" > 0 the exchange of
// the term-0 Coulomb pair blocks is screened by erf(r / rx). Added to.
void qm_R0xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* qmdata, int64_t stride, int n);
void qm_R1xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* qmdata, int64_t stride, int n);
void qm_RxDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                double x, const char* qmdata, int n);
// The cross term of the first-order term-1 energy: derivatives of the mixed
// Fock matrix F10 (set-0 rows, set-1 columns; row length N1, or per-atom
// blocks when layout < 0, exchange then left out) and of the set-0 matrix F0
// (packed, or null) of the set-0 density D0 and the mixed density D10; the
// b matrices take the exchange pieces of the second densities.
void qm_R10xDn_1p(double* F0, double* F0b, double* F10, double* F10b, const double* D0, const double* D0b, double x,
                  const double* D10, const double* D10b, const double* X, const int32_t* Z, const char* qmdata,
                  int64_t stride0, int64_t stride10, int n, int layout);
void qm_R6xDn_1p(double* F, double* F2, const double* D, const double* D2, const double* X, const int32_t* Z,
                 double x, const char* qmdata, int64_t stride, int n);

}  // namespace qv
