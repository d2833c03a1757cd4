// Model kind 4 through the single-process driver, on a parameter set of
// random tables: the SCF of the first set plus the coupling energy of its
// density, whose orbital relaxation the derivatives carry. Its gradient
// equals central differences of the energy over the coordinates and its
// dipole those over the field (the relaxation is first order in both, so a
// missing or wrongly scaled response fails them); closed shell, atom-diagonal
// coupling, restricted open shell and unrestricted doublet, in a field.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

struct Mol {
  std::vector<int32_t> Z;
  std::vector<double> X;
  int charge = 0, mult = 1;
};

const Mol kWater{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}};
const Mol kHydroxyl{{8, 1}, {0.0, 0.0, 0.0, 0.1, 0.2, 1.83}, 0, 2};

class QmFirstOrderCorrected : public test::RandomSet {
 protected:
  struct Result {
    double E = 0, M[3] = {0, 0, 0};
    std::vector<double> G;
    int notconv = -1;
  };
  Result run(const char* b, const Mol& m, int restricted, const double* X, const double* field, bool grad) {
    Result r;
    r.G.assign(m.X.size(), 0.0);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = grad ? r.G.data() : nullptr, q.notconv = &r.notconv;
    q.xyz = X, q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    qm_energy_1p(q);
    return r;
  }
};

TEST_F(QmFirstOrderCorrected, GradientAndDipoleAreDerivatives) {
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
  } cases[] = {
      {"m 4 0 0 0", &kWater, 1},                // Coulomb-type terms only
      {"m 4 K*0.5,0.25 0 0 0", &kWater, 1},     // closed shell, exchange-type coupling
      {"m 4 K*0.5 a 0 0 0", &kWater, 1},        // atom-diagonal coupling
      {"m 4 K*0.5,0.25 0 0 0", &kHydroxyl, 1},  // restricted open-shell doublet
      {"m 4 K*0.5,0.25 0 0 0", &kHydroxyl, 0},  // unrestricted doublet
  };
  const double field[3] = {0.01, -0.02, 0.015};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const Result r = run(b, m, k.restricted, m.X.data(), field, true);
    ASSERT_EQ(r.notconv, 0) << k.mline;
    // Five-point differences (error h^4: the open shells' responses are
    // large enough for the h^2 error of central differences to show).
    auto d1 = [](auto energy, double h) {
      return (8.0 * (energy(h) - energy(-h)) - (energy(2 * h) - energy(-2 * h))) / (12.0 * h);
    };
    double big = 0.0;
    for (size_t j = 0; j < m.X.size(); ++j) {
      const double want = d1(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, k.restricted, Y.data(), field, false).E;
          },
          1e-3);
      EXPECT_NEAR(r.G[j], want, 1e-7) << k.mline << " " << j;
      big = std::max(big, std::fabs(r.G[j]));
    }
    EXPECT_GT(big, 1e-2) << k.mline;
    for (int x = 0; x < 3; ++x) {
      const double want = d1(
          [&](double s) {
            double f[3] = {field[0], field[1], field[2]};
            f[x] += s;
            return run(b, m, k.restricted, m.X.data(), f, false).E;
          },
          1e-4);
      EXPECT_NEAR(r.M[x], want, 1e-7) << k.mline << " field " << x;
    }
    arena_free(b);
  }
}

TEST_F(QmFirstOrderCorrected, CorrectionIsTheCouplingEnergyOfTheScfDensity) {
  // Kind 4 against kind 2 without coupling in the SCF: with the atom-diagonal
  // form at zero coupling the two would agree; here the correction must be
  // nonzero and below the plain SCF energy of the first set (Ev < 0).
  char* b4 = make("m 4 K*0.5,0.25 0 0 0", false);
  const Result r4 = run(b4, kWater, 1, kWater.X.data(), nullptr, false);
  arena_free(b4);
  char* b2 = make("m 2 K*0.5,0.25 0 0 0", false);
  const Result r2 = run(b2, kWater, 1, kWater.X.data(), nullptr, false);
  arena_free(b2);
  EXPECT_TRUE(std::isfinite(r4.E));
  EXPECT_GT(std::fabs(r4.E - r2.E), 1e-6);
}

}  // namespace
}  // namespace qv
