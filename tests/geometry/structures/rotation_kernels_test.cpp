// Rotation and quaternion kernels. References: the Rodrigues formula and the
// Hamilton product written out here, orthogonality and determinants, the
// hand-made cases of the kernels' definitions, and central differences for
// every derivative output.
#include "geometry/structures/rotation_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using std::numbers::pi;

constexpr double kTight = 1e-13;  // exact formulas
constexpr double kFd = 1e-7;      // central differences with h = 1e-5

// Active rotation of a column vector by theta about the unit n (Rodrigues).
void rodrigues(double* R, const double* n, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double K[9] = {0, -n[2], n[1], n[2], 0, -n[0], -n[1], n[0], 0};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double kk = 0;
      for (int l = 0; l < 3; l++) kk += K[3 * i + l] * K[3 * l + j];
      R[3 * i + j] = (i == j ? 1.0 : 0.0) + s * K[3 * i + j] + (1 - c) * kk;
    }
}

// Hamilton product with the scalar part last.
void hamilton(double* r, const double* a, const double* b) {
  const double av[3] = {a[0], a[1], a[2]}, bv[3] = {b[0], b[1], b[2]};
  r[3] = a[3] * b[3] - (av[0] * bv[0] + av[1] * bv[1] + av[2] * bv[2]);
  r[0] = a[3] * bv[0] + b[3] * av[0] + av[1] * bv[2] - av[2] * bv[1];
  r[1] = a[3] * bv[1] + b[3] * av[1] + av[2] * bv[0] - av[0] * bv[2];
  r[2] = a[3] * bv[2] + b[3] * av[2] + av[0] * bv[1] - av[1] * bv[0];
}

void matmul(double* C, const double* A, const double* B) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      C[3 * i + j] = 0;
      for (int l = 0; l < 3; l++) C[3 * i + j] += A[3 * i + l] * B[3 * l + j];
    }
}

void transpose(double* T, const double* A) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) T[3 * j + i] = A[3 * i + j];
}

using qv_test::det3;

void expect_near(const double* a, const double* b, int n, double tol, const std::string& what) {
  for (int i = 0; i < n; i++) EXPECT_NEAR(a[i], b[i], tol) << what << " element " << i;
}

struct Random {
  std::mt19937_64 gen{20240611};
  std::uniform_real_distribution<double> u{-1.0, 1.0};
  double operator()() { return u(gen); }
  void unit(double* v, int n) {
    double s = 0;
    for (int i = 0; i < n; i++) {
      v[i] = u(gen);
      s += v[i] * v[i];
    }
    for (int i = 0; i < n; i++) v[i] /= std::sqrt(s);
  }
};

TEST(Rot33q, IdentityAndAxisAngleMatchRodrigues) {
  const double one[4] = {0, 0, 0, 1};
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double M[9];
  qv::rot33q(M, one);
  expect_near(M, I, 9, 0, "M(1)");

  struct Case {
    double n[3], theta;
  };
  const double r = 1 / std::sqrt(3.0);
  const Case cases[] = {{{0, 0, 1}, pi / 2}, {{1, 0, 0}, 0.3}, {{r, r, -r}, 2.1}, {{0, 0.6, 0.8}, -1.4}};
  for (const Case& c : cases) {
    const double s = std::sin(c.theta / 2);
    const double q[4] = {c.n[0] * s, c.n[1] * s, c.n[2] * s, std::cos(c.theta / 2)};
    double A[9], R[9], Rt[9];
    qv::rot33q(M, q);
    qv::rot33a(A, c.n, c.theta);
    expect_near(M, A, 9, kTight, "rot33a");
    // M(q) is the transpose of the active rotation.
    rodrigues(R, c.n, c.theta);
    transpose(Rt, R);
    expect_near(M, Rt, 9, kTight, "Rodrigues");
  }
  // M^T turns (1, 0, 0) about z by pi/2 into (0, 1, 0): x'_j = sum_i x_i M_ij.
  const double s = std::sin(pi / 4);
  const double qz[4] = {0, 0, s, std::cos(pi / 4)};
  qv::rot33q(M, qz);
  const double x[3] = {1, 0, 0};
  double y[3];
  for (int j = 0; j < 3; j++) y[j] = x[0] * M[j] + x[1] * M[3 + j] + x[2] * M[6 + j];
  const double want[3] = {0, 1, 0};
  expect_near(y, want, 3, kTight, "turned x axis");
}

TEST(Rot33q, CompositionIsTheMatrixProduct) {
  Random rnd;
  for (int trial = 0; trial < 20; trial++) {
    double p[4], q[4], pq[4], Mp[9], Mq[9], Mpq[9], prod[9];
    rnd.unit(p, 4);
    rnd.unit(q, 4);
    hamilton(pq, p, q);
    qv::rot33q(Mp, p);
    qv::rot33q(Mq, q);
    qv::rot33q(Mpq, pq);
    // Active rotations compose as R(pq) = R(p) R(q), and M = R^T.
    matmul(prod, Mq, Mp);
    expect_near(Mpq, prod, 9, kTight, "M(pq) = M(q) M(p)");
    double MMt[9], Mt[9];
    transpose(Mt, Mp);
    matmul(MMt, Mp, Mt);
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    expect_near(MMt, I, 9, kTight, "orthogonal");
    EXPECT_NEAR(det3(Mp), 1.0, kTight);
  }
  // A quaternion of norm 2 gives four times a rotation.
  double q[4], M[9], M4[9];
  rnd.unit(q, 4);
  qv::rot33q(M, q);
  for (double& x : q) x *= 2;
  qv::rot33q(M4, q);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(M4[i], 4 * M[i], kTight);
}

TEST(Rot33qq, IsTheDirectionalDerivative) {
  Random rnd;
  double q[4], p[4], D[9], Mp[9], Mm[9], M[9], D2[9];
  for (int i = 0; i < 4; i++) q[i] = rnd(), p[i] = rnd();
  qv::rot33qq(D, q, p);
  const double h = 1e-5;
  double qp[4], qm[4];
  for (int i = 0; i < 4; i++) qp[i] = q[i] + h * p[i], qm[i] = q[i] - h * p[i];
  qv::rot33q(Mp, qp);
  qv::rot33q(Mm, qm);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(D[i], (Mp[i] - Mm[i]) / (2 * h), kFd);
  qv::rot33qq(D2, q, q);
  qv::rot33q(M, q);
  for (int i = 0; i < 9; i++) EXPECT_NEAR(D2[i], 2 * M[i], kTight);
}

TEST(Rot44q33, QuadraticFormAndEigenvaluesOfARotation) {
  Random rnd;
  double A[9], q[4], K[10], M[9];
  for (double& a : A) a = rnd();
  rnd.unit(q, 4);
  qv::rot44q33(K, A);
  qv::rot33q(M, q);
  double lhs = 0, rhs = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) lhs += q[i] * q[j] * K[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
  for (int i = 0; i < 9; i++) rhs += A[i] * M[i];
  EXPECT_NEAR(lhs, rhs, kTight);

  // K(M(q0)) q0 = 3 q0; on the complement of q0 it is -1 (trace -1 + 3 = 0 check).
  double q0[4], R[9];
  rnd.unit(q0, 4);
  qv::rot33q(R, q0);
  qv::rot44q33(K, R);
  auto Kx = [&](const double* x, double* y) {
    for (int i = 0; i < 4; i++) {
      y[i] = 0;
      for (int j = 0; j < 4; j++) y[i] += K[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * x[j];
    }
  };
  double y[4];
  Kx(q0, y);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(y[i], 3 * q0[i], 1e-12);
  double v[4] = {rnd(), rnd(), rnd(), rnd()};
  double d = 0;
  for (int i = 0; i < 4; i++) d += v[i] * q0[i];
  for (int i = 0; i < 4; i++) v[i] -= d * q0[i];
  Kx(v, y);
  for (int i = 0; i < 4; i++) EXPECT_NEAR(y[i], -v[i], 1e-12);
}

TEST(Rotq33, RoundTripsWithNonNegativeScalarPart) {
  Random rnd;
  for (int trial = 0; trial < 30; trial++) {
    double q[4], M[9], back[4], M2[9];
    rnd.unit(q, 4);
    qv::rot33q(M, q);
    qv::rotq33(back, M);
    const double sign = q[3] > 0 ? 1.0 : -1.0;
    for (int i = 0; i < 4; i++) EXPECT_NEAR(back[i], sign * q[i], 1e-12);
    EXPECT_GE(back[3], 0.0);
    // Matrix to quaternion and back: the same matrix.
    double n[3], R[9], Rt[9];
    rnd.unit(n, 3);
    rodrigues(R, n, 3 * rnd());
    transpose(Rt, R);
    qv::rotq33(back, Rt);
    qv::rot33q(M2, back);
    expect_near(M2, Rt, 9, 1e-12, "round trip");
    EXPECT_GE(back[3], 0.0);
  }
  // A half turn (w = 0): the eigenvector's largest component is made positive,
  // whichever of n and -n was used.
  const double n1[3] = {0.6, 0, 0.8}, n2[3] = {-0.6, 0, -0.8};
  for (const double* n : {n1, n2}) {
    double M[9], q[4];
    qv::rot33a(M, n, pi);
    qv::rotq33(q, M);
    const double want[4] = {0.6, 0, 0.8, 0};
    expect_near(q, want, 4, 1e-12, "half turn");
  }
}

TEST(Rot33z, EdgeCasesAndFrame) {
  struct Case {
    double n[3], theta, M[9];
  };
  const Case cases[] = {
      {{0, 0, 1}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{0, 0, -1}, 0, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
      {{1, 0, 0}, 0, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {{0, 0, 0}, 0, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},  // a zero vector takes the h <= 0 branch
  };
  for (const Case& c : cases) {
    double M[9];
    qv::rot33z(M, c.n, c.theta);
    expect_near(M, c.M, 9, 0, "rot33z");
  }
  Random rnd;
  double n[3], M[9], M0[9];
  rnd.unit(n, 3);
  const double theta = 0.7;
  qv::rot33z(M0, n, 0);
  qv::rot33z(M, n, theta);
  for (int i = 0; i < 3; i++) {
    double mn = 0;
    for (int j = 0; j < 3; j++) mn += M0[3 * i + j] * n[j];
    EXPECT_NEAR(mn, i == 2 ? 1.0 : 0.0, kTight);  // M n = e_z
  }
  EXPECT_NEAR(det3(M0), 1.0, kTight);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(M[3 * i], std::cos(theta) * M0[3 * i] - std::sin(theta) * M0[3 * i + 1], kTight);
    EXPECT_NEAR(M[3 * i + 1], std::sin(theta) * M0[3 * i] + std::cos(theta) * M0[3 * i + 1], kTight);
    EXPECT_EQ(M[3 * i + 2], M0[3 * i + 2]);
  }
}

TEST(Umat1n, UnitVectorCaseOrthonormalityAndZeroVector) {
  const double v[4] = {0, 0, 0, 1};
  double U[16];
  qv::umat1n(U, v, 4);
  const double want[16] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  expect_near(U, want, 16, 0, "umat1n");

  Random rnd;
  for (int n = 1; n <= 4; n++) {
    std::vector<double> x(n), W(n * n);
    for (double& e : x) e = 3 * rnd();
    qv::umat1n(W.data(), x.data(), n);
    double xx = 0;
    for (double e : x) xx += e * e;
    for (int j = 0; j < n; j++) EXPECT_NEAR(W[j], x[j] / std::sqrt(xx), kTight);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) {
        double d = 0;
        for (int k = 0; k < n; k++) d += W[i * n + k] * W[j * n + k];
        EXPECT_NEAR(d, i == j ? 1.0 : 0.0, kTight) << n << " " << i << " " << j;
      }
  }
  const double zero[3] = {0, 0, 0};
  double Z[9];
  qv::umat1n(Z, zero, 3);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_near(Z, I, 9, 0, "zero vector");
}

// Value and first- and second-derivative matrices of rot33p at t, checked
// by central differences of the order-0 value (first) and order-1 output (second).
void check_rot33p_derivatives(const double* U, const double* t) {
  double A[90];
  qv::rot33p(A, nullptr, U, t, 2);
  const double h = 1e-5;
  for (int i = 0; i < 3; i++) {
    double tp[3] = {t[0], t[1], t[2]}, tm[3] = {t[0], t[1], t[2]};
    tp[i] += h;
    tm[i] -= h;
    double P[36], Mm[36];
    qv::rot33p(P, nullptr, U, tp, 1);
    qv::rot33p(Mm, nullptr, U, tm, 1);
    for (int k = 0; k < 9; k++) EXPECT_NEAR(A[9 * (i + 1) + k], (P[k] - Mm[k]) / (2 * h), kFd) << "dM " << i;
    for (int j = 0; j < 3; j++) {
      const int slot = 4 + (i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i);
      for (int k = 0; k < 9; k++)
        EXPECT_NEAR(A[9 * slot + k], (P[9 * (j + 1) + k] - Mm[9 * (j + 1) + k]) / (2 * h), 1e-6) << "d2M " << i << j;
    }
  }
}

TEST(Rot33p, TangentStepValuesAndDerivatives) {
  Random rnd;
  double u0[4], U[16];
  rnd.unit(u0, 4);
  qv::umat1n(U, u0, 4);
  // t = 0: q = U0 and dM/dt_k = rot33qq(U0, U_k).
  const double zero[3] = {0, 0, 0};
  double A[90], q[4];
  qv::rot33p(A, q, U, zero, 2);
  expect_near(q, U, 4, kTight, "q(0)");
  for (int k = 0; k < 3; k++) {
    double D[9];
    qv::rot33qq(D, U, U + 4 * (k + 1));
    expect_near(A + 9 * (k + 1), D, 9, kTight, "dM at 0");
  }
  // Inside the ball: q(t) = sqrt(1 - |t|^2) U0 + t U, a unit quaternion.
  const double t[3] = {0.3, -0.2, 0.25};
  qv::rot33p(A, q, U, t, 2);
  const double s = std::sqrt(1 - 0.09 - 0.04 - 0.0625);
  for (int a = 0; a < 4; a++) EXPECT_NEAR(q[a], s * U[a] + 0.3 * U[4 + a] - 0.2 * U[8 + a] + 0.25 * U[12 + a], kTight);
  double M[9];
  qv::rot33q(M, q);
  expect_near(A, M, 9, kTight, "M(q(t))");
  check_rot33p_derivatives(U, t);
  // Outside the ball: the normalised combination of U1..U3, with the derivatives of t/|t|.
  const double t2[3] = {0.9, 0.8, -0.5};
  qv::rot33p(nullptr, q, U, t2, 0);
  const double r = std::sqrt(0.81 + 0.64 + 0.25);
  for (int a = 0; a < 4; a++) EXPECT_NEAR(q[a], (0.9 * U[4 + a] + 0.8 * U[8 + a] - 0.5 * U[12 + a]) / r, kTight);
  check_rot33p_derivatives(U, t2);
  qv::rot33p(A, nullptr, U, t2, 2);
  for (double x : A) EXPECT_TRUE(std::isfinite(x));
  // t null: q is an input and is normalised; a zero quaternion gives a zero matrix.
  double qin[4] = {0, 0, 2 * std::sin(0.5), 2 * std::cos(0.5)};
  qv::rot33p(M, qin, U, nullptr, 0);
  const double n[3] = {0, 0, 1};
  double R[9];
  qv::rot33a(R, n, 1.0);
  expect_near(M, R, 9, kTight, "normalised input");
  double qz[4] = {0, 0, 0, 0};
  qv::rot33p(M, qz, U, nullptr, 0);
  for (double x : M) EXPECT_EQ(x, 0.0);
}

TEST(Rot32p31p, FragmentFormsAndDerivatives) {
  Random rnd;
  double v[3], U[9];
  rnd.unit(v, 3);
  qv::umat1n(U, v, 3);
  const double h = 1e-5;
  for (const double a1 : {0.3, 0.9}) {  // inside and outside the unit disc
    const double a[2] = {a1, -0.45};
    double M[9], dM[18], d2M[27], u[3];
    qv::rot32p(M, dM, d2M, u, U, a);
    const double c = a[0] * a[0] + a[1] * a[1];
    for (int k = 0; k < 3; k++) {
      const double want = c < 1 ? std::sqrt(1 - c) * U[k] + a[0] * U[3 + k] + a[1] * U[6 + k]
                                : (a[0] * U[3 + k] + a[1] * U[6 + k]) / std::sqrt(c);
      EXPECT_NEAR(u[k], want, kTight);
      EXPECT_EQ(M[6 + k], u[k]);
      EXPECT_EQ(M[k], 0.0);
      EXPECT_EQ(M[3 + k], 0.0);
    }
    for (int i = 0; i < 2; i++) {
      double ap[2] = {a[0], a[1]}, am[2] = {a[0], a[1]};
      ap[i] += h;
      am[i] -= h;
      double Mp[9], Mm[9], dMp[18], dMm[18];
      qv::rot32p(Mp, dMp, nullptr, nullptr, U, ap);
      qv::rot32p(Mm, dMm, nullptr, nullptr, U, am);
      for (int k = 0; k < 9; k++) EXPECT_NEAR(dM[9 * i + k], (Mp[k] - Mm[k]) / (2 * h), kFd);
      for (int j = 0; j < 2; j++) {
        const int slot = i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i;
        for (int k = 0; k < 9; k++) EXPECT_NEAR(d2M[9 * slot + k], (dMp[9 * j + k] - dMm[9 * j + k]) / (2 * h), 1e-6);
      }
    }
  }
  // a null: row 2 is u/|u|.
  double uin[3] = {0, 3, 4}, M[9];
  qv::rot32p(M, nullptr, nullptr, uin, U, nullptr);
  const double want[9] = {0, 0, 0, 0, 0, 0, 0, 0.6, 0.8};
  expect_near(M, want, 9, kTight, "rot32p input");

  // Planar form.
  double w[2] = {0.6, -0.8}, V[4];
  qv::umat1n(V, w, 2);
  for (const double a : {0.4, -1.5}) {
    double P[4], dP[4], d2P[4], u2[2];
    qv::rot31p(P, dP, d2P, u2, V, &a);
    const double s = a * a < 1 ? std::sqrt(1 - a * a) : 0.0;
    const double want0 = a * a < 1 ? s * V[0] + a * V[2] : (a > 0 ? V[2] : -V[2]);
    EXPECT_NEAR(u2[0], want0, kTight);
    EXPECT_EQ(P[2], u2[0]);
    EXPECT_EQ(P[3], u2[1]);
    const double ap = a + h, am = a - h;
    double Pp[4], Pm[4], dPp[4], dPm[4];
    qv::rot31p(Pp, dPp, nullptr, nullptr, V, &ap);
    qv::rot31p(Pm, dPm, nullptr, nullptr, V, &am);
    for (int k = 0; k < 4; k++) {
      EXPECT_NEAR(dP[k], (Pp[k] - Pm[k]) / (2 * h), kFd);
      EXPECT_NEAR(d2P[k], (dPp[k] - dPm[k]) / (2 * h), 1e-6);
    }
  }
  double uz[2] = {0, 0}, P[4];
  qv::rot31p(P, nullptr, nullptr, uz, V, nullptr);
  for (double x : P) EXPECT_EQ(x, 0.0);
}

TEST(Rot3x, CrossProductsAboutTheCentroid) {
  // Two points (1, 0, 0) and (-1, 2, 4): centroid (0, 1, 2), d = (1, -1, -2), (-1, 1, 2).
  const double X[6] = {1, 0, 0, -1, 2, 4};
  double D[18];
  qv::rot3x(D, X, 2);
  const double want[18] = {0,  2, -1, 0,  -2, 1,   // x: (0, -dz, dy)
                           -2, 0, -1, 2,  0,  1,   // y: (dz, 0, -dx)
                           1,  1, 0,  -1, -1, 0};  // z: (-dy, dx, 0)
  expect_near(D, want, 18, 0, "rot3x");
  // Small rotations: X turned by eps about axis k moves by eps D_k to first order.
  Random rnd;
  double Y[12], E[36];
  for (double& y : Y) y = rnd();
  qv::rot3x(E, Y, 4);
  double g[3] = {0, 0, 0};
  for (int i = 0; i < 4; i++)
    for (int a = 0; a < 3; a++) g[a] += Y[3 * i + a] / 4;
  const double eps = 1e-6;
  for (int k = 0; k < 3; k++) {
    double n[3] = {0, 0, 0}, R[9];
    n[k] = 1;
    rodrigues(R, n, eps);
    for (int i = 0; i < 4; i++)
      for (int a = 0; a < 3; a++) {
        double moved = g[a];
        for (int b = 0; b < 3; b++) moved += R[3 * a + b] * (Y[3 * i + b] - g[b]);
        EXPECT_NEAR((moved - Y[3 * i + a]) / eps, E[12 * k + 3 * i + a], 1e-5);
      }
  }
}

// T S T^T over the rows produced.
void expect_orthonormal_rows(const double* T, const double* S, int rows) {
  auto s = [&](int i, int j) { return S[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i]; };
  for (int a = 0; a < rows; a++)
    for (int b = 0; b < rows; b++) {
      double x = 0;
      for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) x += T[3 * a + i] * s(i, j) * T[3 * b + j];
      EXPECT_NEAR(x, a == b ? 1.0 : 0.0, 1e-12) << a << b;
    }
}

TEST(Orth33, IdentityPivotsDependenceAndDerivatives) {
  const double I6[6] = {1, 0, 1, 0, 0, 1};
  double T[9];
  qv::orth33(T, nullptr, nullptr, nullptr, I6, nullptr, nullptr, nullptr, 1e-10);
  const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  expect_near(T, I, 9, kTight, "identity");

  // Equal diagonal: pivots 0, 1, 2, so T is lower triangular.
  const double S[6] = {2, 0.5, 2, 0.3, -0.4, 2};
  qv::orth33(T, nullptr, nullptr, nullptr, S, nullptr, nullptr, nullptr, 1e-10);
  EXPECT_EQ(T[1], 0.0);
  EXPECT_EQ(T[2], 0.0);
  EXPECT_EQ(T[5], 0.0);
  expect_orthonormal_rows(T, S, 3);

  // Pivot by size: S22 > S00 > S11 puts row 0 on column 2, row 1 on columns 2 and 0.
  const double S2[6] = {3, 0.2, 1, 0.7, 0.1, 5};
  qv::orth33(T, nullptr, nullptr, nullptr, S2, nullptr, nullptr, nullptr, 1e-10);
  EXPECT_EQ(T[0], 0.0);
  EXPECT_EQ(T[1], 0.0);
  EXPECT_NEAR(T[2], 1 / std::sqrt(5.0), kTight);
  EXPECT_EQ(T[4], 0.0);
  expect_orthonormal_rows(T, S2, 3);

  // Third vector = first + second: row 2 stays zero in every output.
  const double v[3][3] = {{1, 0.2, 0}, {0.3, 1, 0.5}, {1.3, 1.2, 0.5}};
  double G[6];
  for (int i = 0, k = 0; i < 3; i++)
    for (int j = 0; j <= i; j++, k++) G[k] = v[i][0] * v[j][0] + v[i][1] * v[j][1] + v[i][2] * v[j][2];
  const double Z6[6] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  double T1[9], T2[9], T12[9];
  qv::orth33(T, T1, T2, T12, G, Z6, Z6, Z6, 1e-10);
  expect_orthonormal_rows(T, G, 2);
  for (int k = 6; k < 9; k++) {
    EXPECT_EQ(T[k], 0.0);
    EXPECT_EQ(T1[k], 0.0);
    EXPECT_EQ(T2[k], 0.0);
    EXPECT_EQ(T12[k], 0.0);
  }
  // A zero metric leaves everything zero.
  const double Z[6] = {0, 0, 0, 0, 0, 0};
  qv::orth33(T, T1, nullptr, nullptr, Z, Z6, nullptr, nullptr, 1e-10);
  for (int k = 0; k < 9; k++) EXPECT_EQ(T[k] + T1[k], 0.0);

  // Derivatives along S(e1, e2) = S + e1 S1 + e2 S2 + e1 e2 S12.
  const double A[6] = {2.0, 0.4, 1.5, -0.3, 0.6, 1.8};
  const double A1[6] = {0.3, -0.1, 0.2, 0.05, 0.1, -0.2};
  const double A2[6] = {-0.1, 0.2, 0.1, 0.15, -0.05, 0.3};
  const double A12[6] = {0.05, 0.02, -0.03, 0.01, 0.04, 0.02};
  qv::orth33(T, T1, T2, T12, A, A1, A2, A12, 1e-10);
  expect_orthonormal_rows(T, A, 3);
  auto at = [&](double e1, double e2, double* out) {
    double B[6];
    for (int k = 0; k < 6; k++) B[k] = A[k] + e1 * A1[k] + e2 * A2[k] + e1 * e2 * A12[k];
    qv::orth33(out, nullptr, nullptr, nullptr, B, nullptr, nullptr, nullptr, 1e-10);
  };
  const double h = 1e-4;
  double pp[9], pm[9], mp[9], mm[9], p0[9], m0[9], zp[9], zm[9];
  at(h, h, pp), at(h, -h, pm), at(-h, h, mp), at(-h, -h, mm);
  at(h, 0, p0), at(-h, 0, m0), at(0, h, zp), at(0, -h, zm);
  for (int k = 0; k < 9; k++) {
    EXPECT_NEAR(T1[k], (p0[k] - m0[k]) / (2 * h), 1e-7) << k;
    EXPECT_NEAR(T2[k], (zp[k] - zm[k]) / (2 * h), 1e-7) << k;
    EXPECT_NEAR(T12[k], (pp[k] - pm[k] - mp[k] + mm[k]) / (4 * h * h), 1e-6) << k;
  }
}

TEST(Xyabc, TriangleCorners) {
  struct Case {
    double a, b, c, x, y;
  };
  const Case cases[] = {{3, 4, 5, 1.8, 2.4}, {2, 2, 3, 1.5, std::sqrt(4 - 2.25)}, {1, 1, 2, 1, 0}};
  for (const Case& c : cases) {
    double x, y;
    qv::xyabc(&x, &y, c.a, c.b, c.c);
    EXPECT_NEAR(x, c.x, kTight);
    EXPECT_NEAR(y, c.y, kTight);
  }
  // Slightly violated triangle inequality: y stays real.
  double x, y;
  qv::xyabc(&x, &y, 1, 1, 2 + 1e-12);
  EXPECT_TRUE(std::isfinite(y));
  // Zero base: finite, on the y axis.
  qv::xyabc(&x, &y, 2, 2, 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 2.0);
}

// Largest value printed after "max=" in the captured output.
double largest_max(const std::string& out, int* count) {
  double worst = 0;
  *count = 0;
  for (size_t p = out.find("max="); p != std::string::npos; p = out.find("max=", p + 1)) {
    worst = std::fmax(worst, std::stod(out.substr(p + 4)));
    ++*count;
  }
  return worst;
}

TEST(FiniteDifferenceChecks, PrintSmallDeviations) {
  Random rnd;
  double u0[4], U[16];
  rnd.unit(u0, 4);
  qv::umat1n(U, u0, 4);
  const double t[3] = {0.1, 0.2, -0.3};
  testing::internal::CaptureStdout();
  qv::rot33p_test(U, t);
  std::string out = testing::internal::GetCapturedStdout();
  int count;
  EXPECT_LT(largest_max(out, &count), 1e-6);
  EXPECT_EQ(count, 12);
  EXPECT_NE(out.find("U:"), std::string::npos);
  EXPECT_NE(out.find("A(2,1):"), std::string::npos);

  double M[9];
  qv::rot33q(M, u0);
  testing::internal::CaptureStdout();
  qv::rot33q_test(M);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest_max(out, &count), 1e-12);
  EXPECT_EQ(count, 1);
  EXPECT_NE(out.find("u=1.0000000000"), std::string::npos);
}

}  // namespace
