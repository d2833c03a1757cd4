// Global scalars of a sparse block matrix distributed over the processes
// (no entry on two processes): traces, squared norms, largest elements and
// row norms, Gershgorin bounds, and the full diagonal. Collective: every
// process calls with its own pattern and gets the same value. "By half":
// a symmetric matrix of which one of the blocks (i, k), (k, i) is stored,
// on whichever process.
#pragma once

#include <cstdint>

namespace qv {

// v (o[n] doubles) = the diagonal of the matrix on every process.
void mi_mov1m(double* v, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
// Gershgorin bounds of the spectrum of a symmetric matrix stored by half
// (the upper triangle of a diagonal block is not read).
void mi_elim(double* lower, double* upper, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs,
             int n);
// Largest absolute element; diagonal_flag: only the off-diagonal elements
// of the diagonal blocks count.
void mi_amaxm(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n,
              int diagonal_flag);
// Largest row norm over the locally stored blocks of each row (the true
// row norm when a process holds whole block rows).
void mi_vmaxm(double* out, double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs,
              int n);
// Largest row norm and largest block-row norm of a symmetric matrix by half.
void mi_vmaxs(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
void mi_amaxs(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
// Trace; sum of squares of a symmetric matrix by half.
void mi_trm(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);
void mi_trm2(double* out, double** table, const int32_t* o, const int32_t* cl, const int32_t* rs, int n);

}  // namespace qv
