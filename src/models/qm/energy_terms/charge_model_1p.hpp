// The charge model of the QM model on one process: bonded atoms, bonding
// signatures and the environment values of the "k" entries, the per-atom
// coefficients, the charge-model matrix A (rows summing to zero), the
// populations q = k + A x of the regularised least-squares problem, the
// gradient weights W = d(X^T q)/dA and their contraction with dA/dR.
#pragma once

#include <cstdint>

namespace qv {

void qm_kbnn_1p(int32_t* B, const double* X, const int32_t* Z, const char* qmdata, int n);
// Rows (level, Z, inward, same, outward) of the atoms within depth of atom
// c, unsorted, then (-1, 0, 0, 0, 0); returns the rows before it.
int qm_ckbnn(int32_t* rows, const int32_t* Z, const int32_t* B, int c, int n, int depth);
int qm_ckb_cmp(const int32_t* a, const int32_t* b);
int qm_ckb_cmpn(const int32_t* a, const int32_t* b);
void qm_qkbnn_1p(double* k, const int32_t* Z, const int32_t* B, const char* qmdata, int n);
void qm_u0d_1p(double* u, double* d, const int32_t* Z, const char* qmdata, int n);
void qm_Ud_1p(double* U, double* d, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_An_1p(double* A, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_qA_1p(double* q, const double* k, const double* u, const double* d, const double* A, int n, double sd);
void qm_uA_1p(double* W, const double* Xv, const double* k, const double* u, const double* d, const double* A,
              double sd, int n);
void qm_AxWn_1p(double* g, const double* W, const double* X, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
