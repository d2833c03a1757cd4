// The second-shell-set correction on a parameter set of random tables
// (water): its energy is invariant under rotations among the closed
// orbitals; its orbital gradient and its density D2 are five-point
// differences of the energy along random changes of the orbitals and of the
// one-electron matrix (closed and open shell); the printed check agrees;
// virtual levels pushed below the occupied ones raise the counter by 2.
#include "models/qm/single_process/second_shell_correction.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
const std::vector<int32_t> kZ{8, 1, 1};
const std::vector<double> kX{0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.1, -1.43, -0.85};

struct Terms {
  int n = 0, m = 0, N = 0, natm = 3, tflags = 0;
  std::vector<int32_t> off;
  Vec F0, R, Zs, pop0, C;
  explicit Terms(const char* b) {
    off.assign(6 * natm + 2, 0);
    int32_t T0 = 0, T1 = 0;
    qm_num(off.data(), nullptr, nullptr, nullptr, &T0, &T1, nullptr, kZ.data(), b, natm);
    n = T0, m = T1, N = n + m;
    tflags = qmp::geti(b, qmp::kTwoCentre);
    int32_t nR0 = 0, nR1 = 0, nZ0 = 0, nZ1 = 0;
    qm_numR(&nR0, &nR1, off.data(), natm, tflags, 4);
    qm_numZ(&nZ0, &nZ1, off.data(), natm);
    F0.assign(N * (N + 1) / 2, 0.0), R.assign(nR0 + nR1, 0.0), Zs.assign(nZ0 + nZ1, 0.0), pop0.assign(N, 0.0);
    qm_Hn_1p(F0.data(), kX.data(), kZ.data(), b, natm, 0);
    qm_Rn_1p(R.data(), kX.data(), kZ.data(), b, natm, 4, 0);
    qm_Zn_1p(Zs.data(), kX.data(), kZ.data(), b, natm);
    qm_d0(pop0.data(), kZ.data(), b, natm);
    // The second-set levels raised clear of the occupied ones (the random
    // tables put them anywhere).
    for (int a = n; a < N; ++a) F0[a * (a + 1) / 2 + a] += 4.0;
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    C.assign(n * n, 0.0);
    for (double& x : C) x = 0.2 * u(g);
    for (int i = 0; i < n; ++i) C[i * n + i] += 1.0;
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < k; ++j) {
        double d = 0.0;
        for (int i = 0; i < n; ++i) d += C[k * n + i] * C[j * n + i];
        for (int i = 0; i < n; ++i) C[k * n + i] -= d * C[j * n + i];
      }
      double r = 0.0;
      for (int i = 0; i < n; ++i) r += C[k * n + i] * C[k * n + i];
      for (int i = 0; i < n; ++i) C[k * n + i] /= std::sqrt(r);
    }
  }
  double energy(const Vec& Cx, const Vec& F, int na, int nb, Vec* G = nullptr, Vec* D2 = nullptr,
                int* counter = nullptr) const {
    double E = 0.0;
    Vec g(n * n), d(N * (N + 1) / 2), ds(N * (N + 1) / 2);
    qm_E2HF_1p(&E, G ? g.data() : nullptr, d.data(), ds.data(), Cx.data(), F.data(), R.data(), Zs.data(), nullptr,
               pop0.data(), off.data(), counter, na, nb, n, m, natm, tflags, 0);
    if (G) *G = g;
    if (D2) *D2 = d;
    return E;
  }
};

class QmSecondShell : public test::RandomSet {};

TEST_F(QmSecondShell, DerivativesAreDifferencesOfTheEnergy) {
  char* b = make("m 15 0 0 0", false);
  const Terms t(b);
  ASSERT_GT(t.m, 0);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const auto& [na, nb] : {std::pair{4, 4}, std::pair{5, 4}}) {
    Vec G, D2;
    const double E = t.energy(t.C, t.F0, na, nb, &G, &D2);
    ASSERT_TRUE(std::isfinite(E));
    EXPECT_GT(std::fabs(E), 1e-4);
    // Invariance among the closed orbitals.
    Vec Cr(t.C);
    const double c = std::cos(0.3), s = std::sin(0.3);
    for (int i = 0; i < t.n; ++i) {
      const double x = t.C[0 * t.n + i], y = t.C[1 * t.n + i];
      Cr[0 * t.n + i] = c * x + s * y, Cr[1 * t.n + i] = c * y - s * x;
    }
    EXPECT_NEAR(t.energy(Cr, t.F0, na, nb), E, 1e-12);
    Vec dC(t.n * t.n), dF(t.F0.size());
    for (double& x : dC) x = u(g);
    for (double& x : dF) x = u(g);
    const double h = 1e-3;
    auto d1 = [h](auto f) { return (8.0 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12.0 * h); };
    const double wantC = d1([&](double x) {
      Vec Cx(t.C);
      for (size_t k = 0; k < Cx.size(); ++k) Cx[k] += x * dC[k];
      return t.energy(Cx, t.F0, na, nb);
    });
    double gotC = 0.0;
    for (size_t k = 0; k < dC.size(); ++k) gotC += G[k] * dC[k];
    EXPECT_NEAR(gotC, wantC, 1e-7 * std::max(1.0, std::fabs(wantC))) << na << nb;
    const double wantF = d1([&](double x) {
      Vec F(t.F0);
      for (size_t k = 0; k < F.size(); ++k) F[k] += x * dF[k];
      return t.energy(t.C, F, na, nb);
    });
    double gotF = 0.0;
    for (int i = 0, k = 0; i < t.N; ++i)
      for (int j = 0; j <= i; ++j, ++k) gotF += (i == j ? 1.0 : 2.0) * D2[k] * dF[k];
    EXPECT_NEAR(gotF, wantF, 1e-7 * std::max(1.0, std::fabs(wantF))) << na << nb;
  }
  arena_free(b);
}

TEST_F(QmSecondShell, PrintedCheckAndCounter) {
  char* b = make("m 15 0 0 0", false);
  const Terms t(b);
  testing::internal::CaptureStdout();
  qm_E2HF_test_1p(t.C.data(), t.F0.data(), t.R.data(), t.Zs.data(), nullptr, t.pop0.data(), t.off.data(), 5, 4, t.n,
                  t.m, t.natm, t.tflags);
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  std::string line;
  int rows = 0;
  double big = 0.0;
  while (std::getline(in, line)) {
    const size_t p = line.find('(');
    if (line.rfind("i,j=", 0) != 0 || p == std::string::npos) continue;
    big = std::max(big, std::fabs(std::stod(line.substr(p + 1))));
    ++rows;
  }
  EXPECT_EQ(rows, t.n * t.n + t.n * (t.n + 1) / 2);
  EXPECT_LT(big, 1e-6);
  EXPECT_NE(out.find(" es="), std::string::npos);
  // The second-set levels pushed far down: below the occupied ones.
  Vec F(t.F0);
  for (int a = t.n; a < t.N; ++a) F[a * (a + 1) / 2 + a] -= 100.0;
  int counter = 1;
  t.energy(t.C, F, 5, 4, nullptr, nullptr, &counter);
  EXPECT_EQ(counter, 3);
  counter = 0;
  t.energy(t.C, t.F0, 4, 4, nullptr, nullptr, &counter);
  EXPECT_EQ(counter, 0);
  arena_free(b);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Kind 15 through the driver: the energy is the converged SCF energy plus
// the printed parts of the correction, which is the kernel's on the
// model's own density (here only its sum is seen).
TEST_F(QmSecondShell, KindFifteenIsTheScfPlusTheCorrection) {
  char* b = make("m 15 K*0.5,0.25 0 0 0", false);
  double E = 0.0;
  int notconv = -1;
  Qm1pCall q;
  q.Eout = &E, q.notconv = &notconv, q.xyz = kX.data(), q.Zat = kZ.data(), q.qd = b, q.natm = 3, q.iprint = 1;
  testing::internal::CaptureStdout();
  qm_energy_1p(q);
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(notconv, 0);
  double Escf = 0.0, Eo = 0.0, Es = 0.0;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(" it=", 0) == 0) Escf = std::stod(line.substr(line.find("E=") + 2));
    if (line.rfind(" Eo=", 0) == 0) Eo = std::stod(line.substr(4));
    if (line.rfind(" Es=", 0) == 0) Es = std::stod(line.substr(4));
  }
  EXPECT_NE(Eo, 0.0) << out;
  EXPECT_NEAR(E, Escf + Eo + Es, 1e-9) << out;
  arena_free(b);
}

}  // namespace
}  // namespace qv
