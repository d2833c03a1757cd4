// The doubles start configurations of the lowest-roots checks of the
// in-core state words (see the header).
// Test: tests/decks/correlation/bench_lowest_roots.py (the closed shell's
// CISDSD of C2, the CCSDSD states of C2, triplet methylene, vinylidene and
// the water cation, the spin-orbital CISDSD of triplet methylene and its
// cut after triples, against full diagonalisations; the closed shell's
// CCSDSD singlets of HNO and vinylidene),
// tests/decks/correlation/r_bench_hno_planar_ccsdsd (against the peer);
// tests/correlation/in_core/iteration_passes_test.cpp (the pair energies
// against the doubles terms on unit doubles).
#include "correlation/in_core/doubles_starts.hpp"

#include <algorithm>
#include <cmath>

#include "correlation/in_core/state_subspace.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Hartree: a root of the joint space this far above the asked-th state
// found is not followed (its energy at the loose residual errs far less).
constexpr double kJointAbove = 1e-2;
// The weight off the span of the states held at which a Ritz vector that
// overlaps one of them is still followed (split): of two states closer than
// the loose residual resolves, one of their two Ritz vectors holds at least
// 1/2 off the one found, and the overlap test (seen) takes a quarter.
constexpr double kJointApart = 0.25;

}  // namespace

std::vector<int64_t> doubles_starts(const double* d, int64_t n, double bound, int levels,
                                    const std::function<double(int64_t)>& held, const double* rank) {
  std::vector<int64_t> order;
  for (int64_t p = 0; p < n; ++p)
    if (d[p] < bound) order.push_back(p);
  std::stable_sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return d[a] < d[b]; });
  // The degenerate levels of d, in ascending d or by their lowest rank.
  std::vector<std::vector<int64_t>> level;
  std::vector<double> key;
  double at = INFINITY;  // the diagonal of the current level
  for (const int64_t p : order) {
    if (!(std::abs(d[p] - at) < kGuardDegenerate)) {
      at = d[p];
      level.emplace_back();
      key.push_back(INFINITY);
    }
    level.back().push_back(p);
    key.back() = std::min(key.back(), rank != nullptr ? rank[p] : d[p]);
  }
  std::vector<size_t> by(level.size());
  for (size_t k = 0; k < by.size(); ++k) by[k] = k;
  std::stable_sort(by.begin(), by.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
  std::vector<int64_t> take;
  int taken = 0;
  for (const size_t k : by) {
    if (taken == levels) break;
    bool counted = false;  // the level holds a start
    for (const int64_t p : level[k]) {
      if (held(p) >= kGuardHeld) continue;
      if (!counted) ++taken;
      counted = true;
      take.push_back(p);
    }
  }
  return take;
}

std::vector<double> pair_diagonal(const std::vector<DoublesBlock>& blocks, const double* D, int64_t L) {
  std::vector<double> d(D, D + L);
  for (const DoublesBlock& b : blocks)
    if (b.same)
      for (int64_t j = 0; j < b.no; ++j)
        for (int64_t i = 0; i < b.no; ++i)
          for (int64_t c = 0; c < b.nv; ++c)
            for (int64_t a = 0; a < b.nv; ++a)
              if (a == c || i == j) d[b.at + a + b.nv * (c + b.nv * (i + b.no * j))] = INFINITY;
  return d;
}

void pair_energies(const PairIntegrals& p, double* d) {
  auto ring = [](const double* R, int64_t nv, int64_t no, int64_t a, int64_t i) {
    return R[a + nv * (i + no * (a + nv * i))];
  };
  for (int64_t j = 0; j < p.no2; ++j)
    for (int64_t i = 0; i < p.no1; ++i)
      for (int64_t b = 0; b < p.nv2; ++b)
        for (int64_t a = 0; a < p.nv1; ++a)
          d[a + p.nv1 * (b + p.nv2 * (i + p.no1 * j))] =
              p.Fvv1[a * (p.nv1 + 1)] + p.Fvv2[b * (p.nv2 + 1)] - p.Foo1[i * (p.no1 + 1)] -
              p.Foo2[j * (p.no2 + 1)] + p.Rvvvv[a + p.nv1 * (b + p.nv2 * (a + p.nv1 * b))] +
              p.Roooo[i + p.no1 * (j + p.no2 * (i + p.no1 * j))] - ring(p.Rai, p.nv1, p.no1, a, i) -
              ring(p.Rbj, p.nv2, p.no2, b, j) - ring(p.Raj, p.nv1, p.no2, a, j) - ring(p.Rbi, p.nv2, p.no1, b, i);
}

std::vector<std::vector<double>> unit_doubles(const std::vector<DoublesBlock>& blocks, const double* D,
                                              const double* rank, int64_t L,
                                              int64_t n1, const std::vector<FoundState>& found, int levels,
                                              const std::function<double(const double*, const double*)>& product) {
  // The diagonal of the distinct pairs, infinite elsewhere.
  std::vector<double> d(L, INFINITY);
  for (const DoublesBlock& b : blocks) {
    if (b.swap) {
      for (int64_t j = 0; j < b.no; ++j)
        for (int64_t i = 0; i < b.no; ++i)
          for (int64_t c = 0; c < b.nv; ++c)
            for (int64_t a = 0; a < b.nv; ++a)
              if (a + b.nv * i <= c + b.nv * j) {
                const int64_t p = b.at + a + b.nv * (c + b.nv * (i + b.no * j));
                d[p] = D[p];
              }
      continue;
    }
    if (!b.same) {
      for (int64_t p = b.at; p < b.at + b.no * b.nv; ++p) d[p] = D[p];
      continue;
    }
    for (int64_t j = 0; j < b.no; ++j)
      for (int64_t i = 0; i < j; ++i)
        for (int64_t c = 0; c < b.nv; ++c)
          for (int64_t a = 0; a < c; ++a) {
            const int64_t p = b.at + a + b.nv * (c + b.nv * (i + b.no * j));
            d[p] = D[p];
          }
  }
  auto unit = [&](int64_t p) {
    std::vector<double> u(L, 0.0);
    u[p] = 1.0;
    for (const DoublesBlock& b : blocks) {
      if (!(b.same || b.swap) || p < b.at || p >= b.at + b.no * b.no * b.nv * b.nv) continue;
      const int64_t q = p - b.at, a = q % b.nv, c = q / b.nv % b.nv, i = q / (b.nv * b.nv) % b.no,
                    j = q / (b.nv * b.nv * b.no);
      auto at = [&](int64_t a_, int64_t c_, int64_t i_, int64_t j_) {
        return b.at + a_ + b.nv * (c_ + b.nv * (i_ + b.no * j_));
      };
      if (b.swap) {
        u[at(c, a, j, i)] = 1.0;
        continue;
      }
      u[at(c, a, i, j)] = u[at(a, c, j, i)] = -1.0;
      u[at(c, a, j, i)] = 1.0;
    }
    scale(u.data(), L, 1.0 / std::sqrt(product(u.data(), u.data())));
    return u;
  };
  std::vector<double> lead, energy;
  for (const FoundState& f : found) {
    const double* x = f.x.data();
    const bool singles = f.t1 >= f.t2;
    int64_t p = singles ? 0 : n1;
    for (int64_t q = p; q < (singles ? n1 : L); ++q)
      if (std::abs(x[q]) > std::abs(x[p])) p = q;
    lead.push_back(D[p]);
    energy.push_back(f.E);
  }
  double top = -INFINITY;
  for (const double e : energy) top = std::max(top, e);
  auto held = [&](int64_t p) {
    const std::vector<double> u = unit(p);
    double sum = 0.0;
    for (const FoundState& f : found) {
      const double o = product(u.data(), f.x.data());
      sum += o * o / product(f.x.data(), f.x.data());
    }
    return sum;
  };
  std::vector<std::vector<double>> starts;
  if (found.empty()) return starts;
  for (const int64_t p :
       doubles_starts(d.data(), L, guard_retry_bound(lead.data(), energy.data(), static_cast<int>(found.size()), top),
                      levels, held, rank))
    starts.push_back(unit(p));
  return starts;
}

std::vector<FoundState> joint_states(const StateDiis& s, const std::vector<FoundState>& found,
                                     const std::vector<std::vector<double>>& doubles, const double* rank,
                                     int roots, int passes, double loose, double* x, double* g,
                                     const std::function<FoundState(double)>& now, bool split) {
  if (found.empty()) return {};
  std::vector<std::vector<double>> starts;
  for (const FoundState& f : found) starts.push_back(f.x);
  starts.insert(starts.end(), doubles.begin(), doubles.end());
  auto seen = [&](const double* v, const std::vector<FoundState>& states) { return seen_state(s.product, v, states); };
  // The asked-th lowest state found: a root of the joint space far above
  // it is not followed.
  std::vector<double> energy;
  for (const FoundState& f : found) energy.push_back(f.E);
  std::sort(energy.begin(), energy.end());
  const double top = energy[std::min(energy.size(), static_cast<size_t>(roots)) - 1];
  std::vector<FoundState> held = found, added;
  // The doubles starts of pair energy below the asked-th state found and
  // kGuardBelow: the joint space solves roots until they hold them.
  std::vector<int> hold;
  for (size_t k = 0; k < doubles.size(); ++k) {
    double e = 0.0, n = 0.0;
    for (int64_t p = 0; p < s.L; ++p)
      if (doubles[k][p] != 0.0) {
        e += rank[p] * doubles[k][p] * doubles[k][p];
        n += doubles[k][p] * doubles[k][p];
      }
    if (e / n < top + kGuardBelow) hold.push_back(static_cast<int>(found.size() + k));
  }
  // The weight of v off the span of the states held (orthonormalised by
  // s.product), over its norm.
  auto apart = [&](const double* v) {
    std::vector<std::vector<double>> basis;
    for (const FoundState& f : held) {
      std::vector<double> b = f.x;
      for (const std::vector<double>& q : basis) add(b.data(), q.data(), s.L, -s.product(q.data(), b.data()));
      const double bb = s.product(b.data(), b.data());
      if (!(bb > 1e-12)) continue;
      scale(b.data(), s.L, 1.0 / std::sqrt(bb));
      basis.push_back(std::move(b));
    }
    const double vv = s.product(v, v);
    double in = 0.0;
    for (const std::vector<double>& q : basis) {
      const double o = s.product(q.data(), v);
      in += o * o;
    }
    return std::max(0.0, 1.0 - in / vv);
  };
  const int margin = std::max(kGuardMargin, roots / 2);
  for (const FoundState& c : lowest_subspace(s, starts, roots + margin, passes, loose, hold, margin)) {
    if (c.E > top + kJointAbove) continue;
    if (seen(c.x.data(), held) && !(split && apart(c.x.data()) >= kJointApart)) continue;
    copy(x, c.x.data(), s.L);
    double weight[2];
    const double E = state_subspace(s, x, g, s.diagonal, weight, &held);
    if (!std::isfinite(E) || seen(x, held)) continue;
    held.push_back(now(E));
    added.push_back(held.back());
  }
  return added;
}

}  // namespace qv
