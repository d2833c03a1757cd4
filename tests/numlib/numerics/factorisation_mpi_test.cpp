// Collective factorisation, solve and orthonormalisation, and the cyclic
// distribution of rows under which they run, inside a real process group
// (ctest runs this program with 2, 3 and 4 processes). Every process runs
// every test in step: the collective calls are unconditional, and operands
// and results exist on the master only (the others pass null pointers, so
// that a routine reading them there fails at once). References: the serial
// tridec and trislv on the same matrix, the row layout written out in the
// test (row i on process i mod Nproc), dense products, and classical
// Gram-Schmidt in the metric written out in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "numlib/numerics/cyclic_rows.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace {

using dvec = std::vector<double>;

int64_t pk(int64_t r, int64_t t) { return r >= t ? r * (r + 1) / 2 + t : t * (t + 1) / 2 + r; }

class FactorisationMpi : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 22, 0); }
};

// The same numbers on every process (same generator, same seed).
dvec random_vector(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

dvec random_spd(std::mt19937& gen, int n) {
  dvec A = random_vector(gen, int64_t{n} * (n + 1) / 2);
  for (int i = 0; i < n; i++) A[pk(i, i)] += n + 1.0;
  return A;
}

// The master's array, or null on the others.
double* on_master(dvec& v) { return qv::master ? v.data() : nullptr; }

// Orders below, at and above the process count and the 8-row blocks.
const int kOrders[] = {1, 2, 3, 5, 8, 9, 17};

TEST_F(FactorisationMpi, ColmDealsRowsByIndexModNprocAndColmrRestores) {
  std::mt19937 gen(41);
  for (int n : kOrders) {
    dvec A = random_vector(gen, int64_t{n} * (n + 1) / 2);
    double* L = qv::colm(on_master(A), n);
    int64_t at = 0;
    for (int i = qv::Iproc; i < n; i += qv::Nproc)
      for (int j = 0; j <= i; j++, at++) EXPECT_EQ(L[at], A[pk(i, j)]) << "n=" << n << " row " << i;
    dvec back(A.size(), -7.0);
    qv::colmr(on_master(back), L, n);
    if (qv::master) {
      EXPECT_EQ(back, A) << "n=" << n;
    }
    qv::arena_free(L);
  }
}

TEST_F(FactorisationMpi, RowmDealsRowsByIndexModNprocAndRowmrRestores) {
  std::mt19937 gen(42);
  struct Shape {
    int r, c;
  };
  for (Shape s : {Shape{1, 3}, Shape{2, 2}, Shape{3, 1}, Shape{7, 4}, Shape{10, 10}}) {
    dvec V = random_vector(gen, int64_t{s.r} * s.c);
    double* W = qv::rowm(on_master(V), s.r, s.c);
    const int rp = (qv::Nproc - 1 - qv::Iproc + s.r) / qv::Nproc;
    for (int q = 0; q < rp; q++)
      for (int j = 0; j < s.c; j++)
        EXPECT_EQ(W[q + rp * j], V[qv::Iproc + q * qv::Nproc + int64_t{s.r} * j]) << s.r << "x" << s.c;
    dvec back(V.size(), -7.0);
    qv::rowmr(on_master(back), W, s.r, s.c);
    if (qv::master) {
      EXPECT_EQ(back, V) << s.r << "x" << s.c;
    }
    qv::arena_free(W);
  }
}

TEST_F(FactorisationMpi, ColmvSummedOverProcessesIsTheProduct) {
  std::mt19937 gen(43);
  const int n = 9;
  dvec A = random_vector(gen, n * (n + 1) / 2);
  const dvec x = random_vector(gen, n);
  double* L = qv::colm(on_master(A), n);
  for (int k : {1, 2, 6, n}) {
    dvec y(k);
    qv::colmv(L, x.data(), y.data(), k);
    qv::mpi_message(y.data(), k, qv::kMsgDouble, 0, '+');
    if (!qv::master) continue;
    for (int i = 0; i < k; i++) {
      double ref = 0.0;
      for (int j = 0; j < k; j++) ref += A[pk(i, j)] * x[j];
      EXPECT_NEAR(y[i], ref, 1e-14) << "k=" << k << " i=" << i;
    }
  }
  qv::arena_free(L);
}

// The same sums in the same order as the serial factorisation.
TEST_F(FactorisationMpi, TridecompEqualsSerialFactor) {
  std::mt19937 gen(44);
  for (int n : kOrders) {
    const dvec A = random_spd(gen, n);
    dvec F = A;
    qv::tridecomp(on_master(F), n);
    dvec ref = A;
    qv::tridec(ref.data(), n);
    if (!qv::master) continue;
    for (size_t k = 0; k < F.size(); k++) EXPECT_NEAR(F[k], ref[k], 1e-15 * n) << "n=" << n << " k=" << k;
  }
}

// m below, at and above the process count: some processes hold no vector.
TEST_F(FactorisationMpi, TriinvEqualsSerialSolve) {
  std::mt19937 gen(45);
  const int n = 7;
  const dvec A = random_spd(gen, n);
  dvec F = A;
  qv::tridec(F.data(), n);
  for (int m : {1, 2, 3, 5, 7, 11}) {
    const dvec B = random_vector(gen, int64_t{n} * m);
    dvec X = B;
    qv::triinv(qv::master ? F.data() : nullptr, on_master(X), n, m);
    dvec ref(B.size());
    qv::trislv(F.data(), ref.data(), B.data(), n, m);
    if (!qv::master) continue;
    for (int v = 0; v < m; v++)
      for (int i = 0; i < n; i++) {
        EXPECT_NEAR(X[v * n + i], ref[v * n + i], 1e-14) << "m=" << m;
        double ax = 0.0;
        for (int j = 0; j < n; j++) ax += A[pk(i, j)] * X[v * n + j];
        EXPECT_NEAR(ax, B[v * n + i], 1e-13) << "m=" << m;
      }
  }
}

TEST_F(FactorisationMpi, TriinvOfIdentityIsInverse) {
  std::mt19937 gen(46);
  const int n = 5;
  const dvec A = random_spd(gen, n);
  dvec F = A;
  qv::tridecomp(on_master(F), n);
  dvec X(n * n, 0.0);
  for (int i = 0; i < n; i++) X[i * n + i] = 1.0;
  qv::triinv(on_master(F), on_master(X), n, n);
  if (!qv::master) return;
  for (int v = 0; v < n; v++)
    for (int i = 0; i < n; i++) {
      double ax = 0.0;
      for (int j = 0; j < n; j++) ax += A[pk(i, j)] * X[v * n + j];
      EXPECT_NEAR(ax, i == v ? 1.0 : 0.0, 1e-14);
    }
}

// n below the process count leaves processes without components.
TEST_F(FactorisationMpi, OrthogonalizeIsMetricGramSchmidt) {
  std::mt19937 gen(47);
  struct Case {
    int n, m;
  };
  for (Case cs : {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{7, 4}, Case{12, 12}}) {
    const int n = cs.n, m = cs.m;
    dvec S(n * n);
    const dvec R = random_vector(gen, n * n);
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++) S[i * n + j] = 0.1 * (R[i * n + j] + R[j * n + i]) + (i == j ? 1.5 : 0.0);
    const dvec C0 = random_vector(gen, int64_t{n} * m);
    dvec SC(C0.size(), 0.0);
    for (int v = 0; v < m; v++)
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) SC[v * n + i] += S[i * n + j] * C0[v * n + j];
    dvec C = C0;
    qv::orthogonalize(on_master(C), on_master(SC), n, m);
    if (!qv::master) continue;
    // Classical Gram-Schmidt with the overlaps taken against the input vectors.
    dvec Q = C0;
    for (int v = 0; v < m; v++) {
      double* q = Q.data() + v * n;
      dvec proj(v, 0.0);
      for (int j = 0; j < v; j++)
        for (int i = 0; i < n; i++) proj[j] += Q[j * n + i] * SC[v * n + i];
      for (int j = 0; j < v; j++)
        for (int i = 0; i < n; i++) q[i] -= proj[j] * Q[j * n + i];
      double nrm = 0.0;
      for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) nrm += q[i] * S[i * n + j] * q[j];
      for (int i = 0; i < n; i++) q[i] /= std::sqrt(nrm);
    }
    for (size_t k = 0; k < C.size(); k++) EXPECT_NEAR(C[k], Q[k], 1e-12) << "n=" << n << " m=" << m;
    for (int a = 0; a < m; a++)
      for (int b = 0; b <= a; b++) {
        double s = 0.0;
        for (int i = 0; i < n; i++)
          for (int j = 0; j < n; j++) s += C[a * n + i] * S[i * n + j] * C[b * n + j];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-13) << "n=" << n << " " << a << "," << b;
      }
  }
}

}  // namespace
