// The block-part terms of the DDb1 variables: for each flag word the
// correction's forward, second, adjoint and Hessian forms against central
// differences and each other, the energy's gradient and Hessian product
// against differences; closed forms at the identity, the one-orbital atom
// under trace fixing, invariance of the trace-fixed block under a shift by I,
// and the refusal of the purified block without trace fixing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

constexpr double kDiff = 1e-5, kTol = 1e-8;
constexpr int n = 3;
constexpr int32_t kO[n] = {1, 0, 1};
constexpr int N = 21;
constexpr double kQ[n] = {4.2, 0.9, 3.7};
constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};

std::vector<double> vec(double a, double b, double c) {
  std::vector<double> v(N);
  for (int k = 0; k < N; ++k) v[k] = a + b * std::sin(c * k + 0.3);
  return v;
}

const std::vector<double> kY = vec(0.4, 0.5, 1.7), kV = vec(0.0, 1.0, 2.3), kU = vec(0.1, 0.8, 0.7),
                          kW = vec(0.2, 0.6, 1.1);

// The full-matrix inner product over the blocks (weights 2 off the diagonal).
double dotF(const double* a, const double* b) {
  double s = 0;
  for (int at = 0, i = 0; at < n; i += kO[at] ? 10 : 1, ++at)
    for (int k = 0; k < (kO[at] ? 10 : 1); ++k) s += (kO[at] ? kF[k] : 1) * a[i + k] * b[i + k];
  return s;
}
double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (int k = 0; k < N; ++k) s += a[k] * b[k];
  return s;
}

std::vector<double> moved(const std::vector<double>& y, const std::vector<double>& d, double t) {
  std::vector<double> m = y;
  for (int k = 0; k < N; ++k) m[k] += t * d[k];
  return m;
}

template <class F>
std::vector<double> differ(F f, const std::vector<double>& y, const std::vector<double>& d) {
  std::vector<double> a = f(moved(y, d, kDiff)), b = f(moved(y, d, -kDiff));
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kDiff);
  return a;
}

void near_all(const std::vector<double>& a, const std::vector<double>& b, const char* what, int flags) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k)
    EXPECT_NEAR(a[k], b[k], kTol * (1 + std::fabs(b[k]))) << what << " flags " << flags << " " << k;
}

TEST(DmDDb1BlockPart, FormsAgainstDifferences) {
  const double wA = 0.7, wB = 1.3;
  for (int flags : {1, 2, 3, 8, 11, 3 | 32, 11 | 32, 11 | 16, 8 | 16}) {
    auto C = [flags](const std::vector<double>& y) {
      std::vector<double> D(N, 0.0);
      dm_fD0b1(D.data(), y.data(), kQ, kO, n, flags);
      return D;
    };
    auto Cv = [flags](const std::vector<double>& y) {
      std::vector<double> D(N, 0.0);
      dm_fxD0b1(D.data(), y.data(), kV.data(), kQ, kO, n, flags);
      return D;
    };
    auto g = [flags](const std::vector<double>& y) {
      std::vector<double> G(N, 0.0);
      dm_gD0b1(kW.data(), G.data(), y.data(), kQ, kO, n, flags);
      return G;
    };
    std::vector<double> Duv(N, 0.0), y(N, 0.0);
    near_all(Cv(kY), differ(C, kY, kV), "fxD0b1", flags);
    dm_fxxD0b1(Duv.data(), kU.data(), kV.data(), kQ, kO, n, flags);
    near_all(Duv, differ(Cv, kY, kU), "fxxD0b1", flags);
    // Adjoint: bit 32 gives the matrix derivative (full-matrix product),
    // otherwise the gradient over the packed values (plain product).
    const std::vector<double> G = g(kY), Dv = Cv(kY);
    const double lhs = (flags & 32) ? dotF(G.data(), kV.data()) : dot(G, kV);
    EXPECT_NEAR(lhs, dotF(kW.data(), Dv.data()), 1e-12) << flags;
    dm_yD0b1(kW.data(), y.data(), kV.data(), kQ, kO, n, flags);
    near_all(y, differ(g, kY, kV), "yD0b1", flags);
    // The energy.
    auto E = [&](const std::vector<double>& x) {
      double f = 0;
      dm_f00b1(&f, nullptr, x.data(), kQ, kO, n, wA, wB, flags);
      return std::vector<double>{f};
    };
    auto gE = [&](const std::vector<double>& x) {
      double f = 0;
      std::vector<double> G(N, 0.0);
      dm_f00b1(&f, G.data(), x.data(), kQ, kO, n, wA, wB, flags);
      return G;
    };
    EXPECT_NEAR(dot(gE(kY), kV), differ(E, kY, kV)[0], kTol * 10) << flags;
    std::vector<double> h(N, 0.0);
    dm_fx00b1(h.data(), kY.data(), kV.data(), kQ, kO, n, wA, wB, flags);
    near_all(h, differ(gE, kY, kV), "fx00b1", flags);
  }
}

TEST(DmDDb1BlockPart, ClosedFormsAndEdges) {
  // (I - I)^2 = 0 at the identity with flags 3.
  const int32_t o1[1] = {1};
  const double I[10] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1}, q4 = 4;
  double D[10] = {0};
  dm_fD0b1(D, I, &q4, o1, 1, 3);
  for (double d : D) EXPECT_NEAR(d, 0.0, 1e-15);
  // Flags 11, a one-orbital atom: (q - 1)^2 whatever y; no forms; the trace
  // penalty still sees y.
  const int32_t o0[1] = {0};
  const double q = 0.8, ya = 0.3, va = 1.0, W = 2.0;
  double d = 0, gv = 0, f = 0;
  dm_fD0b1(&d, &ya, &q, o0, 1, 11);
  EXPECT_NEAR(d, 0.04, 1e-15);
  dm_fxD0b1(&gv, &ya, &va, &q, o0, 1, 11);
  dm_gD0b1(&W, &gv, &ya, &q, o0, 1, 11);
  dm_yD0b1(&W, &gv, &va, &q, o0, 1, 11);
  EXPECT_EQ(gv, 0.0);
  dm_f00b1(&f, nullptr, &ya, &q, o0, 1, 0.0, 1.5, 11);
  EXPECT_NEAR(f, 1.5 * 0.25, 1e-15);
  // Under trace fixing a shift of Y by I changes neither the correction nor
  // the s-occupation term; only the trace penalty.
  const double Y[10] = {0.9, 0.1, 1.2, -0.2, 0.05, 0.8, 0.3, -0.1, 0.15, 1.1};
  double Ys[10];
  for (int k = 0; k < 10; ++k) Ys[k] = Y[k] + ((k == 0 || k == 2 || k == 5 || k == 9) ? 0.35 : 0.0);
  double D1[10] = {0}, D2[10] = {0}, fa = 0, fb = 0;
  dm_fD0b1(D1, Y, &q4, o1, 1, 11);
  dm_fD0b1(D2, Ys, &q4, o1, 1, 11);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(D1[k], D2[k], 1e-14);
  for (int flags : {11, 27}) {
    fa = fb = 0;
    dm_f00b1(&fa, nullptr, Y, &q4, o1, 1, 0.9, 0.0, flags);
    dm_f00b1(&fb, nullptr, Ys, &q4, o1, 1, 0.9, 0.0, flags);
    EXPECT_NEAR(fa, fb, 1e-14) << flags;
  }
  // wA = 0: the trace penalty alone, wB (tr y - q)^2.
  fa = 0;
  dm_f00b1(&fa, nullptr, Y, &q4, o1, 1, 0.0, 2.0, 11);
  const double t = Y[0] + Y[2] + Y[5] + Y[9] - q4;
  EXPECT_NEAR(fa, 2.0 * t * t, 1e-14);
  // flags 0: nothing at all.
  double untouched = 7;
  dm_fD0b1(&untouched, &ya, &q, o0, 1, 0);
  EXPECT_EQ(untouched, 7.0);
  QV_EXPECT_STOP(dm_f00b1(&fa, nullptr, Y, &q4, o1, 1, 1.0, 1.0, 19), "flag word 19 has the purified block");
  QV_EXPECT_STOP(dm_fx00b1(D1, Y, Y, &q4, o1, 1, 1.0, 1.0, 16), "flag word 16");
}

}  // namespace
}  // namespace qv
