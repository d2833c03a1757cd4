// A small model of the AM four-index SCF tests: S = 1 + noise, h with a
// clear gap, T = sum_K L_K L_K (positive semidefinite, every index symmetry).
#pragma once
#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {

using Vec = std::vector<double>;

constexpr int kN = 6;
constexpr double kE0 = 0.75;

inline double rnd(uint64_t& st) {
  st = st * 6364136223846793005ULL + 1442695040888963407ULL;
  return double(st >> 11) / double(1ULL << 53) - 0.5;
}

struct Model {
  int n = kN;
  Vec S, h, T;
  explicit Model(uint64_t seed) {
    uint64_t st = seed;
    const int64_t nh = packed_size(n);
    S.assign(nh, 0.0);
    h.assign(nh, 0.0);
    T.assign(packed_size(nh), 0.0);
    const double diag[kN] = {-2.0, -1.6, -1.1, 0.3, 0.7, 1.2};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        S[packed_index(i, j)] = (i == j ? 1.0 : 0.0) + 0.15 * rnd(st);
        h[packed_index(i, j)] = (i == j ? diag[i] : 0.0) + 0.2 * rnd(st);
      }
    for (int K = 0; K < 3; ++K) {
      Vec L(nh);
      for (auto& x : L) x = 0.5 * rnd(st) + (K == 0 ? 0.2 : 0.0);
      for (int64_t P = 0; P < nh; ++P)
        for (int64_t Q = 0; Q <= P; ++Q) T[packed_index(P, Q)] += L[P] * L[Q];
    }
  }
  double t(int a, int b, int c, int d) const { return T[packed_index(packed_index(a, b), packed_index(c, d))]; }
  double s(int i, int j) const { return S[packed_index(i, j)]; }
};

}  // namespace qv::test
