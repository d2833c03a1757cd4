// The BM evaluation: the whole model's gradient and Hessian against central
// differences (the check routine's gmax and hmax), invariance under
// translation, rotation and renumbering, the charges of simple cases, and
// the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "models/bm/bm_energy.hpp"
#include "models/bm/bm_harness.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class Energy : public test::BmBlockTest {
 protected:
  double energy(const std::vector<double>& R, const std::vector<int32_t>& Z, double Q = 0, double* g = nullptr,
                double* H = nullptr) {
    double E;
    bm_energy_1p(&E, g, nullptr, H, nullptr, nullptr, nullptr, nullptr, R.data(), Z.data(), B, Q,
                 static_cast<int>(Z.size()), 0);
    return E;
  }
  // The printed value of a term line (" Eq = " ...).
  double printed(const std::vector<double>& R, const std::vector<int32_t>& Z, double Q, const char* label) {
    testing::internal::CaptureStdout();
    double E;
    bm_energy_1p(&E, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R.data(), Z.data(), B, Q,
                 static_cast<int>(Z.size()), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const size_t at = out.find(label);
    EXPECT_NE(at, std::string::npos) << out;
    return at == std::string::npos ? NAN : std::atof(out.c_str() + at + std::strlen(label));
  }
};

std::vector<int32_t> ints(const std::vector<int>& z) { return {z.begin(), z.end()}; }

TEST_F(Energy, CheckRoutineAgreesWithDifferences) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> Z = ints(m.Z);
  const double field[3] = {0, 0, 0};
  testing::internal::CaptureStdout();
  bm_test_E_1p(field, m.R.data(), Z.data(), B, 1.0, static_cast<int>(Z.size()));
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t g = out.find("gmax="), h = out.find("hmax=");
  ASSERT_NE(g, std::string::npos) << out;
  ASSERT_NE(h, std::string::npos);
  EXPECT_LT(std::atof(out.c_str() + g + 5), 1e-6);
  EXPECT_LT(std::atof(out.c_str() + h + 5), 1e-6);
}

TEST_F(Energy, InvariantUnderMotionsAndRenumbering) {
  const test::BmMolecule m = test::bm_small_molecule();
  const std::vector<int32_t> Z = ints(m.Z);
  const int n = static_cast<int>(Z.size());
  const double E = energy(m.R, Z, 1.0);
  std::vector<double> R = m.R;
  const double a = 1.1, c = std::cos(a), s = std::sin(a);
  for (int k = 0; k < n; ++k) {
    const double y = R[3 * k + 1], z = R[3 * k + 2];
    R[3 * k + 1] = c * y - s * z + 0.4;
    R[3 * k + 2] = s * y + c * z - 1.3;
    R[3 * k] += 2.1;
  }
  EXPECT_NEAR(energy(R, Z, 1.0), E, 1e-10);
  const int perm[6] = {3, 5, 0, 4, 1, 2};
  std::vector<double> P(3 * n);
  std::vector<int32_t> ZP(n);
  for (int k = 0; k < n; ++k) {
    ZP[k] = Z[perm[k]];
    for (int x = 0; x < 3; ++x) P[3 * k + x] = m.R[3 * perm[k] + x];
  }
  EXPECT_NEAR(energy(P, ZP, 1.0), E, 1e-10);
}

TEST_F(Energy, ChargesOfSimpleCases) {
  // Two identical neutral atoms: no charge, Eq = 0.
  const std::vector<double> R2 = {0, 0, 0, 0.3, 0.2, 2.4};
  EXPECT_EQ(printed(R2, {6, 6}, 0, " Eq = "), 0.0);
  // One atom takes the whole charge: Eq = chi Q + J Q^2 / 2; its sums are zero.
  const double* ua = bm_ua(B, bm_iq(B, 8));
  const std::vector<double> R1 = {0.5, -0.1, 0.2};
  EXPECT_NEAR(printed(R1, {8}, -1, " Eq = "), -ua[0] + ua[1] / 2, 1e-8);
  testing::internal::CaptureStdout();
  double E, g[3];
  bm_energy_1p(&E, g, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, R1.data(), std::vector<int32_t>{8}.data(),
               B, 0, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("  8 0.000000 0.000000 0.000000"), std::string::npos) << out;
  EXPECT_NEAR(E, bm_ea(B, 2)[0] + printed(R1, {8}, 0, " Ep = ") + printed(R1, {8}, 0, " Es = "), 1e-8);
  for (double x : g) EXPECT_EQ(x, 0.0);
}

TEST_F(Energy, Refusals) {
  // The missing element by its symbol, the atom, and the elements the block has.
  QV_EXPECT_STOP(energy({0, 0, 0, 0, 0, 2}, {6, 7}),
                 "^ \\$bmdata has no element N \\(Z = 7\\) for atom 2: its elements are H, C, O\n");
  QV_EXPECT_STOP(energy({0, 0, 0, 0, 0, 1e-4}, {6, 6}), "atoms 1 and 2 are closer");
  // A straight angle with no smoothing width.
  const double c0 = B->c0;
  B->c0 = 0;
  QV_EXPECT_STOP(energy({0, 0, 0, 0, 0, 2.4, 0, 0, -2.2}, {6, 1, 1}),
                 "atoms 2, 1 and 3 make a straight angle and c0 is 0");
  B->c0 = c0;
  // Hardness below the Coulomb coupling: no minimum of the charge energy.
  const double hard = bm_ua(B, 1)[1];
  bm_ua(B, 1)[1] = 0.1;
  QV_EXPECT_STOP(energy({0, 0, 0, 0, 0, 2.4}, {6, 6}), "charge matrix has the eigenvalue -");
  bm_ua(B, 1)[1] = hard;
}

}  // namespace
}  // namespace qv
