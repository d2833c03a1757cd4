// Many dot products between two sets of contiguous runs at once, each with
// the bits of dot (numlib/numerics/vector.hpp), so that a kernel whose terms
// are such dot products forms them as matrix products and prints the same.
#pragma once

#include <cstdint>

namespace qv {

// C[i + m j] = dot(A + lda i, B + ldb j, K) for i < m, j < n.
void dot_block(double* C, const double* A, int64_t lda, int64_t m, const double* B, int64_t ldb, int64_t n, int64_t K);

// The same with the rows of A packed once for many calls (dot_rows_doubles
// of them, by dot_rows_pack) and C[ci i + cj j].
int64_t dot_rows_doubles(int64_t m, int64_t K);
void dot_rows_pack(double* At, const double* A, int64_t lda, int64_t m, int64_t K);
void dot_block_packed(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B, int64_t ldb,
                      int64_t n, int64_t K);
// C[ci i + cj j] -= (subtract) or += A(.,i) . B(.,j) as one running sum from
// the value C holds, k ascending: the bits of the loop
//   for (k = 0; k < K; ++k) c -= A[lda i + k] * B[ldb j + k];
// A packed by dot_rows_pack.
void running_block_packed(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B, int64_t ldb,
                          int64_t n, int64_t K, bool subtract);

}  // namespace qv
