// The dipole-operator matrices of the QM model on one process (three
// matrices x, y, z, nonzero only in the atoms' own blocks: minus the
// one-centre dipole integrals, minus the position on the diagonal of the
// blocks of one shell set) and the position derivatives of the dipole for a
// fixed density (nine values per atom, the diagonal touched).
#pragma once

#include <cstdint>

namespace qv {

void qm_H0rn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t step, int n);
void qm_H1rn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t step, int n, int layout);
void qm_H2rn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int64_t step, int n);
void qm_Hrn_1p(double* M, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H0rxDn_1p(double* dr, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_H2rxDn_1p(double* dr, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_HrxDn_1p(double* dr, const double* D, const double* X, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
