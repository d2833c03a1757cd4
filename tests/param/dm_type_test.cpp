// DM typing distances: rotated (and inverted) copies of one-centre blocks and
// turned copies of two-centre blocks at distance 0, generic pairs apart and
// symmetric, the rotation keeping the spectrum of a block, the derivatives of
// both objectives against central differences, the closed forms at L = 0 and
// the bond frame depending on the direction alone.
#include "param/dm_type.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "geometry/structures/rotation_kernels.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "param/dm_type_distances.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

std::vector<double> random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = u(gen);
  return v;
}

// R(q) P R(q)^T (mode 0) or with the inversion (mode 1).
std::vector<double> rotated(const std::vector<double>& P, const double* q, int mode, int L) {
  double U[16];
  const double x[3] = {0, 0, 0};
  umat1n(U, q, 4);
  std::vector<double> Q(P.size());
  dmt_diiu(Q.data(), P.data(), U, x, mode, L, 0);
  return Q;
}

std::vector<double> spectrum(std::vector<double> P, int n) {
  std::vector<double> V(n * n), e(n);
  jacdiag(P.data(), V.data(), e.data(), n, 0);
  return e;
}

TEST(DmTypeDistances, OneCentreCopiesAtZeroAndGenericPairsApart) {
  const int L = 1, n = 4, np = n * (n + 1) / 2;
  const double q[4] = {0.3, -0.5, 0.2, 0.78};  // normalised by umat1n
  const std::vector<double> P = random_vector(np, 7), other = random_vector(np, 8);
  const std::vector<double> turned = rotated(P, q, 0, L), inverted = rotated(P, q, 1, L);
  // The harmonic rotation is orthogonal: the spectrum stays.
  const std::vector<double> e0 = spectrum(P, n), e1 = spectrum(turned, n);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(e0[k], e1[k], 1e-13);
  struct Case {
    const char* what;
    const std::vector<double>& a;
    const std::vector<double>& b;
    int mode;
    bool zero;
  };
  const Case cases[] = {{"itself", P, P, 0, true},
                        {"rotated copy", P, turned, 0, true},
                        {"rotated copy, back", turned, P, 0, true},
                        {"inverted copy, improper", P, inverted, 1, true},
                        {"inverted copy, proper only", P, inverted, 0, false},
                        {"another block", P, other, 0, false}};
  for (const Case& c : cases) {
    double d = -2;
    dmt_ddii(&d, c.a.data(), c.b.data(), c.mode, L);
    ASSERT_GE(d, 0) << c.what;
    if (c.zero)
      EXPECT_LT(d, 1e-10) << c.what;
    else
      EXPECT_GT(d, 1e-3) << c.what;
  }
  double ab = 0, ba = 0;
  dmt_ddii(&ab, P.data(), other.data(), 0, L);
  dmt_ddii(&ba, other.data(), P.data(), 0, L);
  EXPECT_NEAR(ab, ba, 1e-9);
}

TEST(DmTypeDistances, OneCentreDerivativesMatchCentralDifferences) {
  for (int L : {1, 2}) {
    const int n = (L + 1) * (L + 1), np = n * (n + 1) / 2;
    const std::vector<double> P1 = random_vector(np, 11 + L), P2 = random_vector(np, 21 + L);
    double U[16], res[10], rp[10], rm[10];
    const double q[4] = {-0.2, 0.4, 0.7, 0.5};
    umat1n(U, q, 4);
    for (int mode : {0, 1}) {
      double x[3] = {0.03, -0.02, 0.05};
      dmt_fdiiu(res, P1.data(), P2.data(), U, x, mode, L, 2);
      const double h = 1e-5;
      for (int k = 0; k < 3; ++k) {
        const double keep = x[k];
        x[k] = keep + h;
        dmt_fdiiu(rp, P1.data(), P2.data(), U, x, mode, L, 1);
        x[k] = keep - h;
        dmt_fdiiu(rm, P1.data(), P2.data(), U, x, mode, L, 1);
        x[k] = keep;
        // Relative to the size of f: the differences carry h^2 and rounding.
        const double scale = std::max(1.0, std::fabs(res[0]));
        EXPECT_NEAR(res[1 + k], (rp[0] - rm[0]) / (2 * h), 1e-8 * scale) << L << mode << k;
        for (int l = 0; l <= k; ++l)
          EXPECT_NEAR(res[4 + k * (k + 1) / 2 + l], (rp[1 + l] - rm[1 + l]) / (2 * h), 1e-7 * scale)
              << L << mode << k << l;
      }
    }
  }
}

TEST(DmTypeDistances, DegreeZeroIsTheSquaredDifference) {
  const double a = 0.7, b = -0.4;
  double d = -2;
  dmt_ddii(&d, &a, &b, 0, 0);
  EXPECT_NEAR(d, (a - b) * (a - b), 1e-14);
  dmt_ddij(&d, &a, &b, 0, 0, 0);  // one grid angle, its own neighbour
  EXPECT_NEAR(d, (a - b) * (a - b), 1e-14);
}

TEST(DmTypeDistances, TwoCentreTurnedCopiesAtZero) {
  struct Case {
    int La, Lb;
  };
  for (const Case c : {Case{1, 0}, Case{1, 1}, Case{2, 1}}) {
    const int na = (c.La + 1) * (c.La + 1), nb = (c.Lb + 1) * (c.Lb + 1), m = na * nb;
    const std::vector<double> X = random_vector(m, 31 + c.La + 3 * c.Lb), Y = random_vector(m, 41);
    std::vector<double> T(3 * m);
    dmt_dijx(T.data(), X.data(), 0, c.La, c.Lb, 0, 0.9);
    double d = -2, back = -2, apart = -2, reverse = -2;
    dmt_ddij(&d, X.data(), T.data(), 0, c.La, c.Lb);
    dmt_ddij(&back, T.data(), X.data(), 0, c.La, c.Lb);
    dmt_ddij(&apart, X.data(), Y.data(), 0, c.La, c.Lb);
    dmt_ddij(&reverse, Y.data(), X.data(), 0, c.La, c.Lb);
    EXPECT_LT(std::fabs(d), 1e-12) << c.La << c.Lb;
    EXPECT_LT(std::fabs(back), 1e-12) << c.La << c.Lb;
    EXPECT_GT(apart, 1e-3) << c.La << c.Lb;
    EXPECT_NEAR(apart, reverse, 1e-9) << c.La << c.Lb;
    // The angle derivatives against central differences, every mode.
    for (int mode = 0; mode < (na == nb ? 4 : 2); ++mode) {
      double r[3], rp[3], rm[3];
      const double phi = 0.37, h = 1e-5;
      dmt_fdijx(r, X.data(), Y.data(), mode, c.La, c.Lb, phi, 2);
      dmt_fdijx(rp, X.data(), Y.data(), mode, c.La, c.Lb, phi + h, 1);
      dmt_fdijx(rm, X.data(), Y.data(), mode, c.La, c.Lb, phi - h, 1);
      EXPECT_NEAR(r[1], (rp[0] - rm[0]) / (2 * h), 1e-8) << mode;
      EXPECT_NEAR(r[2], (rp[1] - rm[1]) / (2 * h), 1e-7) << mode;
    }
  }
  double f = 0, phi = 0;
  const double one = 1;
  EXPECT_EQ(dmt_fdijo(&f, &phi, &one, &one, 0, 0, 0, 0, 1e-8, 0.1), 1);
}

TEST(DmTypeDistances, BondFrameDependsOnTheDirectionOnly) {
  const int na = 4, nb = 1;
  const std::vector<double> X = random_vector(na * nb, 51);
  std::vector<double> A = X, B = X;
  const double v[3] = {0.4, -1.1, 0.7}, w[3] = {4 * 0.4, 4 * -1.1, 4 * 0.7};
  dmt_dijz(A.data(), v, 1, 0);
  dmt_dijz(B.data(), w, 1, 0);
  for (int k = 0; k < na * nb; ++k) EXPECT_NEAR(A[k], B[k], 1e-14);
  // The frame turns the functions only: the norm of the block stays.
  double n0 = 0, n1 = 0;
  for (int k = 0; k < na * nb; ++k) {
    n0 += X[k] * X[k];
    n1 += A[k] * A[k];
  }
  EXPECT_NEAR(n0, n1, 1e-13);
}

// Classical scaling of the squared distances of five points in space gives
// coordinates with the same distances (a rigid motion of the points).
TEST(DmTypeEmbedding, ScalingKeepsTheDistances) {
  const double x[5][3] = {{0, 0, 0}, {1.2, 0.1, -0.3}, {-0.4, 0.9, 0.2}, {0.3, -0.7, 1.1}, {0.8, 0.6, 0.5}};
  const int n = 5;
  std::vector<double> S(n * (n - 1) / 2), Y(3 * n);
  auto d2 = [](const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
  };
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) S[i * (i - 1) / 2 + j] = d2(x[i], x[j]);
  memm(nullptr, uint64_t{1} << 22, 0);  // the solver borrows from the arena
  XdistN3(Y.data(), S.data(), n, 3);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NEAR(d2(&Y[3 * i], &Y[3 * j]), S[i * (i - 1) / 2 + j], 1e-12) << i << j;
  // B of one point is 0; of two, +-d^2/4 about their midpoint.
  std::vector<double> B(3);
  const double s = 0.8;
  anndist(B.data(), &s, 2);
  EXPECT_NEAR(B[0], 0.2, 1e-15);
  EXPECT_NEAR(B[1], -0.2, 1e-15);
  EXPECT_NEAR(B[2], 0.2, 1e-15);
}

// A pair of bond index exactly at the threshold is no bond; just above it is.
TEST(DmTypeTables, BondThresholdIsStrict) {
  const int32_t z[2] = {1, 1}, L[2] = {-1, 0}, off[3] = {0, 1, 2};
  const double xyz[6] = {0, 0, 0, 0, 0, 1.4};
  for (const double W : {0.05, 0.0500001}) {
    const double D[3] = {1, std::sqrt(W), 1};
    DmTypeBond b[1];
    const int got = dmt_ijm(b, D, xyz, off, z, L, 0.05, 2, 0);
    EXPECT_EQ(got, W > 0.05 ? 1 : 0) << W;
  }
}

}  // namespace
}  // namespace qv
