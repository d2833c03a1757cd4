// Hermite Coulomb values. References: for the Gaussian operator
// g(s) = exp(-a s) the values factorise into derivatives of one-dimensional
// Gaussians, R_tuv = h_t(X) h_u(Y) h_v(Z) with h_t(X) = d^t/dX^t exp(-a X^2)
// = (-sqrt a)^t H_t(sqrt a X) exp(-a X^2) (Hermite polynomials, formed here
// in long double by h_(t+1) = -2a (X h_t + t h_(t-1))); the hand-computed
// example of degree 2; derivatives of 1/r written out by hand; the
// double-factorial values at coincident centres; and bit identity between
// the written-out and the looped stages.
#include "integrals/auxiliary/hermite_coulomb.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using qv::kCubeSize;
using qv::kCubeStride;

constexpr int kS = kCubeStride;
constexpr double kUntouched = -7.0e77;

int at(int t, int u, int v) { return t + kS * u + kS * kS * v; }

std::vector<double> fresh_cube() { return std::vector<double>(kCubeSize, kUntouched); }

// h_0..h_L of one direction in long double, and the same with all terms
// taken positive (the scale of the rounding errors).
void gauss_derivatives(long double a, long double x, int L, std::vector<long double>& h,
                       std::vector<long double>& habs) {
  h.assign(L + 1, 0.0L);
  habs.assign(L + 1, 0.0L);
  const long double e = std::exp(-a * x * x);
  h[0] = habs[0] = e;
  if (L >= 1) {
    h[1] = -2 * a * x * e;
    habs[1] = 2 * a * std::fabs(x) * e;
  }
  for (int t = 1; t < L; ++t) {
    h[t + 1] = -2 * a * (x * h[t] + t * h[t - 1]);
    habs[t + 1] = 2 * a * (std::fabs(x) * habs[t] + t * habs[t - 1]);
  }
}

TEST(HermiteCoulomb, GaussianOperatorMatchesProductsOfHermitePolynomials) {
  struct Case {
    double a, X, Y, Z;
  };
  const Case cases[] = {{0.3, 0.7, -0.4, 1.1}, {1.7, -0.25, 0.6, 0.05}, {0.05, 3.0, 2.0, -4.0}};
  for (const Case& c : cases) {
    const double s = c.X * c.X + c.Y * c.Y + c.Z * c.Z;
    std::vector<long double> hx, hy, hz, ax, ay, az;
    gauss_derivatives(c.a, c.X, 40, hx, ax);
    gauss_derivatives(c.a, c.Y, 40, hy, ay);
    gauss_derivatives(c.a, c.Z, 40, hz, az);
    for (const int L : {0, 1, 2, 3, 5, 8, 9, 10, 17, 26, 40}) {
      // G_n = 2^n (d/ds)^n exp(-a s) = (-2a)^n exp(-a s).
      double G[41];
      for (int n = 0; n <= L; ++n) G[n] = std::pow(-2.0 * c.a, n) * std::exp(-c.a * s);
      std::vector<double> W = fresh_cube();
      const double PQ[3] = {c.X, c.Y, c.Z};
      qv::Wint(W.data(), G, PQ, L);
      double worst = 0.0;
      for (int v = 0; v <= 40; ++v)
        for (int u = 0; u + v <= 40; ++u)
          for (int t = 0; t + u + v <= 40; ++t) {
            const double w = W[at(t, u, v)];
            if (t + u + v > L) {
              ASSERT_EQ(w, kUntouched) << "L = " << L << " touched " << t << " " << u << " " << v;
              continue;
            }
            const long double ref = hx[t] * hy[u] * hz[v];
            const long double scale = ax[t] * ay[u] * az[v];
            const double err = static_cast<double>(std::fabs(w - ref) / scale);
            worst = std::fmax(worst, err);
          }
      // Rounding relative to the sum of the moduli of the terms grows with
      // the number of recursion steps; measured 4.1e-16 up to L = 40.
      EXPECT_LE(worst, 4e-15) << "a = " << c.a << ", L = " << L;
    }
  }
}

TEST(HermiteCoulomb, WorkedExampleOfDegreeTwo) {
  const double G[3] = {0.5, 0.25, 0.125};
  const double PQ[3] = {1.0, 2.0, 3.0};
  std::vector<double> W = fresh_cube();
  qv::Wint(W.data(), G, PQ, 2);
  struct Case {
    int index;
    double R;
  };
  const Case cases[] = {{0, 0.5},   {1, 0.25},  {41, 0.5},     {1681, 0.75}, {2, 0.375},
                        {42, 0.25}, {82, 0.75}, {1682, 0.375}, {1722, 0.75}, {3362, 1.375}};
  for (const Case& c : cases) EXPECT_EQ(W[c.index], c.R) << "index " << c.index;
  int written = 0;
  for (double w : W) written += w != kUntouched;
  EXPECT_EQ(written, 10);
}

TEST(HermiteCoulomb, DegreesZeroAndOne) {
  const double G[2] = {0.8, -0.3};
  const double PQ[3] = {0.5, -1.5, 2.5};
  std::vector<double> W = fresh_cube();
  qv::Wint(W.data(), G, PQ, 0);
  EXPECT_EQ(W[0], 0.8);
  for (int i = 1; i < kCubeSize; ++i) ASSERT_EQ(W[i], kUntouched);
  qv::Wint(W.data(), G, PQ, 1);
  EXPECT_EQ(W[0], 0.8);
  EXPECT_EQ(W[1], 0.5 * -0.3);
  EXPECT_EQ(W[41], -1.5 * -0.3);
  EXPECT_EQ(W[1681], 2.5 * -0.3);
}

TEST(HermiteCoulomb, DerivativesOfInverseDistance) {
  // g(s) = s^-1/2: G_n = (-1)^n (2n-1)!! s^(-n-1/2); R_tuv are the
  // derivatives of 1/r at (X, Y, Z), written out here up to degree 3.
  const double X = 0.6, Y = -1.2, Z = 0.9;
  const double r2 = X * X + Y * Y + Z * Z, r = std::sqrt(r2);
  const double G[4] = {1 / r, -1 / (r * r2), 3 / (r * r2 * r2), -15 / (r * r2 * r2 * r2)};
  const double PQ[3] = {X, Y, Z};
  std::vector<double> W = fresh_cube();
  qv::Wint(W.data(), G, PQ, 3);
  const double r3 = r * r2, r5 = r3 * r2, r7 = r5 * r2;
  struct Case {
    int t, u, v;
    double R;
  };
  const Case cases[] = {
      {0, 0, 0, 1 / r},
      {1, 0, 0, -X / r3},
      {0, 0, 1, -Z / r3},
      {2, 0, 0, 3 * X * X / r5 - 1 / r3},
      {0, 1, 1, 3 * Y * Z / r5},
      {1, 0, 1, 3 * X * Z / r5},
      {3, 0, 0, -15 * X * X * X / r7 + 9 * X / r5},
      {1, 1, 1, -15 * X * Y * Z / r7},
      {0, 2, 1, -15 * Y * Y * Z / r7 + 3 * Z / r5},
      {1, 0, 2, -15 * X * Z * Z / r7 + 3 * X / r5},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(W[at(c.t, c.u, c.v)], c.R, 1e-14 * (1 + std::fabs(c.R))) << c.t << " " << c.u << " " << c.v;
}

TEST(HermiteCoulomb, CoincidentCentres) {
  // X = Y = Z = 0: R_tuv = (t-1)!! (u-1)!! (v-1)!! G_((t+u+v)/2) for even t, u, v, else 0.
  double G[41];
  for (int n = 0; n <= 40; ++n) G[n] = 1.0 / (n + 1.5);
  const double PQ[3] = {0.0, 0.0, 0.0};
  std::vector<double> W = fresh_cube();
  qv::Wint(W.data(), G, PQ, 40);
  auto dfact = [](int n) {
    double f = 1.0;
    for (int k = n; k > 1; k -= 2) f *= k;
    return f;
  };
  for (int v = 0; v <= 40; ++v)
    for (int u = 0; u + v <= 40; ++u)
      for (int t = 0; t + u + v <= 40; ++t) {
        const double w = W[at(t, u, v)];
        if (t % 2 || u % 2 || v % 2) {
          ASSERT_EQ(w, 0.0) << t << " " << u << " " << v;
        } else {
          const double ref = dfact(t - 1) * dfact(u - 1) * dfact(v - 1) * G[(t + u + v) / 2];
          ASSERT_LE(std::fabs(w - ref), 1e-14 * ref) << t << " " << u << " " << v;
        }
      }
  EXPECT_EQ(W[at(4, 0, 0)], 3 * G[2]);
  EXPECT_EQ(W[at(2, 2, 2)], G[3]);
}

TEST(HermiteCoulomb, LowDegreesDoNotDependOnL) {
  // The values of degree d use G_0..G_d only, with the same expression
  // whether the written-out or the looped stages form them.
  double G[41];
  for (int n = 0; n <= 40; ++n) G[n] = std::pow(-1.3, n) * std::exp(-0.1 * n) / (n + 0.7);
  const double PQ[3] = {0.37, -1.21, 0.0};  // a zero component: signed zeros must agree too
  std::vector<std::vector<double>> cubes;
  const int Ls[] = {8, 9, 12, 20, 40};
  for (const int L : Ls) {
    cubes.push_back(fresh_cube());
    qv::Wint(cubes.back().data(), G, PQ, L);
  }
  for (size_t a = 0; a < cubes.size(); ++a)
    for (size_t b = a + 1; b < cubes.size(); ++b) {
      const int L = Ls[a];
      for (int v = 0; v <= L; ++v)
        for (int u = 0; u + v <= L; ++u)
          for (int t = 0; t + u + v <= L; ++t)
            ASSERT_EQ(std::bit_cast<uint64_t>(cubes[a][at(t, u, v)]), std::bit_cast<uint64_t>(cubes[b][at(t, u, v)]))
                << "L = " << L << " and " << Ls[b] << " at " << t << " " << u << " " << v;
    }
}

TEST(HermiteCoulomb, HighestDegreeReachesTheCubeEdges) {
  double G[41];
  for (int n = 0; n <= 40; ++n) G[n] = 1.0;
  const double PQ[3] = {0.5, 0.5, 0.5};
  std::vector<double> W = fresh_cube();
  qv::Wint(W.data(), G, PQ, 40);
  EXPECT_NE(W[40], kUntouched);     // t = 40
  EXPECT_NE(W[1640], kUntouched);   // u = 40
  EXPECT_NE(W[67240], kUntouched);  // v = 40, the last plane
  EXPECT_EQ(W[67241], kUntouched);  // (1, 0, 40)
  EXPECT_EQ(W[kCubeSize - 1], kUntouched);
}

TEST(HermiteCoulomb, Wint9AloneBelowNineDoesNothing) {
  double G[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double PQ[3] = {1.0, 1.0, 1.0};
  std::vector<double> W = fresh_cube();
  for (int L = 0; L < 9; ++L) qv::Wint9(W.data(), G, PQ, L);
  for (double w : W) ASSERT_EQ(w, kUntouched);
}

#ifndef NDEBUG
TEST(HermiteCoulombDeathTest, DegreeBeyondTheCubeIsCaught) {
  double G[42] = {};
  const double PQ[3] = {};
  std::vector<double> W = fresh_cube();
  EXPECT_DEATH(qv::Wint(W.data(), G, PQ, 41), "Assertion");
  EXPECT_DEATH(qv::Wint9(W.data(), G, PQ, 41), "Assertion");
}
#endif

}  // namespace
