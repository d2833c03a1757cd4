// Orthogonalisation, projections and small matrix updates. References:
// V^T S V = 1 formed with plain loops, the secant condition and the update
// formulas evaluated on full matrices, P H P + x v v^T built from the
// projector, the identity Y S Y = 1 for S^-1/2 to first order, and the
// hand-worked cases (3, 4) / (4, 3) and sqrt of diag(4, 9).
#include "numlib/numerics/projections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/arena.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;
using cplx = std::complex<double>;

using qv_test::pk;

class Projections : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 22, 0); }
  std::mt19937 gen{7};
  double uniform() { return std::uniform_real_distribution<double>(-1.0, 1.0)(gen); }
  dvec random(int64_t n) {
    dvec v(n);
    for (auto& x : v) x = uniform();
    return v;
  }
  // Packed symmetric positive definite: B^T B + n 1.
  dvec spd(int n) {
    dvec b = random(int64_t{n} * n), s(pk(n - 1, n - 1) + 1, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double x = i == j ? n : 0.0;
        for (int k = 0; k < n; ++k) x += b[k * n + i] * b[k * n + j];
        s[pk(i, j)] = x;
      }
    return s;
  }
  // Full from packed.
  static dvec full(const dvec& p, int n) {
    dvec f(int64_t{n} * n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) f[i * n + j] = p[pk(i, j)];
    return f;
  }
};

// max |V^T S V - 1| over the first m vectors (S packed, null = unit).
double gram_error(const double* S, const dvec& V, int n, int m) {
  double err = 0.0;
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      double x = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x += V[a * n + i] * (S ? S[pk(i, j)] : (i == j)) * V[b * n + j];
      err = std::fmax(err, std::fabs(x - (a == b)));
    }
  return err;
}

TEST_F(Projections, OrthvGivesMetricOrthonormalSet) {
  const int n = 7, m = 5;
  dvec S = spd(n), V = random(n * m);
  EXPECT_EQ(qv::orthv(S.data(), V.data(), n, m, 1e-8), m);
  EXPECT_LT(gram_error(S.data(), V, n, m), 1e-12);
  dvec W = random(n * m);
  EXPECT_EQ(qv::orthv(nullptr, W.data(), n, m, 1e-8), m);
  EXPECT_LT(gram_error(nullptr, W, n, m), 1e-12);
}

TEST_F(Projections, OrthvNullMetricEqualsIdentity) {
  const int n = 5, m = 4;
  dvec V = random(n * m), W = V, one(pk(n - 1, n - 1) + 1, 0.0);
  for (int i = 0; i < n; ++i) one[pk(i, i)] = 1.0;
  EXPECT_EQ(qv::orthv(nullptr, V.data(), n, m, 1e-8), qv::orthv(one.data(), W.data(), n, m, 1e-8));
  for (int k = 0; k < n * m; ++k) EXPECT_DOUBLE_EQ(V[k], W[k]);
}

TEST_F(Projections, OrthvDropsDependentVectors) {
  // Two equal vectors: the first survives, normalised.
  dvec V = {3.0, 4.0, 0.0, 3.0, 4.0, 0.0};
  EXPECT_EQ(qv::orthv(nullptr, V.data(), 3, 2, 1e-8), 1);
  EXPECT_NEAR(V[0], 0.6, 1e-15);
  EXPECT_NEAR(V[1], 0.8, 1e-15);
  // eps = 0 drops only an exactly vanishing remainder: (1, 0) twice, then (0, 2).
  dvec W = {1.0, 0.0, 1.0, 0.0, 0.0, 2.0};
  EXPECT_EQ(qv::orthv(nullptr, W.data(), 2, 3, 0.0), 2);
  EXPECT_EQ(W[2], 0.0);
  EXPECT_EQ(W[3], 1.0);
  // A dependent vector in the middle: the later one moves into its slot.
  dvec X = {1.0, 0.0, 2.0, 0.0, 0.0, 3.0};
  EXPECT_EQ(qv::orthv(nullptr, X.data(), 2, 3, 1e-8), 2);
  EXPECT_EQ(X[3], 1.0);
}

TEST_F(Projections, CorthvGivesHermitianOrthonormalSet) {
  const int n = 5, m = 3;
  // S = B^H B + n 1, packed upper triangle: (i, j), i <= j, at j(j+1)/2 + i.
  std::vector<cplx> B(n * n), Sf(n * n);
  for (auto& z : B) z = cplx(uniform(), uniform());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      cplx x = i == j ? cplx(n) : cplx(0.0);
      for (int k = 0; k < n; ++k) x += std::conj(B[k * n + i]) * B[k * n + j];
      Sf[i * n + j] = x;
    }
  dvec S(2 * (pk(n - 1, n - 1) + 1));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      S[2 * (j * (j + 1) / 2 + i)] = Sf[i * n + j].real();
      S[2 * (j * (j + 1) / 2 + i) + 1] = Sf[i * n + j].imag();
    }
  dvec V = random(2 * n * m);
  EXPECT_EQ(qv::corthv(S.data(), V.data(), n, m, 1e-8), m);
  auto vec = [&](int a, int i) { return cplx(V[2 * (a * n + i)], V[2 * (a * n + i) + 1]); };
  for (int a = 0; a < m; ++a)
    for (int b = 0; b < m; ++b) {
      cplx x = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) x += std::conj(vec(a, i)) * Sf[i * n + j] * vec(b, j);
      EXPECT_LT(std::abs(x - cplx(a == b)), 1e-12) << a << " " << b;
    }
  // A repeated vector is dropped.
  dvec W(4 * n);
  for (int k = 0; k < 2 * n; ++k) W[k] = W[2 * n + k] = uniform();
  EXPECT_EQ(qv::corthv(S.data(), W.data(), n, 2, 1e-8), 1);
}

TEST_F(Projections, Rotm0HandWorked) {
  dvec W = {3.0, 4.0, 4.0, 3.0}, U = {1.0, 0.0, 0.0, 1.0};
  qv::rotm0(W.data(), U.data(), 2, 2);
  const double w[] = {5.0, 4.8, 0.0, -1.4}, u[] = {0.6, 0.8, -0.8, 0.6};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(W[k], w[k], 1e-14) << k;
    EXPECT_NEAR(U[k], u[k], 1e-15) << k;
  }
}

TEST_F(Projections, Rotm0TriangularisesAndRecordsRotations) {
  const int n = 6, m = 4;
  dvec W0 = random(n * m), W = W0, U(m * m, 0.0);
  for (int k = 0; k < m; ++k) U[k * m + k] = 1.0;
  qv::rotm0(W.data(), U.data(), n, m);
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < j; ++i) EXPECT_NEAR(W[j * n + i], 0.0, 1e-14);
    if (j < m - 1) {
      EXPECT_GE(W[j * n + j], 0.0);
    }
    // Rotated vector j = sum_k U(j, k) original vector k.
    for (int i = 0; i < n; ++i) {
      double x = 0.0;
      for (int k = 0; k < m; ++k) x += U[j * m + k] * W0[k * n + i];
      EXPECT_NEAR(W[j * n + i], x, 1e-13);
    }
  }
}

TEST_F(Projections, ProjmUnitVector) {
  const int n = 4;
  for (double x : {0.0, 1000.0}) {
    dvec H = spd(n), v = {0.5, 0.5, 0.5, 0.5};
    qv::projm(H.data(), v.data(), n, 1, x);
    const dvec F = full(H, n);
    for (int i = 0; i < n; ++i) {
      double hv = 0.0;
      for (int j = 0; j < n; ++j) hv += F[i * n + j] * 0.5;
      EXPECT_NEAR(hv, x * 0.5, 1e-10) << "x = " << x;
    }
  }
}

TEST_F(Projections, ProjmAgainstProjectorAndIdempotent) {
  const int n = 6, m = 2;
  const double x = 3.5;
  dvec H = spd(n), V = random(n * m);
  const dvec H0 = full(H, n);
  qv::projm(H.data(), V.data(), n, m, x);
  EXPECT_LT(gram_error(nullptr, V, n, m), 1e-13);
  // P = 1 - sum u u^T over the orthonormalised vectors.
  dvec P(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      P[i * n + j] = i == j;
      for (int a = 0; a < m; ++a) P[i * n + j] -= V[a * n + i] * V[a * n + j];
    }
  const dvec F = full(H, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double r = 0.0;
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) r += P[i * n + k] * H0[k * n + l] * P[l * n + j];
      for (int a = 0; a < m; ++a) r += x * V[a * n + i] * V[a * n + j];
      EXPECT_NEAR(F[i * n + j], r, 1e-12);
    }
  // A second projection out of the same directions changes nothing.
  dvec H2 = H;
  qv::projm(H2.data(), V.data(), n, m, x);
  for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(H2[k], H[k], 1e-12);
}

TEST_F(Projections, ProjmSkipsZeroVector) {
  const int n = 3;
  dvec H = spd(n), H0 = H, v(n, 0.0);
  qv::projm(H.data(), v.data(), n, 1, 5.0);
  EXPECT_EQ(H, H0);
}

TEST_F(Projections, ProjmovMovesChosenVectors) {
  const int n = 5;
  dvec V(n * n, 0.0), e = {10, 11, 12, 13, 14};
  for (int k = 0; k < n; ++k) V[k * n + k] = 1.0;  // vector k = unit vector k
  const dvec V0 = V, e0 = e;
  qv::projmov(nullptr, V.data(), e.data(), n, 0);
  EXPECT_EQ(V, V0);
  // D spans vectors 1 and 3: they go to slots 3 and 4 in their order, the
  // displaced ones fill the freed slots: order 0, 4, 2, 1, 3.
  dvec D(2 * n, 0.0);
  D[1] = D[3] = std::sqrt(0.5);
  D[n + 1] = std::sqrt(0.5);
  D[n + 3] = -std::sqrt(0.5);
  qv::projmov(D.data(), V.data(), e.data(), n, 2);
  const int order[] = {0, 4, 2, 1, 3};
  for (int s = 0; s < n; ++s) {
    EXPECT_EQ(e[s], e0[order[s]]) << s;
    for (int i = 0; i < n; ++i) EXPECT_EQ(V[s * n + i], V0[order[s] * n + i]);
  }
  // D equal to one vector of V moves exactly that vector to the last slot.
  V = V0;
  qv::projmov(V0.data() + 2 * n, V.data(), nullptr, n, 1);
  const int order1[] = {0, 1, 4, 3, 2};
  for (int s = 0; s < n; ++s)
    for (int i = 0; i < n; ++i) EXPECT_EQ(V[s * n + i], V0[order1[s] * n + i]);
}

TEST_F(Projections, UpdateSatisfiesSecantAndFormula) {
  const int n = 6;
  for (int kind : {0, 1, 7}) {
    dvec H = spd(n), s = random(n), y = random(n);
    const dvec H0 = full(H, n);
    for (int i = 0; i < n; ++i) y[i] += 3.0 * s[i];  // s.y > 0
    qv::update(H.data(), s.data(), y.data(), n, kind);
    const dvec F = full(H, n);
    dvec w(n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) w[i] += H0[i * n + j] * s[j];
    double sy = 0, sw = 0, ss = 0, sr = 0;
    for (int i = 0; i < n; ++i) {
      sy += s[i] * y[i];
      sw += s[i] * w[i];
      ss += s[i] * s[i];
      sr += s[i] * (w[i] - y[i]);
    }
    for (int i = 0; i < n; ++i) {
      double hs = 0.0;
      for (int j = 0; j < n; ++j) {
        hs += F[i * n + j] * s[j];
        const double ri = w[i] - y[i], rj = w[j] - y[j];
        const double ref = kind == 0 ? H0[i * n + j] + y[i] * y[j] / sy - w[i] * w[j] / sw
                                     : H0[i * n + j] - (s[i] * rj + ri * s[j]) / ss + sr * s[i] * s[j] / (ss * ss);
        EXPECT_NEAR(F[i * n + j], ref, 1e-12) << "kind " << kind;
      }
      EXPECT_NEAR(hs, y[i], 1e-12) << "kind " << kind;
    }
  }
}

TEST_F(Projections, Sym2x2) {
  double c, s, det;
  qv::sym2x2(&c, &s, &det, 2.0, 3.0, 1.0, 1.0);  // symmetric, det 5: identity
  EXPECT_EQ(det, 5.0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(s, 0.0);
  qv::sym2x2(&c, &s, &det, 1.0, 1.0, -1.0, 1.0);  // a rotation by 45 degrees: c = 2, s = 2 normalised
  EXPECT_EQ(det, 2.0);
  EXPECT_NEAR(c, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(s, std::sqrt(0.5), 1e-15);
  qv::sym2x2(&c, &s, &det, 0.0, 0.0, 0.0, 0.0);  // all zero: already symmetric
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(s, 0.0);
}

TEST_F(Projections, TrsymLeavesSymmetricPositiveUnchanged) {
  const int n = 4;
  dvec T = full(spd(n), n), T0 = T, U = random(n * 3), U0 = U;
  qv::trsym(T.data(), U.data(), n, 3);
  EXPECT_EQ(T, T0);
  EXPECT_EQ(U, U0);
}

TEST_F(Projections, TrsymSymmetrisesWithOrthogonalFactor) {
  // Random matrices of order 2 and 3; order 5 a positive definite matrix
  // with an antisymmetric part, which the passes resolve well within their limit.
  for (int n : {2, 3, 5}) {
    dvec T = random(n * n);
    if (n == 5) {
      const dvec S = full(spd(n), n);
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) T[i * n + j] = S[i * n + j] + 0.5 * (T[i * n + j] - T[j * n + i]);
    }
    dvec T0 = T, U(n * n, 0.0);
    for (int k = 0; k < n; ++k) U[k * n + k] = 1.0;
    qv::trsym(T.data(), U.data(), n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        EXPECT_NEAR(T[i * n + j], T[j * n + i], 1e-12) << n;
        double ut = 0.0, uu = 0.0;
        for (int k = 0; k < n; ++k) {
          ut += U[i * n + k] * T0[k * n + j];
          uu += U[i * n + k] * U[j * n + k];
        }
        EXPECT_NEAR(T[i * n + j], ut, 1e-12);
        EXPECT_NEAR(uu, i == j, 1e-12);
      }
  }
  // The exchange matrix: negative determinant, turned and reflected to 1.
  dvec T = {0.0, 1.0, 1.0, 0.0}, U = {1.0, 0.0, 0.0, 1.0};
  qv::trsym(T.data(), U.data(), 2, 2);
  const double one[] = {1.0, 0.0, 0.0, 1.0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(T[k], one[k], 1e-15);
}

TEST_F(Projections, S32nnIsFirstOrderInverseSquareRoot) {
  const int n = 4;
  const dvec e = {0.5, 1.0, 2.0, 3.5};
  dvec B = random(pk(n - 1, n - 1) + 1), X(B.size());
  qv::s32nn(X.data(), B.data(), e.data(), n, 0);
  // Y = diag(e)^-1/2 + h X must satisfy Y (diag(e) + h B) Y = 1 up to O(h^2).
  auto residual = [&](double h) {
    double r = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double x = 0.0;
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) {
            const double yik = (i == k) / std::sqrt(e[i]) + h * X[pk(i, k)];
            const double ylj = (l == j) / std::sqrt(e[j]) + h * X[pk(l, j)];
            x += yik * ((k == l) * e[k] + h * B[pk(k, l)]) * ylj;
          }
        r = std::fmax(r, std::fabs(x - (i == j)));
      }
    return r;
  };
  const double r1 = residual(1e-3), r2 = residual(5e-4);
  EXPECT_LT(r1, 1e-5);
  EXPECT_NEAR(r1 / r2, 4.0, 0.2);
}

TEST_F(Projections, S32nnExtraRows) {
  // n = 1, m = 1: e = (4, 1); X(1, 0) = B / ((4 - 1) 2), X(1, 1) = 0.
  const dvec e = {4.0, 1.0}, B = {2.0, 3.0, 7.0};
  dvec X(3, -9.0);
  qv::s32nn(X.data(), B.data(), e.data(), 1, 1);
  EXPECT_DOUBLE_EQ(X[0], -2.0 / (4.0 * 2.0 + 4.0 * 2.0));
  EXPECT_DOUBLE_EQ(X[1], 0.5);
  EXPECT_EQ(X[2], 0.0);
}

TEST_F(Projections, Sqrt2m) {
  struct Case {
    double m[3];
    int code;
    double r[3];
  };
  const Case cases[] = {
      {{4.0, 0.0, 9.0}, 0, {2.0, 0.0, 3.0}},
      {{5.0, 4.0, 5.0}, 0, {2.0, 1.0, 2.0}},     // (2 1; 1 2)^2
      {{-1.0, 0.0, -1.0}, -2, {0.0, 0.0, 0.0}},  // f = 0
      {{-4.0, 0.0, -1.0}, -2, {-0.5, 0.0, -0.5}},  // f = -1: M00 = M11 = f/2
  };
  for (const Case& c : cases) {
    double m[3] = {c.m[0], c.m[1], c.m[2]};
    EXPECT_EQ(qv::sqrt2m(m), c.code);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], c.r[k], 1e-14) << c.m[0] << " " << k;
  }
  double m[3] = {1.0, 2.0, 1.0};
  EXPECT_EQ(qv::sqrt2m(m), -1);
  // Random positive definite: the root squares back.
  for (int t = 0; t < 20; ++t) {
    const double a = uniform(), b = uniform(), d = uniform();
    double q[3] = {a * a + b * b + 0.1, a * b + b * d, b * b + d * d + 0.1};
    const double q0[3] = {q[0], q[1], q[2]};
    EXPECT_EQ(qv::sqrt2m(q), 0);
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1], q0[0], 1e-13);
    EXPECT_NEAR(q[0] * q[1] + q[1] * q[2], q0[1], 1e-13);
    EXPECT_NEAR(q[1] * q[1] + q[2] * q[2], q0[2], 1e-13);
    EXPECT_GT(q[0] * q[2] - q[1] * q[1], 0.0);
  }
}

}  // namespace
