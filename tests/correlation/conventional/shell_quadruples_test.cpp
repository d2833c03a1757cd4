// The shell-quadruple kernels on one process, with the default chunk and
// with chunks so short that entries straddle their ends; the Fock build of
// the unit matrix is the exchange-type trace sum_nu (mu nu|la nu).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "correlation/conventional/shell_quadruples_checks.hpp"

namespace qv::shell_quadruples_test {
namespace {

class ShellQuadruples : public TwoElectron {
 protected:
  void TearDown() override {
    block_record::set_chunk_words(0);
    TwoElectron::TearDown();
  }
};

// The scattered update of one quadruple, value by value in storage order:
// what mFK22 must give to the bit, whichever path it takes.
void plain_fk22(const std::vector<double>& v, const double* const* X, double* const* Y, int ni, int nj, int nk, int nl,
                int m) {
  const int64_t M = m;
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
          if (std::abs(x) < 1e-10) continue;
          const int64_t ac = M * (a + ni * c), ca = M * (c + nk * a), bc = M * (b + nj * c), cb = M * (c + nk * b);
          const int64_t ad = M * (a + ni * d), da = M * (d + nl * a), bd = M * (b + nj * d), db = M * (d + nl * b);
          for (int64_t t = 0; t < M; ++t) {
            Y[0][ac + t] += x * X[6][bd + t];
            Y[1][ca + t] += x * X[7][db + t];
            Y[2][bc + t] += x * X[4][ad + t];
            Y[3][cb + t] += x * X[5][da + t];
            Y[4][ad + t] += x * X[2][bc + t];
            Y[5][da + t] += x * X[3][cb + t];
            Y[6][bd + t] += x * X[0][ac + t];
            Y[7][db + t] += x * X[1][ca + t];
          }
        }
}

// Eight distinct result blocks (results held over a loop) and blocks
// shared by equal shells (i = j, k = l), slot counts with and without a
// remainder of four: the same bits as the plain loop, values below 1e-10
// left out alike.
TEST(ShellQuadrupleKernel, EveryPathGivesThePlainLoopsBits) {
  struct Case {
    int ni, nj, nk, nl, m;
    bool shared;
  };
  for (const Case c : {Case{3, 1, 5, 3, 7, false}, Case{5, 3, 1, 3, 8, false}, Case{3, 3, 5, 5, 6, true},
                       Case{1, 1, 3, 3, 4, true}, Case{3, 3, 3, 3, 3, true}}) {
    SCOPED_TRACE(testing::Message() << c.ni << c.nj << c.nk << c.nl << " m " << c.m);
    const int n4 = c.ni * c.nj * c.nk * c.nl;
    std::vector<double> v(n4);
    for (int e = 0; e < n4; ++e) v[e] = e % 7 == 3 ? 1e-12 : std::sin(1.3 * e + 0.2) / (1.0 + e);
    // Blocks (i,k) (k,i) (j,k) (k,j) (i,l) (l,i) (j,l) (l,j); with shared
    // shells j's blocks are i's and l's are k's.
    const int ext[8][2] = {{c.ni, c.nk}, {c.nk, c.ni}, {c.nj, c.nk}, {c.nk, c.nj},
                           {c.ni, c.nl}, {c.nl, c.ni}, {c.nj, c.nl}, {c.nl, c.nj}};
    const int owner[8] = {0, 1, c.shared ? 0 : 2, c.shared ? 1 : 3, c.shared ? 0 : 4, c.shared ? 1 : 5,
                          c.shared ? 0 : 6, c.shared ? 1 : 7};
    std::vector<std::vector<double>> Xs(8), Y1(8), Y2(8);
    for (int q = 0; q < 8; ++q) {
      const size_t size = static_cast<size_t>(c.m) * ext[q][0] * ext[q][1];
      Xs[q].resize(size);
      Y1[q].resize(size);
      for (size_t e = 0; e < size; ++e) {
        Xs[q][e] = std::cos(0.7 * e + q);
        Y1[q][e] = 0.1 * std::sin(0.3 * e - q);
      }
      Y2[q] = Y1[q];
    }
    const double* X[8];
    double *A[8], *B[8];
    for (int q = 0; q < 8; ++q) {
      X[q] = Xs[owner[q]].data();
      A[q] = Y1[owner[q]].data();
      B[q] = Y2[owner[q]].data();
    }
    plain_fk22(v, X, A, c.ni, c.nj, c.nk, c.nl, c.m);
    mFK22(v.data(), X[0], X[1], X[2], X[3], X[4], X[5], X[6], X[7], B[0], B[1], B[2], B[3], B[4], B[5], B[6], B[7],
          c.ni, c.nj, c.nk, c.nl, c.m);
    for (int q = 0; q < 8; ++q)
      EXPECT_EQ(std::memcmp(Y1[q].data(), Y2[q].data(), 8 * Y1[q].size()), 0) << "block " << q;
  }
}

TEST_F(ShellQuadruples, FockAndDensityAgainstTheFullArray) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  for (int64_t words : {int64_t{0}, int64_t{1}}) {  // 1: the shortest chunk, the largest entry plus 2
    SCOPED_TRACE(testing::Message() << "chunk hook " << words);
    block_record::set_chunk_words(words);
    // 19 slots: two full tiles of eight and a narrower third; 3: one narrow tile
    // (the larger first: the matrices' record keeps its first size).
    for (int m : {19, 3}) test::check_fock("VNNNN", b_, m);
    test::check_density("VNNNN", b_, 2);
  }
}

TEST_F(ShellQuadruples, UnitMatrixAndNoMatrices) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kShells, 1e-12);
  const int64_t N = n_;
  const test::Tensor I = test::gathered_integrals("VNNNN", b_);
  std::vector<double> U(N * N, 0.0);
  for (int64_t p = 0; p < N; ++p) U[p + N * p] = 1.0;
  disk_write("U", 0, U.data(), 8 * N * N);
  FK22I("F", "U", "VNNNN", nullptr, 1);
  std::vector<double> F(N * N);
  disk_read("F", 0, F.data(), 8 * N * N);
  double worst = 0.0, asym = 0.0;
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t la = 0; la < N; ++la) {
      double s = 0.0;
      for (int64_t nu = 0; nu < N; ++nu) s += I[((mu * N + nu) * N + la) * N + nu];
      worst = std::max(worst, std::abs(F[mu + N * la] - s));
      asym = std::max(asym, std::abs(F[mu + N * la] - F[la + N * mu]));
    }
  EXPECT_LT(worst, 1e-8);
  EXPECT_LT(asym, 1e-12);
  FK22I("G", "none", "VNNNN", nullptr, 0);
  EXPECT_EQ(disk_inquire("G"), 0);
}

}  // namespace
}  // namespace qv::shell_quadruples_test
