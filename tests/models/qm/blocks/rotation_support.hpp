// Rotations for the tests of the QM block kernels: the harmonic
// representation of a rotation over the shells of a set, the rotation of
// points, and a dense four-index tensor turned on every index.
#pragma once
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"

namespace qv::test {

// The harmonic representation (block diagonal over shells 0..L, row-major,
// N x N) of the rotation A^T for the frame A of v.
struct Rep {
  std::vector<double> W[4];
  double A[9];
  explicit Rep(const double* v) {
    Axyz2c(A, v, 0);
    double h[4][49];
    double* H[4] = {h[0], h[1], h[2], h[3]};
    rotCll(H, A, 3, 0);
    for (int L = 0; L < 4; ++L) {
      const int N = (L + 1) * (L + 1);
      W[L].assign(N * N, 0.0);
      for (int l = 0; l <= L; ++l)
        for (int p = 0; p < 2 * l + 1; ++p)
          for (int q = 0; q < 2 * l + 1; ++q) W[L][(l * l + p) * N + l * l + q] = h[l][p * (2 * l + 1) + q];
    }
  }
  // x' = A^T x
  void turn(const double* x, double* y) const {
    for (int i = 0; i < 3; ++i) y[i] = A[0 + i] * x[0] + A[3 + i] * x[1] + A[6 + i] * x[2];
  }
};

// Dense four-index V (first index fastest) turned on every index.
inline std::vector<double> rotate4(const std::vector<double>& V, const std::vector<double>* W[4], const int n[4]) {
  std::vector<double> X = V, Y(V.size());
  int m[4] = {n[0], n[1], n[2], n[3]};
  for (int q = 0; q < 4; ++q) {  // turn index q
    const int s0 = 1 * (q > 0 ? m[0] : 1) * (q > 1 ? m[1] : 1) * (q > 2 ? m[2] : 1);
    const int nq = m[q];
    const int outer = static_cast<int>(V.size()) / (s0 * nq);
    for (int o = 0; o < outer; ++o)
      for (int p = 0; p < nq; ++p)
        for (int f = 0; f < s0; ++f) {
          double s = 0;
          for (int p2 = 0; p2 < nq; ++p2) s += (*W[q])[p * nq + p2] * X[f + s0 * (p2 + nq * o)];
          Y[f + s0 * (p + nq * o)] = s;
        }
    std::swap(X, Y);
  }
  return X;
}

}  // namespace qv::test
