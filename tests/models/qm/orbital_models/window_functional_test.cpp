// The C0 window functional: without energy, coupling and overlap weights and
// with windows covering every atom it vanishes with its gradient; with
// pivots the gradient is 0 at every pivot; its gradient agrees with central
// differences; an orbital whose window holds none of its atoms is named.
#include "models/qm/orbital_models/window_functional.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"

namespace qv::window_functional_test {
namespace {

constexpr int32_t kOffsets[4] = {0, 1, 3, 4};
constexpr int kAtoms = 3, kN = 4, kM = 2;
constexpr double kXyz[9] = {0.0, 0.0, 0.0, 1.8, 0.2, 0.0, 0.3, 1.5, 0.7};

std::vector<double> orbitals() {
  std::vector<double> C(kN * kM);
  for (int k = 0; k < kN * kM; ++k) C[k] = 0.2 * std::sin(1.0 + 1.7 * k) + (k % (kN + 1) == 0 ? 1.0 : 0.0);
  return C;
}

TEST(QmWindowFunctional, VanishesWithoutWeightsAndLeakage) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.5), C = orbitals();
  std::vector<double> G(kN * kM, 1.0);
  double f = 1.0;
  qm_t_fC0o(&f, G.data(), nullptr, F.data(), C.data(), nullptr, 30.0, 1.0, 0.0, 0.0, 0.0, 0.5, kXyz, kOffsets, nullptr,
            kN, kM, kAtoms);
  EXPECT_NEAR(f, 0.0, 1e-30);
  for (double g : G) EXPECT_NEAR(g, 0.0, 1e-15);
}

TEST(QmWindowFunctional, GradientAgreesWithDifferencesAndPivotsAreFixed) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.5);
  std::vector<double> C = orbitals();
  const int32_t pivot[kM] = {0, 1};
  for (int k = 0; k < kM; ++k) {  // normalise: the pivots need a real normalising value
    double q = 0.0;
    for (int mu = 0; mu < kN; ++mu) q += C[kN * k + mu] * C[kN * k + mu];
    for (int mu = 0; mu < kN; ++mu) C[kN * k + mu] /= std::sqrt(q);
  }
  for (const int32_t* piv : {static_cast<const int32_t*>(nullptr), pivot}) {
    std::vector<double> G(kN * kM), Gs(kN * kM);
    double f = 0.0;
    qm_t_fC0o(&f, G.data(), nullptr, F.data(), C.data(), nullptr, 2.5, 1.5, 0.3, 1.0, 0.7, 0.5, kXyz, kOffsets, piv,
              kN, kM, kAtoms);
    for (int q = 0; q < kN * kM; ++q) {
      std::vector<double> Cp = C, Cm = C;
      Cp[q] += 1e-5;
      Cm[q] -= 1e-5;
      double fp = 0.0, fm = 0.0;
      qm_t_fC0o(&fp, Gs.data(), nullptr, F.data(), Cp.data(), nullptr, 2.5, 1.5, 0.3, 1.0, 0.7, 0.5, kXyz, kOffsets,
                piv, kN, kM, kAtoms);
      qm_t_fC0o(&fm, Gs.data(), nullptr, F.data(), Cm.data(), nullptr, 2.5, 1.5, 0.3, 1.0, 0.7, 0.5, kXyz, kOffsets,
                piv, kN, kM, kAtoms);
      EXPECT_NEAR(G[q], (fp - fm) / 2e-5, 1e-8) << (piv ? "pivots " : "") << q;
    }
    if (piv) {
      for (int k = 0; k < kM; ++k) EXPECT_EQ(G[kN * k + piv[k]], 0.0);
    }
  }
}

TEST(QmWindowFunctionalDeathTest, EmptyWindowIsNamed) {
  bench_test::arena();
  // Two atoms 10 bohr apart, the orbital shared: its centre lies between
  // them, 5 bohr from each, outside a window of 3 bohr.
  const int32_t offsets[3] = {0, 1, 2};
  const double xyz[6] = {0, 0, 0, 10, 0, 0};
  const std::vector<double> F = {-1.0, 0.1, -1.0};
  const std::vector<double> C = {std::sqrt(0.5), std::sqrt(0.5)};
  std::vector<double> G(2);
  double f = 0.0;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        qm_t_fC0o(&f, G.data(), nullptr, F.data(), C.data(), nullptr, 3.0, 1.0, 0.0, 1.0, 1.0, 0.5, xyz, offsets,
                  nullptr, 2, 1, 2);
      },
      testing::ExitedWithCode(1), "C0 window functional: orbital 1 has no weight inside its window");
}

}  // namespace
}  // namespace qv::window_functional_test
