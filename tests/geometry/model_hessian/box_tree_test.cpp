// The box tree: levels and boundaries, the near/far energy against the
// direct sum (exactly when nothing is far), every pair covered once, the
// gradient, independence of the input order, and the list walk.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry/model_hessian/box_tree.hpp"
#include "geometry/model_hessian/coulomb_sums.hpp"
#include "geometry/model_hessian/multipole_tensors.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

class BoxTree : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 256u << 20, 0); }
};

// Fills a 30 x 12 x 5 block with n points and charges from -0.5 up to 0.5. The unsigned product
// wraps modulo 2^64, and the top 53 bits divided by 2^53 give a number in [0, 1), so a seed gives
// the same cloud on each run.
void cloud(int n, std::vector<double>& X, std::vector<double>& q, uint64_t seed) {
  X.resize(3 * n);
  q.resize(n);
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < n; ++i) {
    X[3 * i] = 30 * next();
    X[3 * i + 1] = 12 * next();
    X[3 * i + 2] = 5 * next();
    q[i] = next() - 0.5;
  }
}

// NNn and NNm count the point pairs handled directly and through multipoles. Together they must
// make N(N-1)/2.
struct Result {
  double E;
  std::vector<double> G;
  long long NNn, NNm;
};

// The linear-scaling sequence with leaves of maxleaf points and the accuracy table a.
Result tree_energy(const std::vector<double>& X0, const std::vector<double>& q0, int maxleaf, int pmax,
                   const std::vector<double>& a) {
  const int N = static_cast<int>(q0.size());
  const int nc = mm_ncomp(pmax);
  testing::internal::CaptureStdout();
  // Without an array mm_nbdiv only returns the number of levels, which sizes the arrays for the
  // second call.
  const int L = mm_nbdiv(nullptr, maxleaf, N);
  const int boxes = (1 << L) - 1;
  // Level p has 2^p boxes and 2^p + 1 boundaries, so L levels take boxes + L entries: 2 + 3 = 5
  // for L = 2. The vector holds one more.
  std::vector<int32_t> B(boxes + L + 1), perm(N);
  mm_nbdiv(B.data(), maxleaf, N);
  std::vector<double> X = X0, q(N), rad(boxes), cen(3 * boxes), M(static_cast<size_t>(nc) * boxes),
                      V(static_cast<size_t>(nc) * boxes, 0.0), G(3 * N, 0.0), Gout(3 * N);
  // Sorts X in place and records in perm where each point came from. The charges must follow the
  // same order before radii, centres and moments are built, or they would sit on the wrong points.
  mm_xbdiv(X.data(), perm.data(), B.data(), N, L);
  for (int i = 0; i < N; ++i) q[i] = q0[perm[i]];
  mm_rbdiv(rad.data(), cen.data(), X.data(), B.data(), L);
  mm_dbdiv(M.data(), cen.data(), X.data(), q.data(), B.data(), pmax, L);
  double E = 0;
  mm_b2div1(&E, G.data(), V.data(), q.data(), X.data(), M.data(), 0.25, rad.data(), cen.data(), B.data(), a.data(), L,
            pmax);
  const std::string out = testing::internal::GetCapturedStdout();
  // The near pairs are already in E. V holds the potential at both boxes of a far pair, so its
  // product with the moments counts the pair twice and is halved.
  E += 0.5 * dot(V.data(), M.data(), static_cast<int64_t>(nc) * boxes);
  mm_d1bdiv(G.data(), V.data(), cen.data(), X.data(), q.data(), B.data(), pmax, L);
  for (int i = 0; i < N; ++i)
    for (int k = 0; k < 3; ++k) Gout[3 * perm[i] + k] = G[3 * i + k];
  Result r{E, Gout, 0, 0};
  const size_t at = out.find(" Nn=");
  int Nn = 0, Nm = 0;
  std::sscanf(out.c_str() + at, " Nn=%d NNn=%lld\n Nm=%d NNm=%lld", &Nn, &r.NNn, &Nm, &r.NNm);
  return r;
}

// The factors fall with the order: 2^21 at L = 0, 8 at L = 6 and about 2.35 at L = 16. Larger
// factors make fewer boxes far, and a table of 1e30 leaves none.
std::vector<double> table(int pmax) {
  std::vector<double> a(pmax + 1);
  for (int L = 0; L <= pmax; ++L) a[L] = std::pow(2.0, 21.0 / (L + 1));
  return a;
}

TEST_F(BoxTree, LevelsAndBoundaries) {
  EXPECT_EQ(mm_nbdiv(nullptr, 128, 128), 1);
  EXPECT_EQ(mm_nbdiv(nullptr, 128, 129), 2);
  EXPECT_EQ(mm_nbdiv(nullptr, 128, 1000), 4);  // 1000 -> 500 -> 250 -> 125
  std::vector<int32_t> B(3 + 2 + 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mm_nbdiv(B.data(), 128, 129), 2);
  // 129 points split into 65 and 64; the odd point goes to the first half.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "p = 0 :      0    129\np = 1 :      0     65    129\n");
}

TEST_F(BoxTree, FewPointsAreOneBox) {
  std::vector<double> X, q;
  cloud(100, X, q, 7);
  double direct = 0;
  std::vector<double> G(300, 0.0);
  mm_v00nnii(&direct, G.data(), X.data(), q.data(), 100);
  const Result r = tree_energy(X, q, 128, 16, table(16));
  EXPECT_NEAR(r.E, direct, 1e-13);
  // 100 points fit into one leaf of 128, so all 4950 pairs are near and the multipole part stays
  // empty.
  EXPECT_EQ(r.NNn, 100LL * 99 / 2);
  EXPECT_EQ(r.NNm, 0);
}

TEST_F(BoxTree, NearAndFarAgainstTheDirectSum) {
  std::vector<double> X, q;
  const int N = 1500;
  cloud(N, X, q, 11);
  double direct = 0;
  std::vector<double> G(3 * N, 0.0);
  mm_v00nnii(&direct, G.data(), X.data(), q.data(), N);
  const Result r = tree_energy(X, q, 64, 16, table(16));
  EXPECT_GT(r.NNm, 0);
  // 1500 points have 1124250 pairs. A pair lost or taken twice by the walk would change this sum.
  EXPECT_EQ(r.NNn + r.NNm, static_cast<long long>(N) * (N - 1) / 2);
  EXPECT_NEAR(r.E, direct, 1e-6 * std::fabs(direct));
  double gmax = 0, dmax = 0;
  for (int k = 0; k < 3 * N; ++k) gmax = std::fmax(gmax, std::fabs(G[k])), dmax = std::fmax(dmax, std::fabs(r.G[k] - G[k]));
  EXPECT_LT(dmax, 1e-5 * gmax);
  // Nothing far: exactly the direct sum and gradient (to rounding).
  const Result exact = tree_energy(X, q, 64, 4, std::vector<double>(5, 1e30));
  EXPECT_EQ(exact.NNm, 0);
  EXPECT_NEAR(exact.E, direct, 1e-11 * std::fabs(direct));
  for (int k = 0; k < 3 * N; ++k) EXPECT_NEAR(exact.G[k], G[k], 1e-11 * gmax);
  // The input order does not matter beyond rounding.
  std::vector<double> Xr(3 * N), qr(N);
  for (int i = 0; i < N; ++i) {
    qr[i] = q[N - 1 - i];
    for (int k = 0; k < 3; ++k) Xr[3 * i + k] = X[3 * (N - 1 - i) + k];
  }
  const Result rev = tree_energy(Xr, qr, 64, 16, table(16));
  // Tighter than the 1e-6 against the direct sum, because both runs should form the same boxes and
  // so share the same truncation error.
  EXPECT_NEAR(rev.E, r.E, 1e-10 * std::fabs(direct));
}

TEST_F(BoxTree, ListWalk) {
  std::vector<double> X, q;
  const int N = 600;
  cloud(N, X, q, 3);
  testing::internal::CaptureStdout();
  const int L = mm_nbdiv(nullptr, 64, N);
  const int boxes = (1 << L) - 1;
  std::vector<int32_t> B(boxes + L + 1), perm(N);
  mm_nbdiv(B.data(), 64, N);
  mm_xbdiv(X.data(), perm.data(), B.data(), N, L);
  std::vector<double> qs(N), rad(boxes), cen(3 * boxes);
  for (int i = 0; i < N; ++i) qs[i] = q[perm[i]];
  mm_rbdiv(rad.data(), cen.data(), X.data(), B.data(), L);
  testing::internal::GetCapturedStdout();
  int nnear = 0, nfar = 0;
  // The first walk only counts, as the lists are null. The second fills them, with two box numbers
  // per pair.
  mm_b2div(nullptr, nullptr, &nnear, &nfar, rad.data(), cen.data(), 2.0, L);
  std::vector<int32_t> near(2 * nnear), far(2 * nfar);
  int n2 = 0, f2 = 0;
  mm_b2div(near.data(), far.data(), &n2, &f2, rad.data(), cen.data(), 2.0, L);
  EXPECT_EQ(n2, nnear);
  EXPECT_EQ(f2, nfar);
  // Near pairs with B as the boundary array, far pairs by their boxes' points:
  // together the whole energy.
  double E = 0, direct = 0;
  mm_Enn_p2(&E, qs.data(), X.data(), B.data(), near.data(), nnear);
  for (int k = 0; k < nfar; ++k) {
    // Finds the points lo to hi - 1 of box h, with boxes numbered level by level from 0. Box 4 is
    // on level 2, which starts at box 3, so i = 1. The boundaries of levels 0 and 1 take 5
    // entries, so the box runs from B[6] to B[7].
    auto span = [&](int h, int& lo, int& hi) {
      int level = 0;
      while ((2 << level) - 1 <= h) ++level;
      const int i = h - ((1 << level) - 1);
      lo = B[(1 << level) - 1 + level + i];
      hi = B[(1 << level) - 1 + level + i + 1];
    };
    int alo, ahi, blo, bhi;
    span(far[2 * k], alo, ahi);
    span(far[2 * k + 1], blo, bhi);
    // The far pairs are summed point by point here, without multipoles, so the total has no
    // truncation error and the tight tolerance tests the lists alone.
    mm_v00nnij(&E, nullptr, nullptr, X.data() + 3 * alo, X.data() + 3 * blo, qs.data() + alo, qs.data() + blo,
               ahi - alo, bhi - blo);
  }
  mm_v00nnii(&direct, nullptr, X.data(), qs.data(), N);
  EXPECT_NEAR(E, direct, 1e-10 * std::fabs(direct));
}

}  // namespace
}  // namespace qv
