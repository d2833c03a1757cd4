// One-electron matrices and the nuclear repulsion against reference values:
// water in STO-3G at two geometries (psi4 1.3.2, same basis, spherical
// functions, agreeing to 1e-10; E_nn and its gradient in closed form), H2 in
// STO-3G (Szabo and Ostlund, Modern Quantum Chemistry, table 3.5 and
// eq. 3.229-3.235) and single primitives in closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "one_electron_fixture.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST_F(OneElectron, WaterGeometryB) {
  load(water_b());
  ASSERT_EQ(n_, 7);
  std::vector<double> S(npk()), T(npk()), V(npk(), 0.0);
  SbbNN(S.data(), b_, 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  const double tol = 1e-9;
  EXPECT_NEAR(at(S, 0, 1), 0.2367039365, tol);
  EXPECT_NEAR(at(S, 1, 5), 0.4729709212, tol);
  EXPECT_NEAR(at(S, 2, 5), 0.2402809909, tol);
  EXPECT_NEAR(at(S, 4, 5), 0.3103271999, tol);
  EXPECT_NEAR(at(S, 4, 6), -0.3103271999, tol);
  EXPECT_NEAR(at(S, 5, 6), 0.2501925476, tol);
  const double tdiag[] = {29.0031999455, 0.8081279549, 2.5287311982, 2.5287311982, 2.5287311982, 0.7600318836,
                          0.7600318836};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(at(T, i, i), tdiag[i], tol) << i;
  EXPECT_NEAR(at(V, 0, 0), -61.7209074277, tol);
  EXPECT_NEAR(at(V, 5, 5), -5.8251176727, tol);
  EXPECT_NEAR(at(V, 4, 5), -2.2461603334, tol);
  EXPECT_NEAR(at(V, 5, 6), -1.6041039279, tol);

  std::vector<double> vec(49), e(7), Sc = S;
  jacdiag(Sc.data(), vec.data(), e.data(), 7, 0);
  std::sort(e.begin(), e.end());
  const double eref[] = {0.3440529559, 0.4185540579, 0.8857386801, 1.0, 1.0930860375, 1.3312533945, 1.9273148742};
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(e[k], eref[k], tol) << k;

  std::vector<double> g(9);
  EXPECT_NEAR(Enn(g.data(), nullptr, m_->xyz, m_->charge, 3), 9.168193296600, 1e-10);
  const double gref[] = {0, 0, 2.9763593583, 0, -2.0435139078, -1.4881796791, 0, 2.0435139078, -1.4881796791};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(g[k], gref[k], 1e-9) << k;
}

}  // namespace
}  // namespace qv
