// Single-process Coulomb-like (J) contractions of the QM model over the
// packed repulsion streams (term 0, term 1, cross, six-index), and the J
// density products in the layouts of the same streams. F, D, D2: packed
// lower triangles over the combined numbering (set 0 of all atoms, then set
// 1); off: combined offsets (2N + 1); option: the stream's option word (bit
// 4 hybrid blocks, bit 8 (ij|ij) blocks). Mixed matrices (set-0 rows, set-1
// columns): mode < 0 per-atom blocks, else full row-major with T1 columns.
// Each walker returns the doubles of the stream it walked.
#pragma once

#include <cstdint>

namespace qv {

int qm_FJ0_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option);
int qm_FJ1_1p(double* F, const double* D, const double* R1, const int32_t* off, int N);
int qm_FJ_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, int term1);
int qm_FJ10_1p(double* G, const double* D, const double* R10, const int32_t* off, int N, int mode);
int qm_FJ01_1p(double* F, const double* M, const double* R10, const int32_t* off, int N, int mode);
int qm_DJ0_1p(const double* D, const double* D2, double* P, const int32_t* off, int N, int option);
int qm_DJ1_1p(const double* D, double* P1, const int32_t* off, int N);
void qm_DJ_1p(const double* D, double* P, const int32_t* off, int N, int option, int term1);
int qm_DJ10_1p(const double* M, const double* D, double* P10, const int32_t* off, int N, int mode);
// Three-body one-centre term over the six-index stream (null: nothing).
void qm_FJ3_1p(double* F, const double* D, const double* D2, const double* R3, const int32_t* off, int N);

}  // namespace qv
