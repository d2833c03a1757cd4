// Shared by the local-frame tests: an arena, random values, the turns of the
// harmonic components about the axis (closed form) and rigid rotations of
// the harmonic components (rotCll for the frame of a random vector).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "runtime/arena.hpp"

namespace qv::test {

class LocalFrame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{16} << 20, 0); }
};

inline std::vector<double> random_values(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(g);
  return v;
}

inline double max_abs_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// Turn of the components of degree l by alpha about the axis: identity on
// m = 0, the pair (+m, -m) by rows (cos m alpha, -sin m alpha), (sin m alpha,
// cos m alpha). Element (p, q) at p + (2l+1) q.
inline std::vector<double> turn(int l, double alpha) {
  const int n = 2 * l + 1;
  std::vector<double> R(n * n, 0.0);
  R[0] = 1.0;
  for (int m = 1; m <= l; ++m) {
    const int pp = 2 * m - 1, pm = 2 * m;
    R[pp + n * pp] = R[pm + n * pm] = std::cos(m * alpha);
    R[pp + n * pm] = -std::sin(m * alpha);
    R[pm + n * pp] = std::sin(m * alpha);
  }
  return R;
}

// The rotation matrices of degrees 0..3 for the frame of the vector r.
inline std::vector<std::vector<double>> rigid_rotation(const double* r) {
  double frame[9];
  Axyz2c(frame, r, 0);
  std::vector<std::vector<double>> T(4);
  double* ptr[4];
  for (int l = 0; l <= 3; ++l) {
    T[l].assign((2 * l + 1) * (2 * l + 1), 0.0);
    ptr[l] = T[l].data();
  }
  rotCll(ptr, frame, 3, 0);
  return T;
}

// Applies R[k] (element (p, q) at p + n_k q) to index k of the block B with
// the given degrees, first index fastest: B'(..p'..) = sum_p R[k](p', p) B(..p..).
inline std::vector<double> transform(const std::vector<double>& B, const std::vector<int>& degrees,
                                     const std::vector<const std::vector<double>*>& R) {
  std::vector<double> out = B;
  int stride = 1;
  for (size_t k = 0; k < degrees.size(); ++k) {
    const int n = 2 * degrees[k] + 1;
    std::vector<double> next(out.size(), 0.0);
    for (size_t i = 0; i < out.size(); ++i) {
      const int p = static_cast<int>(i / stride) % n;
      const size_t base = i - static_cast<size_t>(p) * stride;
      for (int q = 0; q < n; ++q) next[base + static_cast<size_t>(q) * stride] += (*R[k])[q + n * p] * out[i];
    }
    out.swap(next);
    stride *= n;
  }
  return out;
}

}  // namespace qv::test
