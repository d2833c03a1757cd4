// The polarizable gas model's quadratures: the switching function and the
// radial map against central differences; the cubic grid and the inner
// shells together integrate the ball of radius rb to 4/3 pi rb^3 (their
// weights add to one at every radius); the density exclusion drops dense
// points and scales the others.
#include "properties/analysis/polarizable_gas.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

TEST(PolarizableGas, SmoothFunctionsAndDerivatives) {
  for (double x : {0.05, 0.3, 0.5, 0.77, 0.95}) {
    double ds = 0.0, dt = 0.0;
    const double h = 1e-6;
    fexpstep(&ds, x);
    fexp1lim(&dt, x);
    EXPECT_NEAR(ds, (fexpstep(nullptr, x + h) - fexpstep(nullptr, x - h)) / (2 * h), 1e-6) << x;
    EXPECT_NEAR(dt, (fexp1lim(nullptr, x + h) - fexp1lim(nullptr, x - h)) / (2 * h), 1e-6) << x;
  }
  EXPECT_EQ(fexpstep(nullptr, 0.0), 1.0);
  EXPECT_EQ(fexpstep(nullptr, 1.0), 0.0);
  EXPECT_NEAR(fexpstep(nullptr, 0.5), 0.5, 1e-15);
  EXPECT_NEAR(fexpstep(nullptr, 1e-3), 1.0, 1e-15);  // no overflow near the ends
  EXPECT_EQ(fexp1lim(nullptr, 1.0), 1.0);
}

TEST(PolarizableGas, GridsIntegrateTheBall) {
  memm(nullptr, uint64_t{1} << 22, 0);
  const double o[3] = {0.1, -0.2, 0.3}, ro = 3.0, rb = 11.0, dx = 0.5;
  const int nd = 16;
  const int Nb = static_cast<int>(std::ceil(std::trunc(2.0 * (rb + 0.5)) / nd));
  std::vector<double> pts(3 * nd * nd * nd), w(nd * nd * nd);
  double V = 0.0;
  for (int iz = 0; iz < 2 * Nb; ++iz)
    for (int iy = 0; iy < 2 * Nb; ++iy)
      for (int ix = 0; ix < 2 * Nb; ++ix) {
        const double corner[3] = {o[0] + (ix - Nb) * nd * dx, o[1] + (iy - Nb) * nd * dx, o[2] + (iz - Nb) * nd * dx};
        const int m = pgm_cube(pts.data(), w.data(), o, corner, nd, ro, rb, dx);
        for (int p = 0; p < m; ++p) V += w[p];
      }
  std::vector<double> sp(3 * 50), sw(50);
  for (int b = 1; b < 33; ++b) {
    const int m = pgm_ball(sp.data(), sw.data(), o, 50, b, 33, ro, rb);
    for (int p = 0; p < m; ++p) V += sw[p];
  }
  EXPECT_NEAR(V, 4.0 / 3.0 * M_PI * rb * rb * rb, 1e-4 * V);
}

TEST(PolarizableGas, DensityExclusion) {
  std::vector<double> rho{0.02, 0.01, 0.005, 1e-6}, w{1.0, 1.0, 1.0, 1.0}, pts(12, 0.0);
  for (int p = 0; p < 4; ++p) pts[3 * p] = p;
  const int kept = pgm_wdens(rho.data(), w.data(), pts.data(), 4, 1000.0, 1e-20, 0.01);
  ASSERT_EQ(kept, 2);
  EXPECT_NEAR(w[0], std::exp(-1000.0 * 0.005 * 0.01 / 0.005), 1e-12);
  EXPECT_NEAR(w[1], std::exp(-1000.0 * 1e-6 * 0.01 / (0.01 - 1e-6)), 1e-15);
  EXPECT_EQ(pts[0], 2.0);
  EXPECT_EQ(pts[3], 3.0);
}

}  // namespace
}  // namespace qv
