// The reduced Lennard-Jones pair sums: closed forms and the gradient against
// central differences, blocks against all pairs.
#include "models/mm/force_field/lennard_jones.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LennardJones, ClosedForms) {
  // Two atoms 1 apart: -1, no force; an equilateral triangle of side 1: -3.
  const double two[6] = {0, 0, 0, 0.6, 0.8, 0};
  double E = 0, g[9] = {};
  en612ii(&E, g, two, 2);
  EXPECT_NEAR(E, -1.0, 1e-15);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(g[k], 0.0, 1e-14);
  const double tri[9] = {0, 0, 0, 1, 0, 0, 0.5, std::sqrt(0.75), 0};
  E = 0;
  en612ii(&E, g, tri, 3);
  EXPECT_NEAR(E, -3.0, 1e-14);
  // Closer than 1 repels, farther attracts: the force on the second atom.
  for (const double R : {0.9, 1.2}) {
    const double r[6] = {0, 0, 0, R, 0, 0};
    double e = 0, gg[6] = {};
    en612ii(&e, gg, r, 2);
    EXPECT_NEAR(e, std::pow(R, -12) - 2 * std::pow(R, -6), 1e-13);
    EXPECT_EQ(gg[3] < 0, R < 1);  // the energy falls as the atom moves out
  }
}

TEST(LennardJones, GradientAndBlocks) {
  // Eleven atoms on a jittered lattice: blocks of 8 and 3 against one block
  // of all, and the gradient against differences.
  std::vector<double> r(33);
  for (int i = 0; i < 11; ++i) {
    r[3 * i] = (i % 3) * 1.1 + 0.05 * std::sin(i);
    r[3 * i + 1] = ((i / 3) % 3) * 1.1 + 0.04 * std::cos(2 * i);
    r[3 * i + 2] = (i / 9) * 1.1 + 0.03 * std::sin(3 * i);
  }
  double E1 = 0, E2 = 0;
  std::vector<double> g1(33, 0.0), g2(33, 0.0);
  en612ii(&E1, g1.data(), r.data(), 11);
  en612ii(&E2, g2.data(), r.data(), 8);
  en612ij(&E2, g2.data(), g2.data() + 24, r.data(), r.data() + 24, 8, 3);
  en612ii(&E2, g2.data() + 24, r.data() + 24, 3);
  EXPECT_NEAR(E1, E2, 1e-12);
  for (int k = 0; k < 33; ++k) EXPECT_NEAR(g1[k], g2[k], 1e-12);
  const double h = 1e-6;
  for (int k = 0; k < 33; ++k) {
    std::vector<double> p = r, m = r, gp(33, 0.0);
    p[k] += h;
    m[k] -= h;
    double ep = 0, em = 0;
    en612ii(&ep, gp.data(), p.data(), 11);
    en612ii(&em, gp.data(), m.data(), 11);
    EXPECT_NEAR(g1[k], (ep - em) / (2 * h), 1e-6 * std::max(1.0, std::fabs(g1[k]))) << k;
  }
}

}  // namespace
}  // namespace qv
