// The one-electron Hamiltonian matrices of the QM model on one process,
// assembled atom block by atom block: term 0 (set 0 x set 0, with its
// three-centre corrections), term 1 (set 1 x set 0), term 2 (set 1 x set
// 1), their sum, and the F0 matrix over set 0. Packed lower triangles over
// the combined numbering (set 0 of all atoms, then set 1). mode >= 0 the
// whole term; -1 without the one-centre values; <= -2 only the three-centre
// corrections.
#pragma once

#include <cstdint>

namespace qv {

void qm_H0n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode);
// layout < 0: each atom's own block (n0 rows of n1, set 1 fastest), one
// after another; 0: into the packed combined matrix; > 0: a full N0 x N1
// row-major matrix.
void qm_H1n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int layout, int mode);
void qm_H2n_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode);
void qm_Hn_1p(double* H, const double* R, const int32_t* Z, const char* qmdata, int n, int mode);
void qm_F0n_1p(double* F, const double* R, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
