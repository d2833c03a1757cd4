// The per-degree multiplies against a plain matrix product with a random
// (non-orthogonal) R: every degree, both forms, replacing and adding.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "models/qm/blocks/frame_multiplies.hpp"

namespace qv {
namespace {

// Runs the per-degree multiplies from the tables qm_mulNL and qm_mulLN for degrees 0 to 3 and
// compares them with a plain sum. R is random, so nothing relies on it being orthogonal. Both
// forms apply the same R, not its transpose, and differ in how the vectors are stored.
TEST(QmFrameMultiplies, AgainstThePlainProduct) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  const int n = 5;
  for (int l = 0; l < 4; ++l) {
    const int d = 2 * l + 1;
    std::vector<double> R(d * d), A(d * n), C(d * n), Cr(d * n);
    for (auto& x : R) x = u(g);
    for (auto& x : A) x = u(g);
    for (int acc = 0; acc < 2; ++acc) {
      // Without adding, the 99 must vanish completely; with adding, the 0.5 must survive in the
      // sum.
      for (auto& x : C) x = acc ? 0.5 : 99.0;
      // Here each component is a run of n values, k * n + i.
      qm_mulNL[l](A.data(), R.data(), C.data(), n, acc);
      for (int k = 0; k < d; ++k)
        for (int i = 0; i < n; ++i) {
          double s = acc ? 0.5 : 0.0;
          for (int q = 0; q < d; ++q) s += R[k * d + q] * A[q * n + i];
          EXPECT_NEAR(C[k * n + i], s, 1e-14) << l;
        }
      for (auto& x : Cr) x = acc ? 0.5 : 99.0;
      // Here each vector's d components lie together, i * d + k, and R is passed first.
      qm_mulLN[l](R.data(), A.data(), Cr.data(), n, acc);
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < d; ++k) {
          double s = acc ? 0.5 : 0.0;
          for (int q = 0; q < d; ++q) s += R[k * d + q] * A[i * d + q];
          EXPECT_NEAR(Cr[i * d + k], s, 1e-14) << l;
        }
    }
  }
  double c = 3;
  qm_mulAC0(&c, &c, &c, 0, 0);  // n = 0 does nothing
  EXPECT_EQ(c, 3);
}

}  // namespace
}  // namespace qv
