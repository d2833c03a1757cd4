// Cyclic distribution of matrix rows on one process, and the local products
// on the blocks that 1 to 4 processes would hold (the process globals are set
// by hand: colmv and colvm exchange no messages). References: the blocks
// built row by row from the layout (row i on process i mod Nproc), dense
// products of the full symmetric matrix written out in the test. The
// transfers between processes are tested in factorisation_mpi_test.cpp.
#include "numlib/numerics/cyclic_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "support/test_numbers.hpp"

namespace {

using dvec = std::vector<double>;

using qv_test::pk;

dvec random_vector(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// The rows of process p under nproc processes, one after another.
dvec own_rows(const dvec& A, int n, int p, int nproc) {
  dvec L;
  for (int i = p; i < n; i += nproc)
    for (int j = 0; j <= i; j++) L.push_back(A[pk(i, j)]);
  return L;
}

class CyclicRows : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, 1 << 20, 0); }
  // Local products only: restore the one-process globals after simulation.
  void TearDown() override {
    qv::Iproc = 0;
    qv::Nproc = 1;
    qv::master = 1;
  }
  void simulate(int p, int nproc) {
    qv::Iproc = p;
    qv::Nproc = nproc;
    qv::master = p == 0 ? 1 : 0;
  }
};

TEST_F(CyclicRows, OneProcessColmCopiesAndColmrRestores) {
  std::mt19937 gen(11);
  for (int n : {0, 1, 2, 7}) {
    const dvec A = random_vector(gen, int64_t{n} * (n + 1) / 2);
    double* L = qv::colm(A.data(), n);
    for (size_t k = 0; k < A.size(); k++) EXPECT_EQ(L[k], A[k]) << "n=" << n;
    dvec back(A.size(), -7.0);
    qv::colmr(back.data(), L, n);
    EXPECT_EQ(back, A) << "n=" << n;
    qv::arena_free(L);
  }
}

TEST_F(CyclicRows, OneProcessRowmCopiesAndRowmrRestores) {
  std::mt19937 gen(12);
  struct Shape {
    int r, c;
  };
  for (Shape s : {Shape{1, 1}, Shape{5, 3}, Shape{3, 6}, Shape{0, 4}, Shape{4, 0}}) {
    const dvec V = random_vector(gen, int64_t{s.r} * s.c);
    double* W = qv::rowm(V.data(), s.r, s.c);
    for (size_t k = 0; k < V.size(); k++) EXPECT_EQ(W[k], V[k]) << s.r << "x" << s.c;
    dvec back(V.size(), -7.0);
    qv::rowmr(back.data(), W, s.r, s.c);
    EXPECT_EQ(back, V) << s.r << "x" << s.c;
    qv::arena_free(W);
  }
}

// Sum over the processes of colmv is the product of the leading k x k block.
TEST_F(CyclicRows, ColmvSumsToLeadingBlockProduct) {
  std::mt19937 gen(13);
  const int n = 11;
  const dvec A = random_vector(gen, n * (n + 1) / 2);
  const dvec x = random_vector(gen, n);
  for (int nproc = 1; nproc <= 4; nproc++) {
    for (int k : {0, 1, 5, n}) {
      dvec sum(n, 0.0);
      for (int p = 0; p < nproc; p++) {
        simulate(p, nproc);
        dvec L = own_rows(A, n, p, nproc);
        dvec y(n, 99.0);  // entries from k on stay untouched
        qv::colmv(L.data(), x.data(), y.data(), k);
        for (int i = 0; i < k; i++) sum[i] += y[i];
        for (int i = k; i < n; i++) EXPECT_EQ(y[i], 99.0);
      }
      for (int i = 0; i < k; i++) {
        double ref = 0.0;
        for (int j = 0; j < k; j++) ref += A[pk(i, j)] * x[j];
        EXPECT_NEAR(sum[i], ref, 1e-14) << "nproc=" << nproc << " k=" << k << " i=" << i;
      }
    }
  }
}

// colvm adds (w u^T + u w^T) / 2 to the own rows i < k; later rows stay.
TEST_F(CyclicRows, ColvmIsSymmetricRankTwoUpdate) {
  std::mt19937 gen(14);
  const int n = 9;
  const dvec A = random_vector(gen, n * (n + 1) / 2);
  const dvec u = random_vector(gen, n);
  const dvec w = random_vector(gen, n);
  for (int nproc = 1; nproc <= 4; nproc++) {
    const int k = 6;
    for (int p = 0; p < nproc; p++) {
      simulate(p, nproc);
      dvec L = own_rows(A, n, p, nproc);
      qv::colvm(L.data(), u.data(), w.data(), k);
      size_t at = 0;
      for (int i = p; i < n; i += nproc)
        for (int j = 0; j <= i; j++, at++) {
          const double ref = i < k ? A[pk(i, j)] + 0.5 * (w[i] * u[j] + u[i] * w[j]) : A[pk(i, j)];
          EXPECT_NEAR(L[at], ref, 1e-15) << "nproc=" << nproc << " (" << i << "," << j << ")";
        }
      EXPECT_EQ(at, L.size());
    }
  }
}

}  // namespace
