// Four-index block rotation with derivatives. The block is turned one index
// at a time, the slowest first, with the per-degree multiplies, and copied
// back transposed so that the turned index becomes the fastest; after four
// passes (indices 4, 3, 2, 1) the block is in its first order again. The
// derivative blocks ride along as forward-mode partials: a pass maps
// V -> R V, V_k -> R V_k + R^(k) V, V_kk' -> R V_kk' + R^(k) V_k' +
// R^(k') V_k + R^(kk') V, which sums exactly the product-rule terms over the
// four indices. Tests: tests/models/qm/blocks/block_rotation_test.cpp.
#include "models/qm/blocks/block_rotation.hpp"

#include <cstring>

#include "models/qm/blocks/frame_multiplies.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

// C (d x m) into B with the first index fastest: B[k + d i] = C[k m + i].
void back(double* B, const double* C, int d, int m) {
  for (int k = 0; k < d; ++k)
    for (int i = 0; i < m; ++i) B[k + d * i] = C[k * m + i];
}

void rotate(double* B, double* D1, double* D2, const double* const R[4], const int l[4], int n1, int n2) {
  const int w[4] = {2 * l[0] + 1, 2 * l[1] + 1, 2 * l[2] + 1, 2 * l[3] + 1};
  const int size = w[0] * w[1] * w[2] * w[3];
  double* C = arena_alloc<double>(size);
  // The layout rotates with every pass; the index turned now is the slowest.
  for (int q = 3; q >= 0; --q) {
    const int d = w[q], m = size / d, s = d * d;
    const MulNL mul = qm_mulNL[l[q]];
    const double* r = R[q];
    const double* r1 = r + s;
    const double* r2 = r + s * (1 + n1);
    for (int kk = 0; kk < (D2 ? n2 : 0); ++kk) {
      int k = 0, k2 = 0;
      for (int a = 0; a < n1; ++a)
        for (int b = 0; b <= a; ++b)
          if (kPair[a][b] == kk) {
            k = a;
            k2 = b;
          }
      double* V = D2 + kk * size;
      mul(V, r, C, m, 0);
      mul(D1 + k2 * size, r1 + s * k, C, m, 1);
      mul(D1 + k * size, r1 + s * k2, C, m, 1);
      mul(B, r2 + s * kk, C, m, 1);
      back(V, C, d, m);
    }
    for (int k = 0; k < (D1 ? n1 : 0); ++k) {
      double* V = D1 + k * size;
      mul(V, r, C, m, 0);
      mul(B, r1 + s * k, C, m, 1);
      back(V, C, d, m);
    }
    mul(B, r, C, m, 0);
    back(B, C, d, m);
  }
  arena_free(C);
}

}  // namespace

void qm_vcccc(double* B, const double* R1, const double* R2, const double* R3, const double* R4, int l1, int l2,
              int l3, int l4) {
  const double* R[4] = {R1, R2, R3, R4};
  const int l[4] = {l1, l2, l3, l4};
  rotate(B, nullptr, nullptr, R, l, 0, 0);
}

void qm_vccccx(double* B, double* D1, const double* R1, const double* R2, const double* R3, const double* R4, int l1,
               int l2, int l3, int l4, int n) {
  const double* R[4] = {R1, R2, R3, R4};
  const int l[4] = {l1, l2, l3, l4};
  const int size = (2 * l1 + 1) * (2 * l2 + 1) * (2 * l3 + 1) * (2 * l4 + 1);
  if (n >= 1) std::memset(D1, 0, sizeof(double) * size * n);
  rotate(B, n >= 1 ? D1 : nullptr, nullptr, R, l, n >= 1 ? n : 0, 0);
}

void qm_vccccxx(double* B, double* D1, double* D2, const double* R1, const double* R2, const double* R3,
                const double* R4, int l1, int l2, int l3, int l4, int n) {
  const double* R[4] = {R1, R2, R3, R4};
  const int l[4] = {l1, l2, l3, l4};
  const int size = (2 * l1 + 1) * (2 * l2 + 1) * (2 * l3 + 1) * (2 * l4 + 1);
  if (n >= 1) {
    std::memset(D1, 0, sizeof(double) * size * n);
    std::memset(D2, 0, sizeof(double) * size * n * (n + 1) / 2);
  }
  rotate(B, n >= 1 ? D1 : nullptr, n >= 1 ? D2 : nullptr, R, l, n >= 1 ? n : 0, n >= 1 ? n * (n + 1) / 2 : 0);
}

}  // namespace qv
