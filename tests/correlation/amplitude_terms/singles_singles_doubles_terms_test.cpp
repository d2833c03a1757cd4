// Terms quadratic in singles and linear in doubles: the spin-orbital kernel
// against <D| H T1^2 T2 / 2 |0> on determinants and against two quadratic
// doubles terms on the stored singles product; the restricted kernel
// against the gradient identities of its scalar (exact central differences
// of a quadratic).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/singles_singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "runtime/arena.hpp"

namespace qv::singles_singles_doubles_terms_test {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

class SinglesSinglesDoubles : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start);
  }
  uint64_t free_at_start = 0;
};

TEST_F(SinglesSinglesDoubles, SpinOrbitalIsTheDoublesProjectionOfHTimesT1SquaredT2OverTwo) {
  const SpinSystem s = open_system(6, 3, 2, 7400);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec t1 = random_vec(nv * no, 7401), t2 = antisymmetric_doubles(no, nv, 7402), vvoo = s.so_block("vvoo");
  Vec r(t2.size(), 0.0);
  sci_H2T112(r.data(), t1.data(), t1.data(), t2.data(), vvoo.data(), 0.5, int(no), int(nv));
  State y = oracle.singles(t1, oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}})));
  for (auto& [d, c] : y) c /= 2;
  const State hy = oracle.hamiltonian(y);
  Vec want(r.size());
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          want[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.excitation({int(a), int(b)}, {int(i), int(j)}), y, hy);
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(SinglesSinglesDoubles, SpinOrbitalIsTwoQuadraticDoublesTermsOfTheSinglesProduct) {
  const I no = 4, nv = 5;
  const Vec u1 = random_vec(nv * no, 7411), v1 = random_vec(nv * no, 7412), t2 = antisymmetric_doubles(no, nv, 7413),
            vvoo = antisymmetric_doubles(no, nv, 7414);
  Vec r(t2.size(), 0.0), p(t2.size(), 0.0), want(t2.size(), 0.0);
  sci_H2T112(r.data(), u1.data(), v1.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
  sci_S2T11(p.data(), u1.data(), v1.data(), 1.0, int(no), int(nv));
  sci_H2T22(want.data(), p.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
  sci_H2T22(want.data(), t2.data(), p.data(), vvoo.data(), -0.6, int(no), int(nv));
  ASSERT_GT(max_abs(want), 1e-1);
  EXPECT_LT(max_diff(r, want), 1e-12 * max_abs(want));
}

TEST_F(SinglesSinglesDoubles, RestrictedIsHalfTheGradientOfItsScalar) {
  const I No = 3, Nv = 4;
  const SpinSystem s = closed_system(No + Nv, No, 7420);
  const Vec t1 = random_vec(Nv * No, 7421), t2 = exchange_symmetric_doubles(No, Nv, 7422), vvoo = s.r_block("vvoo");
  const Vec d1 = random_vec(t1.size(), 7423), d2 = exchange_symmetric_doubles(No, Nv, 7424);
  auto s1 = [](const Vec& x, const Vec& y) {
    double z = 0;
    for (std::size_t k = 0; k < x.size(); ++k) z += 2 * x[k] * y[k];
    return z;
  };
  auto s2 = [&](const Vec& x, const Vec& y) {
    double z = 0;
    for (I j = 0; j < No; ++j)
      for (I i = 0; i < No; ++i)
        for (I b = 0; b < Nv; ++b)
          for (I a = 0; a < Nv; ++a)
            z += (2 * x[at4(a, b, i, j, Nv, Nv, No)] - x[at4(b, a, i, j, Nv, Nv, No)]) * y[at4(a, b, i, j, Nv, Nv, No)];
    return z;
  };
  auto run = [&](const Vec& a1, const Vec& a2, double x, Vec& r1, Vec& r2) {
    r1.assign(a1.size(), 0.0);
    r2.assign(a2.size(), 0.0);
    rci_H112T2c(r1.data(), r2.data(), a1.data(), a2.data(), vvoo.data(), x, int(No), int(Nv));
  };
  auto energy = [&](double e1, double e2) {
    Vec a1 = t1, a2 = t2, r1, r2;
    for (std::size_t k = 0; k < a1.size(); ++k) a1[k] += e1 * d1[k];
    for (std::size_t k = 0; k < a2.size(); ++k) a2[k] += e2 * d2[k];
    run(a1, a2, 0.5, r1, r2);
    return s1(a1, r1);
  };
  Vec r1, r2, q1, q2;
  run(t1, t2, 0.5, r1, r2);
  run(t1, t2, 0.0, q1, q2);
  EXPECT_EQ(r1, q1);
  EXPECT_EQ(r2, q2);
  const double e = s1(t1, r1);
  ASSERT_GT(std::fabs(e), 1e-1);
  EXPECT_LT(std::fabs(s2(t2, r2) - e), 1e-12 * std::fabs(e));
  // E is quadratic in each amplitude set, so the central difference is exact.
  const double g1 = (energy(1, 0) - energy(-1, 0)) / 2, g2 = (energy(0, 1) - energy(0, -1)) / 2;
  EXPECT_LT(std::fabs(g1 - 2 * s1(d1, r1)), 1e-11 * std::fabs(g1));
  EXPECT_LT(std::fabs(g2 - 2 * s2(d2, r2)), 1e-11 * std::fabs(g2));
}

}  // namespace
}  // namespace qv::singles_singles_doubles_terms_test
