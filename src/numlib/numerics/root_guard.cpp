// The lowest-roots guard: start sets, degenerate widening, root order and
// the missed-root check (the rule and why it holds: root_guard.hpp).
//
// Tests: tests/numlib/numerics/root_guard_test.cpp (hand-worked start sets
// with classes and ties, widening at and past the ends, order against
// std::stable_sort, and a block-diagonal matrix whose lowest root lies in a
// block without the smallest diagonal elements: the check finds it and a
// subspace iteration with it reaches the dense eigenvalues; the added set
// worked by hand: no probe repeats a missed pick, room bounds both; the
// check count over spin-orbital levels worked by hand; the retry bound worked by hand;
// the model probe alone reaching the roots of the block no start vector touches,
// and adding only what the space lacks below its bound).
#include "numlib/numerics/root_guard.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/lowest_eigen.hpp"

namespace qv {

namespace {

// Positions 0 .. dim-1 by ascending d, ties by position.
std::vector<int64_t> ascending(const double* d, int64_t dim) {
  std::vector<int64_t> idx(static_cast<size_t>(std::max<int64_t>(dim, 0)));
  std::iota(idx.begin(), idx.end(), int64_t{0});
  std::stable_sort(idx.begin(), idx.end(), [d](int64_t x, int64_t y) { return d[x] < d[y]; });
  return idx;
}

}  // namespace

int guard_start_count(int n, int64_t dim) {
  if (n <= 0 || dim <= 0) return 0;
  const int64_t want = int64_t{n} + std::max(kGuardMargin, n / 2);
  return static_cast<int>(std::min(dim, want));
}

int guard_carry_count(int n, int64_t dim) { return n == 1 && dim > 0 ? 1 : guard_start_count(n, dim); }

std::vector<int64_t> guard_start(const double* d, const int* sym, int64_t dim, int count) {
  const int64_t want = std::min<int64_t>(std::max(count, 0), std::max<int64_t>(dim, 0));
  const std::vector<int64_t> idx = ascending(d, dim);
  std::vector<char> taken(idx.size(), 0);
  std::vector<int64_t> out;
  if (sym != nullptr) {
    // The first (lowest) of each class, classes in the order their lowest come.
    std::vector<int> seen;
    for (const int64_t p : idx) {
      if (static_cast<int64_t>(out.size()) >= want) break;
      if (std::find(seen.begin(), seen.end(), sym[p]) != seen.end()) continue;
      seen.push_back(sym[p]);
      out.push_back(p);
      taken[p] = 1;
    }
  }
  for (const int64_t p : idx) {
    if (static_cast<int64_t>(out.size()) >= want) break;
    if (taken[p] == 0) out.push_back(p);
  }
  std::stable_sort(out.begin(), out.end(),
                   [d](int64_t x, int64_t y) { return d[x] < d[y] || (d[x] == d[y] && x < y); });
  return out;
}

int guard_widen(const double* w, int nw, int n, double tol) {
  if (n <= 0) return std::max(n, 0);
  int m = std::min(n, nw);
  while (m < nw && m > 0 && !(w[m] - w[m - 1] >= tol)) ++m;
  return std::max(m, n);
}

std::vector<int64_t> guard_next_levels(std::vector<int64_t>& next, std::vector<double>& next_e, int want) {
  const int n = static_cast<int>(next.size());
  int m = 0;
  while (m < n && m < want) m = guard_widen(next_e.data(), n, m + 1);
  std::vector<int64_t> batch(next.begin(), next.begin() + m);
  next.erase(next.begin(), next.begin() + m);
  next_e.erase(next_e.begin(), next_e.begin() + m);
  return batch;
}

int guard_check_count(const double* w, int nw, int n, int most, double tol) {
  int m = guard_widen(w, nw, std::min(std::max(n, 0), nw), tol);
  for (int level = 0; n > 0 && level < std::max(kGuardMargin, n / 2) && m < nw; ++level) {
    const int next = guard_widen(w, nw, m + 1, tol);
    if (next > most) break;
    m = next;
  }
  return std::max(m, guard_widen(w, nw, guard_start_count(n, nw), tol));
}

void guard_mark_lowest(const double* est, int n, int carry, char* take) {
  std::vector<int> order(std::max(n, 0));
  for (int r = 0; r < n; ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [est](int a, int b) { return est[a] < est[b]; });
  std::vector<double> sorted(order.size());
  for (int k = 0; k < n; ++k) sorted[k] = est[order[k]];
  const int count = guard_widen(sorted.data(), n, carry);
  for (int k = 0; k < count; ++k) take[order[k]] = 1;
}

std::vector<int> guard_pick(const double* e, const double* est, int n, int carry) {
  std::vector<char> take(std::max(n, 0), 0);
  const int by_e = guard_widen(e, n, carry);
  for (int r = 0; r < by_e; ++r) take[r] = 1;
  if (est != nullptr) guard_mark_lowest(est, n, carry, take.data());
  std::vector<int> roots;
  for (int r = 0; r < n; ++r)
    if (take[r]) roots.push_back(r);
  return roots;
}

int guard_follow(const double* theta, const double* r, int nw, int n) {
  if (n <= 0 || n > nw) return std::max(n, 0);
  int m = n;
  for (int k = n; k < nw; ++k)
    if (theta[k] - r[k] < theta[n - 1]) m = k + 1;
  return m;
}

int guard_chase(const double* r, int nw, int follow, bool* chasing) {
  if (!*chasing) return follow;
  int c = 0;
  for (int k = 0; k < nw; ++k)
    if (r[k] > kGuardChase) c = k + 1;
  *chasing = c > 0;
  return std::max(follow, c);
}

std::vector<int> guard_watch(const double* theta, const double* r, int nw, int n, double tol, int max) {
  std::vector<int> out;
  if (n <= 0 || n > nw || max <= 0) return out;
  for (int k = n; k < nw; ++k)
    if (r[k] > tol && theta[k] - r[k] < theta[n - 1]) out.push_back(k);
  std::stable_sort(out.begin(), out.end(), [&](int x, int y) { return theta[x] - r[x] < theta[y] - r[y]; });
  if (static_cast<int>(out.size()) > max) out.resize(max);
  return out;
}

void guard_order(double* w, int* order, int n) {
  if (n <= 0) return;
  std::iota(order, order + n, 0);
  std::stable_sort(order, order + n, [w](int x, int y) { return w[x] < w[y]; });
  std::vector<double> v(w, w + n);
  for (int k = 0; k < n; ++k) w[k] = v[order[k]];
}

void guard_hold(const double* b, int64_t dim, double* held) {
  for (int64_t p = 0; p < dim; ++p) held[p] += b[p] * b[p];
}

double guard_shift(const double* d, const double* a, int m) {
  double s = 0.0;
  for (int k = 0; k < m; ++k) s = std::max(s, d[k] - a[k]);
  return s;
}

std::vector<int64_t> guard_missed(const double* d, const double* held, int64_t dim, double bound, int max) {
  std::vector<int64_t> out;
  if (max <= 0) return out;
  for (const int64_t p : ascending(d, dim)) {
    if (!(d[p] < bound) || static_cast<int>(out.size()) >= max) break;
    if (held[p] < kGuardHeld) out.push_back(p);
  }
  return out;
}

double guard_retry_bound(const double* lead, const double* w, int n, double top) {
  double below = 0.0;
  for (int r = 0; r < n; ++r) below = std::max(below, lead[r] - w[r]);
  return top + std::max(kGuardBelow, kGuardBeyond * below);
}

int64_t guard_probe(const double* d, const double* reach, int64_t dim) {
  int64_t best = -1;
  for (int64_t p = 0; p < dim; ++p)
    if (reach[p] < kGuardReached && (best < 0 || d[p] < d[best])) best = p;
  return best;
}

std::vector<int64_t> guard_add(const double* d, const double* held, const double* reach, int64_t dim, double bound,
                               int room) {
  std::vector<int64_t> add = guard_missed(d, held, dim, bound, room);
  std::vector<double> seen(reach, reach + std::max<int64_t>(dim, 0));
  for (const int64_t p : add) seen[p] = 1.0;
  while (static_cast<int>(add.size()) < room) {
    const int64_t p = guard_probe(d, seen.data(), dim);
    if (p < 0) break;
    seen[p] = 1.0;
    add.push_back(p);
  }
  return add;
}

int guard_model_probe(double* A, int M, int64_t dim, int nx, double wn, int room, const GuardModel& model) {
  nx = std::min(nx, M);
  if (nx <= 0 || room <= 0) return 0;
  std::vector<double> U(static_cast<size_t>(M) * M), w(M);
  // The whole model where the roots wanted are a good part of it (the Davidson one wants room);
  // a probe needs its energy to about its residual squared.
  if (model.whole || 4 * nx > M || !diagm_low(A, U.data(), w.data(), M, nx, 1e-6)) diagm(A, U.data(), w.data(), M);
  std::vector<double> x(dim), y(dim);
  int added = 0;
  for (int e = 0; e < nx && added < room; ++e) {
    std::fill(x.begin(), x.end(), 0.0);
    std::fill(y.begin(), y.end(), 0.0);
    model.expand(U.data() + int64_t{e} * M, x.data(), y.data());
    double rr = 0.0;
    for (int64_t t = 0; t < dim; ++t) rr += (y[t] - w[e] * x[t]) * (y[t] - w[e] * x[t]);
    if (!(w[e] - std::sqrt(rr) < wn)) continue;
    model.project(x.data(), added);
    double s = 0.0;
    for (const double c : x) s += c * c;
    const bool proven = model.proves_lower && w[e] + std::sqrt(rr) < wn;
    if (!(s > (proven ? kGuardProven : 1.0 - kGuardHeld))) continue;
    s = 1.0 / std::sqrt(s);
    for (double& c : x) c *= s;
    model.append(x.data(), added, w[e], std::sqrt(rr));
    ++added;
  }
  return added;
}

}  // namespace qv
