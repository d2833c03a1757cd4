// The HF error grid: the default shells (orders and sizes worked by hand),
// the Voronoi division (one atom or two far apart keep every point; two
// close atoms keep the points nearer their own nucleus; the weights
// integrate a Gaussian), and the nuclear potential at a point.
#include "properties/analysis/hf_error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

class HfErrorGrid : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    nx = he_nsrp2(r.data(), dr.data(), npts.data(), order.data(), 4, -16, 4, 29, 29);
  }
  std::vector<double> r = std::vector<double>(29), dr = std::vector<double>(29);
  std::vector<int32_t> npts = std::vector<int32_t>(29), order = std::vector<int32_t>(29);
  int nx = 0;
};

TEST_F(HfErrorGrid, DefaultShells) {
  EXPECT_EQ(nx, 13 * 14 + 3 * 50 + 2 * 110 + 2 * 194 + 9 * 302);
  EXPECT_DOUBLE_EQ(r[0], 0.0625);
  EXPECT_DOUBLE_EQ(r[28], 8.0);
  EXPECT_NEAR(dr[16], std::log(2.0) / 4.0, 1e-15);  // r = 1
  const int expect[] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 11, 11, 11, 17, 17, 23, 23};
  for (int i = 0; i < 29; ++i) EXPECT_EQ(order[i], i < 20 ? expect[i] : 29) << "shell " << i;
}

TEST_F(HfErrorGrid, VoronoiDivision) {
  struct Case {
    std::vector<double> coords;
    int kept;
  };
  for (const Case& c : {Case{{0.0, 0.0, 0.0}, nx}, Case{{0.0, 0.0, 0.0, 0.0, 0.0, 20.0}, 2 * nx}}) {
    const int natoms = static_cast<int>(c.coords.size() / 3);
    EXPECT_EQ(he_xsrn(nullptr, nullptr, nullptr, c.coords.data(), r.data(), dr.data(), npts.data(), 29, natoms),
              c.kept);
  }
  // Two atoms 2 bohr apart: every kept point lies no farther from its own
  // nucleus than from the other one.
  const std::vector<double> coords{0.0, 0.0, -1.0, 0.0, 0.0, 1.0};
  const int Nx = he_xsrn(nullptr, nullptr, nullptr, coords.data(), r.data(), dr.data(), npts.data(), 29, 2);
  EXPECT_LT(Nx, 2 * nx);
  std::vector<double> xyz(3 * Nx), W(Nx);
  std::vector<int32_t> labels(3 * Nx);
  he_xsrn(xyz.data(), W.data(), labels.data(), coords.data(), r.data(), dr.data(), npts.data(), 29, 2);
  for (int p = 0; p < Nx; ++p) {
    const int A = labels[3 * p + 2];  // atom 0 keeps z <= 0, atom 1 z >= 0
    EXPECT_LE(xyz[3 * p + 2] * (A == 0 ? 1.0 : -1.0), 1e-12) << "point " << p;
  }
  // One atom: the weights integrate a Gaussian, int exp(-r^2) = pi^(3/2).
  double s = 0.0;
  std::vector<double> one(3 * nx), Wone(nx);
  const double origin[3] = {0.0, 0.0, 0.0};
  he_xsrn(one.data(), Wone.data(), nullptr, origin, r.data(), dr.data(), npts.data(), 29, 1);
  for (int p = 0; p < nx; ++p) {
    const double r2 = one[3 * p] * one[3 * p] + one[3 * p + 1] * one[3 * p + 1] + one[3 * p + 2] * one[3 * p + 2];
    s += Wone[p] * std::exp(-r2);
  }
  EXPECT_NEAR(s, std::pow(M_PI, 1.5), 2e-3);
}

TEST(HfError, NuclearPotential) {
  const double coords[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 2.0}, Z[2] = {8.0, 1.0}, x[3] = {0.0, 0.0, 1.0};
  double v = 0.0;
  he_vq(&v, x, coords, Z, 1, 2);
  EXPECT_DOUBLE_EQ(v, -9.0);
}

}  // namespace
}  // namespace qv
