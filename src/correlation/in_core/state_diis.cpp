// The pass of one state's direct iteration: every driver calls the same
// steps in the same order, so its printed numbers are those of the loops it
// replaces.
#include "correlation/in_core/state_diis.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// The runs that converge within kRestartFrom passes keep their iteration.
constexpr int kRestartFrom = 64, kRestartEvery = 16;
// Two distinct states whose singles (the first blocks, by the plain dot
// product) meet at a cosine above this in magnitude share one direction
// of their start roots' plane: vinylidene's from CIS roots 4 and 6, 0.990,
// where those of the lowest-roots molecules reach 0.45.
constexpr double kParallel = 0.9;
// A state whose singles hold less than this fraction of its norm is mostly
// doubles (vinylidene's 0.38635 from CIS root 8, 0.39).
constexpr double kMostlyDoubles = 0.5;

}  // namespace

void state_guess(double* H, double* V, double* e, int n, int shown, bool vectors) {
  jacdiag(H, V, e, n, 0);
  std::printf(" E1:\n");
  prmat(e, 1, shown, 0);
  if (vectors) {
    std::printf(" T1:\n");
    prmat(V, n, shown, 0);
  }
  std::fflush(stdout);
}

std::vector<std::array<int, 2>> parallel_pairs(const std::vector<const double*>& x, int64_t n1) {
  std::vector<std::array<int, 2>> pairs;
  const int m = static_cast<int>(x.size());
  for (int a = 0; a < m; ++a)
    for (int b = a + 1; b < m; ++b) {
      const double ab = dot(x[a], x[b], n1), aa = dot(x[a], x[a], n1), bb = dot(x[b], x[b], n1);
      if (std::abs(ab) > kParallel * std::sqrt(aa * bb)) pairs.push_back({a, b});
    }
  return pairs;
}

double state_diis(const StateDiis& s, DiisRing& ring, double* x, double* g) {
  double E = 0.0, rho = 0.0;
  if (s.open != nullptr) *s.open = 0.0;
  for (int pass = 0; pass < s.passes; ++pass) {
    const double* c = s.sigma(x, g);
    E = ic_finite(s.driver, s.product(c, g) / s.product(c, c));
    add(g, c, s.L, -E);
    rho = std::sqrt(s.product(g, g));
    if (s.quiet) {
    } else if (s.line != nullptr) {
      std::printf(s.line, E, rho);
    } else {
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", pass, E, rho);
    }
    if (!s.quiet) std::fflush(stdout);
    if (rho <= s.converged) return E;
    // A ring of old vectors can hold the iteration back far above rounding
    // (the satellites of the ionised states, mostly 2h1p, stall at 5e-6),
    // and a short one a state beside another (a triplet carbene's seventh,
    // 1e-5 at 128 passes with five pairs, 25 passes with sixteen): past
    // kRestartFrom passes it starts again from x every kRestartEvery, as wide
    // as its store allows.
    if (pass >= kRestartFrom && pass % kRestartEvery == 0) {
      ring.n = ring.slot = 0;
      ring.K = std::max(ring.K, ring.most);
    }
    ic_diis_step(ring, x, g, s.quiet ? nullptr : s.label, s.overlap && !s.quiet,
                 [&](const double* p, const double* q) { return s.product(p, q); });
    s.correct(x, g);
  }
  if (s.open != nullptr) {
    *s.open = rho;
    return E;
  }
  if (s.quiet) return std::nan("");
  ic_not_converged(s.driver);
}

bool start_off(double* x, int64_t n1, const std::vector<FoundState>& off) {
  const double before = std::sqrt(dot(x, x, n1));
  for (int twice = 0; twice < 2; ++twice)
    for (const FoundState& f : off) {
      const double ff = dot(f.x.data(), f.x.data(), n1);
      if (ff > 0.0) add(x, f.x.data(), n1, -dot(f.x.data(), x, n1) / ff);
    }
  const double norm = std::sqrt(dot(x, x, n1));
  if (!(norm > 1e-2 * before)) return false;
  scale(x, n1, 1.0 / norm);
  return true;
}

double state_from(const StateDiis& s, DiisRing ring, double* x, double* g, const double* v, int64_t n1,
                  const std::vector<FoundState>* off) {
  clear(x, s.L, 0.0);
  copy(x, v, n1);
  if (off != nullptr && !start_off(x, n1, *off)) return std::nan("");
  return state_diis(s, ring, x, g);
}

bool lower_states(const char* driver, const double* e, int n, int asked, double tol, const char* what,
                  const std::function<double(const double*, const double*)>& product,
                  const std::function<double(int, const std::vector<FoundState>*)>& follow, const double* X,
                  const std::function<FoundState(double)>& now, std::vector<FoundState>& found,
                  const std::function<double(int, const std::vector<FoundState>&)>& follow_held,
                  const std::function<std::vector<FoundState>(const std::vector<FoundState>&, int*)>& joint,
                  double e0) {
  // The start count's roots, then whole levels past them: the message names
  // the first window when the states kept come from its roots alone.
  const int first = guard_widen(e, n, guard_start_count(asked, n));
  const int wide = guard_check_count(e, n, asked, n);
  auto seen = [&](const double* x, const std::vector<FoundState>& states) { return seen_state(product, x, states); };
  // Two start roots may lead to one state: the later leaves its place.
  // `from` holds each state's start root.
  std::vector<FoundState> distinct;
  std::vector<int> from;
  bool twice = false;
  for (size_t i = 0; i < found.size(); ++i) {
    if (!seen(found[i].x.data(), distinct)) {
      distinct.push_back(found[i]);
      from.push_back(static_cast<int>(i));
      continue;
    }
    twice = true;
    const double E = follow(static_cast<int>(i), &distinct);
    if (std::isfinite(E) && !seen(X, distinct)) {
      distinct.push_back(now(E));
      from.push_back(static_cast<int>(i));
    }
  }
  found.swap(distinct);
  double top = -1e300;
  for (const FoundState& f : found) top = std::max(top, f.E);
  bool lower = false;
  double beyond = INFINITY;  // the lowest state a root past the first window added
  // The start roots' e below which they are followed past the guard's count.
  double reach = -INFINITY;
  if (std::isfinite(e0)) {
    double below = 0.0;
    for (size_t k = 0; k < found.size(); ++k) below = std::max(below, e[from[k]] - (found[k].E - e0));
    reach = top - e0 + kGuardBeyond * below;
  }
  // The next start roots; past the guard's count as long as places are free.
  int reached = wide;  // the start roots looked at, those below `reach` counted
  for (int j = asked; j < n && (j < wide || static_cast<int>(found.size()) < asked || e[j] < reach); ++j) {
    if (j >= wide && static_cast<int>(found.size()) >= asked) reached = j + 1;
    double E = follow(j, nullptr);
    if (std::isfinite(E) && seen(X, found)) E = follow(j, &found);
    const bool free = static_cast<int>(found.size()) < asked;
    // A place filled past a state left unconverged may not hold the lowest.
    if (free && !std::isfinite(E)) {
      std::printf(" %s: the state of start root %d, needed for the %d asked, is not converged\n", driver, j + 1,
                  asked);
      ic_not_converged(driver);
    }
    if (!std::isfinite(E) || (!free && E >= top - tol) || seen(X, found)) continue;
    found.push_back(now(E));
    from.push_back(j);
    lower = lower || E < top - tol;
    if (j >= first && !free) beyond = std::min(beyond, E);
  }
  // A start root whose state is mostly doubles leaves most of its singles
  // to another state of nearly the same singles, which the root's start,
  // drawn to the first, does not reach (vinylidene's U_CCSDSD: CIS root 8
  // leads to 0.38635, singles 0.39, and no root to the 0.40797 of the same
  // mix of 5a->8a and 7a->9a): the root is followed once more with the
  // states found held in the space, deflated.
  bool shared = false;
  if (follow_held) {
    const size_t before = found.size();
    for (size_t k = 0; k < before; ++k) {
      if (!(found[k].t1 < kMostlyDoubles * std::hypot(found[k].t1, found[k].t2))) continue;
      const double E = follow_held(from[k], found);
      const bool free = static_cast<int>(found.size()) < asked;
      if (!std::isfinite(E) || (!free && E >= top - tol) || seen(X, found)) continue;
      found.push_back(now(E));
      from.push_back(from[k]);
      shared = true;
      lower = lower || E < top - tol;
    }
  }
  // The states of one subspace over those found and the driver's doubles
  // starts (C2's U_CCSDSD pair of mostly doubles at -0.07962, which no CIS
  // root of the margin leads to).
  bool doubled = false;
  int starts = 0;
  if (joint)
    for (FoundState& f : joint(found, &starts)) {
      const bool free = static_cast<int>(found.size()) < asked;
      if ((!free && f.E >= top - tol) || seen(f.x.data(), found)) continue;
      doubled = doubled || f.E < top - tol;
      found.push_back(std::move(f));
      from.push_back(-1);
    }
  if (static_cast<int>(found.size()) < asked) {
    std::printf(" %s: %d distinct states of the %d asked from %d start roots\n", driver, static_cast<int>(found.size()),
                asked, n);
    ic_not_converged(driver);
  }
  bool ascending = true;
  for (int k = 1; k < asked; ++k) ascending = ascending && found[k].E >= found[k - 1].E - tol;
  if (!lower && !twice && !shared && !doubled && ascending) return false;
  std::stable_sort(found.begin(), found.end(), [](const FoundState& a, const FoundState& b) { return a.E < b.E; });
  found.resize(asked);
  if (shared)
    std::printf(
        " A start root of a state of mostly doubles leads to another state of its singles: the lowest %d "
        "in energy order\n",
        asked);
  else if (twice)
    std::printf(" Two of the first %d %s lead to one state: the lowest %d distinct in energy order\n", asked, what,
                asked);
  else if (doubled)
    std::printf(
        " The states found and the lowest %d doubles hold states below those of the first %d %s: the lowest "
        "%d in energy order\n",
        starts, asked, what, asked);
  else if (lower)
    std::printf(" %s %d to %d lead to states below those of the first %d: the lowest %d in energy order\n", what,
                asked + 1, beyond <= found.back().E ? reached : first, asked, asked);
  else
    std::printf(" The %d states in energy order\n", asked);
  return true;
}

KthState kth_state(const double* e, int64_t n, int k, double E, double* X, int64_t L, double tol,
                   const std::function<double(const double*, const double*)>& product,
                   const std::function<double(int)>& follow,
                   const std::function<double(int, const std::vector<FoundState>&)>& follow_off) {
  struct Followed {
    double E;
    int root;
    std::vector<double> x;
    std::vector<FoundState> off;  // the states its start vector was made orthogonal to
  };
  std::vector<Followed> found{Followed{E, k - 1, std::vector<double>(X, X + L), {}}};
  auto seen = [&] { return seen_state(product, X, found); };
  const int wide = guard_check_count(e, static_cast<int>(n), k, static_cast<int>(n));
  for (int j = 0; j < wide; ++j) {
    if (j == k - 1) continue;
    const double Ej = follow(j);
    if (!std::isfinite(Ej)) continue;
    if (!seen()) {
      found.push_back(Followed{Ej, j, std::vector<double>(X, X + L), {}});
      continue;
    }
    // Two start roots that lead to one state hide another (mixed start
    // roots): it is followed from the part the states found leave.
    if (!follow_off) continue;
    std::vector<FoundState> off;
    for (const Followed& f : found) off.push_back(FoundState{f.E, 0.0, 0.0, f.x});
    const double Eo = follow_off(j, off);
    if (std::isfinite(Eo) && !seen()) found.push_back(Followed{Eo, j, std::vector<double>(X, X + L), off});
  }
  // Two start roots may lead to two distinct states of nearly one
  // direction in singles and hide a third in the other direction of their
  // plane (vinylidene's CIS roots 4 and 6 lead to 0.38635 and 0.40797, both
  // mixes of 5a->8a and 7a->9a of one sign; the other sign's state, its
  // sixth singlet at 0.50950, no root leads to): each root of such a pair,
  // the asked one too, is followed once more from the part the states
  // found leave.
  if (follow_off) {
    std::vector<const double*> x;
    for (const Followed& f : found) x.push_back(f.x.data());
    std::vector<int> roots;
    for (const std::array<int, 2>& p : parallel_pairs(x, n))
      for (const int a : p)
        if (std::find(roots.begin(), roots.end(), found[a].root) == roots.end()) roots.push_back(found[a].root);
    for (const int j : roots) {
      std::vector<FoundState> off;
      for (const Followed& f : found) off.push_back(FoundState{f.E, 0.0, 0.0, f.x});
      const double Eo = follow_off(j, off);
      if (std::isfinite(Eo) && !seen()) found.push_back(Followed{Eo, j, std::vector<double>(X, X + L), off});
    }
  }
  const std::vector<double> kept = found[0].x;
  std::stable_sort(found.begin(), found.end(), [](const Followed& a, const Followed& b) { return a.E < b.E; });
  std::vector<FoundState> states;
  for (const Followed& f : found) states.push_back(FoundState{f.E, 0.0, 0.0, f.x});
  if (static_cast<int>(found.size()) >= k && std::abs(found[k - 1].E - E) > tol) {
    copy(X, found[k - 1].x.data(), L);
    return KthState{found[k - 1].root, wide, found[k - 1].off, states};
  }
  copy(X, kept.data(), L);
  return KthState{k - 1, wide, {}, states};
}

}  // namespace qv
