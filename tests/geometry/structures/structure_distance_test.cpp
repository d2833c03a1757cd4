// Distance between structures over rotations. Reference: the closed-form
// optimum written here independently (Kabsch): with A the weighted
// cross-covariance and sigma its singular values from the eigenvalues of
// A^T A (trigonometric solution of the 3 x 3 characteristic equation),
// E = sum w (|d|^2 + |e|^2) - 2 (sigma1 + sigma2 + sign(det A) sigma3).
// Gradients against central differences of that closed form; tangent-space
// derivatives against central differences of the value.
#include "geometry/structures/structure_distance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "geometry/structures/rotation_kernels.hpp"
#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using Vec = std::vector<double>;

class StructureDistance : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
};

using qv_test::det3;

// Singular values of a 3 x 3 matrix (row by row), descending, by one-sided
// Jacobi: column pairs are turned until orthogonal; the column norms are then
// the singular values, accurate to rounding of the largest.
void svd3(double* sv, const double* A) {
  double B[9];
  for (int i = 0; i < 9; i++) B[i] = A[i];
  for (int sweep = 0; sweep < 60; sweep++) {
    bool turned = false;
    for (int p = 0; p < 2; p++)
      for (int q = p + 1; q < 3; q++) {
        double a = 0, b = 0, g = 0;
        for (int i = 0; i < 3; i++) {
          a += B[3 * i + p] * B[3 * i + p];
          b += B[3 * i + q] * B[3 * i + q];
          g += B[3 * i + p] * B[3 * i + q];
        }
        if (std::fabs(g) <= 1e-17 * std::sqrt(a * b) || g == 0) continue;
        turned = true;
        const double zeta = (b - a) / (2 * g);
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const double c = 1 / std::sqrt(1 + t * t), s = c * t;
        for (int i = 0; i < 3; i++) {
          const double x = B[3 * i + p], y = B[3 * i + q];
          B[3 * i + p] = c * x - s * y;
          B[3 * i + q] = s * x + c * y;
        }
      }
    if (!turned) break;
  }
  for (int j = 0; j < 3; j++) sv[j] = std::sqrt(B[j] * B[j] + B[3 + j] * B[3 + j] + B[6 + j] * B[6 + j]);
  for (int i = 0; i < 3; i++)
    for (int j = i + 1; j < 3; j++)
      if (sv[j] > sv[i]) std::swap(sv[i], sv[j]);
}

// Closed-form minimum over rotations of sum w |R d - e|^2.
double kabsch(const Vec& X1, const Vec& X2, const double* w) {
  const int n = static_cast<int>(X1.size() / 3);
  double W = 0, c1[3] = {0, 0, 0}, c2[3] = {0, 0, 0};
  for (int i = 0; i < n; i++) {
    const double wi = w ? w[i] : 1.0;
    W += wi;
    for (int a = 0; a < 3; a++) c1[a] += wi * X1[3 * i + a], c2[a] += wi * X2[3 * i + a];
  }
  for (int a = 0; a < 3; a++) c1[a] /= W, c2[a] /= W;
  double A[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, base = 0;
  for (int i = 0; i < n; i++) {
    const double wi = w ? w[i] : 1.0;
    double d[3], e[3];
    for (int a = 0; a < 3; a++) d[a] = X1[3 * i + a] - c1[a], e[a] = X2[3 * i + a] - c2[a];
    for (int a = 0; a < 3; a++) {
      base += wi * (d[a] * d[a] + e[a] * e[a]);
      for (int b = 0; b < 3; b++) A[3 * a + b] += wi * d[a] * e[b];
    }
  }
  double sv[3];
  svd3(sv, A);
  return base - 2 * (sv[0] + sv[1] + (det3(A) < 0 ? -sv[2] : sv[2]));
}

struct RandomShapes {
  std::mt19937_64 gen{77};
  std::uniform_real_distribution<double> u{-1.0, 1.0};
  double operator()() { return u(gen); }
  Vec points(int n, double scale) {
    Vec x(3 * n);
    for (double& v : x) v = scale * u(gen);
    return x;
  }
  void unit(double* v, int n) {
    double s = 0;
    for (int i = 0; i < n; i++) {
      v[i] = u(gen);
      s += v[i] * v[i];
    }
    for (int i = 0; i < n; i++) v[i] /= std::sqrt(s);
  }
};

// Y_i = M^T X_i + shift (M from a random unit quaternion).
Vec turned(const Vec& X, RandomShapes& rnd, double shift) {
  double q[4], M[9];
  rnd.unit(q, 4);
  qv::rot33q(M, q);
  Vec Y(X.size());
  const double s[3] = {shift, -0.5 * shift, 2 * shift};
  for (size_t i = 0; i < X.size() / 3; i++)
    for (int j = 0; j < 3; j++)
      Y[3 * i + j] = X[3 * i] * M[j] + X[3 * i + 1] * M[3 + j] + X[3 * i + 2] * M[6 + j] + s[j];
  return Y;
}

void centred(Vec& X) {
  const size_t n = X.size() / 3;
  for (int a = 0; a < 3; a++) {
    double c = 0;
    for (size_t i = 0; i < n; i++) c += X[3 * i + a];
    for (size_t i = 0; i < n; i++) X[3 * i + a] -= c / n;
  }
}

TEST_F(StructureDistance, IdenticalStructures) {
  RandomShapes rnd;
  Vec X = rnd.points(5, 2.0), X2 = X;
  for (int align = 0; align < 2; align++) {
    Vec X1 = X, G1(15, 7.0), G2(15, 7.0);
    double E = -1;
    EXPECT_EQ(qv::moldist(&E, G1.data(), G2.data(), X1.data(), X2.data(), nullptr, 5, align), 0);
    EXPECT_NEAR(E, 0.0, 1e-24);
    for (int k = 0; k < 15; k++) {
      EXPECT_NEAR(G1[k], 0.0, 1e-12);
      EXPECT_NEAR(G2[k], 0.0, 1e-12);
    }
    Vec want = X;
    if (align) centred(want);
    for (int k = 0; k < 15; k++) EXPECT_NEAR(X1[k], want[k], 1e-14);
  }
}

TEST_F(StructureDistance, RotatedAndShiftedCopyIsAtZero) {
  RandomShapes rnd;
  for (int trial = 0; trial < 10; trial++) {
    const int n = 3 + trial % 5;
    Vec X2 = rnd.points(n, 3.0);
    const Vec X = turned(X2, rnd, 1.7);
    for (int solver = 0; solver < 2; solver++) {
      Vec X1 = X;
      double E;
      if (solver == 0)
        qv::moldist(&E, nullptr, nullptr, X1.data(), X2.data(), nullptr, n, 1);
      else
        qv::rotdist(&E, nullptr, nullptr, X1.data(), X2.data(), nullptr, n, 1);
      EXPECT_NEAR(E, 0.0, 1e-18) << "solver " << solver;
      Vec want = X2;
      centred(want);
      for (int k = 0; k < 3 * n; k++) EXPECT_NEAR(X1[k], want[k], 1e-9) << "solver " << solver;
    }
  }
}

TEST_F(StructureDistance, RandomPairsReachTheClosedFormOptimum) {
  RandomShapes rnd;
  for (int trial = 0; trial < 40; trial++) {
    const int n = 2 + trial % 7;
    Vec X1 = rnd.points(n, 2.0), X2 = rnd.points(n, 2.0);
    const Vec keep = X1;
    const double ref = kabsch(X1, X2, nullptr);
    double Em, Er;
    const int result = qv::moldist(&Em, nullptr, nullptr, X1.data(), X2.data(), nullptr, n, 0);
    // Two atoms leave the turn about their axis free: the flat direction keeps
    // the steps long, so only the value is settled there.
    if (n > 2) {
      EXPECT_EQ(result, 0) << trial;
    }
    qv::rotdist(&Er, nullptr, nullptr, X1.data(), X2.data(), nullptr, n, 0);
    EXPECT_NEAR(Em, ref, 1e-9 * (1 + ref)) << trial;
    EXPECT_NEAR(Er, ref, 1e-9 * (1 + ref)) << trial;
    EXPECT_EQ(X1, keep);  // align 0 leaves X1 alone
    // No rotation does better.
    for (int k = 0; k < 20; k++) {
      double q[4], M[9], E;
      rnd.unit(q, 4);
      qv::rot33q(M, q);
      qv::f1rotdist(&E, nullptr, nullptr, X1.data(), X2.data(), nullptr, M, n);
      EXPECT_GE(E, Em - 1e-12);
    }
  }
}

TEST_F(StructureDistance, MirrorImageWeightsAndLinearStructures) {
  RandomShapes rnd;
  // A chiral set of four points and its mirror image: E > 0 (no inversion tried).
  Vec X2 = {0, 0, 0, 1.5, 0, 0, 0, 1.1, 0, 0, 0, 0.7};
  Vec X1 = X2;
  for (size_t i = 0; i < 4; i++) X1[3 * i + 2] = -X1[3 * i + 2];
  double E;
  qv::moldist(&E, nullptr, nullptr, X1.data(), X2.data(), nullptr, 4, 0);
  EXPECT_GT(E, 0.01);
  EXPECT_NEAR(E, kabsch(X1, X2, nullptr), 1e-9);

  // Weights 2: twice the value; general weights: the weighted closed form.
  Vec A = rnd.points(6, 1.5), B = rnd.points(6, 1.5);
  const double two[6] = {2, 2, 2, 2, 2, 2}, w[6] = {1.0, 0.5, 3.0, 2.0, 0.1, 1.2};
  double E1, E2, Ew, Erw;
  qv::moldist(&E1, nullptr, nullptr, A.data(), B.data(), nullptr, 6, 0);
  qv::moldist(&E2, nullptr, nullptr, A.data(), B.data(), two, 6, 0);
  EXPECT_NEAR(E2, 2 * E1, 1e-10);
  qv::moldist(&Ew, nullptr, nullptr, A.data(), B.data(), w, 6, 0);
  qv::rotdist(&Erw, nullptr, nullptr, A.data(), B.data(), w, 6, 0);
  EXPECT_NEAR(Ew, kabsch(A, B, w), 1e-9);
  EXPECT_NEAR(Erw, kabsch(A, B, w), 1e-9);

  // Linear structures: a whole family of best rotations, one value.
  Vec L1 = {0, 0, 0, 1, 1, 1, 3, 3, 3}, L2 = {1, 0, 0, 1, 2, 0, 1, 5.5, 0};
  double El, Er;
  qv::moldist(&El, nullptr, nullptr, L1.data(), L2.data(), nullptr, 3, 0);
  qv::rotdist(&Er, nullptr, nullptr, L1.data(), L2.data(), nullptr, 3, 0);
  EXPECT_NEAR(El, kabsch(L1, L2, nullptr), 1e-9);
  EXPECT_NEAR(Er, El, 1e-9);
}

TEST_F(StructureDistance, DegenerateInputsStayFinite) {
  // Coincident atoms, no atoms, weights that sum to zero.
  Vec P = {1, 2, 3, 1, 2, 3, 1, 2, 3}, Q = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  Vec G1(9), G2(9);
  double E;
  EXPECT_EQ(qv::moldist(&E, G1.data(), G2.data(), P.data(), Q.data(), nullptr, 3, 1), 0);
  EXPECT_EQ(E, 0.0);
  for (double x : P) EXPECT_EQ(x, 0.0);
  double E0 = 5, g[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, Pk[6] = {1, 1, 1, 1, 1, 1}, G[3] = {4, 4, 4};
  double M[90];
  const double zero[3] = {0, 0, 0}, one[4] = {0, 0, 0, 1};
  double U[16];
  qv::umat1n(U, one, 4);
  qv::rot33p(M, nullptr, U, zero, 2);
  qv::fumoldist(&E0, g, Pk, G, G, nullptr, nullptr, nullptr, M, M + 9, 0, 9, 3);
  EXPECT_EQ(E0, 0.0);
  for (double x : g) EXPECT_EQ(x, 0.0);
  for (double x : Pk) EXPECT_EQ(x, 0.0);
  for (double x : G) EXPECT_EQ(x, 4.0);  // untouched
  EXPECT_EQ(qv::moldist(&E, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(E, 0.0);

  RandomShapes rnd;
  Vec A = rnd.points(4, 1.0), B = rnd.points(4, 1.0);
  const double w[4] = {1, -1, 2, -2};
  Vec F1(12), F2(12);
  qv::moldist(&E, F1.data(), F2.data(), A.data(), B.data(), w, 4, 0);
  EXPECT_TRUE(std::isfinite(E));
  for (int k = 0; k < 12; k++) EXPECT_TRUE(std::isfinite(F1[k]) && std::isfinite(F2[k]));
}

TEST_F(StructureDistance, CartesianGradientsMatchTheClosedForm) {
  RandomShapes rnd;
  const int n = 5;
  const double w[n] = {1.0, 2.0, 0.5, 1.5, 1.0};
  for (const double* wt : {static_cast<const double*>(nullptr), w}) {
    Vec X1 = rnd.points(n, 2.0), X2 = rnd.points(n, 2.0);
    Vec G1(3 * n), G2(3 * n), H1(3 * n), H2(3 * n);
    double E, Er;
    qv::moldist(&E, G1.data(), G2.data(), X1.data(), X2.data(), wt, n, 0);
    qv::rotdist(&Er, H1.data(), H2.data(), X1.data(), X2.data(), wt, n, 0);
    const double h = 1e-5;
    double s1[3] = {0, 0, 0}, s2[3] = {0, 0, 0};
    for (int k = 0; k < 3 * n; k++) {
      for (int s = 0; s < 2; s++) {
        Vec& X = s == 0 ? X1 : X2;
        const double x = X[k];
        X[k] = x + h;
        const double ep = kabsch(X1, X2, wt);
        X[k] = x - h;
        const double em = kabsch(X1, X2, wt);
        X[k] = x;
        const double fd = (ep - em) / (2 * h);
        EXPECT_NEAR((s == 0 ? G1 : G2)[k], fd, 1e-6) << s << " " << k;
        EXPECT_NEAR((s == 0 ? H1 : H2)[k], fd, 1e-6) << s << " " << k;
      }
      s1[k % 3] += G1[k];
      s2[k % 3] += G2[k];
    }
    for (int a = 0; a < 3; a++) {
      EXPECT_NEAR(s1[a], 0.0, 1e-12);
      EXPECT_NEAR(s2[a], 0.0, 1e-12);
    }
  }
}

TEST_F(StructureDistance, AlignedStructureKeepsValueAndGradients) {
  RandomShapes rnd;
  const int n = 6;
  Vec X1 = rnd.points(n, 2.0), X2 = rnd.points(n, 2.0);
  Vec G1(3 * n), G2(3 * n);
  double E, Ea;
  qv::rotdist(&E, nullptr, nullptr, X1.data(), X2.data(), nullptr, n, 0);
  qv::moldist(&Ea, G1.data(), G2.data(), X1.data(), X2.data(), nullptr, n, 1);
  EXPECT_NEAR(Ea, E, 1e-10);
  // X1 is now centred and superposed: the identity is the best rotation.
  double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, Ei;
  qv::f1rotdist(&Ei, nullptr, nullptr, X1.data(), X2.data(), nullptr, I, n);
  EXPECT_NEAR(Ei, E, 1e-10);
  for (int a = 0; a < 3; a++) {
    double c = 0;
    for (int i = 0; i < n; i++) c += X1[3 * i + a];
    EXPECT_NEAR(c, 0.0, 1e-12);
  }
}

TEST_F(StructureDistance, TangentSpaceDerivatives) {
  RandomShapes rnd;
  const int n = 5;
  Vec X1 = rnd.points(n, 2.0), X2 = rnd.points(n, 2.0);
  const double w[n] = {1.0, 0.3, 2.0, 1.1, 0.7};
  double u0[4], U[16];
  rnd.unit(u0, 4);
  qv::umat1n(U, u0, 4);
  const double t[3] = {0.2, -0.1, 0.3};
  double E, g[3], H[6], q[4];
  qv::fmoldist(&E, g, H, nullptr, nullptr, X1.data(), X2.data(), w, q, U, t, n);
  // The value at t is the value at the rotation M(q(t)).
  double M[9], Eq;
  qv::rot33q(M, q);
  qv::f1rotdist(&Eq, nullptr, nullptr, X1.data(), X2.data(), w, M, n);
  EXPECT_NEAR(E, Eq, 1e-12);
  const double h = 1e-5;
  for (int i = 0; i < 3; i++) {
    double tp[3] = {t[0], t[1], t[2]}, tm[3] = {t[0], t[1], t[2]};
    tp[i] += h;
    tm[i] -= h;
    double Ep, Em, gp[3], gm[3];
    qv::fmoldist(&Ep, gp, nullptr, nullptr, nullptr, X1.data(), X2.data(), w, nullptr, U, tp, n);
    qv::fmoldist(&Em, gm, nullptr, nullptr, nullptr, X1.data(), X2.data(), w, nullptr, U, tm, n);
    EXPECT_NEAR(g[i], (Ep - Em) / (2 * h), 1e-7);
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i], (gp[j] - gm[j]) / (2 * h), 1e-6);
  }
}

TEST_F(StructureDistance, CovarianceAndAlignmentHelpers) {
  // Two points: X1 = (0,0,0), (2,0,0); X2 = (0,0,0), (0,4,0): d = (-1,0,0), (1,0,0);
  // e = (0,-2,0), (0,2,0): A_xy = 2 + 2 = 4, all else 0.
  const double X1[6] = {0, 0, 0, 2, 0, 0}, X2[6] = {0, 0, 0, 0, 4, 0};
  double A[9];
  qv::xwxrot(A, X2, X1, nullptr, 2);
  for (int k = 0; k < 9; k++) EXPECT_EQ(A[k], k == 1 ? 4.0 : 0.0);
  qv::xwxrot(A, X2, X1, nullptr, 0);
  for (double a : A) EXPECT_EQ(a, 0.0);
  // xmoldist with a quarter turn about z: (1, 0, 0) about the centroid goes to (0, 1, 0).
  double X[6] = {3, 1, 1, 1, 1, 1};
  const double s = std::sin(std::numbers::pi / 4);
  const double q[4] = {0, 0, s, s};
  qv::xmoldist(X, nullptr, q, 2);
  const double want[6] = {0, 1, 0, 0, -1, 0};
  for (int k = 0; k < 6; k++) EXPECT_NEAR(X[k], want[k], 1e-15);
  double Y[3] = {5, 6, 7};
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  qv::xwrot(Y, nullptr, I, 0);
  EXPECT_EQ(Y[0], 5.0);
}

// Largest value printed after the tag in the captured output.
double largest_after(const std::string& out, const std::string& tag) {
  const size_t p = out.find(tag);
  return p == std::string::npos ? 1e9 : std::stod(out.substr(p + tag.size()));
}

TEST_F(StructureDistance, FiniteDifferenceChecksPrintSmallDeviations) {
  RandomShapes rnd;
  const int n = 4;
  Vec X1 = rnd.points(n, 2.0), X2 = rnd.points(n, 2.0);
  const Vec k1 = X1, k2 = X2;
  testing::internal::CaptureStdout();
  qv::moldist_test(X1.data(), X2.data(), nullptr, n);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest_after(out, "fxmax="), 1e-6);
  EXPECT_NE(out.find("fxb: 12:"), std::string::npos);
  EXPECT_EQ(X1, k1);
  EXPECT_EQ(X2, k2);

  double u0[4], U[16];
  rnd.unit(u0, 4);
  qv::umat1n(U, u0, 4);
  const double t[3] = {0.1, 0.2, 0.1};
  testing::internal::CaptureStdout();
  qv::fmoldist_test(X1.data(), X2.data(), nullptr, U, t, n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("f="), std::string::npos);
  EXPECT_NE(out.find("fzy:"), std::string::npos);
  // Every bracketed deviation is small.
  for (size_t p = out.find('('); p != std::string::npos; p = out.find('(', p + 1))
    EXPECT_LT(std::fabs(std::stod(out.substr(p + 1))), 1e-5);
}

}  // namespace
