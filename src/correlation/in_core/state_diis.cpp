// The pass of one state's direct iteration: every driver calls the same
// steps in the same order, so its printed numbers are those of the loops it
// replaces.
#include "correlation/in_core/state_diis.hpp"

#include <algorithm>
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

double state_diis(const StateDiis& s, DiisRing& ring, double* x, double* g) {
  double E = 0.0;
  for (int pass = 0; pass < s.passes; ++pass) {
    const double* c = s.sigma(x, g);
    E = ic_finite(s.driver, s.product(c, g) / s.product(c, c));
    add(g, c, s.L, -E);
    const double rho = std::sqrt(s.product(g, g));
    if (s.quiet) {
    } else if (s.line != nullptr) {
      std::printf(s.line, E, rho);
    } else {
      std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", pass, E, rho);
    }
    if (!s.quiet) std::fflush(stdout);
    if (rho <= s.converged) return E;
    // A ring of old vectors can hold the iteration back far above rounding
    // (the satellites of the ionised states, mostly 2h1p, stall at 5e-6):
    // past kRestartFrom passes it starts again from x every kRestartEvery.
    if (pass >= kRestartFrom && pass % kRestartEvery == 0) ring.n = ring.slot = 0;
    ic_diis_step(ring, x, g, s.quiet ? nullptr : s.label, s.overlap && !s.quiet,
                 [&](const double* p, const double* q) { return s.product(p, q); });
    s.correct(x, g);
  }
  if (s.quiet) return std::nan("");
  ic_not_converged(s.driver);
}

bool lower_states(const double* e, int n, int asked, double tol, const char* what,
                  const std::function<double(const double*, const double*)>& product,
                  const std::function<double(int)>& follow, const double* X,
                  const std::function<FoundState(double)>& now, std::vector<FoundState>& found) {
  const int wide = guard_widen(e, n, guard_start_count(asked, n));
  double top = -1e300;
  for (const FoundState& f : found) top = std::max(top, f.E);
  bool lower = false;
  for (int j = asked; j < wide; ++j) {
    const double E = follow(j);
    if (!std::isfinite(E) || E >= top - tol) continue;
    bool seen = false;
    const double xx = product(X, X);
    for (const FoundState& f : found)
      seen = seen || std::abs(product(X, f.x.data())) >= 0.5 * std::sqrt(xx * product(f.x.data(), f.x.data()));
    if (seen) continue;
    found.push_back(now(E));
    lower = true;
  }
  bool ascending = true;
  for (int k = 1; k < asked; ++k) ascending = ascending && found[k].E >= found[k - 1].E - tol;
  if (!lower && ascending) return false;
  std::stable_sort(found.begin(), found.end(), [](const FoundState& a, const FoundState& b) { return a.E < b.E; });
  found.resize(asked);
  if (lower)
    std::printf(" %s %d to %d lead to states below those of the first %d: the lowest %d in energy order\n", what,
                asked + 1, wide, asked, asked);
  else
    std::printf(" The %d states in energy order\n", asked);
  return true;
}

}  // namespace qv
