// The HSC functional against central differences, with and without pivots:
// the gradient by every coefficient and the Hessian product along a
// direction; without pivots the gradient of each orbital is orthogonal to
// it, with pivots it is 0 at the pivots.
#include "models/qm/orbital_models/hsc_functional.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"

namespace qv::hsc_functional_test {
namespace {

constexpr int32_t kOffsets[4] = {0, 2, 3, 5};
constexpr int kAtoms = 3, kN = 5, kM = 3;
constexpr double kW[4] = {0.4, 1.0, 2.0, 0.3};  // cE, cF, cS, c4

double value(const std::vector<double>& F, const std::vector<double>& C, const int32_t* pivot) {
  std::vector<double> G(kN * kM);
  double f = 0.0;
  qm_t_fHSC(&f, G.data(), F.data(), C.data(), kOffsets, pivot, kN, kM, kAtoms, kW[0], kW[1], kW[2], kW[3]);
  return f;
}

TEST(QmHscFunctional, DerivativesAgreeWithDifferences) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.6);
  std::vector<double> C(kN * kM), V(kN * kM);
  for (int k = 0; k < kN * kM; ++k) {
    // The raised elements k = 0, 6 and 12 are functions 0, 1 and 2 of orbitals 0, 1 and 2, the
    // same ones the pivot list names, so each pivot coefficient is well away from zero (about
    // 1.01, 0.76 and 0.56).
    C[k] = 0.25 * std::sin(1.0 + 1.9 * k) + (k % (kN + 1) == 0 ? 0.8 : 0.0);
    V[k] = std::cos(0.5 + 1.3 * k);
  }
  const int32_t pivot[kM] = {0, 1, 2};
  // The cast gives both list entries one type; a bare nullptr beside the array would not let the
  // list type be deduced.
  for (const int32_t* piv : {static_cast<const int32_t*>(nullptr), pivot}) {
    std::vector<double> G(kN * kM), Y(kN * kM), Gp(kN * kM), Gm(kN * kM);
    double f = 0.0;
    qm_t_fHSC(&f, G.data(), F.data(), C.data(), kOffsets, piv, kN, kM, kAtoms, kW[0], kW[1], kW[2], kW[3]);
    qm_t_fxHSC(Y.data(), F.data(), C.data(), V.data(), kOffsets, piv, kN, kM, kAtoms, kW[0], kW[1], kW[2], kW[3]);
    const double h = 1e-5;
    // The pivot coefficients are displaced too. Their gradient entries are 0, so the differences
    // also require that the value does not change when a pivot coefficient moves.
    for (int q = 0; q < kN * kM; ++q) {
      std::vector<double> Cp = C, Cm = C;
      Cp[q] += h;
      Cm[q] -= h;
      EXPECT_NEAR(G[q], (value(F, Cp, piv) - value(F, Cm, piv)) / (2 * h), 1e-8) << (piv != nullptr) << " " << q;
    }
    std::vector<double> Cp = C, Cm = C;
    // V has components at the pivots as well, and these must not contribute to the product when
    // pivots are given.
    for (int q = 0; q < kN * kM; ++q) {
      Cp[q] += h * V[q];
      Cm[q] -= h * V[q];
    }
    double fp = 0.0, fm = 0.0;
    qm_t_fHSC(&fp, Gp.data(), F.data(), Cp.data(), kOffsets, piv, kN, kM, kAtoms, kW[0], kW[1], kW[2], kW[3]);
    qm_t_fHSC(&fm, Gm.data(), F.data(), Cm.data(), kOffsets, piv, kN, kM, kAtoms, kW[0], kW[1], kW[2], kW[3]);
    for (int q = 0; q < kN * kM; ++q) EXPECT_NEAR(Y[q], (Gp[q] - Gm[q]) / (2 * h), 1e-7) << (piv != nullptr) << q;
    for (int i = 0; i < kM; ++i) {
      if (piv) {
        // Exact equality is intended: the entry has to be set to zero, not merely cancel to
        // rounding.
        EXPECT_EQ(G[kN * i + piv[i]], 0.0);
        EXPECT_EQ(Y[kN * i + piv[i]], 0.0);
      } else {
        // A zero product with the orbital means that rescaling it leaves the value unchanged to
        // first order. No differencing is involved, so the tolerance can sit near rounding.
        double gc = 0.0;
        for (int mu = 0; mu < kN; ++mu) gc += G[kN * i + mu] * C[kN * i + mu];
        EXPECT_NEAR(gc, 0.0, 1e-13);
      }
    }
  }
}

}  // namespace
}  // namespace qv::hsc_functional_test
