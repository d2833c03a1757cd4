// Plane rotations and rotation parameters. References: the rotation written
// as a dense 2 x 2 (or n x n) matrix product here, the inverse rotation
// (-s, c) restoring the data, the closed-form eigenvalues of a 2 x 2 matrix,
// and sin, cos, atan2 of the run-time library for the half angles.
#include "numlib/numerics/rotations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

using cplx = std::complex<double>;
using dvec = std::vector<double>;

using qv_test::pk;

// Entries lie in [-1, 1). Each call advances gen, so two calls in a row give different vectors,
// while the fixed seed in each test keeps the data the same from run to run.
dvec random_vec(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// Convention checked here: x becomes c x + s y and y becomes c y - s x, both from the old values.
// Negating s gives the transposed rotation, which undoes the first as long as s^2 + c^2 = 1.
TEST(Rot2x2, ClosedFormsAndInverse) {
  struct Case {
    double s, c;
    const char* ref;
  } cases[] = {
      {0.0, 1.0, "identity"},
      {1.0, 0.0, "(x, y) -> (y, -x)"},
      {std::sin(0.3), std::cos(0.3), "rotation by 0.3"},
      {-0.6, 0.8, "rotation by -asin(0.6)"},
  };
  std::mt19937 gen(1);
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.ref);
    // The starting vectors stay const because rot2x2 overwrites both arguments, and the formulas
    // and the inverse check still need the old values.
    const dvec x0 = random_vec(gen, 7), y0 = random_vec(gen, 7);
    dvec x = x0, y = y0;
    qv::rot2x2(x.data(), y.data(), 7, cs.s, cs.c);
    for (int k = 0; k < 7; k++) {
      EXPECT_DOUBLE_EQ(x[k], cs.c * x0[k] + cs.s * y0[k]);
      EXPECT_DOUBLE_EQ(y[k], cs.c * y0[k] - cs.s * x0[k]);
    }
    qv::rot2x2(x.data(), y.data(), 7, -cs.s, cs.c);
    for (int k = 0; k < 7; k++) {
      EXPECT_NEAR(x[k], x0[k], 1e-15);
      EXPECT_NEAR(y[k], y0[k], 1e-15);
    }
  }
  // With s = 1, c = 0, x takes y and y takes -x. The small integers stay exact, so plain equality
  // is enough.
  dvec x = {1, 2}, y = {3, 4};
  qv::rot2x2(x.data(), y.data(), 2, 1.0, 0.0);
  EXPECT_EQ(x, (dvec{3, 4}));
  EXPECT_EQ(y, (dvec{-1, -2}));
  qv::rot2x2(x.data(), y.data(), 0, 0.5, 0.5);  // empty count touches nothing
  // A negative count must act like zero. The pair 0.5, 0.5 is no rotation, so a touched element
  // would show: x[0] would turn from 3 into 0.5 * 3 + 0.5 * (-1) = 1.
  qv::rot2x2(x.data(), y.data(), -3, 0.5, 0.5);
  EXPECT_EQ(x, (dvec{3, 4}));
}

TEST(Crot2x2, MatchesComplexFormulaKeepsNormAndInverts) {
  std::mt19937 gen(2);
  const int n = 5;
  const cplx s(0.36, -0.48), c(0.8, 0.0);  // c^2 + |s|^2 = 1
  // Complex vectors are stored as interleaved real and imaginary parts, hence 2 * n doubles for n
  // elements.
  const dvec x0 = random_vec(gen, 2 * n), y0 = random_vec(gen, 2 * n);
  dvec x = x0, y = y0;
  qv::crot2x2(x.data(), y.data(), n, s.real(), s.imag(), c.real(), c.imag());
  for (int k = 0; k < n; k++) {
    const cplx a(x0[2 * k], x0[2 * k + 1]), b(y0[2 * k], y0[2 * k + 1]);
    // The conjugate of s in the second formula makes the 2 x 2 matrix unitary when c is real and
    // c^2 + |s|^2 = 1.
    const cplx xn = c * a + s * b, yn = c * b - std::conj(s) * a;
    EXPECT_NEAR(x[2 * k], xn.real(), 1e-15);
    EXPECT_NEAR(x[2 * k + 1], xn.imag(), 1e-15);
    EXPECT_NEAR(y[2 * k], yn.real(), 1e-15);
    EXPECT_NEAR(y[2 * k + 1], yn.imag(), 1e-15);
    EXPECT_NEAR(std::norm(xn) + std::norm(yn), std::norm(a) + std::norm(b), 1e-15);
  }
  // A genuinely complex c follows the formula as written.
  const cplx c2(0.3, 0.4);
  x = x0;
  y = y0;
  // Here |c2|^2 + |s|^2 = 0.25 + 0.36 = 0.61, so the map is not unitary and only the formula is
  // compared, not the norm.
  qv::crot2x2(x.data(), y.data(), n, s.real(), s.imag(), c2.real(), c2.imag());
  for (int k = 0; k < n; k++) {
    const cplx a(x0[2 * k], x0[2 * k + 1]), b(y0[2 * k], y0[2 * k + 1]);
    EXPECT_NEAR(y[2 * k + 1], (c2 * b - std::conj(s) * a).imag(), 1e-15);
    EXPECT_NEAR(x[2 * k], (c2 * a + s * b).real(), 1e-15);
  }
  // With real c the rotation by -s undoes the one by s.
  x = x0;
  y = y0;
  // For the first vector, c (c a + s b) - s (c b - conj(s) a) = (c^2 + |s|^2) a. The b terms
  // cancel and the factor is 1.
  qv::crot2x2(x.data(), y.data(), n, s.real(), s.imag(), c.real(), 0.0);
  qv::crot2x2(x.data(), y.data(), n, -s.real(), -s.imag(), c.real(), 0.0);
  for (int k = 0; k < 2 * n; k++) {
    EXPECT_NEAR(x[k], x0[k], 1e-15);
    EXPECT_NEAR(y[k], y0[k], 1e-15);
  }
}

// Dense R A R^T of a packed symmetric A.
dvec dense_rotate(const dvec& A, int i, int j, int n, double s, double c) {
  // R is the identity except in rows and columns i and j, F is A with both triangles filled, and G
  // has to start at zero because the product is summed into it.
  std::vector<double> R(n * n, 0.0), F(n * n), G(n * n, 0.0);
  for (int k = 0; k < n; k++) R[k * n + k] = 1;
  R[i * n + i] = R[j * n + j] = c;
  // Row i of R forms c x_i + s x_j and row j forms c x_j - s x_i, the same sign convention as
  // rot2x2.
  R[i * n + j] = s;
  R[j * n + i] = -s;
  for (int r = 0; r < n; r++)
    for (int t = 0; t < n; t++) F[r * n + t] = A[pk(r, t)];
  for (int r = 0; r < n; r++)
    for (int t = 0; t < n; t++)
      for (int a = 0; a < n; a++)
        for (int b = 0; b < n; b++) G[r * n + t] += R[r * n + a] * F[a * n + b] * R[t * n + b];
  // The product is symmetric, so only the lower triangle with its diagonal goes back into packed
  // form, 21 numbers for n = 6.
  dvec out(n * (n + 1) / 2);
  for (int r = 0; r < n; r++)
    for (int t = 0; t <= r; t++) out[pk(r, t)] = G[r * n + t];
  return out;
}

TEST(Rot2x2m, MatchesDenseProductAndInverts) {
  std::mt19937 gen(3);
  const int n = 6;
  // The pairs cover neighbours at both ends, the two extreme indices, and pairs with indices
  // between i and j. For those in-between indices, one of the two elements to be mixed lies in row
  // j and the other in column i of the packed triangle.
  struct Case {
    int i, j;
  } cases[] = {{0, 1}, {0, 5}, {2, 4}, {1, 3}, {4, 5}};
  for (const auto& cs : cases) {
    SCOPED_TRACE(testing::Message() << "pair " << cs.i << ", " << cs.j);
    const dvec A0 = random_vec(gen, n * (n + 1) / 2);
    const double s = std::sin(0.7), c = std::cos(0.7);
    dvec A = A0;
    qv::rot2x2m(A.data(), cs.i, cs.j, n, s, c);
    const dvec ref = dense_rotate(A0, cs.i, cs.j, n, s, c);
    for (size_t k = 0; k < A.size(); k++) EXPECT_NEAR(A[k], ref[k], 1e-14) << k;
    // The rotation by -s is R^T, so R^T (R A R^T) R gives back the starting matrix.
    qv::rot2x2m(A.data(), cs.i, cs.j, n, -s, c);
    for (size_t k = 0; k < A.size(); k++) EXPECT_NEAR(A[k], A0[k], 1e-14) << k;
  }
}

TEST(Diag2, ClosedFormCases) {
  const double r2 = std::numbers::sqrt2;
  struct Case {
    // p and q are the diagonal, x the off-diagonal element, pe and qe the expected eigenvalues. In
    // the first row tan(2 theta) = 2x / (p - q) = 1, so theta = pi/8, and the eigenvalues are 0.5
    // +- sqrt(0.25 + 0.25).
    double p, q, x, pe, qe, s, c;
  } cases[] = {
      {1, 0, 0.5, (1 + r2) / 2, (1 - r2) / 2, std::sin(std::numbers::pi / 8), std::cos(std::numbers::pi / 8)},
      {0, 1, 0.5, (1 - r2) / 2, (1 + r2) / 2, -std::sin(std::numbers::pi / 8), std::cos(std::numbers::pi / 8)},
      {2, 2, 1, 1, 3, -std::sqrt(0.5), std::sqrt(0.5)},  // d = 0: angle -pi/4, p takes the lower one
      {3, -1, 0, 3, -1, 0, 1},                           // already diagonal
  };
  for (const auto& cs : cases) {
    double p = cs.p, q = cs.q, s, c;
    qv::diag2(&s, &c, &p, &q, cs.x);
    EXPECT_NEAR(p, cs.pe, 1e-15);
    EXPECT_NEAR(q, cs.qe, 1e-15);
    EXPECT_NEAR(s, cs.s, 1e-15);
    EXPECT_NEAR(c, cs.c, 1e-15);
  }
}

TEST(Diag2, DegenerateDiagonalGivesIdentityNotNaN) {
  // With p = q and x = 0 the ratio 2x / (p - q) is 0 / 0. The -7 start values make sure that s and
  // c are really written.
  double p = 1.5, q = 1.5, s = -7, c = -7;
  qv::diag2(&s, &c, &p, &q, 0.0);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(p, 1.5);
  EXPECT_EQ(q, 1.5);
}

TEST(Diag2, ZeroesTheOffDiagonalElementWithTheSmallerAngle) {
  std::mt19937 gen(4);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  for (int trial = 0; trial < 200; trial++) {
    const double p0 = u(gen), q0 = u(gen), x = u(gen);
    double p = p0, q = q0, s, c;
    qv::diag2(&s, &c, &p, &q, x);
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15);
    EXPECT_GE(c, std::sqrt(0.5) - 1e-15);  // |theta| <= pi/4
    // Eigenvalues (p + q)/2 +- sqrt(((p - q)/2)^2 + x^2); p keeps its side.
    const double mid = (p0 + q0) / 2, rad = std::hypot((p0 - q0) / 2, x);
    // The larger eigenvalue goes to whichever of p and q was larger at the start. For p = 0, q =
    // 1, x = 0.5, p becomes (1 - sqrt 2) / 2 and q the upper one.
    EXPECT_NEAR(p, p0 > q0 ? mid + rad : mid - rad, 1e-14);
    EXPECT_NEAR(q, p0 > q0 ? mid - rad : mid + rad, 1e-14);
    // The same rotation applied by rot2x2m zeroes the element and gives p, q.
    double A[3] = {p0, x, q0};
    // s and c are passed on unchanged, which ties the sign convention of diag2 to that of rot2x2m.
    qv::rot2x2m(A, 0, 1, 2, s, c);
    EXPECT_NEAR(A[1], 0.0, 1e-14);
    EXPECT_NEAR(A[0], p, 1e-14);
    EXPECT_NEAR(A[2], q, 1e-14);
  }
}

// Plain-order reference: second column ascending, first column ascending.
void plain_pairs(double* X, double* Y, const dvec& P, int m, int nx, int ny, bool angles) {
  // In the angle form the sine enters with a minus sign, so x becomes cos(t) x - sin(t) y. In the
  // other form each pair stores its sine first, then its cosine.
  auto apply = [&](double* x, double* y, int64_t pair) {
    if (angles)
      qv::rot2x2(x, y, m, -std::sin(P[pair]), std::cos(P[pair]));
    else
      qv::rot2x2(x, y, m, P[2 * pair], P[2 * pair + 1]);
  };
  // Pointer equality selects the one-matrix form. Pairs (1,0), (2,0), (2,1), (3,0) have list
  // positions 0, 1, 2, 3. Rotations that share a column do not commute, so their relative order is
  // part of the result.
  if (X == Y) {
    for (int f = 1; f < nx; f++)
      for (int i = 0; i < f; i++) apply(X + i * m, X + f * m, f * (f - 1) / 2 + i);
  } else {
    // The first-matrix index runs fastest: with nx = 5, the pair i = 3, j = 2 uses entry 3 + 5 * 2
    // = 13.
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) apply(X + i * m, Y + j * m, i + nx * j);
  }
}

TEST(Rot2x2n, OneAndTwoMatrixFormsMatchThePlainOrder) {
  std::mt19937 gen(5);
  const int m = 4;
  struct Case {
    int nx, ny;
    bool same;
  } cases[] = {{13, 1, true}, {7, 3, true}, {2, 1, true}, {5, 13, false}, {3, 2, false}, {1, 7, false}};
  for (const auto& cs : cases) {
    for (bool angles : {false, true}) {
      SCOPED_TRACE(testing::Message() << cs.nx << " x " << cs.ny << (cs.same ? " one matrix" : " two matrices")
                                      << (angles ? " angles" : " sines"));
      // One matrix of 13 columns has 13 * 12 / 2 = 78 pairs, whatever ny is; two matrices of 5 and
      // 13 columns have 65.
      const int npair = cs.same ? cs.nx * (cs.nx - 1) / 2 : cs.nx * cs.ny;
      dvec P(angles ? npair : 2 * npair);
      std::uniform_real_distribution<double> u(-3.0, 3.0);
      for (int k = 0; k < npair; k++) {
        const double th = u(gen);
        if (angles)
          P[k] = th;
        else
          P[2 * k] = std::sin(th), P[2 * k + 1] = std::cos(th);
      }
      const dvec X0 = random_vec(gen, m * cs.nx), Y0 = random_vec(gen, m * cs.ny);
      dvec X = X0, Y = Y0, Xr = X0, Yr = Y0;
      // Passing X itself as the second matrix requests the one-matrix form. Y is then not passed
      // at all and stays equal to Yr.
      double* y = cs.same ? X.data() : Y.data();
      if (angles)
        qv::rot2x2na(X.data(), y, P.data(), m, cs.nx, cs.ny);
      else
        qv::rot2x2n(X.data(), y, P.data(), m, cs.nx, cs.ny);
      plain_pairs(Xr.data(), cs.same ? Xr.data() : Yr.data(), P, m, cs.nx, cs.ny, angles);
      for (size_t k = 0; k < X.size(); k++) EXPECT_NEAR(X[k], Xr[k], 1e-14);
      for (size_t k = 0; k < Y.size(); k++) EXPECT_NEAR(Y[k], Yr[k], 1e-14);
    }
  }
}

TEST(Rot2x2n, AngleFormRotatesTowardsTheSecondColumn) {
  // theta = pi/2: (x, y) -> (-y, x).
  dvec X = {1, 2}, Y = {3, 4};
  // The cosine of the rounded pi / 2 is about 6e-17 rather than zero, so the results are compared
  // with a tolerance.
  const double T[1] = {std::numbers::pi / 2};
  qv::rot2x2na(X.data(), Y.data(), T, 2, 1, 1);
  EXPECT_NEAR(X[0], -3, 1e-15);
  EXPECT_NEAR(X[1], -4, 1e-15);
  EXPECT_NEAR(Y[0], 1, 1e-15);
  EXPECT_NEAR(Y[1], 2, 1e-15);
}

TEST(Rot2x2n, EmptyCountsDoNothing) {
  dvec X = {1, 2, 3, 4}, X0 = X;
  // Read as sine 1 and cosine 0, this pair would exchange the two columns up to sign, so a
  // rotation applied by mistake could not go unnoticed.
  const double P[2] = {1.0, 0.0};
  qv::rot2x2n(X.data(), X.data(), P, 2, 2, 0);  // ny = 0 even in the one-matrix form
  qv::rot2x2n(X.data(), X.data(), P, 2, 0, 1);
  qv::rot2x2na(X.data(), X.data(), P, 2, 2, -1);
  EXPECT_EQ(X, X0);
}

// The vector (a, b) stands for the angle theta = atan2(a, b) and need not have unit length. For
// (1, -1) theta is 3 pi / 4, so the half angle is 3 pi / 8. The zero vector gives the identity.
TEST(Sincos12, HalfAnglesOfTheVector) {
  struct Case {
    double a, b, s, c;
  } cases[] = {
      {1, -1, std::sin(3 * std::numbers::pi / 8), std::cos(3 * std::numbers::pi / 8)},
      {-1, -1, -std::sin(3 * std::numbers::pi / 8), std::cos(3 * std::numbers::pi / 8)},
      {0, -1, 1, 0},
      {0, 0, 0, 1},
      {0, 2, 0, 1},
      {3, 0, std::sqrt(0.5), std::sqrt(0.5)},
  };
  for (const auto& cs : cases) {
    double s, c;
    qv::sincos12(&s, &c, cs.a, cs.b);
    EXPECT_NEAR(s, cs.s, 1e-15) << cs.a << " " << cs.b;
    EXPECT_NEAR(c, cs.c, 1e-15) << cs.a << " " << cs.b;
  }
  std::mt19937 gen(6);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  for (int trial = 0; trial < 500; trial++) {
    // atan2 returns at most pi in magnitude, so the half angle stays within pi / 2 and its cosine
    // is not negative.
    const double a = u(gen), b = u(gen), th = std::atan2(a, b);
    double s, c;
    qv::sincos12(&s, &c, a, b);
    EXPECT_NEAR(s, std::sin(th / 2), 1e-14);
    EXPECT_NEAR(c, std::cos(th / 2), 1e-14);
  }
}

TEST(Sincos12, TestPrintAgreesWithTheLibrary) {
  testing::internal::CaptureStdout();
  qv::sincos12_test(4);
  const std::string out = testing::internal::GetCapturedStdout();
  int blocks = 0;
  const char* p = out.c_str();
  double sn, cs, s1, c1, s2, c2;
  int used = 0;
  // %n is not counted in the return value, so a complete block gives 6, and used then holds its
  // length for the step to the next one. At the end of the text sscanf returns EOF and the loop
  // stops.
  while (std::sscanf(p, "s=%lf c=%lf\n %lf %lf\n %lf %lf\n\n%n", &sn, &cs, &s1, &c1, &s2, &c2, &used) == 6) {
    const double th = (blocks - 4) * std::numbers::pi / 4;
    EXPECT_NEAR(sn, std::sin(th), 1e-14);
    EXPECT_NEAR(cs, std::cos(th), 1e-14);
    EXPECT_NEAR(s1, std::sin(th / 2), 1e-14);
    EXPECT_NEAR(c1, std::cos(th / 2), 1e-14);
    EXPECT_NEAR(std::fabs(s2), std::fabs(s1), 1e-14);  // theta = -pi maps to +pi
    EXPECT_NEAR(std::fabs(c2), std::fabs(c1), 1e-14);
    p += used;
    blocks++;
  }
  // The angles run from -pi to pi in steps of pi / 4, nine blocks. The count also catches a loop
  // that ended early on text of another shape.
  EXPECT_EQ(blocks, 9);
  // rfind with position 0 tests only the start of the text. It pins the digits and the sign of
  // -0.000000000000000, which a numeric comparison with a tolerance would not see.
  EXPECT_EQ(out.rfind("s=-0.000000000000000 c=-1.000000000000000\n", 0), 0u) << out.substr(0, 50);
}

TEST(De2, WithoutCancellation) {
  for (double b : {-3.0, 0.0, 1e-300, 2.5}) EXPECT_EQ(qv::de2(0.0, b), 0.0);
  // For b = 0 the result is |a| exactly, even where a^2 would overflow (1e200) or underflow to
  // zero (1e-200).
  for (double a : {-3.0, 1e-200, 0.7, 1e200}) EXPECT_EQ(qv::de2(a, 0.0), std::fabs(a));
  struct Case {
    double a, b, ref;
  } cases[] = {
      {3, 4, 1},  // 5 - 4
      {-3, -4, 1},
      {1e-10, 1, 0.5e-20},  // a^2 / 2|b| to first order, where sqrt(a^2 + b^2) - |b| = 0 in doubles
      {1e-200, 1e-200, 1e-200 * (std::numbers::sqrt2 - 1)},
  };
  // The tolerance is relative: an absolute 1e-15 would accept 0 in place of 0.5e-20.
  for (const auto& cs : cases) EXPECT_NEAR(qv::de2(cs.a, cs.b), cs.ref, 1e-15 * cs.ref) << cs.a << " " << cs.b;
}

}  // namespace
