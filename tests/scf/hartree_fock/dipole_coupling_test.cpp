// The dipole-coupling analysis: one occupied and one virtual orbital with
// transition dipole (0, 0, d) and gap g give A_zz = -d^2/g, T_zzzz =
// d^4/(-2g) and E2r6 = (2/3) d^4/(-2g) (sums of one term); empty sets give
// zeros and no dipole lines; on water the printed transition dipoles are
// <a|r|i> of the SCF orbitals, checked against the dipole matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "hf_fixture.hpp"

namespace qv {
namespace {

TEST(DipoleCoupling, OnePairClosedForms) {
  const double d = 0.7, g = 0.9, eo[1] = {-0.4}, ev[1] = {-0.4 + g};
  const double mu[3] = {0.0, 0.0, d};
  double A[6], T[81];
  A2xx(A, mu, eo, ev, 1, 1);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(A[k], 0.0) << k;
  EXPECT_NEAR(A[5], -d * d / g, 1e-15);
  E2xxxx(T, mu, mu, eo, ev, eo, ev, 1, 1, 1, 1);
  for (int k = 0; k < 80; ++k) EXPECT_EQ(T[k], 0.0) << k;
  EXPECT_NEAR(T[80], std::pow(d, 4) / (-2.0 * g), 1e-15);
  EXPECT_NEAR(4.0 * E2r6(mu, mu, eo, ev, eo, ev, 1, 1, 1, 1), 4.0 * (2.0 / 3.0) * std::pow(d, 4) / (-2.0 * g), 1e-15);
}

TEST(DipoleCoupling, EmptySetsGiveZeros) {
  const double e[2] = {-1.0, 1.0}, mu[1] = {0.0};
  double A[6] = {1, 1, 1, 1, 1, 1}, T[81];
  A2xx(A, mu, e, e + 1, 0, 1);
  E2xxxx(T, mu, mu, e, e + 1, e, e + 1, 1, 0, 1, 1);
  for (double a : A) EXPECT_EQ(a, 0.0);
  for (double t : T) EXPECT_EQ(t, 0.0);
  EXPECT_EQ(E2r6(mu, mu, e, e + 1, e, e + 1, 2, 0, 2, 0), 0.0);
  testing::internal::CaptureStdout();
  print_revo("revo>", mu, e, e + 1, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "revo>No=2 Nv=0\nrevo>eo=-1.000000000\nrevo>eo= 1.000000000\n");
}

TEST_F(HfRecords, WaterTransitionDipoles) {
  load(water());
  const double enn = prepare();
  scf(enn, 5, 5, 1, 64, 1e-10);
  const int n = n_;
  if (master) testing::internal::CaptureStdout();
  E2dipole("Sxyz", "Ca", "ea", n, 1, 4);
  if (!master) return;
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("revo>No=4 Nv=2\n"), std::string::npos);
  EXPECT_NE(out.find("\ne2r6>$E2r6 E="), std::string::npos);
  // The r= lines against c_a^T S^x c_i from the records.
  const auto C = record("Ca", int64_t{n} * n), M = record("Sxyz", 3 * npk());
  std::regex r(R"(revo>r=\s*(-?\d+\.\d+),\s*(-?\d+\.\d+),\s*(-?\d+\.\d+))");
  auto it = std::sregex_iterator(out.begin(), out.end(), r);
  for (int i = 1; i <= 4; ++i)
    for (int a = 5; a <= 6; ++a, ++it) {
      ASSERT_NE(it, std::sregex_iterator());
      for (int c = 0; c < 3; ++c) {
        double x = 0.0;
        for (int p = 0; p < n; ++p)
          for (int q = 0; q < n; ++q)
            x += C[a * n + p] * M[c * npk() + (p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p)] * C[i * n + q];
        EXPECT_NEAR(std::stod((*it)[c + 1].str()), x, 1e-8) << i << " " << a << " " << c;
      }
    }
}

}  // namespace
}  // namespace qv
