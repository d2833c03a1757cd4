// The lowest-roots guard. References: hand-worked start sets (classes,
// ties, clipping), std::stable_sort for the order, widening worked by hand
// at and past the ends, and the dense eigenvalues (diagm) of block-diagonal
// matrices whose lowest roots lie in a block holding none of the smallest
// diagonal elements: a subspace iteration from unit vectors alone keeps to
// the other block and misses them, the same iteration with the guard's
// check reaches the dense roots for every count asked.
#include "numlib/numerics/root_guard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace root_guard_test {

using dvec = std::vector<double>;
using ivec = std::vector<int64_t>;

TEST(RootGuard, StartCountHasAMarginAndStaysInTheSpace) {
  struct Case {
    int n;
    int64_t dim;
    int want;
  } cases[] = {{0, 10, 0}, {1, 10, 5}, {5, 100, 9}, {8, 100, 12}, {12, 100, 18}, {5, 7, 7}, {3, 0, 0}, {-1, 9, 0}};
  for (const Case& c : cases) EXPECT_EQ(qv::guard_start_count(c.n, c.dim), c.want) << c.n << " of " << c.dim;
}

// A solver whose products dominate carries one root alone, else the start count.
TEST(RootGuard, CarryCountIsOneForOneRootElseTheStartCount) {
  struct Case {
    int n;
    int64_t dim;
    int want;
  } cases[] = {{1, 10, 1}, {1, 1, 1}, {1, 0, 0}, {2, 10, 6}, {5, 100, 9}, {5, 7, 7}, {0, 10, 0}};
  for (const Case& c : cases) EXPECT_EQ(qv::guard_carry_count(c.n, c.dim), c.want) << c.n << " of " << c.dim;
}

TEST(RootGuard, StartTakesTheLowestOfEveryClassThenTheLowestOverall) {
  // Class 1 holds the four smallest; class 0 starts at 0.9, class 2 at 2.0.
  const dvec d = {0.9, 0.1, 0.2, 0.3, 2.0, 0.4, 1.5, 0.2};
  const int sym[] = {0, 1, 1, 1, 2, 1, 0, 1};
  EXPECT_EQ(qv::guard_start(d.data(), nullptr, 8, 3), (ivec{1, 2, 7}));  // ties: the first position first
  EXPECT_EQ(qv::guard_start(d.data(), sym, 8, 3), (ivec{1, 0, 4}));
  EXPECT_EQ(qv::guard_start(d.data(), sym, 8, 5), (ivec{1, 2, 7, 0, 4}));
  EXPECT_EQ(qv::guard_start(d.data(), sym, 8, 2), (ivec{1, 0}));  // fewer slots than classes: the lowest classes
  EXPECT_EQ(qv::guard_start(d.data(), sym, 8, 20).size(), 8u);
  EXPECT_TRUE(qv::guard_start(d.data(), sym, 8, 0).empty());
}

TEST(RootGuard, WidenKeepsADegenerateSetWhole) {
  const dvec w = {0.1, 0.3, 0.3 + 1e-9, 0.3 + 2e-9, 0.5, 0.7, 0.7};
  struct Case {
    int nw, n, want;
  } cases[] = {{7, 1, 1}, {7, 2, 4}, {7, 3, 4}, {7, 4, 4}, {7, 5, 5}, {7, 6, 7}, {6, 6, 6}, {3, 2, 3}, {7, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(qv::guard_widen(w.data(), c.nw, c.n), c.want) << c.n << " of " << c.nw;
  // A gap just at the tolerance separates; just below it does not.
  const dvec g = {1.0, 1.0 + 2 * qv::kGuardDegenerate, 1.0 + 2.5 * qv::kGuardDegenerate};
  EXPECT_EQ(qv::guard_widen(g.data(), 3, 1), 1);
  EXPECT_EQ(qv::guard_widen(g.data(), 3, 2), 3);
}

TEST(RootGuard, CheckCountsWholeLevelsPastTheAsked) {
  // Spin-orbital levels of 1, 3, 6, 4, 6, 2, 2, 6 and 2 roots: they end at 1, 4, 10, 14, 20, 22, 24, 30, 32.
  const int sizes[] = {1, 3, 6, 4, 6, 2, 2, 6, 2};
  dvec w;
  for (int l = 0; l < 9; ++l)
    for (int k = 0; k < sizes[l]; ++k) w.push_back(0.1 * l + 1e-9 * k);
  struct Case {
    int n, most, want;
  } cases[] = {
      // The levels of the 5 end at 10, then four more; with room for 16 the level ending at 20 does not fit.
      {5, 32, 24},
      {5, 16, 14},
      // Never fewer than the widened start count: 5 roots, their level ending at 10.
      {1, 32, 20},
      {1, 5, 10},
      {30, 32, 32},
      {0, 32, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::guard_check_count(w.data(), 32, c.n, c.most), c.want) << c.n << ", " << c.most;
  // Single roots: the start count's margin of four.
  const dvec d = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  EXPECT_EQ(qv::guard_check_count(d.data(), 8, 2, 8), 6);
}

TEST(RootGuard, MarkLowestTakesTheLowestEstimatesAndTheirDegenerateSet) {
  // Unsorted estimates; 1 and 1 + 1e-7 are one set, 2 and 5 lie apart.
  const std::vector<double> est = {3.0, 1.0, 2.0, 1.0 + 1e-7, 5.0};
  struct Case {
    int carry;
    std::vector<char> want;
  };
  const Case cases[] = {{1, {0, 1, 0, 1, 0}}, {2, {0, 1, 0, 1, 0}}, {3, {0, 1, 1, 1, 0}}, {4, {1, 1, 1, 1, 0}}};
  for (const Case& c : cases) {
    std::vector<char> take(est.size(), 0);
    qv::guard_mark_lowest(est.data(), static_cast<int>(est.size()), c.carry, take.data());
    EXPECT_EQ(take, c.want) << "carry " << c.carry;
  }
}

TEST(RootGuard, PickJoinsTheLowestByEnergyAndByEstimate) {
  // Roots 1, 2 a degenerate pair; the next-level estimates put root 4 lowest.
  const std::vector<double> e = {1.0, 2.0, 2.0 + 1e-7, 3.0, 4.0};
  const std::vector<double> est = {1.5, 2.5, 2.5, 3.5, 0.5};
  struct Case {
    bool with_est;
    int carry;
    std::vector<int> want;
  };
  const Case cases[] = {{false, 1, {0}}, {false, 2, {0, 1, 2}}, {true, 1, {0, 4}}, {true, 2, {0, 1, 2, 4}}};
  for (const Case& c : cases)
    EXPECT_EQ(qv::guard_pick(e.data(), c.with_est ? est.data() : nullptr, 5, c.carry), c.want) << "carry " << c.carry;
}

TEST(RootGuard, FollowTakesThePairsWhoseIntervalReachesBelowTheNthRoot) {
  const dvec theta = {0.1, 0.2, 0.3, 0.45, 0.5, 0.9};
  const dvec r = {1e-9, 1e-9, 1e-9, 0.2, 0.1, 0.5};
  struct Case {
    int nw, n, want;
  } cases[] = {{6, 3, 4}, {5, 3, 4}, {6, 2, 2}, {4, 1, 1}, {6, 6, 6}, {6, 0, 0}, {2, 3, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(qv::guard_follow(theta.data(), r.data(), c.nw, c.n), c.want) << c.n << " of " << c.nw;
  // A pair beyond one that does not reach is still taken; an interval that
  // ends exactly at the n-th root does not reach below it.
  const dvec t2 = {0.1, 0.3, 0.5, 0.6}, r2 = {0.0, 0.0, 0.1, 0.4}, r3 = {0.0, 0.0, 0.2, 0.25};
  EXPECT_EQ(qv::guard_follow(t2.data(), r2.data(), 4, 2), 4);
  EXPECT_EQ(qv::guard_follow(t2.data(), r3.data(), 4, 2), 2);
}

TEST(RootGuard, WatchTakesEveryPairReachingBelowLowestEndsFirst) {
  // Pair 5 lies far up with a wide interval, pair 3 near with a narrow one.
  const dvec theta = {0.1, 0.2, 0.3, 0.35, 0.6, 2.0};
  const dvec r = {0.0, 0.0, 0.0, 0.06, 0.1, 1.9};
  EXPECT_EQ(qv::guard_watch(theta.data(), r.data(), 6, 3, 1e-8, 4), (std::vector<int>{5, 3}));
  EXPECT_EQ(qv::guard_watch(theta.data(), r.data(), 6, 3, 1e-8, 1), (std::vector<int>{5}));
  EXPECT_EQ(qv::guard_watch(theta.data(), r.data(), 6, 3, 0.1, 4), (std::vector<int>{5}));  // converged enough
  EXPECT_EQ(qv::guard_watch(theta.data(), r.data(), 6, 5, 1e-8, 4), (std::vector<int>{5}));
  EXPECT_TRUE(qv::guard_watch(theta.data(), r.data(), 6, 6, 1e-8, 4).empty());  // nothing above
  EXPECT_TRUE(qv::guard_watch(theta.data(), r.data(), 6, 0, 1e-8, 4).empty());
}

TEST(RootGuard, OrderIsAStableAscendingSortWithItsPermutation) {
  dvec w = {0.4, 0.1, 0.3, 0.1, -0.2};
  const dvec old = w;
  int order[5];
  qv::guard_order(w.data(), order, 5);
  std::vector<int> ref(5);
  std::iota(ref.begin(), ref.end(), 0);
  std::stable_sort(ref.begin(), ref.end(), [&](int x, int y) { return old[x] < old[y]; });
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(order[k], ref[k]);
    EXPECT_EQ(w[k], old[ref[k]]);
  }
}

TEST(RootGuard, MissedAreTheLowUnheldConfigurationsBelowTheBound) {
  const dvec d = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  dvec held(6, 0.0);
  const dvec b1 = {1.0, 0, 0, 0, 0, 0}, b2 = {0, 0.6, 0, 0.8, 0, 0};
  qv::guard_hold(b1.data(), 6, held.data());
  qv::guard_hold(b2.data(), 6, held.data());
  EXPECT_DOUBLE_EQ(held[1], 0.36);
  EXPECT_DOUBLE_EQ(held[3], 0.64);
  EXPECT_EQ(qv::guard_missed(d.data(), held.data(), 6, 0.55, 10), (ivec{1, 2, 4}));
  EXPECT_EQ(qv::guard_missed(d.data(), held.data(), 6, 0.55, 2), (ivec{1, 2}));
  EXPECT_TRUE(qv::guard_missed(d.data(), held.data(), 6, 0.15, 10).empty());
  // The probe: the lowest configuration of weight below the reach, any diagonal.
  EXPECT_EQ(qv::guard_probe(d.data(), held.data(), 6), 2);
  held[2] = held[4] = 2.0 * qv::kGuardReached;
  EXPECT_EQ(qv::guard_probe(d.data(), held.data(), 6), 5);
  held[5] = 1.0;
  EXPECT_EQ(qv::guard_probe(d.data(), held.data(), 6), -1);
  const dvec a = {0.05, 0.25, 0.1};
  EXPECT_DOUBLE_EQ(qv::guard_shift(d.data(), a.data(), 3), 0.2);
  EXPECT_EQ(qv::guard_shift(a.data(), d.data(), 1), 0.0);  // an estimate below: no shift
}

// The retry bound, worked by hand: the n-th root plus the floor while twice
// the largest gap between a found root and its leading diagonal is below it,
// else twice that gap; a root above its leading diagonal adds nothing.
TEST(RootGuard, RetryBoundReachesTwiceTheLargestGapOrTheFloor) {
  const dvec w = {0.40, 0.45, 0.50}, close = {0.42, 0.46, 0.55}, far = {0.42, 0.70, 0.55}, above = {0.30, 0.35, 0.45};
  // close: gaps 0.02, 0.01, 0.05, twice 0.10 < 0.12.
  EXPECT_DOUBLE_EQ(qv::guard_retry_bound(close.data(), w.data(), 3, 0.50), 0.50 + 0.12);
  // far: the largest gap 0.70 - 0.45 = 0.25, twice 0.50.
  EXPECT_DOUBLE_EQ(qv::guard_retry_bound(far.data(), w.data(), 3, 0.50), 0.50 + 2.0 * (0.70 - 0.45));
  // The roots CH2F2's fourth singlet hid behind (6-31G): the configuration that reaches it lies
  // 0.0930 above the fourth root found, twice the largest gap 0.0551 is 0.110, the floor 0.12.
  const dvec ch2f2 = {0.46420955, 0.48841279, 0.51347763, 0.53916210};
  const dvec lead = {0.48858580, 0.50707258, 0.55270116, 0.59422040};
  EXPECT_DOUBLE_EQ(qv::guard_retry_bound(lead.data(), ch2f2.data(), 4, ch2f2[3]), ch2f2[3] + 0.12);
  EXPECT_DOUBLE_EQ(qv::guard_retry_bound(above.data(), w.data(), 3, 0.50), 0.50 + 0.12);
  EXPECT_DOUBLE_EQ(qv::guard_retry_bound(w.data(), w.data(), 0, 0.30), 0.30 + 0.12);
  EXPECT_EQ(qv::kGuardBelow, 0.12);
}

// The added set, worked by hand: 0 held, 1 reached but not held, 2 and 3
// never reached (3 just under the reach), 4 just over it and not held, 5
// nearly held. A missed pick counts as reached, so no probe repeats it.
TEST(RootGuard, AddTakesTheMissedThenProbesEachOnce) {
  const dvec d = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  const dvec held = {1.0, 0.3, 0.0, 0.0, 0.0, 0.9};
  const dvec reach = {1.0, 0.3, 0.0, 0.5 * qv::kGuardReached, 2.0 * qv::kGuardReached, 0.9};
  struct Case {
    double bound;
    int room;
    ivec want;
  } cases[] = {
      {0.35, 10, {1, 2, 3}},  // 2 missed and unreached: the probe takes 3, not 2 again
      {0.35, 3, {1, 2, 3}},
      {0.35, 2, {1, 2}},  // the room bounds the missed
      {0.35, 0, {}},
      {0.25, 2, {1, 2}},         // the probe fills what the check leaves
      {0.55, 10, {1, 2, 3, 4}},  // every unreached one already missed: no probe
      {0.05, 10, {2, 3}},        // nothing missed: probes until none is left
      {0.05, 1, {2}},
  };
  for (const Case& c : cases) {
    const ivec got = qv::guard_add(d.data(), held.data(), reach.data(), 6, c.bound, c.room);
    EXPECT_EQ(got, c.want) << c.bound << ", room " << c.room;
    ivec sorted = got;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.bound << ", room " << c.room;
  }
}

// A symmetric matrix of two interleaved blocks (even and odd positions, no
// coupling between them). The even block holds the smallest diagonal
// elements; kind 0: its strong coupling spreads its roots far above them,
// so the odd block's diagonal lies below its higher roots and outside any
// start set of the smallest; kind 1: the odd block's strong coupling puts
// its lowest roots below everything of the even block.
struct Blocks {
  int n = 0;
  dvec A;  // full, column-major
  dvec d;
};

Blocks blocks(int n, int kind) {
  Blocks b;
  b.n = n;
  b.A.assign(int64_t{n} * n, 0.0);
  for (int p = 0; p < n; ++p) {
    const double even = (kind == 0 ? 0.001 : 0.01) * p, odd = kind == 0 ? 0.12 + 0.01 * p : 0.2 + 0.05 * p;
    b.A[p + int64_t{n} * p] = p % 2 == 0 ? even : odd;
  }
  for (int p = 0; p < n; ++p)
    for (int q = p + 1; q < n; ++q) {
      if ((p - q) % 2 != 0) continue;
      const bool strong = (p % 2 == 0) == (kind == 0);
      const double x = strong ? -0.5 / std::sqrt(1.0 + q - p) : 0.002 / (1 + q - p);
      b.A[p + int64_t{n} * q] = b.A[q + int64_t{n} * p] = x;
    }
  for (int p = 0; p < n; ++p) b.d.push_back(b.A[p + int64_t{n} * p]);
  return b;
}

dvec dense_roots(const Blocks& b) {
  dvec P(qv::packed_size(b.n)), V(int64_t{b.n} * b.n), w(b.n);
  for (int p = 0; p < b.n; ++p)
    for (int q = 0; q <= p; ++q) P[qv::packed_size(p) + q] = b.A[p + int64_t{b.n} * q];
  qv::diagm(P.data(), V.data(), w.data(), b.n);
  return w;
}

// Ritz values w of the orthonormal space X, their vectors u and products A u.
void ritz(const Blocks& b, const std::vector<dvec>& X, dvec& w, std::vector<dvec>& u, std::vector<dvec>& Au) {
  const int m = static_cast<int>(X.size());
  std::vector<dvec> AX(m, dvec(b.n, 0.0));
  for (int k = 0; k < m; ++k)
    for (int q = 0; q < b.n; ++q)
      for (int p = 0; p < b.n; ++p) AX[k][p] += b.A[p + int64_t{b.n} * q] * X[k][q];
  dvec H(qv::packed_size(m)), U(int64_t{m} * m);
  for (int k = 0; k < m; ++k)
    for (int j = 0; j <= k; ++j)
      H[qv::packed_size(k) + j] = std::inner_product(X[j].begin(), X[j].end(), AX[k].begin(), 0.0);
  w.assign(m, 0.0);
  qv::diagm(H.data(), U.data(), w.data(), m);
  u.assign(m, dvec(b.n, 0.0));
  Au.assign(m, dvec(b.n, 0.0));
  for (int r = 0; r < m; ++r)
    for (int k = 0; k < m; ++k)
      for (int p = 0; p < b.n; ++p) {
        u[r][p] += U[int64_t{r} * m + k] * X[k][p];
        Au[r][p] += U[int64_t{r} * m + k] * AX[k][p];
      }
}

// Adds v to X when enough of it is new; true when added.
bool add(std::vector<dvec>& X, dvec v) {
  const double before = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
  for (int pass = 0; pass < 2; ++pass)
    for (const dvec& x : X) {
      const double s = std::inner_product(x.begin(), x.end(), v.begin(), 0.0);
      for (size_t p = 0; p < v.size(); ++p) v[p] -= s * x[p];
    }
  const double after = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0));
  if (!(after > 1e-10 * before) || after == 0.0) return false;
  for (double& x : v) x /= after;
  X.push_back(std::move(v));
  return true;
}

// How much of the guard an iteration takes.
enum class Guard { kNone, kCheck, kWhole, kModel };

// A model over the unit vectors `at` of the dense matrix: A its packed H,
// y = A x by the whole matrix (the couplings of a model's vectors), kept
// vectors appended to X (X and A outlive the model).
qv::GuardModel dense_model(const Blocks& b, const ivec& at, std::vector<dvec>& X, dvec& A) {
  const int M = static_cast<int>(at.size());
  A.assign(qv::packed_size(M), 0.0);
  for (int i = 0; i < M; ++i)
    for (int j = 0; j <= i; ++j) A[qv::packed_size(i) + j] = b.A[at[i] + int64_t{b.n} * at[j]];
  qv::GuardModel model;
  model.expand = [&b, at](const double* u, double* x, double* y) {
    for (size_t i = 0; i < at.size(); ++i) x[at[i]] += u[i];
    for (int q = 0; q < b.n; ++q)
      for (int p = 0; p < b.n; ++p) y[p] += b.A[p + int64_t{b.n} * q] * x[q];
  };
  model.project = [&b, &X](double* x, int) {
    for (int pass = 0; pass < 2; ++pass)
      for (const dvec& v : X) {
        const double s = std::inner_product(v.begin(), v.end(), x, 0.0);
        for (int p = 0; p < b.n; ++p) x[p] -= s * v[p];
      }
  };
  model.append = [&b, &X](const double* x, int, double, double) { X.emplace_back(x, x + b.n); };
  return model;
}

// The model probe over the kModelSize unit vectors of lowest diagonal: H over
// them, y = A x by the dense matrix (the couplings of a model's vectors),
// kept vectors appended to X. Returns how many.
constexpr int kModelSize = 20;
int model_probe(const Blocks& b, std::vector<dvec>& X, int nx, double wn) {
  const ivec at = qv::guard_start(b.d.data(), nullptr, b.n, kModelSize);
  const int M = static_cast<int>(at.size());
  dvec A;
  const size_t before = X.size();
  const qv::GuardModel model = dense_model(b, at, X, A);
  const int added = qv::guard_model_probe(A.data(), M, b.n, nx, wn, qv::kGuardMargin, model);
  EXPECT_EQ(X.size() - before, static_cast<size_t>(added));
  return added;
}

// The n lowest roots by a plain subspace iteration (residuals over d - w):
// kNone from n unit vectors at the smallest of d; kCheck from the guard's
// start set with its diagonal check at convergence; kWhole also with its probe;
// kModel with the model probe alone.
dvec iterate(const Blocks& b, int n, Guard mode) {
  const bool guarded = mode != Guard::kNone;
  std::vector<dvec> X;
  const int count = guarded ? qv::guard_start_count(n, b.n) : n;
  for (const int64_t p : qv::guard_start(b.d.data(), nullptr, b.n, count)) {
    dvec e(b.n, 0.0);
    e[p] = 1.0;
    add(X, e);
  }
  dvec w;
  for (int step = 0; step < 200; ++step) {
    std::vector<dvec> u, Au;
    ritz(b, X, w, u, Au);
    const int m = static_cast<int>(X.size());
    bool fresh = false;
    for (int r = 0; r < std::min(n, m); ++r) {
      dvec res(b.n);
      for (int p = 0; p < b.n; ++p) res[p] = Au[r][p] - w[r] * u[r][p];
      const double norm = std::sqrt(std::inner_product(res.begin(), res.end(), res.begin(), 0.0));
      if (norm < 1e-9) continue;
      for (int p = 0; p < b.n; ++p) {
        const double den = b.d[p] - w[r];
        res[p] /= std::abs(den) > 1e-8 ? den : 1e-8;
      }
      fresh = add(X, res) || fresh;
    }
    if (fresh) continue;
    if (!guarded) break;
    if (mode == Guard::kModel) {
      if (model_probe(b, X, n + qv::kGuardMargin, w[n - 1]) == 0) break;
      continue;
    }
    dvec held(b.n, 0.0);
    for (const dvec& x : X) qv::guard_hold(x.data(), b.n, held.data());
    const ivec missed = qv::guard_missed(b.d.data(), held.data(), b.n, w[n - 1], qv::guard_start_count(n, b.n) - n);
    ivec add_now = missed;
    const int64_t probe = qv::guard_probe(b.d.data(), held.data(), b.n);
    if (probe >= 0 && mode == Guard::kWhole) add_now.push_back(probe);
    bool added = false;
    for (const int64_t p : add_now) {
      dvec e(b.n, 0.0);
      e[p] = 1.0;
      added = add(X, e) || added;
    }
    if (!added) break;
  }
  w.resize(n);
  return w;
}

class RootGuardSolve : public ::testing::Test {
 protected:
  void SetUp() override { qv::memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_F(RootGuardSolve, TheGuardFindsTheRootsOfABlockNoStartVectorTouches) {
  for (int kind = 0; kind < 2; ++kind) {
    const Blocks b = blocks(32, kind);
    const dvec exact = dense_roots(b);
    int missed = 0, missed_by_check = 0;
    for (int n = 1; n <= 6; ++n) {
      const dvec plain = iterate(b, n, Guard::kNone), check = iterate(b, n, Guard::kCheck),
                 whole = iterate(b, n, Guard::kWhole);
      for (int r = 0; r < n; ++r) EXPECT_NEAR(whole[r], exact[r], 1e-8) << kind << ": root " << r << " of " << n;
      if (plain[n - 1] - exact[n - 1] > 1e-3) ++missed;
      if (check[n - 1] - exact[n - 1] > 1e-3) ++missed_by_check;
    }
    // The model probe alone finds them too: its model (the 20 lowest
    // diagonal elements) holds the odd block's first two, whose lowest
    // eigenvector's interval reaches below the roots the even block gave.
    for (int n = 1; n <= 6; ++n) {
      const dvec model = iterate(b, n, Guard::kModel);
      for (int r = 0; r < n; ++r) EXPECT_NEAR(model[r], exact[r], 1e-8) << kind << ": model, root " << r << " of " << n;
    }
    // The matrices are built so that unit start vectors alone miss roots;
    // the diagonal check alone finds those of kind 0, not those of kind 1,
    // whose roots lie below every diagonal element of their block.
    EXPECT_GE(missed, 1) << kind;
    if (kind == 0)
      EXPECT_EQ(missed_by_check, 0);
    else
      EXPECT_GE(missed_by_check, 3);
  }
}

// A space that holds the whole model takes no probe; one that holds none of
// it takes the eigenvectors whose interval reaches below the bound, each
// once, at most the room, orthonormal.
TEST_F(RootGuardSolve, ModelProbeKeepsWhatTheSpaceLacksBelowTheBound) {
  const Blocks b = blocks(32, 1);
  std::vector<dvec> X;
  for (const int64_t p : qv::guard_start(b.d.data(), nullptr, b.n, kModelSize)) {
    dvec e(b.n, 0.0);
    e[p] = 1.0;
    add(X, e);
  }
  EXPECT_EQ(model_probe(b, X, 6, 1.0), 0);
  X.clear();
  EXPECT_EQ(model_probe(b, X, 6, -10.0), 0);  // no interval reaches that low
  EXPECT_EQ(model_probe(b, X, 6, 1.0), qv::kGuardMargin);
  for (size_t i = 0; i < X.size(); ++i)
    for (size_t j = 0; j <= i; ++j)
      EXPECT_NEAR(std::inner_product(X[i].begin(), X[i].end(), X[j].begin(), 0.0), i == j ? 1.0 : 0.0, 1e-12);
}

// A space that holds 95 % of the lowest root, in a direction mixed with the
// highest (its Ritz value well above the root), and the second root exactly:
// the held test keeps the probe out; a model vector whose whole interval lies
// below the second root proves the lower one, and proves_lower appends its
// part outside the space, after which the space's lowest Ritz value is the
// dense root.
// The model: every unit vector (exact eigenvectors, intervals of rounding).
TEST_F(RootGuardSolve, ModelProbeProvesALowerRootTheSpaceMostlyHolds) {
  const Blocks b = blocks(16, 1);
  dvec P(qv::packed_size(b.n)), V(int64_t{b.n} * b.n), w(b.n);
  for (int p = 0; p < b.n; ++p)
    for (int q = 0; q <= p; ++q) P[qv::packed_size(p) + q] = b.A[p + int64_t{b.n} * q];
  qv::diagm(P.data(), V.data(), w.data(), b.n);
  const auto col = [&](int k) { return dvec(V.begin() + int64_t{k} * b.n, V.begin() + int64_t{k + 1} * b.n); };
  for (const bool proves : {false, true}) {
    std::vector<dvec> X;
    add(X, col(1));
    dvec mixed(b.n);
    for (int p = 0; p < b.n; ++p) mixed[p] = std::sqrt(0.95) * col(0)[p] + std::sqrt(0.05) * col(b.n - 1)[p];
    add(X, mixed);
    ivec every(b.n);
    for (int i = 0; i < b.n; ++i) every[i] = i;
    dvec A;
    qv::GuardModel model = dense_model(b, every, X, A);
    model.whole = true;
    model.proves_lower = proves;
    const int added = qv::guard_model_probe(A.data(), b.n, b.n, 1 + qv::kGuardMargin, w[1], qv::kGuardMargin, model);
    EXPECT_EQ(added, proves ? 1 : 0);
    dvec theta;
    std::vector<dvec> u, Au;
    ritz(b, X, theta, u, Au);
    // With the probe the dense root; the space alone: its lowest Ritz value is not the root.
    if (proves) {
      EXPECT_NEAR(theta[0], w[0], 1e-10);
    } else {
      EXPECT_GT(theta[0], w[0] + 1e-3);
    }
  }
}

}  // namespace root_guard_test
