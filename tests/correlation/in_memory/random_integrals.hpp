// Random two-electron integrals with the eightfold symmetry, as the full
// array and as the packed unique list of the in-memory path, and random
// symmetric and orthogonal matrices: fixtures of the in-memory tests.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"

namespace qv::test {

using Vec = std::vector<double>;

struct RandomIntegrals {
  int n;
  Vec full;  // (ij|kl) at ((i n + j) n + k) n + l
  Vec list;  // unique, IJ(IJ+1)/2 + KL
  double operator()(int i, int j, int k, int l) const {
    return full[((static_cast<int64_t>(i) * n + j) * n + k) * n + l];
  }
};

inline RandomIntegrals random_integrals(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  RandomIntegrals c{n, Vec(static_cast<size_t>(n) * n * n * n), {}};
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  c.list.resize(a * (a + 1) / 2);
  auto at = [n](int i, int j, int k, int l) { return ((static_cast<int64_t>(i) * n + j) * n + k) * n + l; };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l <= k; ++l) {
          const int64_t ij = packed_index(i, j), kl = packed_index(k, l);
          if (kl > ij) continue;
          const double v = u(rng);
          c.list[ij * (ij + 1) / 2 + kl] = v;
          for (int s = 0; s < 2; ++s) {
            const int p = s ? j : i, q = s ? i : j;
            for (int t = 0; t < 2; ++t) {
              const int r = t ? l : k, w = t ? k : l;
              c.full[at(p, q, r, w)] = v;
              c.full[at(r, w, p, q)] = v;
            }
          }
        }
  return c;
}

// Packed symmetric matrix of order n with elements in (-1, 1).
inline Vec random_packed(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec D(static_cast<size_t>(n) * (n + 1) / 2);
  for (double& x : D) x = u(rng);
  return D;
}

// n orthonormal vectors of n values (vector k at k n), by Gram-Schmidt.
inline Vec random_orthogonal(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(static_cast<size_t>(n) * n);
  for (double& x : C) x = u(rng);
  for (int k = 0; k < n; ++k) {
    double* v = C.data() + static_cast<int64_t>(k) * n;
    for (int j = 0; j < k; ++j) {
      const double* w = C.data() + static_cast<int64_t>(j) * n;
      double d = 0.0;
      for (int p = 0; p < n; ++p) d += v[p] * w[p];
      for (int p = 0; p < n; ++p) v[p] -= d * w[p];
    }
    double s = 0.0;
    for (int p = 0; p < n; ++p) s += v[p] * v[p];
    for (int p = 0; p < n; ++p) v[p] /= std::sqrt(s);
  }
  return C;
}

}  // namespace qv::test
