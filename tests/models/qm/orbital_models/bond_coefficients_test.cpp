// Coefficient functionals of bond orbitals against independent references:
// gradients by central differences of the value and Hessian products by
// central differences of the gradient (penalised and subspace forms,
// smooth and norm penalties), gradients orthogonal to each orbital, the
// subspace energy unchanged by any invertible mixing of the orbitals, the
// optimisers at stationary points with masked coefficients kept zero, the
// limit said, the block-truncation check all zeros below every block, and
// dependent orbitals refused by the subspace form; a line search whose
// bracket ends meet stops there instead of dividing by zero.
#include "models/qm/orbital_models/bond_coefficients.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "functional_fixture.hpp"
#include "numlib/numerics/eigen_solver.hpp"

namespace qv {
namespace {

using namespace functional_test;

constexpr int kM = 3;
constexpr BondCoefficients kPenalised = {0.6, 0.8, 0.9, 0.5, 1.1, 0.05}, kSubspace = {0.0, -1.0, 0.9, 0.5, 1.1, 0.05},
                           kNorm = {0.6, 0.8, 0.9, 0.5, 0.0, 0.0};

struct Coeffs {
  std::vector<double> F = model_fock(kN, 13), C = sequence(kN * kM, 29);
  Coeffs() {
    for (int i = 0; i < kM; ++i) C[kN * i + 2 * i] += 1.0;
  }
};

double value(const Coeffs& s, const std::vector<double>& C, const BondCoefficients& p) {
  double E;
  std::vector<double> G(C.size());
  qm_t_ECb(&E, G.data(), s.F.data(), C.data(), kOffsets, kAtoms, kM, p);
  return E;
}

TEST(QmBondCoefficients, GradientAndHessianByDifferences) {
  arena();
  const Coeffs s;
  const std::vector<double> D = sequence(s.C.size(), 71);
  for (const BondCoefficients& p : {kPenalised, kSubspace, kNorm}) {
    double E;
    std::vector<double> G(s.C.size()), H(s.C.size());
    qm_t_ECb(&E, G.data(), s.F.data(), s.C.data(), kOffsets, kAtoms, kM, p);
    qm_t_ExCb(H.data(), s.F.data(), s.C.data(), D.data(), kOffsets, kAtoms, kM, p);
    const double h = 1e-5;
    std::vector<double> Cp = s.C, Cm = s.C, Gp(s.C.size()), Gm(s.C.size());
    for (size_t q = 0; q < s.C.size(); ++q) {
      std::vector<double> xp = s.C, xm = s.C;
      xp[q] += h, xm[q] -= h;
      const double fd = (value(s, xp, p) - value(s, xm, p)) / (2 * h);
      EXPECT_NEAR(G[q], fd, 1e-7 * std::max(1.0, std::fabs(fd))) << q << " b " << p.b << " s " << p.s;
      Cp[q] += h * D[q], Cm[q] -= h * D[q];
    }
    qm_t_ECb(&E, Gp.data(), s.F.data(), Cp.data(), kOffsets, kAtoms, kM, p);
    qm_t_ECb(&E, Gm.data(), s.F.data(), Cm.data(), kOffsets, kAtoms, kM, p);
    for (size_t q = 0; q < s.C.size(); ++q) {
      const double fd = (Gp[q] - Gm[q]) / (2 * h);
      EXPECT_NEAR(H[q], fd, 1e-6 * std::max(1.0, std::fabs(fd))) << q << " b " << p.b << " s " << p.s;
    }
    for (int i = 0; i < kM; ++i) {
      double gc = 0;
      for (int mu = 0; mu < kN; ++mu) gc += G[kN * i + mu] * s.C[kN * i + mu];
      EXPECT_NEAR(gc, 0.0, 1e-13);
    }
  }
}

TEST(QmBondCoefficients, SubspaceEnergyDependsOnTheSpanOnly) {
  arena();
  const Coeffs s;
  const BondCoefficients energy_only = {0, -1, 0, 0, 0, 0.05};
  const double E = value(s, s.C, energy_only);
  const double A[9] = {1.0, 0.3, -0.2, 0.5, 1.4, 0.1, -0.4, 0.2, 0.8};  // invertible
  std::vector<double> CA(s.C.size(), 0.0);
  for (int b = 0; b < kM; ++b)
    for (int a = 0; a < kM; ++a)
      for (int mu = 0; mu < kN; ++mu) CA[kN * b + mu] += s.C[kN * a + mu] * A[a + 3 * b];
  EXPECT_NEAR(value(s, CA, energy_only), E, 1e-12);
}

TEST(QmBondCoefficients, OptimisersAndMask) {
  arena();
  for (int method = 1; method <= 2; ++method)
    for (const BondCoefficients& p : {kPenalised, kSubspace}) {
      Coeffs s;
      std::vector<double> T(s.C.size(), 1.0);
      if (method == 1) T[kN * 0 + 5] = 0, T[kN * 2 + 0] = 0;  // two masked coefficients
      testing::internal::CaptureStdout();
      const int status = method == 1
                             ? qm_t_ECb_opt1(s.F.data(), s.C.data(), T.data(), kOffsets, kAtoms, kM, 2000, p, 1e-7)
                             : qm_t_ECb_opt2(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 100, p, 1e-8);
      const std::string out = testing::internal::GetCapturedStdout();
      ASSERT_EQ(status, 0) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
      double E;
      std::vector<double> G(s.C.size());
      qm_t_ECb(&E, G.data(), s.F.data(), s.C.data(), kOffsets, kAtoms, kM, p);
      for (size_t q = 0; q < G.size(); ++q) EXPECT_LT(std::fabs(G[q] * T[q]), 2e-7) << q << " method " << method;
      if (method == 1) {
        EXPECT_EQ(s.C[kN * 0 + 5], 0.0);
        EXPECT_EQ(s.C[kN * 2 + 0], 0.0);
      }
    }
  Coeffs s;
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_t_ECb_opt1(s.F.data(), s.C.data(), nullptr, kOffsets, kAtoms, kM, 1, kPenalised, 1e-12), 1);
  EXPECT_EQ(qm_t_ECb_opt2(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, 1, kPenalised, 1e-12), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" Bond-coefficient optimiser stopped at its limit of 1 iterations"), std::string::npos);
  EXPECT_NE(out.find(" Bond-coefficient Newton optimiser stopped at its limit of 1 iterations"), std::string::npos);
}

// The ring's occupied orbitals under the subspace form and the norm penalty:
// a rising trial halved back onto the lower end of the bracket ends the line
// search there, so no step is formed from coinciding ends. The norm penalty's
// kinks keep the gradient finite at the minimum: the run ends at its limit.
TEST(QmBondCoefficients, LineSearchEndsWhereItsEndsMeet) {
  arena();
  std::vector<double> A(kRingF, kRingF + 21), V(36), e(6);
  diagm(A.data(), V.data(), e.data(), 6);
  std::vector<double> C(V.begin(), V.begin() + 18);
  const BondCoefficients p = {1.0, -1.0, 1.0, 1.0, 1.0, 0.0};
  double E0, E;
  std::vector<double> G(18);
  qm_t_ECb(&E0, G.data(), kRingF, C.data(), kRingOffsets, kRingAtoms, 3, p);
  testing::internal::CaptureStdout();
  const int status = qm_t_ECb_opt1(kRingF, C.data(), nullptr, kRingOffsets, kRingAtoms, 3, 160, p, 1e-6);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("nan"), std::string::npos);
  EXPECT_EQ(status, 1);
  qm_t_ECb(&E, G.data(), kRingF, C.data(), kRingOffsets, kRingAtoms, 3, p);
  EXPECT_TRUE(std::isfinite(E));
  EXPECT_LT(E, E0 - 1.0);
}

TEST(QmBondCoefficients, PrintedChecks) {
  arena();
  const Coeffs s;
  testing::internal::CaptureStdout();
  qm_t_ECb_test(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, kSubspace);
  std::string out = testing::internal::GetCapturedStdout();
  const std::regex line(R"((g|h)\( *\d+\) = +(-?\d+\.\d+) \( *(-?\d+\.\d+)\))");
  int count = 0;
  for (auto m = std::sregex_iterator(out.begin(), out.end(), line); m != std::sregex_iterator(); ++m, ++count) {
    const double v = std::fabs(std::stod((*m)[2])), d = std::fabs(std::stod((*m)[3]));
    EXPECT_LT(d, ((*m)[1] == "g" ? 1e-7 : 1e-4) * std::max(1.0, v)) << (*m)[0];
  }
  EXPECT_EQ(count, 2 * kN * kM);
  testing::internal::CaptureStdout();
  qm_t_ECb_c0_test(s.F.data(), s.C.data(), kOffsets, kAtoms, kM, kPenalised, 1e-12);
  out = testing::internal::GetCapturedStdout();
  const size_t at = out.find("dE:\n");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(out.find_first_not_of("0. \n-", at + 4), std::string::npos) << out;
}

TEST(QmBondCoefficientsDeathTest, DependentOrbitalsAreRefused) {
  arena();
  Coeffs s;
  std::copy(s.C.begin(), s.C.begin() + kN, s.C.begin() + kN);  // orbital 2 equals orbital 1
  EXPECT_EXIT(
      {
        dup2(2, 1);
        value(s, s.C, kSubspace);
      },
      testing::ExitedWithCode(1), "Bond-orbital subspace functional: the orbitals are linearly dependent");
}

}  // namespace
}  // namespace qv
