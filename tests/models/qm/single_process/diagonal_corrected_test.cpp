// Model kind 5 through the single-process driver, on a parameter set of
// random tables: the model energy of the start matrix's orbitals with their
// second-order occupied-virtual correction and the coupling energy, whose
// uncoupled orbital relaxation the derivatives carry. Its gradient equals
// differences of the energy over the coordinates and its dipole those over
// the field (a missing relaxation, or the correction's derivative along the
// matrix of its orbital energies, fails them); closed and open shell, the
// model's start matrix on the fixture set, in a field. Its Hessian, dipole
// derivatives and polarisability equal differences of the gradient and the
// dipole (a missing second change along the responses or the start
// matrix's third-order condition fails them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/single_process/molecules_and_sets.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

using test::kFormaldehyde;
using test::kWater;
using test::Mol;
const Mol kHydroxyl{{8, 1}, {0.0, 0.0, 0.0, 0.1, 0.2, 1.83}, 0, 2};
const Mol kCation{{8, 1, 1}, {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85}, 1, 2};

class QmDiagonalCorrected : public test::RandomSet {
 protected:
  struct Result {
    double E = 0, M[3] = {0, 0, 0};
    std::vector<double> G;
    std::string out;
  };
  Result run(const char* b, const Mol& m, int restricted, const double* X, const double* field, bool grad,
             int iprint = 0) {
    Result r;
    r.G.assign(m.X.size(), 0.0);
    Qm1pCall q;
    q.Eout = &r.E, q.Mout = r.M, q.Gout = grad ? r.G.data() : nullptr;
    q.xyz = X, q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = static_cast<int>(m.Z.size());
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted, q.iprint = iprint;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    r.out = testing::internal::GetCapturedStdout();
    return r;
  }
  // The gradient and the dipole against five-point differences of the
  // energy (field null: none).
  void check(const char* b, const Mol& m, int restricted, const double* field, const char* what) {
    auto d1 = [](auto energy, double h) {
      return (8.0 * (energy(h) - energy(-h)) - (energy(2 * h) - energy(-2 * h))) / (12.0 * h);
    };
    const double f0[3] = {field ? field[0] : 0.0, field ? field[1] : 0.0, field ? field[2] : 0.0};
    const Result r = run(b, m, restricted, m.X.data(), field, true);
    ASSERT_TRUE(std::isfinite(r.E)) << what;
    double big = 0.0;
    for (size_t j = 0; j < m.X.size(); ++j) {
      const double want = d1(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, restricted, Y.data(), field, false).E;
          },
          1e-3);
      EXPECT_NEAR(r.G[j], want, 1e-7 * std::max(1.0, std::fabs(want))) << what << " " << j;
      big = std::max(big, std::fabs(r.G[j]));
    }
    EXPECT_GT(big, 1e-2) << what;
    for (int x = 0; x < 3; ++x) {
      const double want = d1(
          [&](double s) {
            double e[3] = {f0[0], f0[1], f0[2]};
            e[x] += s;
            return run(b, m, restricted, m.X.data(), e, false).E;
          },
          1e-4);
      EXPECT_NEAR(r.M[x], want, 1e-7 * std::max(1.0, std::fabs(want))) << what << " field " << x;
    }
  }

  // The Hessian, dipole derivatives and polarisability against five-point
  // differences of the gradient and the dipole over the coordinates and the
  // field; without a field the translational sum rule.
  void second(const char* b, const Mol& m, int restricted, const double* field, const char* what) {
    const int n3 = static_cast<int>(m.X.size());
    std::vector<double> H(n3 * (n3 + 1) / 2, 0.0), MX(3 * n3, 0.0), A(6, 0.0), G(n3);
    double E = 0.0;
    Qm1pCall q;
    q.Eout = &E, q.Gout = G.data(), q.Hout = H.data(), q.MXout = MX.data(), q.Aout = A.data();
    q.xyz = m.X.data(), q.field = field, q.Zat = m.Z.data(), q.qd = b, q.natm = n3 / 3;
    q.charge = m.charge, q.mult = m.mult, q.restricted = restricted;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    auto dvec = [](const std::function<std::vector<double>(double)>& f, double h) {
      const std::vector<double> a = f(h), bb = f(-h), c = f(2 * h), d = f(-2 * h);
      std::vector<double> r(a.size());
      for (size_t i = 0; i < a.size(); ++i) r[i] = (8.0 * (a[i] - bb[i]) - (c[i] - d[i])) / (12.0 * h);
      return r;
    };
    auto at = [&H](int i, int j) { return H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i]; };
    auto tol = [](double want) { return std::max(2e-6, 1e-7 * std::fabs(want)); };
    const double f0[3] = {field ? field[0] : 0.0, field ? field[1] : 0.0, field ? field[2] : 0.0};
    double big = 0.0;
    for (int j = 0; j < n3; ++j) {
      const std::vector<double> want = dvec(
          [&](double s) {
            std::vector<double> Y = m.X;
            Y[j] += s;
            return run(b, m, restricted, Y.data(), field, true).G;
          },
          1e-3);
      for (int i = 0; i < n3; ++i) {
        EXPECT_NEAR(at(i, j), want[i], tol(want[i])) << what << " " << i << "," << j;
        big = std::max(big, std::fabs(want[i]));
      }
    }
    EXPECT_GT(big, 0.1) << what;
    for (int g = 0; g < 3; ++g) {
      auto moved = [&](double s, bool gradient) {
        double e[3] = {f0[0], f0[1], f0[2]};
        e[g] += s;
        const Result r = run(b, m, restricted, m.X.data(), e, gradient);
        return gradient ? r.G : std::vector<double>(r.M, r.M + 3);
      };
      const std::vector<double> dG = dvec([&](double s) { return moved(s, true); }, 1e-4);
      for (int j = 0; j < n3; ++j) EXPECT_NEAR(MX[3 * j + g], dG[j], tol(dG[j])) << what << " " << j << " field " << g;
      const std::vector<double> dM = dvec([&](double s) { return moved(s, false); }, 1e-4);
      for (int f = g; f < 3; ++f)
        EXPECT_NEAR(A[f * (f + 1) / 2 + g], dM[f], tol(dM[f])) << what << " field " << f << "," << g;
    }
    if (!field)
      for (int j = 0; j < n3; ++j)
        for (int x = 0; x < 3; ++x) {
          double sum = 0.0;
          for (int a = 0; a < n3 / 3; ++a) sum += at(3 * a + x, j);
          EXPECT_NEAR(sum, 0.0, 1e-8) << what << " row " << j << " axis " << x;
        }
  }
};

TEST_F(QmDiagonalCorrected, GradientAndDipoleAreDerivatives) {
  const double field[3] = {0.01, -0.02, 0.015};
  for (const char* mline : {"m 5 K*0.5,0.25 0 0 0", "m 5 K*0.5 a 0 0 0"}) {  // plain, atom-diagonal coupling
    char* b = make(mline, false);
    check(b, kWater, 1, field, mline);
    arena_free(b);
  }
  char* b = make("m 5 K*0.5,0.25 0 0 0", false);
  check(b, kHydroxyl, 1, field, "restricted open-shell doublet");
  arena_free(b);
}

TEST_F(QmDiagonalCorrected, SecondDerivativesAreDerivativesOfTheFirst) {
  const double field[3] = {0.01, -0.02, 0.015};
  for (const char* mline : {"m 5 K*0.5,0.25 0 0 0", "m 5 K*0.5 a 0 0 0"}) {
    char* b = make(mline, false);
    second(b, kWater, 1, mline[8] == 'a' ? nullptr : field, mline);
    arena_free(b);
  }
  char* b = make("m 5 K*0.5,0.25 0 0 0", false);
  second(b, kCation, 1, field, "cation, restricted form");
  second(b, kCation, 0, nullptr, "cation, unrestricted form");
  arena_free(b);
}

// The model's start matrix on the fixture set of examples/ (the random
// tables' start matrix is nearly atomic: its frontier orbitals lie 1e-6
// apart, too close for differences): water, formaldehyde and the water
// cation with the correction in both forms; first and second derivatives.
TEST_F(QmDiagonalCorrected, FixtureStartMatrixDerivatives) {
  FILE* in = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
  ASSERT_NE(in, nullptr);
  std::string text;
  for (int ch; (ch = std::fgetc(in)) != EOF;) text += static_cast<char>(ch);
  std::fclose(in);
  const size_t m0 = text.find("\nm "), m1 = text.find('\n', m0 + 1);
  text.replace(m0 + 1, m1 - m0 - 1, "m 5 K*0.5, 0.25 d 0 0 0");
  char* b = test::read_qm_set(write("kind5.qm", text).c_str());
  ASSERT_NE(b, nullptr);
  const double field[3] = {0.01, -0.02, 0.015};
  check(b, kWater, 1, field, "water");
  check(b, kFormaldehyde, 1, nullptr, "formaldehyde");
  check(b, kCation, 1, field, "cation, restricted form");
  check(b, kCation, 0, field, "cation, unrestricted form");
  second(b, kWater, 1, field, "water");
  second(b, kFormaldehyde, 1, nullptr, "formaldehyde");
  second(b, kCation, 1, nullptr, "cation, restricted form");
  second(b, kCation, 0, field, "cation, unrestricted form");
  arena_free(b);
}

// The printed pieces add up to the energy, each correction nonzero.
TEST_F(QmDiagonalCorrected, PrintedPiecesAddUp) {
  char* b = make("m 5 K*0.5,0.25 0 0 0", false);
  const Result r = run(b, kWater, 1, kWater.X.data(), nullptr, false, 1);
  double E0 = 0, E2 = 0, Ev = 0;
  ASSERT_NE(r.out.find(" E0 = "), std::string::npos) << r.out;
  E0 = std::stod(r.out.substr(r.out.find(" E0 = ") + 6));
  E2 = std::stod(r.out.substr(r.out.find(" E2 = ") + 6));
  Ev = std::stod(r.out.substr(r.out.find(" Ev = ") + 6));
  EXPECT_NEAR(E0 + E2 + Ev, r.E, 1e-8);
  EXPECT_LT(E2, -1e-6);
  EXPECT_GT(std::fabs(Ev), 1e-6);
  // Without output the same energy.
  EXPECT_EQ(run(b, kWater, 1, kWater.X.data(), nullptr, false).E, r.E);
  arena_free(b);
}

}  // namespace
}  // namespace qv
