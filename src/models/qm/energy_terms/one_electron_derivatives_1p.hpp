// Nuclear gradient and Hessian of the one-electron energies sum H D of the
// QM model on one process (bohr): the F0 matrix, terms 0, 1, 2 of the
// Hamiltonian and their sum, for a fixed density in the layout of the
// matrix (term 1: the layouts of qm_H1n_1p). The gradient (3n) and the
// packed Hessian (3n x 3n) are added to.
#pragma once

#include <cstdint>

namespace qv {

void qm_F0xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_F0xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H0xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H0xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H1xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n, int layout);
void qm_H1xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n,
                  int layout);
void qm_H2xDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H2xxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_HxDn_1p(double* g, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_HxxDn_1p(double* h, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);

// The derivative matrices dH / dR_(a, x): 3n matrices of size doubles each,
// matrix 3a + x at (3a + x) size, in the layout of the differentiated matrix
// (term 1: the layouts of qm_H1n_1p); added to (qm_Hxn_1p clears first).
void qm_F0xn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t size, int n);
void qm_H0xn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t size, int n);
void qm_H1xn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t size, int n, int layout);
void qm_H2xn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t size, int n);
void qm_Hxn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
