// Collective matrix product on one process (the tiled path still runs for
// k >= 32). References: a dense triple sum over matrices expanded from their
// storage codes, and the serial mulmm for the packed result codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace {

using dvec = std::vector<double>;

class DistributedMultiply : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 26, 0); }
};

int64_t stored_size(int r, int c, int code) {
  if (code == 0 || code == 2 || code == -2) return int64_t{c} * (c + 1) / 2;
  if (code == 3 || code == -3) return int64_t{c} * (c - 1) / 2;
  return int64_t{r} * c;
}

dvec random_values(std::mt19937& gen, int64_t n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec v(n);
  for (auto& x : v) x = u(gen);
  return v;
}

// The r x c matrix held in a with the given code, expanded to full (column by column).
dvec expand(dvec a, int r, int c, int code) {
  dvec full(static_cast<size_t>(r) * c);
  qv::submat(a.data(), full.data(), r, c, code, 0, 0, r, c, 1);
  return full;
}

struct Case {
  int n, k, m, codeA, codeB;
  double alpha, beta;
};

// k = 31 (master mulmm), 32 and 100 (one pass), 1100 (three passes, the last
// slice shorter); tiles cut at 64; transposed and packed operands.
const Case kFullCases[] = {
    {5, 31, 4, 1, 1, 1.0, 0.0},     {70, 32, 65, 1, -1, 0.5, 2.0},  {3, 100, 130, -1, 1, -1.0, 1.0},
    {66, 1100, 9, -1, -1, 1.0, 0.0}, {40, 40, 7, 0, 1, 1.5, -0.5},   {40, 40, 40, 1, 2, 1.0, 1.0},
    {33, 33, 33, 3, -3, 1.0, 0.0},   {64, 64, 64, -2, 0, 2.0, 0.0},  {8, 200, 8, 1, 1, 0.0, 3.0},
};

TEST_F(DistributedMultiply, FullResultEqualsTheDenseSum) {
  std::mt19937 gen(21);
  for (const Case& cs : kFullCases) {
    const int ra = cs.codeA == -1 ? cs.k : cs.n, ca = cs.codeA == -1 ? cs.n : cs.k;
    const int rb = cs.codeB == -1 ? cs.m : cs.k, cb = cs.codeB == -1 ? cs.k : cs.m;
    const dvec A = random_values(gen, stored_size(ra, ca, cs.codeA));
    const dvec B = random_values(gen, stored_size(rb, cb, cs.codeB));
    const dvec C0 = random_values(gen, int64_t{cs.n} * cs.m);
    // op(A) is the n x k matrix the code describes; a stored-transposed array is k x n.
    const dvec opA = expand(A, cs.n, cs.k, cs.codeA), opB = expand(B, cs.k, cs.m, cs.codeB);
    dvec C = C0;
    qv::multiply(A.data(), B.data(), C.data(), cs.n, cs.k, cs.m, cs.alpha, cs.beta, cs.codeA, cs.codeB, 1);
    for (int j = 0; j < cs.m; j++)
      for (int i = 0; i < cs.n; i++) {
        double s = 0.0;
        for (int l = 0; l < cs.k; l++) s += opA[i + int64_t{cs.n} * l] * opB[l + int64_t{cs.k} * j];
        const double ref = cs.beta * C0[i + int64_t{cs.n} * j] + cs.alpha * s;
        EXPECT_NEAR(C[i + int64_t{cs.n} * j], ref, 1e-12 * cs.k) << "n=" << cs.n << " k=" << cs.k << " (" << i
                                                                 << "," << j << ")";
      }
  }
}

// Every result code against mulmm: packed results hold the same triangle.
TEST_F(DistributedMultiply, EveryResultCodeEqualsMulmm) {
  std::mt19937 gen(22);
  for (int codeC : {1, -1, 0, 2, -2, 3, -3}) {
    for (int k : {20, 150, 600}) {
      const int n = 70;
      const dvec A = random_values(gen, int64_t{n} * k), B = random_values(gen, int64_t{k} * n);
      const dvec C0 = random_values(gen, stored_size(n, n, codeC));
      for (double beta : {0.0, 0.75}) {
        dvec C = C0, R = C0;
        qv::multiply(A.data(), B.data(), C.data(), n, k, n, 1.25, beta, 1, 1, codeC);
        qv::mulmm(A.data(), B.data(), R.data(), n, k, n, 1.25, beta, 1, 1, codeC);
        for (size_t i = 0; i < C.size(); i++)
          EXPECT_NEAR(C[i], R[i], 1e-12 * k) << "codeC=" << codeC << " k=" << k << " beta=" << beta << " @" << i;
      }
    }
  }
}

TEST_F(DistributedMultiply, BetaZeroIgnoresNonFiniteC) {
  const int n = 3, k = 40, m = 2;
  dvec A(n * k, 1.0), B(k * m, 0.5), C(n * m, std::numeric_limits<double>::quiet_NaN());
  qv::multiply(A.data(), B.data(), C.data(), n, k, m, 1.0, 0.0, 1, 1, 1);
  for (double c : C) EXPECT_EQ(c, 20.0);
}

// k = 0: C = beta C over the stored size only.
TEST_F(DistributedMultiply, EmptyInnerDimensionScalesC) {
  for (int code : {1, 0, 3}) {
    dvec C(20, 2.0);
    qv::multiply(nullptr, nullptr, C.data(), 4, 0, 4, 1.0, -0.5, 1, 1, code);
    const int64_t size = stored_size(4, 4, code);
    for (int64_t i = 0; i < 20; i++) EXPECT_EQ(C[i], i < size ? -1.0 : 2.0) << "code=" << code << " @" << i;
  }
  dvec C(4, 2.0);
  qv::multiply(nullptr, nullptr, C.data(), 0, 5, 4, 1.0, 0.0, 1, 1, 1);
  for (double c : C) EXPECT_EQ(c, 2.0);
}

}  // namespace
