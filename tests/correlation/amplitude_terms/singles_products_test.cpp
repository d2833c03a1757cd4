// Singles product terms against their formulas written as plain sums over
// every index (no intermediates), linearity in each vector, and the arena
// left as found.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/singles_products.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

class SinglesProducts : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 22, 0); }
  static uint64_t free_space() {
    uint64_t m = 0;
    memm(&m, 0, 'm');
    return m;
  }
  static constexpr I no = 3, nv = 4;
  const Vec x = random_vec(no * nv, 1), y = random_vec(no * nv, 2), u = random_vec(no * nv, 3),
            fvo = random_vec(no * nv, 4), vooo = random_vec(nv * no * no * no, 5),
            vvoo = random_vec(nv * nv * no * no, 6), vvvo = random_vec(nv * nv * nv * no, 7);
  double X(I a, I i) const { return x[a + nv * i]; }
  double Y(I a, I i) const { return y[a + nv * i]; }
  double U(I a, I i) const { return u[a + nv * i]; }
  double R(I a, I b, I i, I j) const { return vvoo[at4(a, b, i, j, nv, nv, no)]; }
};

TEST_F(SinglesProducts, EnergyTerm) {
  double e = 0.5, ref = 0;
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) ref += R(a, b, i, j) * X(a, i) * Y(b, j);
  sci_H0T11(&e, x.data(), y.data(), vvoo.data(), 0.25, no, nv);
  EXPECT_NEAR(e, 0.5 + 0.25 * ref, 1e-14);
  sci_H0T11(&e, x.data(), y.data(), vvoo.data(), 0.0, no, nv);
  EXPECT_NEAR(e, 0.5 + 0.25 * ref, 1e-14);
}

TEST_F(SinglesProducts, QuadraticTerm) {
  const Vec g0 = random_vec(no * nv, 8);
  Vec g(g0);
  const uint64_t before = free_space();
  sci_H1T11(g.data(), x.data(), y.data(), fvo.data(), vooo.data(), vvvo.data(), 2.0, no, nv);
  EXPECT_EQ(free_space(), before);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      double r = 0;
      for (I j = 0; j < no; ++j)
        for (I b = 0; b < nv; ++b) r += Y(b, j) * fvo[b + nv * j] * X(a, i);
      for (I c = 0; c < nv; ++c)
        for (I k = 0; k < no; ++k)
          for (I d = 0; d < nv; ++d) r += Y(d, k) * vvvo[at4(c, d, a, k, nv, nv, nv)] * X(c, i);
      for (I k = 0; k < no; ++k) {
        for (I c = 0; c < nv; ++c) r -= Y(c, i) * fvo[c + nv * k] * X(a, k);
        for (I l = 0; l < no; ++l)
          for (I c = 0; c < nv; ++c) r -= Y(c, l) * vooo[at4(c, i, l, k, nv, no, no)] * X(a, k);
      }
      EXPECT_NEAR(g[a + nv * i], g0[a + nv * i] + 2 * r, 1e-13);
    }
  Vec z(g0);
  const Vec zero(no * nv, 0.0);
  sci_H1T11(z.data(), x.data(), zero.data(), fvo.data(), vooo.data(), vvvo.data(), 1.0, no, nv);
  EXPECT_EQ(z, g0);
}

TEST_F(SinglesProducts, CubicTerm) {
  const Vec g0 = random_vec(no * nv, 9);
  Vec g(g0);
  const uint64_t before = free_space();
  sci_H1T111(g.data(), x.data(), y.data(), u.data(), vvoo.data(), 1.0 / 3, no, nv);
  EXPECT_EQ(free_space(), before);
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a) {
      double r = 0;
      for (I j = 0; j < no; ++j)
        for (I k = 0; k < no; ++k)
          for (I c = 0; c < nv; ++c)
            for (I d = 0; d < nv; ++d) {
              r += 0.5 * R(d, c, j, k) * Y(d, j) * U(c, k) * X(a, i);   // half trace
              r -= R(d, c, j, k) * Y(d, i) * U(c, k) * X(a, j);         // Woo
            }
      for (I c = 0; c < nv; ++c)
        for (I k = 0; k < no; ++k)
          for (I l = 0; l < no; ++l)
            for (I e = 0; e < nv; ++e) r -= R(c, e, l, k) * Y(a, l) * U(e, k) * X(c, i);  // Wvv
      for (I k = 0; k < no; ++k)
        for (I c = 0; c < nv; ++c)
          for (I l = 0; l < no; ++l)
            for (I e = 0; e < nv; ++e) {
              const double wvo = R(c, e, k, l) * X(e, l);
              r += U(c, k) * wvo * Y(a, i);
              r -= wvo * Y(a, k) * U(c, i);
            }
      EXPECT_NEAR(g[a + nv * i], g0[a + nv * i] + r / 3, 1e-13);
    }
  // Linear in each vector.
  for (int slot = 0; slot < 3; ++slot) {
    Vec two[3] = {x, y, u};
    for (double& v : two[slot]) v *= 2;
    Vec once(no * nv, 0.0), twice(no * nv, 0.0);
    sci_H1T111(once.data(), x.data(), y.data(), u.data(), vvoo.data(), 1.0, no, nv);
    sci_H1T111(twice.data(), two[0].data(), two[1].data(), two[2].data(), vvoo.data(), 1.0, no, nv);
    for (I p = 0; p < no * nv; ++p) EXPECT_NEAR(twice[p], 2 * once[p], 1e-13);
  }
}

}  // namespace
}  // namespace qv
