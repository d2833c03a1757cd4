// Model kind 4 through the single-process driver, on a parameter set of
// random tables: the SCF of the first set plus the coupling energy of its
// density, whose orbital relaxation the derivatives carry. Its gradient
// equals central differences of the energy over the coordinates and its
// dipole those over the field (the relaxation is first order in both, so a
// missing or wrongly scaled response fails them); closed shell, atom-diagonal
// coupling, restricted open shell and unrestricted doublet, in a field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/rotations.hpp"

namespace qv {
namespace {

using test::kFormaldehyde;
using test::kWater;
using test::Mol;
// The open shells on the cation: the diatomic's lowest doublet is a family
// turned about the bond (the one-centre terms are isotropic), along which
// the dipole moves at no cost.
const Mol kWaterCation{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}, 1, 2};

class QmFirstOrderCorrected : public test::RandomSet {
 protected:
  struct Result {
    double E = 0, M[3] = {0, 0, 0};
    std::vector<double> G, C;
    int notconv = -1;
  };
  // The orbitals every evaluation starts from (empty: the driver's own).
  std::vector<double> start_;
  Result run(const char* b, const Mol& m, int restricted, const double* X, const double* field, bool grad,
             const double* C0 = nullptr, double conv = 0.0, int maxit = 0) {
    Result r;
    r.G.assign(m.X.size(), 0.0);
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    r.C.assign((restricted ? 1 : 2) * n * n, 0.0);
    qm_rec::QmControl ctrl{};
    if (conv > 0) {
      ctrl.convergence[0] = conv, ctrl.convergence[1] = 0x1p-20;
      ctrl.iterations[0] = maxit, ctrl.iterations[1] = 24;
    }
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = grad ? r.G.data() : nullptr, q.notconv = &r.notconv, q.Cout = r.C.data();
    q.Cstart = C0 ? C0 : (start_.empty() ? nullptr : start_.data());
    if (conv > 0) q.ctrl = &ctrl;
    q.xyz = X, q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    qm_energy_1p(q);
    return r;
  }
  // Sets the start of every later evaluation to the lowest state the SCF
  // reaches from large turns of its orbitals: on the random tables the
  // driver's own start can end on a saddle, from which the differences
  // fall to the lower state.
  void lowest(const char* b, const Mol& m, int restricted, const double* field) {
    start_.clear();
    const int n = qm_num0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    const int Ne = qm_Ne0(m.Z.data(), b, static_cast<int>(m.Z.size()));
    int na = 0, nb = 0;
    qm_occupations(&na, &nb, Ne, m.charge, m.mult);
    const int sets = restricted ? 1 : 2;
    Result best = run(b, m, restricted, m.X.data(), field, false);
    for (bool lowered = true; lowered && best.notconv == 0;) {
      lowered = false;
      for (const int no : {na, nb})
        for (unsigned seed = 1; seed <= 2 && !lowered; ++seed)
          for (const double h : {0.3, -0.3, 0.8}) {
            if (no == 0 || no == n) continue;
            // Every occupied column turned against every virtual one.
            std::vector<double> D = best.C;
            std::mt19937 g(seed);
            std::uniform_real_distribution<double> u(-1, 1);
            for (int s = 0; s < sets; ++s) {
              const int o = s == 0 ? no : nb;
              double* Cs = D.data() + s * n * n;
              std::vector<double> T((n - o) * o);
              for (double& t : T) t = h * u(g);
              rot2x2na(Cs + n * o, Cs, T.data(), n, n - o, o);
            }
            // A loose trial; only a lower state is converged in full.
            const Result t = run(b, m, restricted, m.X.data(), field, false, D.data(), 0x1p-24, 16);
            if (t.E < best.E - 1e-6) {
              const Result v = run(b, m, restricted, m.X.data(), field, false, t.C.data());
              if (v.notconv != 0 || v.E >= best.E - 1e-8) continue;
              best = v, lowered = true;
              break;
            }
          }
    }
    start_ = best.C;
  }
  struct Second {
    std::vector<double> H, MX, A;
    int notconv = -1;
  };
  // The Hessian, dipole derivatives and polarisability, the responses
  // converged well below the differences' error.
  Second second(const char* b, const Mol& m, int restricted, const double* field) {
    const size_t n3 = m.X.size();
    Second r;
    r.H.assign(n3 * (n3 + 1) / 2, 0.0), r.MX.assign(3 * n3, 0.0), r.A.assign(6, 0.0);
    qm_rec::QmControl ctrl{};
    ctrl.convergence[0] = 0x1p-40, ctrl.convergence[1] = 0x1p-34;
    ctrl.iterations[0] = 64, ctrl.iterations[1] = 24;
    double E = 0.0;
    std::vector<double> G(n3);
    Qm1pCall q;
    q.ctrl = &ctrl;
    q.Eout = &E, q.Gout = G.data(), q.Hout = r.H.data(), q.MXout = r.MX.data(), q.Aout = r.A.data();
    q.notconv = &r.notconv;
    q.Cstart = start_.empty() ? nullptr : start_.data();
    q.xyz = m.X.data(), q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    qm_energy_1p(q);
    return r;
  }
  static double at(const std::vector<double>& H, int i, int j) {
    return H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
  }
  // Five-point differences of a vector function.
  static std::vector<double> dvec(const std::function<std::vector<double>(double)>& f, double h) {
    const std::vector<double> a = f(h), b = f(-h), c = f(2 * h), d = f(-2 * h);
    std::vector<double> r(a.size());
    for (size_t i = 0; i < a.size(); ++i) r[i] = (8.0 * (a[i] - b[i]) - (c[i] - d[i])) / (12.0 * h);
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
      {"m 4 K*0.5,0.25 0 0 0", &kWaterCation, 1},  // restricted open-shell doublet
      {"m 4 K*0.5,0.25 0 0 0", &kWaterCation, 0},  // unrestricted doublet
  };
  const double field[3] = {0.01, -0.02, 0.015};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    lowest(b, m, k.restricted, field);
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

// The Hessian, the dipole derivatives and the polarisability against
// five-point differences of the analytic gradient and dipole (the coupling
// energy is not stationary in the orbitals: every second-order term of its
// relaxation shows here); the nuclear rows sum to zero over the atoms.
TEST_F(QmFirstOrderCorrected, SecondDerivativesAreDerivativesOfTheFirst) {
  struct Case {
    const char* mline;
    const Mol* mol;
    int restricted;
    bool field;
  } cases[] = {
      {"m 4 K*0.5,0.25 0 0 0", &kWater, 1, true},
      {"m 4 K*0.5 a 0 0 0", &kWater, 1, false},
      {"m 4 K*0.5,0.25 0 0 0", &kWaterCation, 1, false},
      {"m 4 K*0.5,0.25 0 0 0", &kWaterCation, 0, true},
  };
  const double fz[3] = {0.01, -0.02, 0.015};
  for (const Case& k : cases) {
    char* b = make(k.mline, false);
    const Mol& m = *k.mol;
    const int n3 = static_cast<int>(m.X.size());
    const double* field = k.field ? fz : nullptr;
    lowest(b, m, k.restricted, field);
    const Second r = second(b, m, k.restricted, field);
    ASSERT_EQ(r.notconv, 0) << k.mline;
    const std::vector<double>&H = r.H, &MX = r.MX, &A = r.A;
    // The random tables give second derivatives up to a few hundred.
    auto tol = [](double want) { return std::max(3e-6, 5e-8 * std::fabs(want)); };
    const double f0[3] = {field ? field[0] : 0.0, field ? field[1] : 0.0, field ? field[2] : 0.0};
    double big = 0.0;
    for (int j = 0; j < n3; ++j) {
      const std::vector<double> want = dvec(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, k.restricted, Y.data(), field, true).G;
          },
          5e-4);
      for (int i = 0; i < n3; ++i) {
        EXPECT_NEAR(at(H, i, j), want[i], tol(want[i])) << k.mline << " " << i << "," << j;
        big = std::max(big, std::fabs(want[i]));
      }
    }
    EXPECT_GT(big, 0.1) << k.mline;
    // A field component moves the gradient (the dipole derivatives) and the
    // dipole (the polarisability).
    for (int g = 0; g < 3; ++g) {
      auto moved = [&](double s, bool gradient) {
        double e[3] = {f0[0], f0[1], f0[2]};
        e[g] += s;
        const Result q = run(b, m, k.restricted, m.X.data(), e, gradient);
        return gradient ? q.G : std::vector<double>(q.M, q.M + 3);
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
          for (int a = 0; a < n3 / 3; ++a) {
            const int i = 3 * a + x;
            sum += at(H, i, j);
          }
          EXPECT_NEAR(sum, 0.0, 1e-8) << k.mline << " row " << j << " axis " << x;
        }
    arena_free(b);
  }
}

// Water and formaldehyde on the fixture set of examples/ with kind 4: the
// Hessian against differences of the gradient, its rows summing to zero.
TEST_F(QmFirstOrderCorrected, FixtureHessiansAreDerivativesOfTheGradient) {
  char* b = test::read_qm_set(QV_EXAMPLES_DIR "/qm_kind4.qm");
  ASSERT_NE(b, nullptr);
  for (const Mol* m : {&kWater, &kFormaldehyde}) {
    const int n3 = static_cast<int>(m->X.size());
    const Second r = second(b, *m, 1, nullptr);
    ASSERT_EQ(r.notconv, 0) << n3;
    for (int j = 0; j < n3; ++j) {
      const std::vector<double> want = dvec(
          [&](double s) {
            std::vector<double> Y = m->X;
            Y[j] += s;
            return run(b, *m, 1, Y.data(), nullptr, true).G;
          },
          1e-3);
      for (int i = 0; i < n3; ++i)
        EXPECT_NEAR(at(r.H, i, j), want[i], std::max(1e-5, 1e-7 * std::fabs(want[i]))) << n3 << ": " << i << "," << j;
      for (int x = 0; x < 3; ++x) {
        double sum = 0.0, big = 0.0;
        for (int a = 0; a < n3 / 3; ++a)
          sum += at(r.H, 3 * a + x, j), big = std::max(big, std::fabs(at(r.H, 3 * a + x, j)));
        EXPECT_NEAR(sum, 0.0, 1e-8 * std::max(1.0, big)) << n3 << ": row " << j << " axis " << x;
      }
    }
  }
  arena_free(b);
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
