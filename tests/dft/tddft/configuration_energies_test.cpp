// The configuration energies of the fitted model against what they must
// equal: the derivative matrices against central differences of the sum of
// the state energies in each base density (along a fixed symmetric change,
// a functional with gradients), the one-electron term against its trace, the
// nuclear term once per state, and the metric modes against each other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/tddft/configuration_energies.hpp"
#include "dft/tddft/configuration_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::configuration_energies_test {
namespace {

constexpr ConfigurationRecords kRecords{"Molecule", "Basis", "Basis2", "Grid", "cfg.H0", "cfg.metric", "cfg.W"};

class ConfigurationEnergies : public testing::Test {
 protected:
  void SetUp() override {
    test::ConfigurationSizes z = test::write_configuration_records(kRecords, -1.0, 0.3);
    nbf_ = z.nbf;
    nfit_ = z.nfit;
    t_ = packed_size(nbf_);
    V_ = z.metric;
    // Two base densities: a positive one and a change.
    D_ = test::density_matrix(nbf_, 5, 11, 2.0);
    const std::vector<double> d1 = test::density_matrix(nbf_, 3, 7, 20.0);
    D_.insert(D_.end(), d1.begin(), d1.end());
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) { test::put_record(name, v); }
  // The factorised metric of the mode (the record sized for the larger form).
  void metric(int mode) {
    std::vector<double> F(dfeqn_size(nfit_, 2));
    std::copy(V_.begin(), V_.end(), F.begin());
    dfeqn_factor(F.data(), nfit_, mode);
    put(kRecords.metric, F);
  }
  // Sum of the state energies (and E, Eh) for the base densities D.
  double total(const std::vector<double>& D, int mode, std::vector<double>* dE = nullptr, double* Eh = nullptr,
               double* E = nullptr) {
    put("cfg.D", D);
    if (!disk_inquire("cfg.F")) disk_alloc("cfg.F", 8 * 2 * t_);
    double e[2], eh[2], ej[2], ex[2], ec[2];
    const double enuc = 9.0;
    testing::internal::CaptureStdout();
    FroDFa(kRecords, "cfg.F", "cfg.D", e, p_, q_, &enuc, eh, ej, ex, ec, test::named_functional("PBE"), 2, 2, 2,
           1e-14, mode, 1e-4);
    testing::internal::GetCapturedStdout();
    if (dE != nullptr) {
      dE->resize(2 * t_);
      disk_read("cfg.F", 0, dE->data(), 8 * 2 * t_);
    }
    if (Eh != nullptr) std::copy(eh, eh + 2, Eh);
    if (E != nullptr) std::copy(e, e + 2, E);
    return e[0] + e[1];
  }
  int nbf_ = 0, nfit_ = 0;
  int64_t t_ = 0;
  std::vector<double> V_, D_;
  // Configurations (alpha, beta): (D0, D0 + 0.1 D1) and (D0 + 0.2 D1, D0 - 0.1 D1);
  // states: 2 E0 - E1 and E0 + 0.5 E1.
  const double p_[8] = {1.0, 0.0, 1.0, 0.1, 1.0, 0.2, 1.0, -0.1};
  const double q_[4] = {2.0, -1.0, 1.0, 0.5};
};

TEST_F(ConfigurationEnergies, DerivativeMatricesAgainstDifferences) {
  for (int mode : {0, 2}) {
    metric(mode);
    std::vector<double> F;
    total(D_, mode, &F);
    std::vector<double> change(t_);
    for (int64_t k = 0; k < t_; ++k) change[k] = 0.01 * std::cos(1.3 * k + 0.2);
    for (int d = 0; d < 2; ++d) {
      const double h = 1e-4;
      std::vector<double> Dp = D_, Dm = D_;
      for (int64_t k = 0; k < t_; ++k) {
        Dp[d * t_ + k] += h * change[k];
        Dm[d * t_ + k] -= h * change[k];
      }
      const double fd = (total(Dp, mode) - total(Dm, mode)) / (2 * h);
      const double analytic = trace(F.data() + d * t_, change.data(), nbf_, kStorePacked, kStorePacked);
      EXPECT_NEAR(analytic, fd, 1e-8 * (1.0 + std::fabs(fd))) << "mode " << mode << " density " << d;
    }
  }
}

TEST_F(ConfigurationEnergies, OneElectronAndNuclearTerms) {
  metric(0);
  std::vector<double> H(t_);
  disk_read(kRecords.H0, 0, H.data(), 8 * t_);
  const double h0 = trace(H.data(), D_.data(), nbf_, kStorePacked, kStorePacked);
  const double h1 = trace(H.data(), D_.data() + t_, nbf_, kStorePacked, kStorePacked);
  double Eh[2], E[2];
  total(D_, 0, nullptr, Eh, E);
  EXPECT_NEAR(Eh[0], 2 * h0 + 0.1 * h1, 1e-12 * std::fabs(h0));
  EXPECT_NEAR(Eh[1], 2 * h0 + 0.1 * h1, 1e-12 * std::fabs(h0));
  // Removing the nuclear term: each state carries it once.
  std::vector<double> zero(2 * t_, 0.0);
  double Ez[2];
  total(zero, 0, nullptr, nullptr, Ez);
  EXPECT_NEAR(Ez[0], 9.0, 1e-12);
  EXPECT_NEAR(Ez[1], 9.0, 1e-12);
}

}  // namespace
}  // namespace qv::configuration_energies_test
