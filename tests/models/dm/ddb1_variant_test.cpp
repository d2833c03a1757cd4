// The DDb1 variant (model code -8) through the dispatch: its gradient and
// dipole against central differences of its energy (with and without a
// field, with and without four-orbital atoms, neutral and charged), the
// energy unchanged by a translation, a rotation and a renumbering, and the
// charges summing to the electron count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

// Runs the energy driver on a parameter block switched to code -8 and checks its derivatives by
// displacing atoms and field. The block is built on first use and shared by the tests here, so a
// change made to it in one test would reach the others; a null result is not kept, and the next
// call tries again. Most checks go through energy(), which picks the field of the case, while the
// Hessian and failure tests call the driver directly because they need more outputs. The arena has
// to be set up before the block is asked for.
DmData* block() {
  static DmData* b = nullptr;
  if (b == nullptr) {
    b = test::dm_dd1_fixture_block();
    if (b != nullptr) b->me = -8;
  }
  return b;
}

struct Case {
  // Also becomes the suffix of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
  std::vector<int32_t> Z;
  std::vector<double> xyz;
  int charge;
  bool field;
};

const std::vector<Case>& cases() {
  // The cases share out the conditions: methanol is neutral and field-free, water carries the
  // field, and the hydrogen cation is charged and has no heavier atom.
  static const std::vector<Case> c = {
      {"methanol",
       {6, 8, 1, 1, 1, 1},
       {0.01, -0.02, 0.03, 2.69, 0.05, -0.04, -0.68, 1.95, 0.02, -0.71, -0.98, 1.69, -0.66, -0.99, -1.67, 3.25, -1.68,
        0.06},
       0,
       false},
      {"water_field", {8, 1, 1}, {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, 0, true},
      {"h3_cation", {1, 1, 1}, {0.0, 0.0, 0.0, 1.66, 0.02, 0.01, 0.81, 1.43, -0.03}, 1, false},
  };
  return c;
}

const double kF[3] = {0.002, -0.001, 0.003};

// A null F means the field of the case, not a zero field; a caller that wants another field, even
// zero, must pass it. Outputs left null are not requested, and g must already have three entries
// per atom.
double energy(const Case& c, const std::vector<double>& x, std::vector<double>* g, int32_t* status = nullptr,
              double* dipole = nullptr, const double* F = nullptr, double* q = nullptr) {
  double E = 0;
  const int n = static_cast<int>(c.Z.size());
  dm_energy_1p(&E, g != nullptr ? g->data() : nullptr, dipole, nullptr, nullptr, nullptr, nullptr, nullptr, q, nullptr,
               nullptr, nullptr, nullptr, F != nullptr ? F : c.field ? kF : nullptr, x.data(), c.Z.data(), nullptr,
               status, block(), c.charge, n, 0, 0, 0);
  return E;
}

class DmDDb1Variant : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    test::dm_arena();
    // A fatal failure in SetUp keeps the test body from running on a null block.
    ASSERT_NE(block(), nullptr);
  }
};

TEST_P(DmDDb1Variant, GradientAndDipoleMatchCentralDifferences) {
  const Case& c = GetParam();
  std::vector<double> x = c.xyz, g(x.size());
  int32_t status = -1;
  double mu[3];
  testing::internal::CaptureStdout();
  energy(c, x, &g, &status, mu);
  // The capture has to end before the assertion: a return with it still open would make the next
  // CaptureStdout abort. The text is kept to explain a bad status.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, kDmGood) << out;
  // 2^-13, about 1.2e-4. Being a power of two, it makes the division by 2h free of rounding.
  constexpr double h = 0x1p-13;
  double gmax = 0;
  for (size_t k = 0; k < x.size(); ++k) {
    const double x0 = x[k];
    x[k] = x0 + h;
    const double Ep = energy(c, x, nullptr);
    x[k] = x0 - h;
    const double Em = energy(c, x, nullptr);
    // Restored from the saved value, since adding and subtracting h could leave a rounding error
    // behind.
    x[k] = x0;
    EXPECT_NEAR(g[k], (Ep - Em) / (2 * h), 5e-8) << c.name << " coordinate " << k;
    gmax = std::fmax(gmax, std::fabs(g[k]));
  }
  EXPECT_GT(gmax, 1e-3) << c.name;
  // The dipole is minus the field derivative of the energy.
  const double* F0 = c.field ? kF : nullptr;
  for (int k = 0; k < 3; ++k) {
    // Both fields start from the case's field, or from zero without one, and are passed explicitly
    // so that energy() does not replace them. Their distance is 2e-4, the divisor below.
    // Magnitudes are compared, so this check does not fix the sign.
    double Fp[3] = {F0 ? F0[0] : 0, F0 ? F0[1] : 0, F0 ? F0[2] : 0}, Fm[3] = {Fp[0], Fp[1], Fp[2]};
    Fp[k] += 1e-4;
    Fm[k] -= 1e-4;
    const double dE = (energy(c, x, nullptr, nullptr, nullptr, Fp) - energy(c, x, nullptr, nullptr, nullptr, Fm)) / 2e-4;
    EXPECT_NEAR(std::fabs(mu[k]), std::fabs(dE), 1e-7) << c.name << " field " << k;
  }
}

TEST_P(DmDDb1Variant, EnergyIsInvariantAndChargesSumToTheElectrons) {
  const Case& c = GetParam();
  const int n = static_cast<int>(c.Z.size());
  std::vector<double> q(static_cast<size_t>(n));
  const double E0 = energy(c, c.xyz, nullptr, nullptr, nullptr, nullptr, q.data());
  int32_t electrons = 0;
  ASSERT_EQ(dm_num(nullptr, nullptr, &electrons, c.Z.data(), block(), n), 0);
  double sum = 0;
  for (double v : q) sum += v;
  // q counts electrons, not net charge, so a charge of +1 lowers the sum by one.
  EXPECT_NEAR(sum, electrons - c.charge, 1e-10) << c.name;
  // A fixed field singles out a direction, so the energy is compared after a rigid motion only
  // without one.
  if (!c.field) {
    const double t = 0.7, ct = std::cos(t), st = std::sin(t);
    std::vector<double> r(c.xyz.size());
    for (int a = 0; a < n; ++a) {
      const double* p = &c.xyz[3 * a];
      // A turn by 0.7 about z, then one by 0.7 about x, which leaves x1 as it is; the shift comes
      // last.
      const double x1 = ct * p[0] - st * p[1], y1 = st * p[0] + ct * p[1], z1 = p[2];
      const double y2 = ct * y1 - st * z1, z2 = st * y1 + ct * z1;
      r[3 * a] = x1 + 0.3;
      r[3 * a + 1] = y2 - 1.1;
      r[3 * a + 2] = z2 + 2.4;
    }
    EXPECT_NEAR(energy(c, r, nullptr), E0, 1e-10) << c.name;
  }
  if (c.charge != 0) return;
  // The copy keeps the field flag, so water is renumbered in the same field. Reading from c while
  // writing to rc keeps the reversal from overwriting atoms still to be read.
  Case rc = c;
  for (int a = 0; a < n; ++a) {
    rc.Z[a] = c.Z[n - 1 - a];
    for (int k = 0; k < 3; ++k) rc.xyz[3 * a + k] = c.xyz[3 * (n - 1 - a) + k];
  }
  EXPECT_NEAR(energy(rc, rc.xyz, nullptr), E0, 1e-10) << c.name;
}

// The Hessian against central differences of the analytic gradient and the
// dipole derivatives against those of the dipole.
TEST_P(DmDDb1Variant, HessianAndDipoleDerivativesMatchDifferences) {
  const Case& c = GetParam();
  const int n = static_cast<int>(c.Z.size()), K = 3 * n;
  const double* F = c.field ? kF : nullptr;
  // H is a packed lower triangle, 45 values for the nine coordinates of water; DX has three dipole
  // components per coordinate.
  std::vector<double> x = c.xyz, g(K), H(K * (K + 1) / 2), DX(3 * K), mu(3);
  double E = 0;
  int32_t status = -1;
  testing::internal::CaptureStdout();
  dm_energy_1p(&E, g.data(), mu.data(), H.data(), DX.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, F, x.data(), c.Z.data(), nullptr, &status, block(), c.charge, n, 0, 0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, kDmGood) << out;
  // x is captured by reference, so the lambda sees the displacement made in the loop. The field is
  // held fixed.
  auto at = [&](std::vector<double>& gv, std::vector<double>& dv) {
    double Ev = 0;
    gv.assign(K, 0.0);
    dv.assign(3, 0.0);
    dm_energy_1p(&Ev, gv.data(), dv.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, F, x.data(), c.Z.data(), nullptr, nullptr, block(), c.charge, n, 0, 0, 0);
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
      // The larger index is the row: k = 2, l = 4 reads H[10 + 2]. The loop visits both orders, so
      // an off-diagonal element is checked against two different differences.
      const double hv = k >= l ? H[k * (k + 1) / 2 + l] : H[l * (l + 1) / 2 + k];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_NEAR(hv, (gp[l] - gm[l]) / (2 * h), 1e-6) << c.name << " H " << k << "," << l;
    }
    for (int v = 0; v < 3; ++v)
      EXPECT_NEAR(DX[k * 3 + v], (dp[v] - dm[v]) / (2 * h), 1e-6) << c.name << " DX " << k << "," << v;
  }
  EXPECT_GT(hmax, 1e-2);
}

// Water stretched until its O-H amplitudes vanish: the functional is flat
// along them while the energy is not, so the adjoint solve breaks down (a
// gradient request) or a coordinate response does (a Hessian request). Each
// failure sets the status and prints one warning naming its solve; the
// energy is still formed.
TEST(DmDDb1Variant, AFailedSolveSetsTheStatusAndNamesIt) {
  test::dm_arena();
  ASSERT_NE(block(), nullptr);
  struct Stretched {
    std::vector<double> x;
    bool hessian;
    const char* solve;
  };
  // The first geometry has O-H distances of about 2.32 and asks for a gradient; the second is
  // nearly linear with about 3.27 and asks for the Hessian too.
  const Stretched cases[] = {
      {{0.0, -0.6, 0.0, 1.859, 0.78, 0.0, -1.859, 0.78, 0.0}, false, "the adjoint response of the DDb1 state"},
      {{0.0004, -0.0113, 0.0001, 3.2652, -0.0380, -0.1485, -3.2656, 0.0492, 0.1484}, true,
       "a coordinate response of the DDb1 state"},
  };
  const std::vector<int32_t> Z = {8, 1, 1};
  const int K = 9;
  std::vector<double> g(K), H(K * (K + 1) / 2), DX(3 * K);
  auto count = [](const std::string& out, const std::string& what) {
    int c = 0;
    for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++c;
    return c;
  };
  for (const Stretched& c : cases) {
    double E = 0;
    int32_t status = -1;
    testing::internal::CaptureStdout();
    dm_energy_1p(&E, g.data(), nullptr, c.hessian ? H.data() : nullptr, c.hessian ? DX.data() : nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, c.x.data(), Z.data(), nullptr,
                 &status, block(), 0, 3, 0, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, kDmUnconverged) << out;
    EXPECT_TRUE(std::isfinite(E));
    // One warning in total and one with the expected text together rule out a second warning from
    // another solve.
    EXPECT_EQ(count(out, " DM warning:"), 1) << out;
    EXPECT_EQ(count(out, std::string(" DM warning: ") + c.solve + " did not converge"), 1) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Molecules, DmDDb1Variant, ::testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace qv
