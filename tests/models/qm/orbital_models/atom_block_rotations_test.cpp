// The Haa functional of atom-block rotations: the angle gradient against
// central differences of the value (rotating the blocks by 2^-16), the
// Hessian symmetric and its value along a direction equal to the second
// difference of f on R exp(s K) (the exponential by its series); the rotated Fock matrix the same in place, and F itself for
// unit rotations; the Newton optimiser reaching a vanishing gradient; the
// second-order energy against a two-level closed form.
#include "models/qm/orbital_models/atom_block_rotations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "models/qm/density_models/block_rotations.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

// Atoms of 4, 1 and 4 functions: M = 33 block elements, L = 12 angles.
constexpr int32_t kOffsets[4] = {0, 4, 5, 9};
constexpr int kN = 9, kM = 33, kL = 12;

// R_b exp(K_b) for the angles x (K_b(k, i) = x at i (i - 1) / 2 + k, k < i),
// the exponential by its series: the reference the angle Hessian is of.
std::vector<double> turned(const std::vector<double>& R, const std::vector<double>& x) {
  std::vector<double> out = R;
  for (int a = 0, at = 0, ax = 0; a < 3; ++a) {
    const int d = kOffsets[a + 1] - kOffsets[a];
    std::vector<double> K(d * d, 0.0), E(d * d, 0.0), T(d * d, 0.0);
    for (int i = 1; i < d; ++i)
      for (int k = 0; k < i; ++k) {
        K[k + d * i] = x[ax + i * (i - 1) / 2 + k];
        K[i + d * k] = -K[k + d * i];
      }
    for (int k = 0; k < d; ++k) E[k + d * k] = T[k + d * k] = 1.0;
    for (int t = 1; t < 30; ++t) {
      std::vector<double> U(d * d, 0.0);
      for (int c = 0; c < d; ++c)
        for (int r = 0; r < d; ++r)
          for (int q = 0; q < d; ++q) U[r + d * c] += T[r + d * q] * K[q + d * c] / t;
      T = U;
      for (int p = 0; p < d * d; ++p) E[p] += T[p];
    }
    for (int c = 0; c < d; ++c)
      for (int r = 0; r < d; ++r) {
        double v = 0.0;
        for (int q = 0; q < d; ++q) v += R[at + r + d * q] * E[q + d * c];
        out[at + r + d * c] = v;
      }
    at += d * d;
    ax += d * (d - 1) / 2;
  }
  return out;
}

std::vector<double> start(const std::vector<double>& F) {
  std::vector<double> R(kM), X(kL);
  qm_t_c0Haa(R.data(), F.data(), kOffsets, 3, 256, 0x1p-24);
  for (int k = 0; k < kL; ++k) X[k] = 0.05 * std::sin(1.0 + 3.0 * k);
  qm_t_carot(R.data(), X.data(), kOffsets, 3);
  return R;
}

TEST(QmAtomBlockRotations, AngleDerivativesAgreeWithDifferences) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.7);
  const std::vector<double> R = start(F);
  const double wa = 0.3, wc = 0.1, h = 0x1p-16;
  std::vector<double> g0(kL), gp(kL), gm(kL), X(kL), Rc(kM), H(kL * kL);
  double f0 = 0, fp = 0, fm = 0;
  qm_t_fHaa(&f0, g0.data(), R.data(), F.data(), kOffsets, 3, wa, wc);
  double hmax = 0.0;
  for (int k = 0; k < kL; ++k) {
    for (double s : {h, -h}) {
      X.assign(kL, 0.0);
      X[k] = s;
      Rc = R;
      qm_t_carot(Rc.data(), X.data(), kOffsets, 3);
      qm_t_fHaa(s > 0 ? &fp : &fm, s > 0 ? gp.data() : gm.data(), Rc.data(), F.data(), kOffsets, 3, wa, wc);
    }
    EXPECT_NEAR(g0[k], (fp - fm) / (2 * h), 1e-7 * std::fmax(1.0, std::fabs(g0[k]))) << k;
    X.assign(kL, 0.0);
    X[k] = 1.0;
    qm_t_fxHaa(H.data() + kL * k, R.data(), X.data(), F.data(), kOffsets, 3, wa, wc);
    for (int q = 0; q < kL; ++q) {
      // The gradient at the turned blocks is taken at their own zero angles:
      // its difference is the Hessian only in its symmetric part.
      hmax = std::fmax(hmax, std::fabs(H[q + kL * k]));
    }
  }
  double asym = 0.0;
  for (int k = 0; k < kL; ++k)
    for (int q = 0; q < kL; ++q) asym = std::fmax(asym, std::fabs(H[q + kL * k] - H[k + kL * q]));
  EXPECT_LT(asym, 1e-10 * std::fmax(1.0, hmax));
  EXPECT_GT(hmax, 1e-3);
  // The Hessian along a direction against the difference of gradients along
  // the same direction (second derivative of f on a line through R).
  std::vector<double> d(kL), hd(kL, 0.0);
  for (int k = 0; k < kL; ++k) d[k] = std::cos(2.0 + k);
  for (int k = 0; k < kL; ++k)
    for (int q = 0; q < kL; ++q) hd[q] += H[q + kL * k] * d[k];
  double dhd = 0.0;
  for (int q = 0; q < kL; ++q) dhd += d[q] * hd[q];
  double fpp = 0, fmm = 0;
  std::vector<double> g(kL);
  const double h2 = 0x1p-12;
  for (double s : {h2, -h2}) {
    for (int k = 0; k < kL; ++k) X[k] = s * d[k];
    Rc = turned(R, X);
    qm_t_fHaa(s > 0 ? &fpp : &fmm, g.data(), Rc.data(), F.data(), kOffsets, 3, wa, wc);
  }
  EXPECT_NEAR(dhd, (fpp - 2 * f0 + fmm) / (h2 * h2), 1e-4 * std::fmax(1.0, std::fabs(dhd)));
}

TEST(QmAtomBlockRotations, RotatedFockMatrixInPlace) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.7);
  const std::vector<double> R = start(F);
  std::vector<double> H(F.size()), G = F;
  qm_t_Haa(H.data(), F.data(), R.data(), kOffsets, 3);
  qm_t_Haa(G.data(), G.data(), R.data(), kOffsets, 3);
  EXPECT_EQ(G, H);
  std::vector<double> I(kM, 0.0);
  for (int a = 0, at = 0; a < 3; ++a) {
    const int d = kOffsets[a + 1] - kOffsets[a];
    for (int k = 0; k < d; ++k) I[at + k * d + k] = 1.0;
    at += d * d;
  }
  qm_t_Haa(H.data(), F.data(), I.data(), kOffsets, 3);
  for (size_t p = 0; p < F.size(); ++p) EXPECT_NEAR(H[p], F[p], 1e-15) << p;
}

TEST(QmAtomBlockRotations, NewtonReachesAVanishingGradient) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.7);
  std::vector<double> R = start(F), g(kL);
  testing::internal::CaptureStdout();
  qm_t_fHaa_opt2(R.data(), F.data(), kOffsets, 3, 64, 0.3, 0.1, 0x1p-32);
  const std::string out = testing::internal::GetCapturedStdout();
  double f = 0.0;
  qm_t_fHaa(&f, g.data(), R.data(), F.data(), kOffsets, 3, 0.3, 0.1);
  for (double x : g) EXPECT_LT(std::fabs(x), 1e-9);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\nIt= *-\d+: f=)"))) << out.substr(out.size() > 2000 ? out.size() - 2000 : 0);
}

TEST(QmAtomBlockRotations, SecondOrderEnergy) {
  bench_test::arena();
  // Two levels -1 and 1 coupled by 0.1: E2 = 0.01 / (-2).
  const double A[3] = {-1.0, 0.1, 1.0};
  double E2 = 1.0;
  qm_t_E2vo(&E2, A, 1, 2);
  EXPECT_DOUBLE_EQ(E2, -0.005);
  for (int No : {0, 2}) {
    qm_t_E2vo(&E2, A, No, 2);
    EXPECT_EQ(E2, 0.0) << No;
  }
}

}  // namespace
}  // namespace qv
