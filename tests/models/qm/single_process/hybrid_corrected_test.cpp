// Model kind 8 through the single-process driver, on a parameter set of
// random tables: the hybrid-orbital SCF plus its second-order energy
// between orbital groups and the coupling energy, whose orbital relaxation
// the derivatives carry. Its gradient equals central differences of the
// energy over the coordinates and its dipole those over the field (a
// missing or wrongly scaled relaxation, or a missing second-order density,
// fails them); closed shell, atom-diagonal coupling and a triplet (two
// orbital sets), in a field.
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
const Mol kTriplet{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}, 0, 3};

class QmHybridCorrected : public test::RandomSet {
 protected:
  struct Result {
    double E = 0, M[3] = {0, 0, 0};
    std::vector<double> G;
    int notconv = -1;
  };
  Result run(const char* b, const Mol& m, const double* X, const double* field, bool grad) {
    Result r;
    r.G.assign(m.X.size(), 0.0);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = grad ? r.G.data() : nullptr, q.notconv = &r.notconv;
    q.xyz = X, q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = 1, q.iprint = 0;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    return r;
  }
};

TEST_F(QmHybridCorrected, GradientAndDipoleAreDerivatives) {
  struct Case {
    const char* mline;
    const Mol* mol;
  } cases[] = {
      {"m 8 K*0.5,0.25 0 0 0", &kWater},    // closed shell, exchange-type terms
      {"m 8 K*0.5 a 0 0 0", &kWater},       // atom-diagonal coupling
      {"m 8 K*0.5,0.25 0 0 0", &kTriplet},  // two orbital sets
  };
  const double field[3] = {0.01, -0.02, 0.015};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const Result r = run(b, m, m.X.data(), field, true);
    ASSERT_EQ(r.notconv, 0) << k.mline;
    auto d1 = [](auto energy, double h) {
      return (8.0 * (energy(h) - energy(-h)) - (energy(2 * h) - energy(-2 * h))) / (12.0 * h);
    };
    double big = 0.0;
    for (size_t j = 0; j < m.X.size(); ++j) {
      const double want = d1(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, Y.data(), field, false).E;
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
            return run(b, m, m.X.data(), f, false).E;
          },
          1e-4);
      EXPECT_NEAR(r.M[x], want, 1e-7) << k.mline << " field " << x;
    }
    arena_free(b);
  }
}

}  // namespace
}  // namespace qv
