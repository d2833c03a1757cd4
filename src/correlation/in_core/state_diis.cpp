// The pass of one state's direct iteration: every driver calls the same
// steps in the same order, so its printed numbers are those of the loops it
// replaces.
#include "correlation/in_core/state_diis.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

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
    ic_diis_step(ring, x, g, s.quiet ? nullptr : s.label, s.overlap && !s.quiet,
                 [&](const double* p, const double* q) { return s.product(p, q); });
    s.correct(x, g);
  }
  if (s.quiet) return std::nan("");
  ic_not_converged(s.driver);
}

}  // namespace qv
