// The packed two-electron stores of the QM model on one process, in the
// order and layouts the single-process contractions walk (fock/): the
// term-0 repulsion store (with an optional screened copy), the term-1 store
// (level 1: the blocks with one set-1 function; 2 and more: all), the
// nuclear-type one-centre stores, the six-index store, the r^-6 pair matrix
// and the per-function r^-6 coefficients; and their sizes in doubles.
#pragma once

#include <cstdint>

namespace qv {

int qm_R0n_1p(double* R, double* R2, const double* X, const int32_t* Z, const char* qmdata, int n, int one_centre);
int qm_R1n_1p(double* R, const double* X, const int32_t* Z, const char* qmdata, int n, int level, int one_centre);
void qm_Rn_1p(double* R, const double* X, const int32_t* Z, const char* qmdata, int n, int level, int one_centre);
// Sizes from the combined offsets; bits: 4 the hybrid, 8 the (ij|ij) blocks.
void qm_numR(int32_t* n0, int32_t* n1, const int32_t* off, int n, int bits, int level);
int qm_Z0n_1p(double* Z0, const double* X, const int32_t* Z, const char* qmdata, int n);
int qm_Z1n_1p(double* Z1, const double* X, const int32_t* Z, const char* qmdata, int n);
int qm_Zn_1p(double* Zs, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_numZ(int32_t* n0, int32_t* n1, const int32_t* off, int n);
void qm_R3n_1p(double* R3, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_numR3(int32_t* size, const int32_t* off, int n);
void qm_R6n_1p(double* G6, const double* X, const int32_t* Z, const char* qmdata, int n);
void qm_c6n_1p(double* c6, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
