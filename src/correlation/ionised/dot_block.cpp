// A block of dot products C(i,j) = sum_k A(k,i) B(k,j), every one summed as
// dot sums it: the first K % 4 products into the first of four partial
// sums, then the products four at a time into the four, added as
// (s0 + s1) + (s2 + s3); each product rounded before its sum (the build
// forms no fused multiply-adds). So a kernel that took its terms from dot
// one at a time takes them from here with the same bits, at the speed of a
// matrix product: rows of A lie four to a vector (copied once into runs of
// four, the rows past m zero), a tile of eight rows and four columns of B
// holds one accumulator per element, each partial sum is a pass of its own
// over the tile, and the lanes do the operations of dot in its order (on
// CO2's 4h3p block 1.2e10 products a second, against 2e9 by one dot call a
// term). The running variant keeps a plain loop's order: one sum from C's
// value, k ascending.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (both to the bit
// against dot and the plain loop, on every remainder of K, with rows and
// columns that do not fill a tile).
#include "correlation/ionised/dot_block.hpp"

#include <algorithm>
#include <cstdint>

#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The first `rows` lanes of x to C, ci apart.
[[gnu::always_inline]] inline void put(double* C, int64_t ci, const v4& x, int64_t rows) {
  if (rows == 4 && ci == 1) {
    store(C, x);
    return;
  }
  for (int64_t l = 0; l < rows; ++l) C[ci * l] = x[l];
}

// The products of G groups of four rows of A (at `a`, groups 4K apart) and
// J columns of B, rows rows of the last group kept. Each of dot's four
// partial sums is a pass of its own (k = r, r+4, ... past the head; the
// head first in pass 0), so that a tile holds one accumulator per element.
template <int G, int J>
[[gnu::always_inline]] inline void tile(double* C, int64_t ci, int64_t cj, const double* a, int64_t rows,
                                        const double* b, int64_t ldb, int64_t K) {
  const int64_t h = K % 4;
  v4 part[4][G][J];
  for (int r = 0; r < 4; ++r) {
    v4 acc[G][J] = {};
    auto step = [&](int64_t k) {
#pragma GCC unroll 4
      for (int g = 0; g < G; ++g) {
        v4 x;
        load(x, a + 4 * (K * g + k));
#pragma GCC unroll 4
        for (int j = 0; j < J; ++j) acc[g][j] += x * b[ldb * j + k];
      }
    };
    if (r == 0)
      for (int64_t k = 0; k < h; ++k) step(k);
    for (int64_t k = h + r; k < K; k += 4) step(k);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
      for (int j = 0; j < J; ++j) part[r][g][j] = acc[g][j];
  }
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j)
      put(C + ci * 4 * g + cj * j, ci, (part[0][g][j] + part[1][g][j]) + (part[2][g][j] + part[3][g][j]),
          g + 1 < G ? 4 : rows);
}

// Columns j of B in fours, for each the rows of A in eights (At holds rows
// 4g .. 4g+3 at At[4 (K g + k) + lane]): each column read from memory once,
// A (small) from cache.
template <int J>
[[gnu::always_inline]] inline void column_tiles(double* C, int64_t ci, int64_t cj, const double* At, int64_t m,
                                                const double* B, int64_t ldb, int64_t K) {
  int64_t i0 = 0;
  for (; i0 + 8 <= m; i0 += 8) tile<2, J>(C + ci * i0, ci, cj, At + K * i0, 4, B, ldb, K);
  if (m - i0 > 4)
    tile<2, J>(C + ci * i0, ci, cj, At + K * i0, m - i0 - 4, B, ldb, K);
  else if (m > i0)
    tile<1, J>(C + ci * i0, ci, cj, At + K * i0, m - i0, B, ldb, K);
}

// C(i,j) -/+= sum over k ascending of A(k,i) B(k,j) from C's value, one
// running sum per element in the lanes: a plain loop's order.
template <bool kSubtract, int G, int J>
[[gnu::always_inline]] inline void running_tile(double* C, int64_t ci, int64_t cj, const double* a, int64_t rows,
                                                const double* b, int64_t ldb, int64_t K) {
  v4 acc[G][J];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) {
      const int64_t kept = g + 1 < G ? 4 : rows;
      for (int64_t l = 0; l < 4; ++l) acc[g][j][l] = l < kept ? C[ci * (4 * g + l) + cj * j] : 0.0;
    }
  for (int64_t k = 0; k < K; ++k) {
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      v4 x;
      load(x, a + 4 * (K * g + k));
#pragma GCC unroll 4
      for (int j = 0; j < J; ++j) {
        if constexpr (kSubtract)
          acc[g][j] -= x * b[ldb * j + k];
        else
          acc[g][j] += x * b[ldb * j + k];
      }
    }
  }
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g)
#pragma GCC unroll 4
    for (int j = 0; j < J; ++j) put(C + ci * 4 * g + cj * j, ci, acc[g][j], g + 1 < G ? 4 : rows);
}

template <bool kSubtract, int J>
[[gnu::always_inline]] inline void running_columns(double* C, int64_t ci, int64_t cj, const double* At, int64_t m,
                                                   const double* B, int64_t ldb, int64_t K) {
  int64_t i0 = 0;
  for (; i0 + 8 <= m; i0 += 8) running_tile<kSubtract, 2, J>(C + ci * i0, ci, cj, At + K * i0, 4, B, ldb, K);
  if (m - i0 > 4)
    running_tile<kSubtract, 2, J>(C + ci * i0, ci, cj, At + K * i0, m - i0 - 4, B, ldb, K);
  else if (m > i0)
    running_tile<kSubtract, 1, J>(C + ci * i0, ci, cj, At + K * i0, m - i0, B, ldb, K);
}

template <bool kSubtract>
[[gnu::always_inline]] inline void running_tiles(double* C, int64_t ci, int64_t cj, const double* At, int64_t m,
                                                 const double* B, int64_t ldb, int64_t n, int64_t K) {
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) running_columns<kSubtract, 4>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
  switch (n - j) {
    case 3:
      running_columns<kSubtract, 3>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    case 2:
      running_columns<kSubtract, 2>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    case 1:
      running_columns<kSubtract, 1>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    default:
      break;
  }
}

QV_LANE_CLONES void running_add(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B,
                                int64_t ldb, int64_t n, int64_t K) {
  running_tiles<false>(C, ci, cj, At, m, B, ldb, n, K);
}

QV_LANE_CLONES void running_subtract(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B,
                                     int64_t ldb, int64_t n, int64_t K) {
  running_tiles<true>(C, ci, cj, At, m, B, ldb, n, K);
}

QV_LANE_CLONES void tiles(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B, int64_t ldb,
                          int64_t n, int64_t K) {
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) column_tiles<4>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
  switch (n - j) {
    case 3:
      column_tiles<3>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    case 2:
      column_tiles<2>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    case 1:
      column_tiles<1>(C + cj * j, ci, cj, At, m, B + ldb * j, ldb, K);
      break;
    default:
      break;
  }
}

}  // namespace

int64_t dot_rows_doubles(int64_t m, int64_t K) { return 4 * K * ((m + 3) / 4); }

void dot_rows_pack(double* At, const double* A, int64_t lda, int64_t m, int64_t K) {
  for (int64_t g = 0; g < (m + 3) / 4; ++g)
    for (int64_t k = 0; k < K; ++k)
      for (int64_t l = 0; l < 4; ++l) {
        const int64_t i = 4 * g + l;
        At[4 * (K * g + k) + l] = i < m ? A[lda * i + k] : 0.0;
      }
}

void dot_block_packed(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B, int64_t ldb,
                      int64_t n, int64_t K) {
  if (m <= 0 || n <= 0) return;
  if (K <= 0) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) C[ci * i + cj * j] = 0.0;
    return;
  }
  tiles(C, ci, cj, At, m, B, ldb, n, K);
}

void running_block_packed(double* C, int64_t ci, int64_t cj, const double* At, int64_t m, const double* B, int64_t ldb,
                          int64_t n, int64_t K, bool subtract) {
  if (m <= 0 || n <= 0 || K <= 0) return;
  (subtract ? running_subtract : running_add)(C, ci, cj, At, m, B, ldb, n, K);
}

void dot_block(double* C, const double* A, int64_t lda, int64_t m, const double* B, int64_t ldb, int64_t n, int64_t K) {
  if (m <= 0 || n <= 0) return;
  double* At = arena_alloc<double>(std::max<int64_t>(dot_rows_doubles(m, K), 1));
  dot_rows_pack(At, A, lda, m, K);
  dot_block_packed(C, 1, m, At, m, B, ldb, n, K);
  arena_free(At);
}

}  // namespace qv
