// Orthonormalisation and L D L^T factors on one process. References: the
// product L D L^T rebuilt in the test, a hand-worked 3 x 3 factor, dense
// products A x and x . x against b^T A^-1 b, classical Gram-Schmidt written
// out in the test, and the identities c_i^T S c_j = delta_ij and
// c_i^T S c_j(input) = 0 for j < i (nested spans).
#include "numlib/numerics/factorisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;

using qv_test::pk;

class Factorisation : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 22, 0); }
};

// Packed symmetric positive definite: random symmetric plus n on the diagonal.
dvec random_spd(std::mt19937& gen, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A(int64_t{n} * (n + 1) / 2);
  for (auto& x : A) x = u(gen);
  for (int i = 0; i < n; i++) A[pk(i, i)] += n + 1.0;
  return A;
}

// (L D L^T)(i, j) from a factor in the packed layout.
double rebuilt(const dvec& F, int i, int j) {
  double s = 0.0;
  for (int k = 0; k <= std::min(i, j); k++) {
    const double li = k == i ? 1.0 : F[pk(i, k)];
    const double lj = k == j ? 1.0 : F[pk(j, k)];
    s += li * F[pk(k, k)] * lj;
  }
  return s;
}

using Factoriser = void (*)(double*, int);
struct Named {
  const char* name;
  Factoriser f;
};
const Named kFactorisers[] = {
    {"tridec", qv::tridec}, {"tridec_1", qv::tridec_1}, {"tridec_1a", qv::tridec_1a}, {"tridecomp", qv::tridecomp}};

// Orders at and around the 8-row block edges of tridec.
TEST_F(Factorisation, AllFactorisationsAgreeAndRebuildA) {
  std::mt19937 gen(31);
  for (int n : {1, 2, 8, 9, 16, 17, 25}) {
    const dvec A = random_spd(gen, n);
    dvec first;
    for (const Named& fz : kFactorisers) {
      dvec F = A;
      fz.f(F.data(), n);
      for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++)
          EXPECT_NEAR(rebuilt(F, i, j), A[pk(i, j)], 1e-13 * n)
              << fz.name << " n=" << n << " (" << i << "," << j << ")";
      if (first.empty()) {
        first = F;
      } else {
        for (size_t k = 0; k < F.size(); k++) EXPECT_NEAR(F[k], first[k], 1e-15 * n) << fz.name << " n=" << n;
      }
    }
  }
}

// [[4, 2, -2], [2, 10, 5], [-2, 5, 7]]: L = [[1], [1/2, 1], [-1/2, 2/3, 1]], D = (4, 9, 2).
TEST_F(Factorisation, HandWorkedFactor) {
  const dvec A{4, 2, 10, -2, 5, 7};
  const dvec ref{4, 0.5, 9, -0.5, 2.0 / 3.0, 2};
  for (const Named& fz : kFactorisers) {
    dvec F = A;
    fz.f(F.data(), 3);
    for (int k = 0; k < 6; k++) EXPECT_NEAR(F[k], ref[k], 1e-15) << fz.name << " " << k;
  }
  dvec F{5.0};
  qv::tridec(F.data(), 1);
  EXPECT_EQ(F[0], 5.0);
  qv::tridec(F.data(), 0);
  EXPECT_EQ(F[0], 5.0);
}

double dense_times(const dvec& A, const double* x, int n, int i) {
  double s = 0.0;
  for (int j = 0; j < n; j++) s += A[pk(i, j)] * x[j];
  return s;
}

TEST_F(Factorisation, FullSolveInvertsAndMayAlias) {
  std::mt19937 gen(32);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {1, 2, 9, 17}) {
    const dvec A = random_spd(gen, n);
    dvec F = A;
    qv::tridec(F.data(), n);
    const int m = 3;
    dvec b(int64_t{n} * m);
    for (auto& x : b) x = u(gen);
    dvec x(b.size(), 0.0);
    qv::trislv(F.data(), x.data(), b.data(), n, m);
    dvec inplace = b;
    qv::trislv(F.data(), inplace.data(), inplace.data(), n, m);
    for (int v = 0; v < m; v++)
      for (int i = 0; i < n; i++) {
        EXPECT_NEAR(dense_times(A, x.data() + v * n, n, i), b[v * n + i], 1e-13) << "n=" << n;
        EXPECT_EQ(inplace[v * n + i], x[v * n + i]);
      }
  }
}

// The blocked full solve at and around its 64-row block edges: A x = b,
// in place too, and the unblocked solve's x to rounding.
TEST_F(Factorisation, BlockedSolveInvertsAndMayAlias) {
  std::mt19937 gen(33);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {1, 2, 63, 64, 65, 129, 200}) {
    const dvec A = random_spd(gen, n);
    dvec F = A;
    qv::tridec(F.data(), n);
    const int m = 3;
    dvec b(int64_t{n} * m);
    for (auto& x : b) x = u(gen);
    dvec x(b.size(), 0.0), plain(b.size(), 0.0);
    qv::trislv_blocked(F.data(), x.data(), b.data(), n, m);
    qv::trislv(F.data(), plain.data(), b.data(), n, m);
    dvec inplace = b;
    qv::trislv_blocked(F.data(), inplace.data(), inplace.data(), n, m);
    for (int v = 0; v < m; v++)
      for (int i = 0; i < n; i++) {
        EXPECT_NEAR(dense_times(A, x.data() + v * n, n, i), b[v * n + i], 1e-13) << "n=" << n;
        EXPECT_NEAR(x[v * n + i], plain[v * n + i], 1e-15) << "n=" << n;
        EXPECT_EQ(inplace[v * n + i], x[v * n + i]);
      }
  }
}

// x = D^-1/2 L^-1 b: x . x = b^T A^-1 b and L D^1/2 x = b.
TEST_F(Factorisation, HalfSolveGivesSquareRootOfQuadraticForm) {
  std::mt19937 gen(33);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 9;
  const dvec A = random_spd(gen, n);
  dvec F = A;
  qv::tridec(F.data(), n);
  dvec b(2 * n);
  for (auto& x : b) x = u(gen);
  dvec full(2 * n), half = b;
  qv::trislv(F.data(), full.data(), b.data(), n, 2);
  qv::trislv(F.data(), half.data(), half.data(), -n, 2);
  for (int v = 0; v < 2; v++) {
    double xx = 0.0, bab = 0.0;
    for (int i = 0; i < n; i++) {
      xx += half[v * n + i] * half[v * n + i];
      bab += b[v * n + i] * full[v * n + i];
    }
    EXPECT_NEAR(xx, bab, 1e-14);
    for (int i = 0; i < n; i++) {
      double s = 0.0;
      for (int k = 0; k <= i; k++) s += (k == i ? 1.0 : F[pk(i, k)]) * std::sqrt(F[pk(k, k)]) * half[v * n + k];
      EXPECT_NEAR(s, b[v * n + i], 1e-13);
    }
  }
}

TEST_F(Factorisation, ZeroOrderSolveDoesNothing) {
  const dvec F{2.0};
  double b[1] = {3.0};
  double x[1] = {7.0};
  qv::trislv(F.data(), x, b, 0, 1);
  EXPECT_EQ(x[0], 7.0);
}

// Non-zero leading minors but a negative pivot: the full solve still inverts.
TEST_F(Factorisation, IndefiniteMatrixFullSolve) {
  const dvec A{1, 2, 1, 0, 1, 3};  // D = (1, -3, 3 + 1/3)
  dvec F = A;
  qv::tridec(F.data(), 3);
  EXPECT_NEAR(F[pk(1, 1)], -3.0, 1e-15);
  const dvec b{1.0, -2.0, 0.5};
  dvec x(3);
  qv::trislv(F.data(), x.data(), b.data(), 3, 1);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(dense_times(A, x.data(), 3, i), b[i], 1e-14);
}

TEST_F(Factorisation, TriinvOfIdentityIsInverse) {
  std::mt19937 gen(34);
  for (int n : {1, 2, 9}) {
    const dvec A = random_spd(gen, n);
    dvec F = A;
    qv::tridecomp(F.data(), n);
    dvec X(int64_t{n} * n, 0.0);
    for (int i = 0; i < n; i++) X[i * n + i] = 1.0;
    qv::triinv(F.data(), X.data(), n, n);
    for (int v = 0; v < n; v++)
      for (int i = 0; i < n; i++) EXPECT_NEAR(dense_times(A, X.data() + v * n, n, i), i == v ? 1.0 : 0.0, 1e-13);
  }
}

// Classical Gram-Schmidt in the metric S, written out: the reference.
dvec gram_schmidt(const dvec& S, const dvec& C, int n, int m) {
  dvec Q = C;
  auto sdot = [&](const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) s += a[i] * S[i * n + j] * b[j];
    return s;
  };
  for (int v = 0; v < m; v++) {
    double* q = Q.data() + v * n;
    dvec proj(v);
    for (int j = 0; j < v; j++) proj[j] = sdot(Q.data() + j * n, C.data() + v * n);
    for (int j = 0; j < v; j++)
      for (int i = 0; i < n; i++) q[i] -= proj[j] * Q[j * n + i];
    const double nrm = std::sqrt(sdot(q, q));
    for (int i = 0; i < n; i++) q[i] /= nrm;
  }
  return Q;
}

struct Metric {
  dvec S;   // n x n, symmetric positive definite
  dvec C;   // n x m
  dvec SC;  // S C
};

Metric random_metric(std::mt19937& gen, int n, int m, bool identity) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Metric mt{dvec(n * n, 0.0), dvec(n * m), dvec(n * m, 0.0)};
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= i; j++) mt.S[i * n + j] = mt.S[j * n + i] = identity ? (i == j ? 1.0 : 0.0) : 0.2 * u(gen);
  if (!identity)
    for (int i = 0; i < n; i++) mt.S[i * n + i] += 1.5;
  for (auto& x : mt.C) x = u(gen);
  for (int v = 0; v < m; v++)
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) mt.SC[v * n + i] += mt.S[i * n + j] * mt.C[v * n + j];
  return mt;
}

TEST_F(Factorisation, OrthogonalizeIsMetricGramSchmidt) {
  std::mt19937 gen(35);
  struct Case {
    int n, m;
    bool identity;
  };
  for (Case cs : {Case{1, 1, false}, Case{5, 5, true}, Case{7, 4, false}, Case{12, 12, false}}) {
    const int n = cs.n, m = cs.m;
    const Metric mt = random_metric(gen, n, m, cs.identity);
    dvec C = mt.C;
    const dvec SC = mt.SC;
    qv::orthogonalize(C.data(), mt.SC.data(), n, m);
    EXPECT_EQ(SC, mt.SC);  // read only
    const dvec ref = gram_schmidt(mt.S, mt.C, n, m);
    for (int k = 0; k < n * m; k++) EXPECT_NEAR(C[k], ref[k], 1e-12) << "n=" << n << " m=" << m;
    for (int a = 0; a < m; a++)
      for (int b = 0; b < m; b++) {
        double s = 0.0, t = 0.0;  // c_a^T S c_b and c_a^T S c_b(input)
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) {
            s += C[a * n + i] * mt.S[i * n + j] * C[b * n + j];
            t += C[a * n + i] * mt.S[i * n + j] * mt.C[b * n + j];
          }
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-13) << a << "," << b;
        if (b < a) {
          EXPECT_NEAR(t, 0.0, 1e-13) << "span " << a << "," << b;
        }
      }
  }
}

TEST_F(Factorisation, OrthonormalInputIsUnchanged) {
  const int n = 4;
  const double r = std::sqrt(0.5);
  const dvec C0{r, r, 0, 0, r, -r, 0, 0, 0, 0, 0.6, 0.8};  // three orthonormal vectors
  dvec C = C0;
  qv::orthogonalize(C.data(), C0.data(), n, 3);
  for (int k = 0; k < 12; k++) EXPECT_NEAR(C[k], C0[k], 1e-16);
  dvec untouched = C0;
  qv::orthogonalize(untouched.data(), C0.data(), n, 0);
  EXPECT_EQ(untouched, C0);
}

TEST_F(Factorisation, OrthogonalizeStopsOnZeroVector) {
  const int n = 4;
  dvec C{1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0};
  const dvec SC = C;  // S = 1
  QV_EXPECT_STOP(qv::orthogonalize(C.data(), SC.data(), n, 3), "^ orthogonalize\\? s\\(2\\)= 0\\.000000000000000\n");
  dvec C0{0, 0, 0, 0};
  QV_EXPECT_STOP(qv::orthogonalize(C0.data(), C0.data(), n, 1), " orthogonalize\\? s\\(0\\)= 0\\.000000000000000");
  // A negative norm in an indefinite "metric" gives the same line.
  dvec c1{1, 0};
  const dvec sc1{-2, 0};
  QV_EXPECT_STOP(qv::orthogonalize(c1.data(), sc1.data(), 2, 1), " orthogonalize\\? s\\(0\\)=-2\\.000000000000000");
}

}  // namespace
