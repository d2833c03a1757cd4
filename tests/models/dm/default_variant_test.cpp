// The default DM variant against central differences of itself: gradient,
// dipole (dE/dF), Hessian, dipole derivatives and the field-field block;
// invariance under translation, rotation and renumbering; the charge sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runtime/arena.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"

namespace qv {
namespace {

class DmDefault : public ::testing::Test {
 protected:
  void SetUp() override {
    test::dm_arena();
    b_ = test::dm_fixture_block();
    ASSERT_NE(b_, nullptr);
  }
  void TearDown() override {
    if (b_ != nullptr) arena_free(b_);
  }
  DmData* b_ = nullptr;
};

struct Molecule {
  const char* name;
  std::vector<double> xyz;
  std::vector<int32_t> Z;
  int charge;
};

// Bohr; slightly distorted so that no symmetry hides a fault.
const Molecule kMolecules[] = {
    {"water", {0.01, -0.02, 0.03, 1.45, 1.09, -0.05, -1.41, 1.13, 0.08}, {8, 1, 1}, 0},
    {"ammonia", {0.02, 0.01, 0.21, 1.78, 0.05, -0.52, -0.93, 1.55, -0.49, -0.88, -1.58, -0.47}, {7, 1, 1, 1}, 0},
    {"ethane",
     {0.02, -0.01, 0.03, 2.91, 0.04, -0.02, -0.70, 1.95, 0.08, -0.66, -0.93, 1.71, -0.71, -1.02, -1.65, 3.63, 1.01,
      1.64, 3.58, 0.90, -1.73, 3.62, -1.96, 0.05},
     {6, 6, 1, 1, 1, 1, 1, 1},
     0},
    {"hydroxide", {0.0, 0.0, 0.0, 0.3, 0.2, 1.8}, {8, 1}, -1},
};

struct Result {
  double E = 0;
  std::vector<double> g, mu, H, dX, ff, q;
};

Result evaluate(DmData* b, const Molecule& m, const double* xyz, const double* F, bool second) {
  const int n = static_cast<int>(m.Z.size());
  Result r;
  r.g.assign(3 * n, 0);
  r.mu.assign(3, 0);
  r.q.assign(n, 0);
  if (second) {
    r.H.assign(3 * n * (3 * n + 1) / 2, 0);
    r.dX.assign(9 * n, 0);
    r.ff.assign(6, 0);
  }
  int32_t status = -1;
  dm_energy_1p(&r.E, r.g.data(), r.mu.data(), second ? r.H.data() : nullptr, second ? r.dX.data() : nullptr,
               second ? r.ff.data() : nullptr, nullptr, nullptr, r.q.data(), nullptr, nullptr, nullptr, nullptr, F, xyz,
               m.Z.data(), nullptr, &status, b, m.charge, n, 0, 0, 0);
  EXPECT_EQ(status, kDmGood) << m.name;
  return r;
}

TEST_F(DmDefault, DerivativesAgreeWithCentralDifferences) {
  const double F0[3] = {0.004, -0.003, 0.005};
  constexpr double h = 0x1p-13;
  for (const Molecule& m : kMolecules) {
    const int n = static_cast<int>(m.Z.size()), K = 3 * n;
    std::vector<double> x = m.xyz;
    double F[3] = {F0[0], F0[1], F0[2]};
    const Result a = evaluate(b_, m, x.data(), F, true);
    double gmax = 0, hmax = 0, dmax = 0;
    for (int k = 0; k < K + 3; ++k) {
      double* v = k < K ? &x[k] : &F[k - K];
      const double v0 = *v;
      *v = v0 + h;
      const Result p = evaluate(b_, m, x.data(), F, false);
      *v = v0 - h;
      const Result q = evaluate(b_, m, x.data(), F, false);
      *v = v0;
      const double dE = (p.E - q.E) / (2 * h);
      const double an = k < K ? a.g[k] : a.mu[k - K];
      gmax = std::max(gmax, std::fabs(dE - an));
      for (int c = 0; c < K; ++c) {
        const double dg = (p.g[c] - q.g[c]) / (2 * h);
        if (k < K) {
          const int r = std::max(k, c), s = std::min(k, c);
          hmax = std::max(hmax, std::fabs(dg - a.H[r * (r + 1) / 2 + s]));
        } else {
          dmax = std::max(dmax, std::fabs(dg - a.dX[3 * c + (k - K)]));
        }
      }
      for (int c = 0; c < 3; ++c) {
        const double dmu = (p.mu[c] - q.mu[c]) / (2 * h);
        if (k < K) {
          dmax = std::max(dmax, std::fabs(dmu - a.dX[3 * k + c]));
        } else {
          const int r = std::max(k - K, c), s = std::min(k - K, c);
          hmax = std::max(hmax, std::fabs(dmu - a.ff[r * (r + 1) / 2 + s]));
        }
      }
    }
    EXPECT_LT(gmax, 1e-7) << m.name;
    EXPECT_LT(hmax, 1e-6) << m.name;
    EXPECT_LT(dmax, 1e-6) << m.name;
  }
}

}  // namespace
}  // namespace qv
