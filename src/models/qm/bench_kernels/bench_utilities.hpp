// Small kernels of the QM model's test benches: distance weights of atom
// pairs and their use on atom blocks of packed matrices, threshold index
// lists, significant-pair neighbour lists and atomic populations of
// orbitals. One process, nothing printed. Packed N x N matrices hold (k, l),
// k >= l, at k (k + 1) / 2 + l; packed atom-pair triangles (i, j), j <= i,
// at i (i + 1) / 2 + j; coordinates and lengths in bohr.
#pragma once

#include <cstdint>

namespace qv {

// Weight of a pair at distance r: 1 for t = r - d0 + d1 <= 0, 0 for t >= d1,
// else (1 - S(2 t / d1 - 1)) / 2 (S of f01exp). W is the packed atom-pair
// triangle (offsets null) or the packed N x N matrix with the pair's weight
// on every element of its block. Returns the pairs (self pairs included)
// with t <= 0 or t < d1.
int32_t qm_n3_O1(double* W, const double* xyz, const int32_t* offsets, int natoms, double d0, double d1);
// Block (i, j) of the packed A times Wp(i, j); keepdiag 0 clears the
// diagonal blocks.
void qm_n3_sO(double* A, const double* Wp, const int32_t* offsets, int keepdiag, int natoms);
// Indices j (ascending) with v[j] > t (above != 0) or v[j] <= t, in a new
// arena block of exactly that many int32 at *list (the caller frees it);
// returns the count.
int32_t qm_n3_kDtest(int32_t** list, const double* v, int above, int n, double t);
// Neighbour lists of the atoms whose block of A holds |a| > t: called with
// list null it writes the counts' running sums into offset (natoms + 1) and
// returns the total; then with list it fills the ascending lists.
int32_t qm_n3_ijDtest(int32_t* list, int32_t* offset, const int32_t* offsets, const double* A, int natoms, double t);
// P[m natoms + a] = sum over the functions of atom a of C(mu, m)^2, m < M.
void qm_pop(double* P, const double* C, const int32_t* offsets, int natoms, int M);

}  // namespace qv
