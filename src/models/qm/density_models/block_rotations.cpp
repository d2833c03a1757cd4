// Block rotations of the a1 model: angles applied to the block matrices and
// the conversions of gradients and directions between R and the angles.
//
// With R_b -> R_b exp(K_b), the first derivative of f along the angle (k, i)
// is <G, R_b K_(ki)> = (R^T G)(k, i) - (R^T G)(i, k), and the Hessian times a
// step K is <dG, R K_p> + <G, R (K_p K + K K_p)> / 2, which is the packing of
// W - W^T with W = R^T dG + dR^T G / 2 - (R^T G) K / 2. Layouts in
// block_rotations.hpp. Tests: central differences of a function of R along
// R exp(K) (tests/models/qm/density_models/block_rotations_test.cpp).
#include "models/qm/density_models/block_rotations.hpp"

#include <algorithm>
#include <cmath>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/rotations.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

int largest_block(const int32_t* offsets, int nblocks) {
  int m = 0;
  for (int b = 0; b < nblocks; ++b) m = std::max(m, offsets[b + 1] - offsets[b]);
  return m;
}

// Dense antisymmetric K (n x n, column-major) from the packed angles.
void unpack_angles(double* K, const double* a, int n) {
  for (int i = 0; i < n * n; ++i) K[i] = 0;
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) {
      const double t = a[i * (i - 1) / 2 + k];
      K[i * n + k] = t;
      K[k * n + i] = -t;
    }
}

// Angles of S - S^T.
void pack_antisymmetric(double* a, const double* S, int n) {
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) a[i * (i - 1) / 2 + k] = S[i * n + k] - S[k * n + i];
}

}  // namespace

void qm_t_carot(double* R, const double* angles, const int32_t* offsets, int nblocks) {
  int64_t r = 0, t = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n = offsets[b + 1] - offsets[b];
    double* Rb = R + r;
    for (int i = 1; i < n; ++i)
      for (int k = 0; k < i; ++k) {
        const double th = angles[t++];
        rot2x2(Rb + k * n, Rb + i * n, n, -std::sin(th), std::cos(th));
      }
    r += int64_t{n} * n;
  }
}

void qm_t_gca(double* gX, const double* G, const double* R, const int32_t* offsets, int nblocks) {
  const int m = largest_block(offsets, nblocks);
  double* S = arena_alloc<double>(std::max(1, m * m));
  int64_t r = 0, t = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n = offsets[b + 1] - offsets[b];
    if (n >= 2) {
      mulmm(R + r, G + r, S, n, n, n, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
      pack_antisymmetric(gX + t, S, n);
    }
    r += int64_t{n} * n;
    t += int64_t{n} * (n - 1) / 2;
  }
  arena_free(S);
}

void qm_t_xca(double* dR, const double* R, const double* angles, const int32_t* offsets, int nblocks) {
  const int m = largest_block(offsets, nblocks);
  double* K = arena_alloc<double>(std::max(1, m * m));
  int64_t r = 0, t = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n = offsets[b + 1] - offsets[b];
    if (n > 0) {
      unpack_angles(K, angles + t, n);
      mulmm(R + r, K, dR + r, n, n, n, 1, 0, kStoreFull, kStoreFull, kStoreFull);
    }
    r += int64_t{n} * n;
    t += int64_t{n} * (n - 1) / 2;
  }
  arena_free(K);
}

void qm_t_gxca(double* hX, const double* G, const double* dG, const double* R, const double* dR, const double* angles,
               const int32_t* offsets, int nblocks) {
  const int m = largest_block(offsets, nblocks);
  const int mm = std::max(1, m * m);
  double* K = arena_alloc<double>(3 * mm);
  double* S = K + mm;
  double* W = S + mm;
  int64_t r = 0, t = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int n = offsets[b + 1] - offsets[b];
    if (n >= 2) {
      unpack_angles(K, angles + t, n);
      mulmm(R + r, dG + r, W, n, n, n, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(dR + r, G + r, W, n, n, n, 0.5, 1, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(R + r, G + r, S, n, n, n, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
      mulmm(S, K, W, n, n, n, -0.5, 1, kStoreFull, kStoreFull, kStoreFull);
      pack_antisymmetric(hX + t, W, n);
    }
    r += int64_t{n} * n;
    t += int64_t{n} * (n - 1) / 2;
  }
  arena_free(K);
}

void qm_cac(double* A, const double* R, const double* w, const int32_t* offsets, int nblocks) {
  int64_t r = 0, p = 0;
  for (int b = 0; b < nblocks; ++b) {
    const int o = offsets[b], n = offsets[b + 1] - offsets[b];
    if (n > 0) {
      double* W = arena_alloc<double>(int64_t{n} * n);
      for (int k = 0; k < n; ++k)
        for (int i = 0; i < n; ++i) W[k * n + i] = R[r + k * n + i] * w[o + k];
      mulmm(W, R + r, A + p, n, n, n, 1, 0, kStoreFull, kStoreTransposed, kStorePacked);
      arena_free(W);
    }
    r += int64_t{n} * n;
    p += int64_t{n} * (n + 1) / 2;
  }
}

}  // namespace qv
