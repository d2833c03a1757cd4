// CONICAL and LOOP on a model of two crossing states of a triatomic that
// stands in for the evaluation: mean energy
//   Em = 0.15 (r1 - 2.0)^2 + 0.2 (r2 - 1.9)^2 + 0.1 (theta - 1.9)^2,
// states Em -/+ rho with rho = sqrt(u^2 + v^2), u = 0.5 (r1 - 2.3),
// v = 0.4 (theta - 1.6), coupling vector (u dv - v du) / rho. The seam is
// r1 = 2.3, theta = 1.6 (a cone about it), and its lowest point has r2 = 1.9,
// Em = 0.15 0.09 + 0.1 0.09 = 0.0225.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/molecule_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

struct Call {
  int i, j, level;
  V x;
  double E;
};
std::vector<Call> calls;
bool parallel_coupling = false;  // a coupling vector along the gradient difference

// r1 = |x1 - x0|, r2 = |x2 - x0|, theta the angle 1-0-2, and their Cartesian gradients.
void internals(const double* x, double* q, double (*dq)[9]) {
  double a[3], b[3];
  for (int k = 0; k < 3; ++k) a[k] = x[3 + k] - x[k], b[k] = x[6 + k] - x[k];
  const double ra = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  const double rb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  const double c = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (ra * rb);
  q[0] = ra, q[1] = rb, q[2] = std::acos(c);
  const double s = std::sqrt(1.0 - c * c);
  for (int m = 0; m < 3; ++m)
    for (int k = 0; k < 9; ++k) dq[m][k] = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double ea = a[k] / ra, eb = b[k] / rb;
    dq[0][3 + k] = ea, dq[0][k] -= ea;
    dq[1][6 + k] = eb, dq[1][k] -= eb;
    const double ta = -(eb - c * ea) / (ra * s), tb = -(ea - c * eb) / (rb * s);
    dq[2][3 + k] = ta, dq[2][6 + k] = tb, dq[2][k] = -ta - tb;
  }
}

int two_states(int level) {
  MoleculeBlock* m = rdmol(0, "Molecule");
  const V x(m->xyz, m->xyz + 9);
  arena_free(m);
  int32_t st[3] = {0, 0, 0};
  disk_read("state", 0, st, sizeof st);
  double q[3], dq[3][9];
  internals(x.data(), q, dq);
  const double Em = 0.15 * (q[0] - 2.0) * (q[0] - 2.0) + 0.2 * (q[1] - 1.9) * (q[1] - 1.9) +
                    0.1 * (q[2] - 1.9) * (q[2] - 1.9);
  const double u = 0.5 * (q[0] - 2.3), v = 0.4 * (q[2] - 1.6), rho = std::hypot(u, v);
  const double cu = rho > 0.0 ? u / rho : 1.0, cv = rho > 0.0 ? v / rho : 0.0;
  V g(9);
  double E = Em;
  for (int k = 0; k < 9; ++k) {
    const double gm = 0.3 * (q[0] - 2.0) * dq[0][k] + 0.4 * (q[1] - 1.9) * dq[1][k] + 0.2 * (q[2] - 1.9) * dq[2][k];
    const double gr = cu * 0.5 * dq[0][k] + cv * 0.4 * dq[2][k];  // gradient of rho
    const double h = parallel_coupling ? 2.0 * gr : cu * 0.4 * dq[2][k] - cv * 0.5 * dq[0][k];
    g[k] = st[0] != st[1] ? h : (st[0] == 0 ? gm - gr : gm + gr);
  }
  if (st[0] == st[1]) E = st[0] == 0 ? Em - rho : Em + rho;
  disk_write("Energy", 0, &E, 8);
  disk_write("Gradient", 0, g.data(), 72);
  calls.push_back({st[0], st[1], level, x, E});
  return 0;
}

class TwoStates : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 16u << 20, 0);
    char path[] = "";
    disk_open(path, -16);
    calls.clear();
    parallel_coupling = false;
  }
  void TearDown() override { disk_close(); }
  void molecule(const V& x) {
    const int32_t z[3] = {8, 1, 1};
    const double mass[3] = {1.0, 1.0, 1.0};
    write_test_molecule(block_, 3, z, x.data(), mass);
  }
  // The options of CONICAL: states 0 and 1, tight tolerances, trust 0.1.
  static void options(int32_t steps) {
    const int32_t states[2] = {0, 1};
    const double tol[2] = {1e-7, 1e-6}, trust[3] = {0.1, 0.01, 0.05};
    disk_write("Opt.state", 0, states, 8);
    disk_write("Opt.MaxSteps", 0, &steps, 4);
    disk_write("Opt.tolerance", 0, tol, 16);
    disk_write("Opt.trust", 0, trust, 24);
  }
  static V triatomic(double r1, double r2, double theta) {
    return {0.0, 0.0, 0.0, r1, 0.0, 0.0, r2 * std::cos(theta), r2 * std::sin(theta), 0.0};
  }
  V block_;
};

TEST_F(TwoStates, ConicalReachesTheLowestPointOfTheSeam) {
  molecule(triatomic(2.0, 1.9, 1.9));
  options(200);
  testing::internal::CaptureStdout();
  EXPECT_EQ(conical_search(two_states), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("CONVERGED in"), std::string::npos) << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
  MoleculeBlock* m = rdmol(0, "Molecule");
  double q[3], dq[3][9];
  internals(m->xyz, q, dq);
  arena_free(m);
  EXPECT_NEAR(q[0], 2.3, 1e-5);
  EXPECT_NEAR(q[1], 1.9, 1e-5);
  EXPECT_NEAR(q[2], 1.6, 1e-5);
  // Three evaluations a step, the states as asked.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.size() % 3, 0u);
  EXPECT_EQ(calls[0].i, 0);
  EXPECT_EQ(calls[0].j, 0);
  EXPECT_EQ(calls[1].i, 1);
  EXPECT_EQ(calls[1].j, 1);
  EXPECT_EQ(calls[2].i, 0);
  EXPECT_EQ(calls[2].j, 1);
  const Call& lower = calls[calls.size() - 3];
  const Call& upper = calls[calls.size() - 2];
  EXPECT_NEAR(upper.E - lower.E, 0.0, 1e-6);
  EXPECT_NEAR(0.5 * (upper.E + lower.E), 0.0225, 1e-7);
}

// A coupling vector along the gradient difference cannot be a second
// constraint: it is left out with one line, and the steps stay finite.
TEST_F(TwoStates, ConicalLeavesOutACouplingAlongTheGap) {
  parallel_coupling = true;
  molecule(triatomic(2.0, 1.9, 1.9));
  options(5);
  testing::internal::CaptureStdout();
  conical_search(two_states);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("the coupling vector is zero or along the gradient difference"), std::string::npos);
  EXPECT_EQ(out.find("nan"), std::string::npos);
  MoleculeBlock* m = rdmol(0, "Molecule");
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(std::isfinite(m->xyz[k]));
  arena_free(m);
  EXPECT_EQ(calls.size(), 15u);
}

TEST_F(TwoStates, LoopCirclesTheIntersection) {
  const V x0 = triatomic(2.3, 1.9, 1.6);
  molecule(x0);
  const int32_t points = 4;
  const double radius[2] = {0.01, 0.01};
  disk_write("Opt.points", 0, &points, 4);
  disk_write("Opt.radius", 0, radius, 16);
  testing::internal::CaptureStdout();
  loop_points(two_states);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(calls.size(), 7u);
  // The two states touch at the centre.
  EXPECT_NEAR(calls[0].E, calls[1].E, 1e-15);
  const double centre = calls[1].E;
  for (int p = 0; p < 4; ++p) {
    const Call& c = calls[3 + p];
    EXPECT_EQ(c.i, 1);
    EXPECT_EQ(c.j, 1);
    EXPECT_EQ(c.level, 0);
    double d2 = 0.0;
    for (int k = 0; k < 9; ++k) d2 += (c.x[k] - x0[k]) * (c.x[k] - x0[k]);
    EXPECT_NEAR(std::sqrt(d2), 0.01, 1e-14) << p;
    EXPECT_GT(c.E, centre) << p;  // the upper cone around its tip
  }
  // Opposite points: the tilt of the mean energy cancels, the cone remains.
  EXPECT_GT(0.5 * (calls[3].E + calls[5].E) - centre, 0.001);
  EXPECT_GT(0.5 * (calls[4].E + calls[6].E) - centre, 0.001);
  // The first point lies along the gradient difference (here the gradient of
  // r1, length sqrt 2): r1 grows by 0.01 sqrt 2; the second along the coupling
  // vector made orthogonal to it: r1 does not change to first order.
  double q[3], dq[3][9];
  internals(calls[3].x.data(), q, dq);
  EXPECT_NEAR(q[0] - 2.3, 0.01 * std::sqrt(2.0), 1e-4);
  internals(calls[4].x.data(), q, dq);
  EXPECT_NEAR(q[0] - 2.3, 0.0, 1e-4);
  EXPECT_GT(std::fabs(q[2] - 1.6), 1e-3);
}

}  // namespace
}  // namespace qv
