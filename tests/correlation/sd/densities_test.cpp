// The densities of the CI methods and the diagonal-density kernels: the
// diagonals rsd_dvvoo and rsd_dvo leave against the full blocks of the
// contraction kernels and against dense sums, and the normalisation of the
// CID density (zero doubles: f = 2 and every block zero), and the block
// completion rsd_Doo against its closed form (one orbital, a degenerate
// pair, the factor x). ctest runs 1, 2 and 3 processes.
#include "correlation/sd/densities/densities.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/diagonal_densities.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::densities_test {
namespace {

namespace r = sd_rec;

// Opens a fresh store for each test and moves whole records between it and vectors. Reading and
// writing are done by master, so most checks here sit behind a return on the other processes.
class Densities : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  // There is no broadcast: a process other than master gets n zeros, which must not be compared
  // with a nonzero reference.
  static std::vector<double> whole(const char* name, int n) {
    std::vector<double> x(n, 0.0);
    if (master) disk_read(name, 0, x.data(), 8 * n);
    return x;
  }
  // The allocation is made on every process and the write on master alone.
  static void put_whole(const char* name, const std::vector<double>& x, int rows, int cols) {
    rsd_alloc(name, rows, cols, 0, 0, 1);
    if (master) disk_write(name, 0, x.data(), 8 * x.size());
  }
};

constexpr int No = 3, Nv = 4;

TEST_F(Densities, DiagonalDensitiesAreTheDiagonalsOfTheFullBlocks) {
  const test::Dense T = test::pair_symmetric(test::dense(5, Nv, Nv, No, No));
  test::put(r::kTvvoo, T);
  // These blocks are the outputs of r_D_CID and have to exist with their dimensions before the
  // call.
  for (const char* x : {r::kRoooo, r::kRvvoo, r::kRvovo})
    test::put(x, test::Dense{{x == r::kRoooo ? No : Nv, x == r::kRoooo ? No : Nv, No, No},
                             std::vector<double>(x == r::kRoooo ? No * No * No * No : Nv * Nv * No * No, 0.0)});
  put_whole(r::kDoo, std::vector<double>(No * No, 0.0), No, No);
  put_whole(r::kDvv, std::vector<double>(Nv * Nv, 0.0), Nv, Nv);
  // The stored values are nonzero on purpose: the diagonals from r_D_CID must replace them,
  // whereas rsd_dvvoo must keep them as part of its result.
  const std::vector<double> stored_o{0.5, -1.0, 2.0}, stored_v{1.0, 0.25, -3.0, 0.125};
  put_whole(r::kDo, stored_o, 1, No);
  put_whole(r::kDv, stored_v, 1, Nv);
  // The last argument 1 asks for full blocks in kDoo and kDvv; the later call with 0 leaves only
  // the diagonals, as vectors of length No and Nv.
  r_D_CID(r::kDoo, r::kDvv, r::kRoooo, r::kRvvoo, r::kRvovo, nullptr, r::kTvvoo, No, Nv, 1);
  const std::vector<double> Doo = whole(r::kDoo, No * No), Dvv = whole(r::kDvv, Nv * Nv);
  r_D_CID(r::kDo, r::kDv, r::kRoooo, r::kRvvoo, r::kRvovo, nullptr, r::kTvvoo, No, Nv, 0);
  const std::vector<double> d_o = whole(r::kDo, No), d_v = whole(r::kDv, Nv);
  // rsd_dvvoo with e = 2 doubles the stored vectors first.
  put_whole(r::kQoo, stored_o, 1, No);
  put_whole(r::kQvv, stored_v, 1, Nv);
  rsd_dvvoo(r::kTvvoo, r::kTvvoo, r::kQoo, r::kQvv, No, Nv, 0.7, 2.0);
  const std::vector<double> q_o = whole(r::kQoo, No), q_v = whole(r::kQvv, Nv);
  // This return has to stay below the kernel calls, which run on every process.
  if (!master) return;
  // The dense diagonals, f = 2 / (1 + <T|S(T)>).
  double s = 0.0;
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) s += T.at(a, b, i, j) * (2 * T.at(a, b, i, j) - T.at(b, a, i, j));
  // The occupied sums x below add up to -s and the virtual ones to +s, so the two diagonals have
  // opposite traces, -f * s and f * s.
  const double f = 2.0 / (1.0 + s);
  for (int i = 0; i < No; ++i) {
    double x = 0.0;
    for (int k = 0; k < No; ++k)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) x -= T.at(a, b, i, k) * (2 * T.at(a, b, i, k) - T.at(b, a, i, k));
    EXPECT_NEAR(Doo[i + No * i], f * x, 1e-13) << "occupied " << i;
    EXPECT_NEAR(d_o[i], f * x, 1e-13) << "occupied " << i;
    // For occupied 0 the stored 0.5 enters doubled, giving 1.0 + 0.7 * x, and the normalisation f
    // plays no part.
    EXPECT_NEAR(q_o[i], 2 * stored_o[i] + 0.7 * x, 1e-13) << "occupied " << i;
  }
  for (int a = 0; a < Nv; ++a) {
    double x = 0.0;
    for (int j = 0; j < No; ++j)
      for (int i = 0; i < No; ++i)
        for (int c = 0; c < Nv; ++c) x += T.at(a, c, i, j) * (2 * T.at(a, c, i, j) - T.at(c, a, i, j));
    EXPECT_NEAR(Dvv[a + Nv * a], f * x, 1e-13) << "virtual " << a;
    EXPECT_NEAR(d_v[a], f * x, 1e-13) << "virtual " << a;
    EXPECT_NEAR(q_v[a], 2 * stored_v[a] + 0.7 * x, 1e-13) << "virtual " << a;
  }
}

TEST_F(Densities, SinglesDiagonalsAddToTheStoredVectors) {
  std::vector<double> x(No * Nv), y(No * Nv);
  for (int n = 0; n < No * Nv; ++n) {
    x[n] = std::sin(0.3 * n + 0.1);
    y[n] = std::cos(0.7 * n);
  }
  put_whole(r::kTvo, x, Nv, No);
  put_whole(r::kZvo, y, Nv, No);
  const std::vector<double> stored_o{0.5, -1.0, 2.0}, stored_v{1.0, 0.25, -3.0, 0.125};
  put_whole(r::kDo, stored_o, 1, No);
  put_whole(r::kDv, stored_v, 1, Nv);
  // With both closing factors 2.0 the stored vectors still enter once, unlike in rsd_dvvoo:
  // occupied 0 expects 0.5 - 2 s, not 1.0 - 2 s.
  rsd_dvo(r::kTvo, r::kZvo, r::kDo, r::kDv, No, Nv, 2.0, 2.0);
  const std::vector<double> d_o = whole(r::kDo, No), d_v = whole(r::kDv, Nv);
  if (!master) return;
  for (int i = 0; i < No; ++i) {
    double s = 0.0;
    for (int a = 0; a < Nv; ++a) s += x[a + Nv * i] * y[a + Nv * i];
    EXPECT_NEAR(d_o[i], stored_o[i] - 2.0 * s, 1e-14) << "unscaled stored value, occupied " << i;
  }
  for (int a = 0; a < Nv; ++a) {
    double s = 0.0;
    for (int i = 0; i < No; ++i) s += x[a + Nv * i] * y[a + Nv * i];
    EXPECT_NEAR(d_v[a], stored_v[a] + 2.0 * s, 1e-14) << "virtual " << a;
  }
}

TEST_F(Densities, ZeroDoublesGiveZeroCidBlocks) {
  const test::Dense zero{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No, 0.0)};
  test::put(r::kTvvoo, zero);
  // The outputs start at 3.0, so a zero found afterwards was written by the call and not left over
  // from the allocation.
  const test::Dense junk{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No, 3.0)};
  test::put(r::kRvvoo, junk);
  test::put(r::kRvovo, junk);
  test::put(r::kRoooo, test::Dense{{No, No, No, No}, std::vector<double>(No * No * No * No, 3.0)});
  test::put(r::kRvvvv, test::Dense{{Nv, Nv, Nv, Nv}, std::vector<double>(Nv * Nv * Nv * Nv, 3.0)});
  put_whole(r::kDoo, std::vector<double>(No * No, 3.0), No, No);
  put_whole(r::kDvv, std::vector<double>(Nv * Nv, 3.0), Nv, Nv);
  r_D_CID(r::kDoo, r::kDvv, r::kRoooo, r::kRvvoo, r::kRvovo, r::kRvvvv, r::kTvvoo, No, Nv, 1);
  for (const auto& [name, d] : {std::pair{r::kRvvoo, zero.d}, std::pair{r::kRvovo, zero.d},
                                std::pair{r::kRoooo, std::array<int64_t, 4>{No, No, No, No}},
                                std::pair{r::kRvvvv, std::array<int64_t, 4>{Nv, Nv, Nv, Nv}}})
    for (double x : test::gather(name, d[0], d[1], d[2], d[3]).v) ASSERT_EQ(x, 0.0) << name;
  // On processes other than master these are the zeros that whole starts from, so the check has
  // force on master alone.
  for (double x : whole(r::kDoo, No * No)) EXPECT_EQ(x, 0.0);
  for (double x : whole(r::kDvv, Nv * Nv)) EXPECT_EQ(x, 0.0);
}

// D_pq = -x (X_qp - X_pq) / 2 / (e_q - e_p), X = C^T W over the block's
// columns; the diagonal from d; pairs closer than thr get zero.
TEST_F(Densities, BlockCompletionFollowsTheLagrangianAsymmetry) {
  // The block covers columns 1 to 3 of the 5 by 5 matrices. Columns 0 and 4 lie outside it, so a
  // wrong offset changes the result.
  constexpr int N = 5, off = 1, n = 3;
  std::vector<double> W(N * N), C(N * N);
  for (int x = 0; x < N * N; ++x) {
    W[x] = std::sin(0.9 * x + 0.3);
    C[x] = std::cos(0.4 * x * x + 0.1);
  }
  put_whole(r::kWno, W, N, N);
  put_whole(r::kFno, C, N, N);
  put_whole(r::kDo, {0.5, -0.25, 2.0}, 1, n);
  // The last two energies differ by about 1e-13, well inside the threshold of 1e-10 passed below,
  // so that pair must give zero instead of a huge quotient.
  put_whole(r::kEo, {-1.0, -0.5, -0.5 + 1e-13}, 1, n);  // orbitals 2 and 3 degenerate
  put_whole(r::kDoo, std::vector<double>(n * n, 9.0), n, n);
  put_whole(r::kDvv, std::vector<double>(1, 9.0), 1, 1);
  rsd_Doo(r::kDoo, r::kWno, r::kFno, r::kDo, r::kEo, N, 0.5, 1e-10, n, off);
  // The same inputs with a block of one orbital, which has no pairs to complete.
  rsd_Doo(r::kDvv, r::kWno, r::kFno, r::kDo, r::kEo, N, 0.5, 1e-10, 1, off);
  const std::vector<double> D = whole(r::kDoo, n * n), D1 = whole(r::kDvv, 1);
  if (!master) return;
  // Element (p, q) of C^T W, with p and q counted within the block and shifted by off to reach the
  // matrix columns.
  auto X = [&](int p, int q) {
    double s = 0.0;
    for (int m = 0; m < N; ++m) s += C[m + N * (off + p)] * W[m + N * (off + q)];
    return s;
  };
  const double e[n] = {-1.0, -0.5, -0.5 + 1e-13}, d[n] = {0.5, -0.25, 2.0};
  for (int p = 0; p < n; ++p) {
    EXPECT_EQ(D[p + n * p], d[p]);
    for (int q = 0; q < p; ++q) {
      // One factor 0.5 is x and the other the half of the formula. For p = 1, q = 0 the gap is
      // -1.0 + 0.5 = -0.5, so the element is 0.5 * (X(0, 1) - X(1, 0)).
      const double want = p == 2 && q == 1 ? 0.0 : -0.5 * 0.5 * (X(q, p) - X(p, q)) / (e[q] - e[p]);
      EXPECT_NEAR(D[p + n * q], want, 1e-14) << p << " " << q;
      // Swapping p and q changes the sign of both the asymmetry and the gap, so the block is
      // symmetric, and the two halves must agree exactly.
      EXPECT_EQ(D[q + n * p], D[p + n * q]);
    }
  }
  EXPECT_EQ(D1[0], d[0]) << "one orbital: the diagonal alone";
}

}  // namespace
}  // namespace qv::densities_test
