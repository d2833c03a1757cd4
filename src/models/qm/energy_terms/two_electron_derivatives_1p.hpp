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

}  // namespace qv
