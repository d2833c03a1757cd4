// Printers and pair energies of the block densities: per-block packed
// matrices, block populations and bond indices of two densities with their
// differences, two-level eigenvalues of every pair of diagonal elements,
// the atom-diagonal fill of a square matrix and a greedy pairing of
// functions by ordered pair values. Densities packed over N = offsets[L];
// square matrices n x n column by column. Output on standard output.
#pragma once

#include <cstdint>

namespace qv {

// q[b] = the trace of diagonal block b of the packed D.
void qm_t_qD(double* q, const double* D, const int32_t* offsets, int nblocks);
void qm_t_da_print(const double* A, const int32_t* offsets, int nblocks);
void qm_t_dq_print(const double* D, const double* D0, const int32_t* offsets, int nblocks);
void qm_t_db_print(const double* D, const double* D0, const int32_t* offsets, int nblocks);
// E(k, i), k < i, the smaller and E(i, k) the larger eigenvalue of the 2 x 2
// matrix of functions k and i of the packed A; E(i, i) = A(i, i).
void qm_t_eaa(double* E, const double* A, int n);
void qm_t_e0aa(double* E, const int32_t* offsets, int nblocks, double x);
// Entries v = j n + i of order taken when i and j are both unpaired (or
// already each other's partners, i != j): printed, paired, appended to pairs.
void qm_t_oeaa(const double* E, int32_t* pairs, const int32_t* order, int n);

}  // namespace qv
