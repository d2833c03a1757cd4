// Small dense helpers the in-memory methods share: packed indices, packed
// symmetric products and traces, the one-process check of the path.
#pragma once
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

// Strict pair index of p < q: q(q-1)/2 + p.
inline int64_t im_pair(int64_t p, int64_t q) { return q * (q - 1) / 2 + p; }

// y (n) = P x, P packed symmetric of order n.
void im_symv(double* y, const double* P, const double* x, int n);
// sum over all (p, q) of A_pq B_pq, A and B packed symmetric of order n.
double im_trace(const double* A, const double* B, int n);
// D (packed) = sum over the m vectors of C (n values each) of c c^T.
void im_density(double* D, const double* C, int n, int m);
// G (packed, order m) = U^T P U over the m vectors of U (n values each).
void im_congruence(double* G, const double* P, const double* U, double* scratch, int n, int m);
// Stops on every process, with one line naming the path and the count,
// when more than one process runs: the in-memory path is one process's.
void im_one_process(const char* path);

}  // namespace qv
