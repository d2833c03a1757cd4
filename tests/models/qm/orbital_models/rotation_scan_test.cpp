// The two-orbital rotation scan: with unit orbitals, two functions of one
// atom give weights 1, 1 and no overlap there and no entry elsewhere; the
// scan at t = 0 holds F_ij^2 and 2 F_ij (F_ii - F_jj), and its derivative
// column agrees with differences of the squared coupling; one orbital
// prints nothing and e takes the diagonal of F.
#include "models/qm/orbital_models/rotation_scan.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmRotationScan, CouplingOverTheTurn) {
  const double fij[3] = {-0.7, 0.4, 0.3};
  double out[2], p[2], m[2];
  qm_t_mrot_f(out, fij, 1.0, 0.0);
  EXPECT_DOUBLE_EQ(out[0], 0.09);
  EXPECT_DOUBLE_EQ(out[1], 2.0 * 0.3 * (0.4 + 0.7));
  const double t = 0.37, h = 1e-6;
  qm_t_mrot_f(out, fij, std::cos(t), std::sin(t));
  qm_t_mrot_f(p, fij, std::cos(t + h), std::sin(t + h));
  qm_t_mrot_f(m, fij, std::cos(t - h), std::sin(t - h));
  EXPECT_NEAR(out[1], (p[0] - m[0]) / (2 * h), 1e-8);
}

TEST(QmRotationScan, AtomEntriesOfUnitOrbitals) {
  const double u[2] = {1.0, 0.0}, v[2] = {0.0, 1.0};
  double out[4];
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_mrot_a(out, u, v, 2, 0x1p-48), 1);
  const double z[2] = {0.0, 0.0};
  EXPECT_EQ(qm_t_mrot_a(out, z, z, 2, 0x1p-48), -1);
  const std::string s = testing::internal::GetCapturedStdout();
  EXPECT_NE(s.find("s= 1.000000000000000, 1.000000000000000, 0.000000000000000"), std::string::npos) << s;
}

TEST(QmRotationScan, OneOrbitalPrintsNothing) {
  bench_test::arena();
  const int32_t offsets[2] = {0, 1};
  const double F[1] = {-0.5}, C[1] = {1.0};
  double e[1] = {0.0};
  testing::internal::CaptureStdout();
  qm_t_mrot(F, C, e, offsets, 1, 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(e[0], -0.5);
}

}  // namespace
}  // namespace qv
