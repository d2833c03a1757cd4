// Coulomb and exchange matrices from integral block records written by hand
// (random integrals with the eight-fold symmetry, each unique shell quartet
// once with its halvings) against the full contraction: shells of mixed
// sizes whose blocks straddle the read chunks, one shell of 14 functions
// (a block of 38416 values, larger than a default chunk), 19 one-function
// shells whose 16384th block ends exactly at the end of the first chunk, an
// empty record, Da = Db against the restricted builder, a record of
// another basis size; the batched forms over packed and full (non-symmetric)
// densities against the same contraction, and the full form of a symmetric
// density against the packed one.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/reference_integrals.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/stored_fock.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

int64_t pk(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

class StoredFock : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -128);
  }
  void TearDown() override { disk_close(); }

  // Shell table from sizes; integrals symmetric in p <-> q, r <-> s, (pq) <-> (rs).
  void shells(const std::vector<int>& sizes) {
    off_ = {0};
    for (int s : sizes) off_.push_back(off_.back() + s);
    n_ = off_.back();
    const int64_t n = n_;
    g_.assign(n * n * n * n, 0.0);
    auto pair = [](int p, int q) { return std::cos(0.3 * (p + q) + 0.11 * p * q) + 0.2 * std::sin(0.17 * (p * p + q * q)); };
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        for (int r = 0; r < n; ++r)
          for (int s = 0; s < n; ++s) {
            const double a = pair(p, q), b = pair(r, s);
            g_[((p * n + q) * n + r) * n + s] = a * b + 0.05 * std::sin(a + b);
          }
    reference::write_record("V", g_, off_.data(), static_cast<int>(sizes.size()), 1, 0);
  }
  std::vector<double> density(double phase) const {
    std::vector<double> D(pk(n_ - 1, n_ - 1) + 1);
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q <= p; ++q) D[pk(p, q)] = std::sin(phase + 0.7 * p + 1.3 * q + 0.1 * p * q);
    return D;
  }
  double J(const std::vector<double>& D, int p, int q) const {
    double x = 0.0;
    for (int r = 0; r < n_; ++r)
      for (int s = 0; s < n_; ++s) x += g_[((int64_t{p} * n_ + q) * n_ + r) * n_ + s] * D[pk(r, s)];
    return x;
  }
  double K(const std::vector<double>& D, int p, int r) const {
    double x = 0.0;
    for (int q = 0; q < n_; ++q)
      for (int s = 0; s < n_; ++s) x += g_[((int64_t{p} * n_ + q) * n_ + r) * n_ + s] * D[pk(q, s)];
    return x;
  }
  std::vector<double> get(const char* name) const {
    std::vector<double> v(pk(n_ - 1, n_ - 1) + 1);
    disk_read(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
    return v;
  }
  void put(const char* name, const std::vector<double>& v) const {
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  // FJKrI and FJKuI (both forms) against the contraction.
  void check_all(double tol) {
    const std::vector<double> Da = density(0.3), Db = density(1.9);
    put("Da", Da);
    put("Db", Db);
    FJKrI("J", "K", "Da", "V", n_);
    FJKrI(nullptr, "F", "Da", "V", n_);
    FJKuI("Ju", "Ka", "Kb", "Da", "Db", "V", n_);
    FJKuI(nullptr, "Fa", "Fb", "Da", "Db", "V", n_);
    const auto j = get("J"), k = get("K"), f = get("F"), ju = get("Ju"), ka = get("Ka"), kb = get("Kb"),
               fa = get("Fa"), fb = get("Fb");
    std::vector<double> Dt(Da.size());
    for (size_t x = 0; x < Da.size(); ++x) Dt[x] = Da[x] + Db[x];
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q <= p; ++q) {
        const int64_t e = pk(p, q);
        const double ja = J(Da, p, q), kA = K(Da, p, q), jt = J(Dt, p, q), kB = K(Db, p, q);
        ASSERT_NEAR(j[e], 2 * ja, tol) << p << " " << q;
        ASSERT_NEAR(k[e], -kA, tol);
        ASSERT_NEAR(f[e], 2 * ja - kA, tol);
        ASSERT_NEAR(ju[e], jt, tol);
        ASSERT_NEAR(ka[e], -kA, tol);
        ASSERT_NEAR(kb[e], -kB, tol);
        ASSERT_NEAR(fa[e], jt - kA, tol);
        ASSERT_NEAR(fb[e], jt - kB, tol);
      }
  }
  std::vector<int32_t> off_;
  int n_ = 0;
  std::vector<double> g_;
};

// Full matrices: J_pq = sum (pq|rs) D_rs, K_pr = sum (pq|rs) D_qs over a
// non-symmetric D (n x n, row-major).
struct Full {
  int n;
  const std::vector<double>& g;
  double J(const std::vector<double>& D, int p, int q) const {
    double x = 0.0;
    for (int r = 0; r < n; ++r)
      for (int s = 0; s < n; ++s) x += g[((int64_t{p} * n + q) * n + r) * n + s] * D[r * n + s];
    return x;
  }
  double K(const std::vector<double>& D, int p, int r) const {
    double x = 0.0;
    for (int q = 0; q < n; ++q)
      for (int s = 0; s < n; ++s) x += g[((int64_t{p} * n + q) * n + r) * n + s] * D[q * n + s];
    return x;
  }
};

TEST_F(StoredFock, BatchedBuildersAgainstTheContraction) {
  shells({1, 3, 5, 1, 3});
  const int64_t np = pk(n_ - 1, n_ - 1) + 1, nn = int64_t{n_} * n_;
  // Packed batches of two: D0, D1 (and beta partners B0, B1).
  std::vector<double> Dp[2] = {density(0.3), density(1.1)}, Bp[2] = {density(1.9), density(2.6)};
  std::vector<double> d, b;
  for (int m = 0; m < 2; ++m) {
    d.insert(d.end(), Dp[m].begin(), Dp[m].end());
    b.insert(b.end(), Bp[m].begin(), Bp[m].end());
  }
  put("D2", d);
  put("B2", b);
  FJKNrI("F2", "D2", "V", n_, 2);
  FJKNuI("Fa2", "Fb2", "D2", "B2", "V", n_, 2);
  std::vector<double> f(2 * np), fa(2 * np), fb(2 * np);
  disk_read("F2", 0, f.data(), 8 * 2 * np);
  disk_read("Fa2", 0, fa.data(), 8 * 2 * np);
  disk_read("Fb2", 0, fb.data(), 8 * 2 * np);
  for (int m = 0; m < 2; ++m) {
    std::vector<double> T(np);
    for (int64_t x = 0; x < np; ++x) T[x] = Dp[m][x] + Bp[m][x];
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q <= p; ++q) {
        const int64_t e = m * np + pk(p, q);
        ASSERT_NEAR(f[e], 2 * J(Dp[m], p, q) - K(Dp[m], p, q), 1e-10) << m << p << q;
        ASSERT_NEAR(fa[e], J(T, p, q) - K(Dp[m], p, q), 1e-10) << m << p << q;
        ASSERT_NEAR(fb[e], J(T, p, q) - K(Bp[m], p, q), 1e-10) << m << p << q;
      }
  }

  // Full, non-symmetric densities.
  std::vector<double> full(2 * nn), beta(2 * nn);
  for (int64_t x = 0; x < 2 * nn; ++x) {
    full[x] = std::sin(0.37 * x + 0.2);
    beta[x] = std::cos(0.23 * x - 0.4);
  }
  disk_write("X2", 0, full.data(), 8 * 2 * nn);
  disk_write("Y2", 0, beta.data(), 8 * 2 * nn);
  FJK11rI("G2", "X2", "V", n_, 2);
  FJK11uI("Ga2", "Gb2", "X2", "Y2", "V", n_, 2);
  FK11I("K2", "X2", "V", n_, 2);
  std::vector<double> g(2 * nn), ga(2 * nn), gb(2 * nn), k(2 * nn);
  disk_read("G2", 0, g.data(), 8 * 2 * nn);
  disk_read("Ga2", 0, ga.data(), 8 * 2 * nn);
  disk_read("Gb2", 0, gb.data(), 8 * 2 * nn);
  disk_read("K2", 0, k.data(), 8 * 2 * nn);
  const Full c{n_, g_};
  for (int m = 0; m < 2; ++m) {
    const std::vector<double> X(full.begin() + m * nn, full.begin() + (m + 1) * nn),
        Y(beta.begin() + m * nn, beta.begin() + (m + 1) * nn);
    std::vector<double> T(nn);
    for (int64_t x = 0; x < nn; ++x) T[x] = X[x] + Y[x];
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q < n_; ++q) {
        const int64_t e = m * nn + int64_t{p} * n_ + q;
        ASSERT_NEAR(g[e], 2 * c.J(X, p, q) - c.K(X, p, q), 1e-10) << m << p << q;
        ASSERT_NEAR(ga[e], c.J(T, p, q) - c.K(X, p, q), 1e-10) << m << p << q;
        ASSERT_NEAR(gb[e], c.J(T, p, q) - c.K(Y, p, q), 1e-10) << m << p << q;
        ASSERT_NEAR(k[e], -c.K(X, p, q), 1e-10) << m << p << q;
      }
  }
}

// A symmetric full density gives the full form of the packed result.
TEST_F(StoredFock, FullFormOfASymmetricDensityIsThePackedOne) {
  shells({3, 1, 5});
  const std::vector<double> D = density(0.7);
  std::vector<double> full(int64_t{n_} * n_);
  for (int p = 0; p < n_; ++p)
    for (int q = 0; q < n_; ++q) full[p * n_ + q] = D[pk(p, q)];
  put("D", D);
  disk_write("X", 0, full.data(), 8 * static_cast<int64_t>(full.size()));
  FJKNrI("F", "D", "V", n_, 1);
  FJK11rI("G", "X", "V", n_, 1);
  const std::vector<double> f = get("F");
  std::vector<double> g(full.size());
  disk_read("G", 0, g.data(), 8 * static_cast<int64_t>(g.size()));
  for (int p = 0; p < n_; ++p)
    for (int q = 0; q < n_; ++q) ASSERT_NEAR(g[p * n_ + q], f[pk(p, q)], 1e-11) << p << q;
}

TEST_F(StoredFock, MixedShellsAcrossChunks) {
  shells({1, 3, 5, 1, 3, 5, 1, 3, 5});
  int64_t words[2];
  disk_read("V", 0, words, sizeof words);
  ASSERT_GT(words[0] + words[1], 2 * 32768);  // at least three chunks
  check_all(1e-10);
}

TEST_F(StoredFock, BlockLargerThanTheDefaultChunk) {
  shells({14});
  int32_t largest = 0;
  disk_read("V", 16, &largest, 4);
  ASSERT_EQ(largest, 38416);
  check_all(1e-9);
}

TEST_F(StoredFock, BlockEndingExactlyAtTheChunkEnd) {
  shells(std::vector<int>(19, 1));
  int64_t blocks = 0;
  disk_read("V", 0, &blocks, 8);
  ASSERT_GT(blocks, 16384);  // 2 words a block: block 16384 ends at word 32768
  check_all(1e-10);
}

TEST_F(StoredFock, EmptyRecordGivesZeros) {
  shells({1, 3});
  disk_free("V");
  const int64_t zero = 0;
  const int32_t largest = 9, nsh = 2;
  disk_write("V", 0, &zero, 8);
  disk_alloc("V", 28 + 4 * 2);
  disk_write("V", 8, &zero, 8);
  disk_write("V", 16, &largest, 4);
  disk_write("V", 20, &nsh, 4);
  disk_write("V", 24, off_.data(), 12);
  put("Da", density(0.1));
  put("F", std::vector<double>(10, 7.0));
  FJKrI(nullptr, "F", "Da", "V", n_);
  EXPECT_EQ(get("F"), std::vector<double>(10, 0.0));
}

TEST_F(StoredFock, EqualSpinDensitiesGiveTheRestrictedMatrix) {
  shells({3, 1, 5});
  const std::vector<double> D = density(0.8);
  put("Da", D);
  FJKrI(nullptr, "F", "Da", "V", n_);
  FJKuI(nullptr, "Fa", "Fb", "Da", "Da", "V", n_);
  const auto f = get("F"), fa = get("Fa"), fb = get("Fb");
  for (size_t e = 0; e < f.size(); ++e) {
    EXPECT_NEAR(fa[e], f[e], 1e-12);
    EXPECT_NEAR(fb[e], f[e], 1e-12);
  }
}

TEST_F(StoredFock, RecordOfAnotherBasisStops) {
  shells({1, 3});
  put("Da", density(0.1));
  QV_EXPECT_STOP(FJKrI(nullptr, "F", "Da", "V", 5), "integral record 'V' holds 4 functions, 5 expected");
}

}  // namespace
}  // namespace qv
