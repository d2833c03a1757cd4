// The dd1 variant (model code 1) through the dispatch: its gradient against
// central differences of its energy (with and without a field, with and
// without four-orbital atoms, neutral and charged), the energy unchanged by
// a translation, a rotation and a renumbering of the atoms, and what it does
// not form yet refused with one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"

namespace qv {
namespace {

// The set with Eoa weights (dm_test.lib) under model code 1.
DmData* eoa_block() {
  static DmData* b = nullptr;
  if (b == nullptr) {
    b = test::dm_fixture_block();
    if (b != nullptr) b->me = 1;
  }
  return b;
}

DmData* dd1_block() {
  static DmData* b = nullptr;
  if (b == nullptr) b = test::dm_dd1_fixture_block();
  return b;
}

// The alkane bench set: the dd1 set with heavier C-H and C-C pair weights.
DmData* alkane_block() {
  static DmData* b = nullptr;
  if (b == nullptr) b = test::dm_fixture_block(QV_DM_ALKANE_LIB);
  return b;
}

struct Case {
  const char* name;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
  std::vector<int32_t> Z;
  std::vector<double> xyz;
  int charge;
  bool field;
  bool eoa = false;     // the set with Eoa weights
  bool alkane = false;  // the alkane bench set
};

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // Methanol: the four-orbital pair C-O with its axis, C-H and O-H pairs.
      {"methanol",
       {6, 8, 1, 1, 1, 1},
       {0.01, -0.02, 0.03, 2.69, 0.05, -0.04, -0.68, 1.95, 0.02, -0.71, -0.98, 1.69, -0.66, -0.99, -1.67, 3.25, -1.68,
        0.06},
       0,
       false},
      // Water in a field.
      {"water_field", {8, 1, 1}, {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, 0, true},
      // H3+: no four-orbital atom, charged.
      {"h3_cation", {1, 1, 1}, {0.0, 0.0, 0.0, 1.66, 0.02, 0.01, 0.81, 1.43, -0.03}, 1, false},
      // Ethane with the Eoa term: C-C is a pair of two four-orbital atoms.
      {"ethane_eoa",
       {6, 6, 1, 1, 1, 1, 1, 1},
       {0.02,  -0.01, 1.46, -0.01, 0.03, -1.44, 1.95, 0.04,  2.17,  -0.99, 1.68,  2.19,
        -0.96, -1.71, 2.18, 0.97,  1.70, -2.18, 0.98, -1.66, -2.16, -1.93, -0.02, -2.20},
       0,
       false,
       true},
      // Water in a field with the Eoa term.
      {"water_eoa_field", {8, 1, 1}, {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, 0, true, true},
      // Propane on the alkane set: a CH2 carbon between two C-C pairs (the
      // dd1 set's state is singular there).
      {"propane_alkane_set",
       {6, 6, 6, 1, 1, 1, 1, 1, 1, 1, 1},
       {-0.03, 0.00,  -0.01, 2.37,  1.68,  -0.04, 4.67, 0.03,  -0.02, -0.03, -1.14,
        1.68,  0.03,  -1.19, -1.67, -1.72, 1.20,  0.04, 2.36,  2.88,  1.70,  2.32,
        2.88,  -1.67, 4.70,  -1.24, 1.72,  4.72,  -1.17, -1.64, 6.42, 1.23, -0.01},
       0,
       false,
       false,
       true},
  };
  return c;
}

double energy(const Case& c, const std::vector<double>& x, std::vector<double>* g, int32_t* status = nullptr) {
  const double F[3] = {0.002, -0.001, 0.003};
  double E = 0;
  const int n = static_cast<int>(c.Z.size());
  dm_energy_1p(&E, g != nullptr ? g->data() : nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, c.field ? F : nullptr, x.data(), c.Z.data(), nullptr, status,
               c.alkane ? alkane_block() : c.eoa ? eoa_block() : dd1_block(), c.charge, n, 0, 0, 0);
  return E;
}

class DmDd1Variant : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    test::dm_arena();
    ASSERT_NE(dd1_block(), nullptr);
    ASSERT_NE(eoa_block(), nullptr);
    ASSERT_NE(alkane_block(), nullptr);
  }
};

TEST_P(DmDd1Variant, GradientMatchesCentralDifferences) {
  const Case& c = GetParam();
  std::vector<double> x = c.xyz, g(x.size());
  int32_t status = -1;
  testing::internal::CaptureStdout();
  energy(c, x, &g, &status);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, kDmGood) << out;
  constexpr double h = 0x1p-13;
  for (size_t k = 0; k < x.size(); ++k) {
    const double x0 = x[k];
    x[k] = x0 + h;
    const double Ep = energy(c, x, nullptr);
    x[k] = x0 - h;
    const double Em = energy(c, x, nullptr);
    x[k] = x0;
    const double fd = (Ep - Em) / (2 * h);
    // Differences of step 2^-13 carry about 1e-8 of their own.
    EXPECT_NEAR(g[k], fd, 5e-8) << c.name << " coordinate " << k;
  }
  // The gradient is not trivially small: the check tells a wrong term apart.
  double gmax = 0;
  for (double v : g) gmax = std::fmax(gmax, std::fabs(v));
  EXPECT_GT(gmax, 1e-3) << c.name;
}

TEST_P(DmDd1Variant, EnergyIsInvariantUnderMovesAndRenumbering) {
  const Case& c = GetParam();
  const int n = static_cast<int>(c.Z.size());
  const double E0 = energy(c, c.xyz, nullptr);
  if (!c.field) {
    // Rotation about an oblique axis and a translation.
    const double t = 0.7, ct = std::cos(t), st = std::sin(t);
    std::vector<double> r(c.xyz.size());
    for (int a = 0; a < n; ++a) {
      const double* p = &c.xyz[3 * a];
      const double x1 = ct * p[0] - st * p[1], y1 = st * p[0] + ct * p[1], z1 = p[2];
      const double y2 = ct * y1 - st * z1, z2 = st * y1 + ct * z1;
      r[3 * a] = x1 + 0.3;
      r[3 * a + 1] = y2 - 1.1;
      r[3 * a + 2] = z2 + 2.4;
    }
    EXPECT_NEAR(energy(c, r, nullptr), E0, 1e-10) << c.name;
  }
  // The atoms in reverse order (a charged molecule's occupation guess breaks
  // ties by atom order, so only neutral ones).
  if (c.charge != 0) return;
  Case rc = c;
  for (int a = 0; a < n; ++a) {
    rc.Z[a] = c.Z[n - 1 - a];
    for (int k = 0; k < 3; ++k) rc.xyz[3 * a + k] = c.xyz[3 * (n - 1 - a) + k];
  }
  EXPECT_NEAR(energy(rc, rc.xyz, nullptr), E0, 1e-10) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Molecules, DmDd1Variant, ::testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The Hessian against central differences of the analytic gradient and the
// dipole derivatives against those of the dipole.
TEST_P(DmDd1Variant, HessianAndDipoleDerivativesMatchDifferences) {
  const Case& c = GetParam();
  const int n = static_cast<int>(c.Z.size()), K = 3 * n;
  const double F[3] = {0.002, -0.001, 0.003};
  DmData* blk = c.alkane ? alkane_block() : c.eoa ? eoa_block() : dd1_block();
  std::vector<double> x = c.xyz, g(K), H(K * (K + 1) / 2), DX(3 * K), mu(3);
  double E = 0;
  int32_t status = -1;
  testing::internal::CaptureStdout();
  dm_energy_1p(&E, g.data(), mu.data(), H.data(), DX.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, c.field ? F : nullptr, x.data(), c.Z.data(), nullptr, &status, blk, c.charge, n, 0, 0,
               0);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, kDmGood) << out;
  auto at = [&](std::vector<double>& gv, std::vector<double>& dv) {
    double Ev = 0;
    gv.assign(K, 0.0);
    dv.assign(3, 0.0);
    dm_energy_1p(&Ev, gv.data(), dv.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, c.field ? F : nullptr, x.data(), c.Z.data(), nullptr, nullptr, blk, c.charge, n, 0,
                 0, 0);
  };
  constexpr double h = 1e-4;
  double hmax = 0;
  for (int k = 0; k < K; ++k) {
    const double x0 = x[k];
    std::vector<double> gp, gm, dp, dm;
    x[k] = x0 + h;
    at(gp, dp);
    x[k] = x0 - h;
    at(gm, dm);
    x[k] = x0;
    for (int l = 0; l < K; ++l) {
      const double hv = k >= l ? H[k * (k + 1) / 2 + l] : H[l * (l + 1) / 2 + k];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_NEAR(hv, (gp[l] - gm[l]) / (2 * h), 1e-6) << c.name << " H " << k << "," << l;
    }
    for (int v = 0; v < 3; ++v)
      EXPECT_NEAR(DX[k * 3 + v], (dp[v] - dm[v]) / (2 * h), 1e-6) << c.name << " DX " << k << "," << v;
  }
  EXPECT_GT(hmax, 1e-2);
}

}  // namespace
}  // namespace qv
