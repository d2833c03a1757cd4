// Dense helpers of the in-memory methods: packed symmetric products, traces
// and densities, the one-process check, the reference's start root and the
// Ritz vectors of the CI drivers in place. Packed: (p, q), p >= q, at
// p(p+1)/2 + q; vector sets: vector k at V + k n.
#include "correlation/in_memory/dense_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"  // dotseq
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/process.hpp"

namespace qv {

// Each stored element below the diagonal serves twice: as P_pq it adds to the row sum s, as P_qp
// to y[q]. For n = 2 and P = {a, b, c} this gives y0 = a x0 + b x1 and y1 = b x0 + c x1. y must
// not overlap x, since it is zeroed before x is read.
void im_symv(double* y, const double* P, const double* x, int n) {
  for (int p = 0; p < n; ++p) y[p] = 0.0;
  for (int p = 0; p < n; ++p) {
    // The cast comes before the product because p(p + 1) overflows a 32-bit int from p = 46341 on.
    const double* row = P + static_cast<int64_t>(p) * (p + 1) / 2;
    double s = 0.0;
    for (int q = 0; q < p; ++q) {
      s += row[q] * x[q];
      y[q] += row[q] * x[p];
    }
    y[p] += s + row[p] * x[p];
  }
}

// The triangle holds each off-diagonal pair once, so that part counts twice and the diagonal once:
// A = {1, 2, 3} with B = {1, 1, 1} gives 2 * 2 + (1 + 3) = 8.
double im_trace(const double* A, const double* B, int n) {
  double off = 0.0, diag = 0.0;
  for (int p = 0; p < n; ++p) {
    const int64_t r = static_cast<int64_t>(p) * (p + 1) / 2;
    for (int q = 0; q < p; ++q) off += A[r + q] * B[r + q];
    diag += A[r + p] * B[r + p];
  }
  return 2.0 * off + diag;
}

void im_density(double* D, const double* C, int n, int m) {
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      double s = 0.0;
      for (int k = 0; k < m; ++k) s += C[static_cast<int64_t>(k) * n + p] * C[static_cast<int64_t>(k) * n + q];
      D[packed_index(p, q)] = s;
    }
}

// One packed product per column q puts P u_q in scratch (n values), and its dots with the columns
// p >= q fill column q of the lower triangle. G and scratch must not overlap the inputs, which are
// read until the last column.
void im_congruence(double* G, const double* P, const double* U, double* scratch, int n, int m) {
  for (int q = 0; q < m; ++q) {
    const double* u = U + static_cast<int64_t>(q) * n;
    im_symv(scratch, P, u, n);
    for (int p = q; p < m; ++p) {
      const double* v = U + static_cast<int64_t>(p) * n;
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += v[k] * scratch[k];
      G[packed_index(p, q)] = s;
    }
  }
}

void im_one_process(const char* path) {
  if (Nproc > 1) stop_together(" %s runs on one process, not on %d\n", path, Nproc);
}

void im_add_reference_root(const double* V, int64_t n1, std::vector<int>& roots) {
  int64_t top = 0;
  // V[r * n1] is the first coefficient of root r. The comparison is strict, so of equal weights
  // the lower root is kept.
  for (int64_t r = 1; r < n1; ++r)
    if (std::fabs(V[r * n1]) > std::fabs(V[top * n1])) top = r;
  if (std::find(roots.begin(), roots.end(), static_cast<int>(top)) == roots.end()) {
    roots.push_back(static_cast<int>(top));
    std::sort(roots.begin(), roots.end());
  }
}

QV_LANE_CLONES void im_rotate(double* V, const double* U, int m, int64_t stride, int64_t n, double* rows) {
  int64_t p = 0;
  for (; p + 4 <= n; p += 4) {
    // These four elements of all m vectors are copied out before any is stored. Without the copy,
    // vector 1 would be summed from a vector 0 that is already rotated.
    for (int i = 0; i < m; ++i)
      for (int l = 0; l < 4; ++l) rows[4 * i + l] = V[i * stride + p + l];
    int c = 0;
    for (; c + 4 <= m; c += 4) {
      v4 s0 = {0.0, 0.0, 0.0, 0.0}, s1 = s0, s2 = s0, s3 = s0;
      const double *u0 = U + int64_t{c} * m, *u1 = u0 + m, *u2 = u1 + m, *u3 = u2 + m;
      for (int i = 0; i < m; ++i) {
        v4 r;
        load(r, rows + 4 * i);
        s0 = s0 + u0[i] * r;
        s1 = s1 + u1[i] * r;
        s2 = s2 + u2[i] * r;
        s3 = s3 + u3[i] * r;
      }
      store(V + c * stride + p, s0);
      store(V + (c + 1) * stride + p, s1);
      store(V + (c + 2) * stride + p, s2);
      store(V + (c + 3) * stride + p, s3);
    }
    for (; c < m; ++c) {
      v4 s = {0.0, 0.0, 0.0, 0.0};
      const double* u = U + int64_t{c} * m;
      for (int i = 0; i < m; ++i) {
        v4 r;
        load(r, rows + 4 * i);
        s = s + u[i] * r;
      }
      store(V + c * stride + p, s);
    }
  }
  // The last n mod 4 elements go one at a time, with the same copy first. For n = 10 the blocks
  // start at 0 and 4, and elements 8 and 9 come here.
  for (; p < n; ++p) {
    for (int i = 0; i < m; ++i) rows[i] = V[i * stride + p];
    for (int c = 0; c < m; ++c) {
      double s = 0.0;
      for (int i = 0; i < m; ++i) s += U[int64_t{c} * m + i] * rows[i];
      V[c * stride + p] = s;
    }
  }
}

void im_dots(double* out, const double* V, int64_t stride, int m, const double* y, int64_t n) {
  int c = 0;
  for (; c + 4 <= m; c += 4) {
    const double *v0 = V + c * stride, *v1 = v0 + stride, *v2 = v1 + stride, *v3 = v2 + stride;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int64_t k = 0; k < n; ++k) {
      s0 += v0[k] * y[k];
      s1 += v1[k] * y[k];
      s2 += v2[k] * y[k];
      s3 += v3[k] * y[k];
    }
    out[c] = s0;
    out[c + 1] = s1;
    out[c + 2] = s2;
    out[c + 3] = s3;
  }
  for (; c < m; ++c) {
    const double* v = V + c * stride;
    double s = 0.0;
    for (int64_t k = 0; k < n; ++k) s += v[k] * y[k];
    out[c] = s;
  }
}

std::vector<int> im_corrected(const double* E, const double* g, int carried, int pairs, int asked, double tol,
                              int room) {
  const int follow = guard_follow(E, g, carried, asked);
  std::vector<int> fix(follow);
  for (int k = 0; k < follow; ++k) fix[k] = k;
  int watched = 0;
  // The limit passed is all pairs, not room, because pairs below carried are filtered out here and
  // must not use up the places. With carried = 5, room = 2 and a watch list of 3, 7, 6, 9, the
  // pairs 7 and 6 are added. The result therefore need not be ascending.
  for (const int k : guard_watch(E, g, pairs, asked, tol, pairs))
    if (k >= carried && watched < room) {
      fix.push_back(k);
      ++watched;
    }
  return fix;
}

namespace {

// The retry bound of the asked roots w of C (vector k at C + k stride, X
// elements), each led by its largest coefficient's determinant (diagonal dg).
double retry_bound(const double* C, int64_t stride, int64_t X, const double* w, int asked,
                   const std::vector<double>& dg) {
  // Needs asked >= 1 and X >= 1, as w[asked - 1] and c[0] are read without a test. dg and w must
  // count from the same zero of energy, since the bound combines them.
  std::vector<double> lead(asked);
  for (int k = 0; k < asked; ++k) {
    const double* c = C + k * stride;
    int64_t at = 0;
    for (int64_t p = 1; p < X; ++p)
      if (std::fabs(c[p]) > std::fabs(c[at])) at = p;
    lead[k] = dg[at];
  }
  return guard_retry_bound(lead.data(), w, asked, w[asked - 1]);
}

// The determinants a check takes (guard_add, at most room) and the retry bound they lie below.
std::vector<int64_t> check_takes(const double* C, const double* S, int nvec, int held_roots, int64_t stride, int64_t X,
                                 const double* w, int asked, const std::vector<double>& dg, bool probe,
                                 const std::vector<char>& tested, int room, double* bound) {
  // Without a probe, reach starts at one everywhere, so no part of the space counts as unreached.
  // S is then never read and may be null.
  std::vector<double> held(X, 0.0), reach(X, probe ? 0.0 : 1.0);
  for (int k = 0; k < nvec; ++k) {
    // held takes the first held_roots vectors only, while reach takes all nvec vectors and their
    // products.
    if (k < held_roots) guard_hold(C + k * stride, X, held.data());
    if (!probe) continue;
    guard_hold(C + k * stride, X, reach.data());
    guard_hold(S + k * stride, X, reach.data());
  }
  // Full weight in both arrays keeps a determinant already tried from being proposed again,
  // however little of it the vectors hold now.
  for (int64_t p = 0; p < X; ++p)
    if (tested[p] != 0) held[p] = reach[p] = 1.0;
  *bound = retry_bound(C, stride, X, w, asked, dg);
  return guard_add(dg.data(), held.data(), reach.data(), X, *bound, room);
}

}  // namespace

void im_name_open(const char* prefix, int K, int L, const double* g, int asked, double tol) {
  int left = 0;
  double worst = 0.0;
  for (int k = 0; k < asked; ++k)
    if (!(g[k] < tol)) {
      if (left++ == 0) std::printf(" %s(%d), level %d: roots not converged:", prefix, K, L);
      std::printf(" %d", k);
      if (g[k] > worst) worst = g[k];
    }
  if (left > 0)
    std::printf(" (largest residual %.1le)\n", worst);
  else
    std::printf(" %s(%d), level %d: the roots asked converged, a pair reaching below them did not\n", prefix, K, L);
}

void im_stop_at_check_cap(const char* prefix, int K, int L, const double* C, int held, int64_t stride, int64_t X,
                          const double* w, int asked, const std::vector<double>& dg, const std::vector<char>& tested) {
  double bound = 0.0;
  // The room is the whole space, cut to what an int holds, so that the count of untried
  // determinants is not limited by a batch size.
  const int every = X < INT32_MAX ? static_cast<int>(X) : INT32_MAX;
  const size_t left = check_takes(C, nullptr, held, held, stride, X, w, asked, dg, false, tested, every, &bound).size();
  if (left > 0)
    stopf(
        " %s(%d), level %d: the lowest-roots check ended at its cap of %d checks with %zu determinants below the"
        " bound %.8lf untried, so a root asked for may be missed: no energy is given as a result\n",
        prefix, K, L, kImGuardCheckLimit, left, bound);
}

int64_t im_probe_next(ImProbe& p, const double* C, const double* S, int nvec, int64_t stride, int64_t X,
                      const double* w, std::vector<char>& tested) {
  // resize fills new elements only: the first call of a level starts from zero, and later calls
  // keep the weights gathered before.
  p.reach.resize(X, 0.0);
  for (int k = 0; k < nvec; ++k) {
    guard_hold(C + k * stride, X, p.reach.data());
    guard_hold(S + k * stride, X, p.reach.data());
  }
  for (int64_t q = 0; q < X; ++q)
    if (tested[q] != 0) p.reach[q] = 1.0;
  ++p.probes;
  p.det = guard_probe(p.dg.data(), p.reach.data(), X);
  // A determinant at or above the bound ends the probing for now. It is not marked as tried, so a
  // later call may still take it if the bound has risen.
  if (p.det >= 0 && !(p.dg[p.det] < retry_bound(C, stride, X, w, 1, p.dg))) p.det = -1;
  if (p.det >= 0) tested[p.det] = 1;
  p.fixes = p.det >= 0 ? kImProbeCorrections : 0;
  return p.det;
}

int im_probe_lead(const ImProbe& p, const double* C, int64_t stride, int from, int to) {
  for (int k = from; k < to && p.det >= 0; ++k)
    if (!(std::fabs(C[k * stride + p.det]) < kImProbeShare)) return k;
  return -1;
}

// The first correction skips the interval test, as p.last does not yet hold a value of this pair.
// Afterwards, with the root at -0.50 and the pair fallen from 0.20 to -0.10, the limit is -0.50 +
// 0.30 = -0.20: a residual of 0.05 gives a lower end of -0.15 and stops, 0.15 gives -0.25 and goes
// on. A refusal sets fixes to zero, so corrections resume only with the next probe.
bool im_probe_push(ImProbe& p, int lead, const double* E, const double* g) {
  const bool push =
      lead >= 0 && p.fixes > 0 && !(p.fixes < kImProbeCorrections && E[lead] - g[lead] > E[0] + (p.last - E[lead]));
  p.fixes = push ? p.fixes - 1 : 0;
  if (lead >= 0) p.last = E[lead];
  return push;
}

int im_model_probe(double* C, const double* S, int nvec, int reached, int64_t stride, int64_t X,
                   const std::vector<double>& dg, double wn, int nx, int room,
                   const std::function<void(const double*, double*)>& product, const std::vector<char>& tested,
                   std::vector<char>& modelled) {
  if (room <= 0) return 0;
  std::vector<double> reach(X, 0.0);
  for (int k = 0; k < reached; ++k) {
    guard_hold(C + k * stride, X, reach.data());
    guard_hold(S + k * stride, X, reach.data());
  }
  std::vector<int64_t> open;
  for (int64_t p = 0; p < X; ++p)
    if (reach[p] < kGuardReached && tested[p] == 0 && modelled[p] == 0) open.push_back(p);
  if (open.empty()) return 0;
  // Equal diagonals are ordered by index, which makes the choice of determinants definite:
  // nth_element and sort promise no order among equals.
  const auto lower = [&dg](int64_t a, int64_t c) { return dg[a] < dg[c] || (dg[a] == dg[c] && a < c); };
  if (static_cast<int>(open.size()) > kImModel) {
    std::nth_element(open.begin(), open.begin() + kImModel, open.end(), lower);
    open.resize(kImModel);
  }
  std::sort(open.begin(), open.end(), lower);
  const int M = static_cast<int>(open.size());
  std::vector<double> A(packed_size(M)), x(X, 0.0), y(X);
  // Column j of the model is H applied to the unit vector of open[j], read at the open rows i >=
  // j. The element is set back to zero after the product so that x is a unit vector again for the
  // next column.
  for (int j = 0; j < M; ++j) {
    x[open[j]] = 1.0;
    product(x.data(), y.data());
    x[open[j]] = 0.0;
    for (int i = j; i < M; ++i) A[packed_index(i, j)] = y[open[i]];
  }
  GuardModel model;
  model.expand = [&](const double* u, double* xm, double* ym) {
    for (int j = 0; j < M; ++j) xm[open[j]] = u[j];
    product(xm, ym);
  };
  // The sweep covers the nvec vectors and those appended so far. A second pass removes the overlap
  // that rounding leaves when the first cancels most of the vector.
  model.project = [&](double* xm, int added) {
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < nvec + added; ++i) {
        const double* c = C + i * stride;
        const double a = -dotseq(c, xm, X);
        for (int64_t q = 0; q < X; ++q) xm[q] += a * c[q];
      }
  };
  // The new vector goes straight after those already there, so C needs storage for nvec + room
  // vectors.
  model.append = [&](const double* xm, int added, double theta, double r) {
    std::copy(xm, xm + X, C + (nvec + added) * stride);
    std::printf(" guard: part not reached, model root %12.8lf (|r| %7.1le) of %d determinants added\n", theta, r, M);
  };
  model.whole = true;
  const int added = guard_model_probe(A.data(), M, X, nx, wn, room, model);
  // Marked only when a vector was added; a model that gave none may be built again at a later
  // check.
  if (added > 0)
    for (const int64_t p : open) modelled[p] = 1;
  return added;
}

int im_add_missed(double* C, const double* S, int nvec, int held_roots, int room_end, int64_t stride, int64_t X,
                  const double* w, int asked, const std::vector<double>& dg, bool probe, std::vector<char>& tested) {
  const int room = room_end - nvec;
  if (room <= 0) return 0;
  double bound = 0.0;
  const std::vector<int64_t> add =
      check_takes(C, S, nvec, held_roots, stride, X, w, asked, dg, probe, tested, room, &bound);
  int n = 0;
  for (const int64_t p : add) {
    // Marked before the norm is known, so a determinant dropped below as dependent is not tried
    // again either.
    tested[p] = 1;
    double* x = C + (nvec + n) * stride;
    std::fill(x, x + X, 0.0);
    x[p] = 1.0;
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < nvec + n; ++i) {
        const double* y = C + i * stride;
        const double a = -dotseq(y, x, X);
        for (int64_t q = 0; q < X; ++q) x[q] += a * y[q];
      }
    const double nrm = std::sqrt(dotseq(x, x, X));
    // Such a vector lies almost wholly in the span of the others, and scaling it up would mostly
    // amplify rounding error. n stays as it is, so the next determinant overwrites this slot.
    if (nrm < 1e-4) continue;
    const double scale = 1.0 / nrm;
    for (int64_t q = 0; q < X; ++q) x[q] *= scale;
    std::printf(" guard: determinant %lld (diagonal %12.8lf, bound %12.8lf) added\n", static_cast<long long>(p), dg[p],
                bound);
    ++n;
  }
  return n;
}

}  // namespace qv
