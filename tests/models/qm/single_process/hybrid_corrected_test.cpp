// Model kind 8 through the single-process driver, on a parameter set of
// random tables: the hybrid-orbital SCF plus its second-order energy
// between orbital groups and the coupling energy, whose orbital relaxation
// the derivatives carry. Its gradient equals central differences of the
// energy over the coordinates and its dipole those over the field (a
// missing or wrongly scaled relaxation, or a missing second-order density,
// fails them); closed shell, atom-diagonal coupling and a triplet (two
// orbital sets), in a field; an SCF ended on a saddle point stops the
// derivatives with its own line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

using test::kFormaldehyde;
using test::kWater;
using test::Mol;
// The atom-diagonal coupling's SCF from the driver's start reaches a saddle
// point at structures beside kWater (3.5 Eh above the minimum with the
// coupling energy) and the minimum at others, so differences across kWater
// mix the two states; here every displaced structure reaches the minimum.
const Mol kWaterBent{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.2, -1.0, 0.1, -1.3, -0.95}};
const Mol kTriplet{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}, 0, 3};

class QmHybridCorrected : public test::RandomSet {
 protected:
  // The Hessian, dipole derivatives and polarisability, the responses
  // converged well below the differences' error.
  void second(const char* b, const Mol& m, const double* field, std::vector<double>& H, std::vector<double>& MX,
              std::vector<double>& A) {
    const size_t n3 = m.X.size();
    H.assign(n3 * (n3 + 1) / 2, 0.0), MX.assign(3 * n3, 0.0), A.assign(6, 0.0);
    std::vector<double> G(n3);
    qm_rec::QmControl ctrl{};
    ctrl.convergence[0] = 0x1p-40, ctrl.convergence[1] = 0x1p-34;
    ctrl.iterations[0] = 64, ctrl.iterations[1] = 24;
    double E = 0.0;
    int notconv = -1;
    Qm1pCall q;
    q.ctrl = &ctrl, q.Eout = &E, q.Gout = G.data(), q.Hout = H.data(), q.MXout = MX.data(), q.Aout = A.data();
    q.notconv = &notconv, q.xyz = m.X.data(), q.field = field, q.Zat = m.Z.data(), q.qd = b;
    q.natm = static_cast<int>(m.Z.size()), q.charge = m.charge, q.mult = m.mult, q.restricted = 1;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(notconv, 0);
  }
  static std::vector<double> dvec(const std::function<std::vector<double>(double)>& f, double h) {
    const std::vector<double> a = f(h), b = f(-h), c = f(2 * h), d = f(-2 * h);
    std::vector<double> r(a.size());
    for (size_t i = 0; i < a.size(); ++i) r[i] = (8.0 * (a[i] - b[i]) - (c[i] - d[i])) / (12.0 * h);
    return r;
  }
  static double at(const std::vector<double>& H, int i, int j) {
    return H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
  }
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

// The Hessian, the dipole derivatives and the polarisability against
// five-point differences of the analytic gradient and dipole; the nuclear
// rows sum to zero without a field.
TEST_F(QmHybridCorrected, SecondDerivativesAreDerivativesOfTheFirst) {
  struct Case {
    const char* mline;
    const Mol* mol;
    bool field;
  } cases[] = {
      {"m 8 K*0.5,0.25 0 0 0", &kWater, true},
      {"m 8 K*0.5 a 0 0 0", &kWaterBent, false},
      {"m 8 K*0.5,0.25 0 0 0", &kTriplet, false},
  };
  const double fz[3] = {0.01, -0.02, 0.015};
  auto tol = [](double want) { return std::max(3e-6, 5e-8 * std::fabs(want)); };
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int n3 = static_cast<int>(m.X.size());
    const double* field = k.field ? fz : nullptr;
    const double f0[3] = {field ? field[0] : 0.0, field ? field[1] : 0.0, field ? field[2] : 0.0};
    std::vector<double> H, MX, A;
    second(b, m, field, H, MX, A);
    double big = 0.0;
    for (int j = 0; j < n3; ++j) {
      const std::vector<double> want = dvec(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, Y.data(), field, true).G;
          },
          5e-4);
      for (int i = 0; i < n3; ++i) {
        EXPECT_NEAR(at(H, i, j), want[i], tol(want[i])) << k.mline << " " << i << "," << j;
        big = std::max(big, std::fabs(want[i]));
      }
    }
    EXPECT_GT(big, 0.1) << k.mline;
    for (int g = 0; g < 3; ++g) {
      auto moved = [&](double s, bool gradient) {
        double e[3] = {f0[0], f0[1], f0[2]};
        e[g] += s;
        const Result r = run(b, m, m.X.data(), e, gradient);
        return gradient ? r.G : std::vector<double>(r.M, r.M + 3);
      };
      const std::vector<double> dG = dvec([&](double s) { return moved(s, true); }, 1e-4);
      for (int j = 0; j < n3; ++j)
        EXPECT_NEAR(MX[3 * j + g], dG[j], tol(dG[j])) << k.mline << " coordinate " << j << " field " << g;
      const std::vector<double> dM = dvec([&](double s) { return moved(s, false); }, 1e-4);
      for (int f = g; f < 3; ++f)
        EXPECT_NEAR(A[f * (f + 1) / 2 + g], dM[f], tol(dM[f])) << k.mline << " field " << f << "," << g;
    }
    if (!field)
      for (int j = 0; j < n3; ++j)
        for (int x = 0; x < 3; ++x) {
          double sum = 0.0;
          for (int a = 0; a < n3 / 3; ++a) sum += at(H, 3 * a + x, j);
          EXPECT_NEAR(sum, 0.0, 1e-8) << k.mline << " row " << j << " axis " << x;
        }
    arena_free(b);
  }
}

// At the saddle point beside kWater the relaxation meets a negative
// curvature: a stop that names the saddle, not the product limit, which
// more products would not mend.
using QmHybridCorrectedDeathTest = QmHybridCorrected;
TEST_F(QmHybridCorrectedDeathTest, SaddleStopsTheDerivatives) {
  char* b = make("m 8 K*0.5 a 0 0 0", false);
  std::vector<double> X = kWater.X, G(X.size());
  X[6] += 5e-4;
  double E = 0.0;
  int notconv = -1;
  Qm1pCall q;
  q.Eout = &E, q.Gout = G.data(), q.notconv = &notconv, q.xyz = X.data(), q.Zat = kWater.Z.data(), q.qd = b;
  q.natm = 3, q.restricted = 1;
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        qm_energy_1p(q);
      },
      testing::ExitedWithCode(1), "kind 8: the hybrid-orbital SCF ended on a saddle point");
  // The energy alone has no use for the relaxation.
  testing::internal::CaptureStdout();
  qm_energy_1p([&] {
    Qm1pCall e = q;
    e.Gout = nullptr;
    return e;
  }());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(notconv, 0);
  arena_free(b);
}

// Water and formaldehyde on the fixture set of examples/ with kind 8: the
// Hessian against differences of the gradient.
TEST_F(QmHybridCorrected, FixtureHessiansAreDerivativesOfTheGradient) {
  char* b = test::read_qm_set(QV_EXAMPLES_DIR "/qm_kind8.qm");
  ASSERT_NE(b, nullptr);
  for (const Mol* m : {&kWater, &kFormaldehyde}) {
    const int n3 = static_cast<int>(m->X.size());
    std::vector<double> H, MX, A;
    second(b, *m, nullptr, H, MX, A);
    for (int j = 0; j < n3; ++j) {
      const std::vector<double> want = dvec(
          [&](double s) {
            std::vector<double> Y = m->X;
            Y[j] += s;
            return run(b, *m, Y.data(), nullptr, true).G;
          },
          1e-3);
      for (int i = 0; i < n3; ++i)
        EXPECT_NEAR(at(H, i, j), want[i], std::max(1e-5, 1e-7 * std::fabs(want[i]))) << n3 << ": " << i << "," << j;
    }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
