// Valence model Hessian: the 0.001 diagonal alone for one atom and for two
// atoms beyond the 10 bohr reach; k u u^T blocks of a bond (k from the
// element-pair model); translations as null directions up to the diagonal;
// the linear triatomic held against bending by its linear-bend components.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/coordinates/model_force_constants.hpp"
#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

double at(const V& H, int i, int j) { return i >= j ? H[i * (i + 1) / 2 + j] : H[j * (j + 1) / 2 + i]; }

V guess(const V& x, const std::vector<int32_t>& z) {
  const int n = static_cast<int>(x.size());
  V H(n * (n + 1) / 2, -1.0);
  HGuess(H.data(), x.data(), z.data(), static_cast<int>(z.size()));
  return H;
}

TEST(HGuess, DiagonalOnlyWithoutPairs) {
  for (const V& x : {V{0.5, 0.5, 0.5}, V{0, 0, 0, 12.0, 0, 0}}) {
    const std::vector<int32_t> z(x.size() / 3, 6);
    const V H = guess(x, z);
    const int n = static_cast<int>(x.size());
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_EQ(at(H, i, j), i == j ? 0.001 : 0.0);
  }
}

TEST(HGuess, BondBlocks) {
  const V x = {0.2, 0.1, -0.3, 1.4, 1.0, 0.5};
  const double d[3] = {1.2, 0.9, 0.8};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double k = hbond(8, 1, 0, 0, 1, r, 0, 0);
  const V H = guess(x, {8, 1});
  for (int p = 0; p < 3; ++p)
    for (int q = 0; q < 3; ++q) {
      const double kuu = k * d[p] * d[q] / (r * r);
      EXPECT_NEAR(at(H, p, q), kuu + (p == q ? 0.001 : 0.0), 1e-14);
      EXPECT_NEAR(at(H, 3 + p, 3 + q), kuu + (p == q ? 0.001 : 0.0), 1e-14);
      EXPECT_NEAR(at(H, 3 + p, q), -kuu, 1e-14);
    }
}

TEST(HGuess, TranslationsAndLinearBend) {
  const std::vector<V> structures = {{0, 0, 0, 1.8, 0, 0, -0.4, 1.75, 0.1}, {0, 0, 0, 2.2, 0, 0, -2.2, 0, 0}};
  for (const V& x : structures) {
    const V H = guess(x, {6, 8, 8});
    for (int t = 0; t < 3; ++t)
      for (int i = 0; i < 9; ++i) {
        double s = 0;
        for (int a = 0; a < 3; ++a) s += at(H, i, 3 * a + t);
        EXPECT_NEAR(s, i % 3 == t ? 0.001 : 0.0, 1e-13);
      }
  }
  // The linear one bends only against the linear-bend terms: a stiffness well
  // above the diagonal for the centre moving across the axis.
  const V H = guess(structures[1], {6, 8, 8});
  const V v = {0, 1, 0, 0, -0.5, 0, 0, -0.5, 0};
  double vhv = 0, vv = 0;
  for (int i = 0; i < 9; ++i) {
    vv += v[i] * v[i];
    for (int j = 0; j < 9; ++j) vhv += v[i] * at(H, i, j) * v[j];
  }
  EXPECT_GT(vhv / vv, 0.01);
}

}  // namespace
}  // namespace qv
