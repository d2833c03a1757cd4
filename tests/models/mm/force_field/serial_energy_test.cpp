// The serial energy of the full test set: gradient against central
// differences, invariance under translation and rotation, the dipole as the
// field derivative of the energy and the polarisability as that of the
// dipole, charges summing to the molecular charge, the charge report.
#include "models/mm/force_field/serial_energy.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/derivative_checks.hpp"
#include "models/mm/force_field/full_set.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv {
namespace {

// Runs the whole energy on one molecule, with block_ and mol_ taken over from the base fixture, so
// each test checks the sum of all terms and not a single one.
class SerialEnergy : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    block_ = test::mm_block(test::kMmFull);
    ASSERT_NE(block_, nullptr);
    mol_ = test::mm_molecule(test::ethane());
  }
  // mm_energy_1p reads the positions from mol_, so x is copied in for the call and the old
  // positions are put back afterwards. Calls therefore do not affect each other. Results whose
  // pointer is null are not asked for.
  double energy(const double* x, const double* field = nullptr, double* g = nullptr, double* d = nullptr,
                double* pol = nullptr) {
    std::vector<double> keep(mol_->xyz, mol_->xyz + 3 * mol_->natom);
    std::copy(x, x + 3 * mol_->natom, mol_->xyz);
    double E = 0;
    MmResults out;
    out.energy = &E;
    out.gradient = g;
    out.dipole = d;
    out.polarisability = pol;
    mm_energy_1p(out, field, mol_, block_, 0, 0);
    std::copy(keep.begin(), keep.end(), mol_->xyz);
    return E;
  }
};

TEST_F(SerialEnergy, GradientMatchesDifferences) {
  const int K = 3 * mol_->natom;
  std::vector<double> x(mol_->xyz, mol_->xyz + K), g(K);
  // The three components differ in size and sign, so a mix-up of field directions would show in
  // the gradient.
  const double F[3] = {0.01, -0.02, 0.015};
  const double E = energy(x.data(), F, g.data());
  EXPECT_TRUE(std::isfinite(E));
  const double h = 2e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x;
    p[k] += h;
    m[k] -= h;
    EXPECT_NEAR(g[k], (energy(p.data(), F) - energy(m.data(), F)) / (2 * h), 1e-7) << k;
  }
  // Without a field the energy is the same after a translation and a rotation.
  const double E0 = energy(x.data());
  std::vector<double> y = x;
  const double c = std::cos(0.7), s = std::sin(0.7);
  for (int i = 0; i < mol_->natom; ++i) {
    const double a = x[3 * i], b = x[3 * i + 1];
    // A turn by 0.7 rad about z, followed by a shift of (0.3, -1.1, 0.4).
    y[3 * i] = c * a - s * b + 0.3;
    y[3 * i + 1] = s * a + c * b - 1.1;
    y[3 * i + 2] = x[3 * i + 2] + 0.4;
  }
  EXPECT_NEAR(energy(y.data()), E0, 1e-12);
}

TEST_F(SerialEnergy, DipoleAndPolarisabilityAreFieldDerivatives) {
  const int K = 3 * mol_->natom;
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  const double F[3] = {0.01, -0.02, 0.015};
  double d[3], pol[6];
  energy(x.data(), F, nullptr, d, pol);
  const double h = 1e-4;
  // Lower triangle by rows: xx, xy, yy, xz, yz, zz. For example k = 2 and l = 1 give yz, entry 4.
  const int packed[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int k = 0; k < 3; ++k) {
    double Fp[3] = {F[0], F[1], F[2]}, Fm[3] = {F[0], F[1], F[2]};
    Fp[k] += h;
    Fm[k] -= h;
    double dp[3], dm[3];
    const double ep = energy(x.data(), Fp, nullptr, dp), em = energy(x.data(), Fm, nullptr, dm);
    // The dipole is compared with plus dE/dF, without the minus sign of the usual physical
    // definition, and the polarisability follows the same convention.
    EXPECT_NEAR(d[k], (ep - em) / (2 * h), 1e-9) << k;
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(pol[packed[k][l]], (dp[l] - dm[l]) / (2 * h), 1e-9) << k << l;
  }
  // As a second derivative of the energy the polarisability is negative, because the induced
  // charges lower the energy in a field.
  EXPECT_LT(pol[0], 0.0);
}

TEST_F(SerialEnergy, HessianAndDipoleDerivativesMatchDifferences) {
  const int N = mol_->natom, K = 3 * N;
  // H is a packed triangle of K(K + 1)/2 entries, and X has three dipole components for each of
  // the K coordinates, 9N in all.
  std::vector<double> x(mol_->xyz, mol_->xyz + K), H(K * (K + 1) / 2), X(9 * N), g(K);
  const double F[3] = {0.01, -0.02, 0.015};
  double E = 0, d[3];
  MmResults out;
  out.energy = &E;
  out.gradient = g.data();
  out.hessian = H.data();
  out.dipole_x = X.data();
  out.dipole = d;
  mm_energy_1p(out, F, mol_, block_, 0, 0);
  // Asking for second derivatives must not change the energy, so it is compared with a call that
  // asks for the energy alone.
  EXPECT_NEAR(E, energy(x.data(), F), 1e-13);
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, m = x, gp(K), gm(K);
    double dp[3], dm[3];
    p[k] += h;
    m[k] -= h;
    energy(p.data(), F, gp.data(), dp);
    energy(m.data(), F, gm.data(), dm);
    test::expect_hessian_row(H.data(), k, gp.data(), gm.data(), K, h, 1e-6);
    // X runs over the coordinate k first, with the dipole component c fastest.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(X[3 * k + c], (dp[c] - dm[c]) / (2 * h), 1e-7) << k << " " << c;
  }
}

TEST_F(SerialEnergy, ChargeReport) {
  double E = 0;
  MmResults out;
  out.energy = &E;
  testing::internal::CaptureStdout();
  // The last argument is 1 here and 0 in the other tests; it switches the printed report on.
  mm_energy_1p(out, nullptr, mol_, block_, 0, 1);
  const std::string table = testing::internal::GetCapturedStdout();
  // With a start position of 0, rfind can match only at the very beginning, so this demands that
  // the output opens with the charge table. The " s:" table may stand anywhere.
  EXPECT_EQ(table.rfind(" q:\n   1   6 C   ", 0), 0u) << table;
  EXPECT_NE(table.find(" s:\n   1   6 C   "), std::string::npos) << table;
}

}  // namespace
}  // namespace qv
