// The shielding printers against closed forms: a tensor with known
// principal values and axes (a rotation of a diagonal tensor, plus an
// antisymmetric part that leaves the principal values and the isotropic
// value alone), scaled by 1e6/c^2; the shift lists (reference minus
// isotropic, the order by atomic number then shift); the "$molecule" block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/tddft/nmr_shielding.hpp"

namespace qv {
namespace {

std::vector<double> numbers_after(const std::string& text, const std::string& key) {
  std::vector<double> v;
  size_t at = text.find(key);
  if (at == std::string::npos) return v;
  const char* p = text.c_str() + at + key.size();
  char* end = nullptr;
  for (double x = std::strtod(p, &end); end != p; x = std::strtod(p, &end)) {
    v.push_back(x);
    p = end;
  }
  return v;
}

TEST(NmrPrinters, TensorScalingPrincipalValuesAndAxes) {
  // R diag(1, 2, 4) R^T with R a rotation about z by 30 degrees, stored as
  // element 3 b + m (field b, moment m), plus 0.5 in the antisymmetric xy part.
  const double c = 137.0359895, f = c * c / 1e6, t = std::acos(-1.0) / 6;
  const double R[3][3] = {{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}};
  const double d[3] = {1, 2, 4};
  double T[9];
  for (int m = 0; m < 3; ++m)
    for (int b = 0; b < 3; ++b) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += R[m][k] * d[k] * R[b][k];
      T[3 * b + m] = f * s;
    }
  T[3 * 1 + 0] += 0.5 * f;
  T[3 * 0 + 1] -= 0.5 * f;
  const int32_t z[1] = {1};
  double iso[1] = {0};
  testing::internal::CaptureStdout();
  prnmr(T, iso, z, 1, 1, c);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(iso[0], 7.0 / 3.0, 1e-12);
  const std::vector<double> pv = numbers_after(out, "principal=");
  ASSERT_GE(pv.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(pv[k], d[k], 1e-4);
  EXPECT_NE(out.find(" Atom   1  H:"), std::string::npos);
  // Row 0: moment x against the fields; the x components of the axes, the
  // first axis (value 1) along R's first column.
  const std::vector<double> row = numbers_after(out, "\n  ");
  ASSERT_GE(row.size(), 3u);
  EXPECT_NEAR(row[1], (T[3] / f), 1e-4);
  const std::vector<double> ax = numbers_after(out, "X=");
  ASSERT_GE(ax.size(), 3u);
  EXPECT_NEAR(std::fabs(ax[0]), std::cos(t), 1e-4);
  EXPECT_NEAR(std::fabs(ax[2]), 0.0, 1e-4);
}

TEST(NmrPrinters, ShiftsAndTheirOrder) {
  // Nuclei C, H, C, H with references for H and C: shifts reference - sigma.
  const int32_t z[4] = {6, 1, 6, 1};
  const double iso[4] = {150.0, 30.0, 120.0, 25.0};
  std::vector<double> ref(100, 0.0);
  ref[1] = 31.0;
  ref[6] = 180.0;
  testing::internal::CaptureStdout();
  prnmr1(iso, ref.data(), z, 4, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // H (shift 1, then 6), then C (30, then 60).
  const size_t a = out.find(" Atom   2  H: isotropic=   30.0000  shift=    1.0000");
  const size_t b = out.find(" Atom   4  H: isotropic=   25.0000  shift=    6.0000");
  const size_t c1 = out.find(" Atom   1  C: isotropic=  150.0000  shift=   30.0000");
  const size_t c2 = out.find(" Atom   3  C: isotropic=  120.0000  shift=   60.0000");
  ASSERT_NE(out.find("sort:"), std::string::npos);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c1, std::string::npos);
  ASSERT_NE(c2, std::string::npos);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c1);
  EXPECT_LT(c1, c2);
  const double p[2] = {1.0, 6.0}, q[2] = {0.5, 1.0}, r[2] = {1.0, 6.0};
  EXPECT_EQ(nmr_cmp(q, p), -1);
  EXPECT_EQ(nmr_cmp(p, q), 1);
  EXPECT_EQ(nmr_cmp(p, r), 0);
  // Unsorted: atom order, no heading; no reference for Z = 7: minus sigma.
  const int32_t zn[1] = {7};
  const double sn[1] = {-50.0};
  testing::internal::CaptureStdout();
  prnmr1(sn, ref.data(), zn, 1, 0);
  const std::string plain = testing::internal::GetCapturedStdout();
  EXPECT_EQ(plain, " Atom   1  N: isotropic=  -50.0000  shift=   50.0000\n");
}

TEST(NmrPrinters, MoleculeBlockCarriesTheShifts) {
  const int32_t z[2] = {1, 8};
  const double iso[2] = {27.84, 330.0}, xyz[6] = {0, 0, 1.5, 0, 0, 0};
  std::vector<double> ref(100, 0.0);
  ref[1] = 31.0;
  testing::internal::CaptureStdout();
  prnmr1m(iso, ref.data(), xyz, z, "%3.1lf", 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n$molecule\n un=b cartesian\n"
            "   1     0.00000000   0.00000000   1.50000000 type=3.2\n"
            "   8     0.00000000   0.00000000   0.00000000 type=-330.0\n"
            "$end\n\n");
}

}  // namespace
}  // namespace qv
