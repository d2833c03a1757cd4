// The shifted inverses of the fit metric (invert=1, and the default's
// refined form) damp the directions of metric eigenvalues l near the shift
// v: the refined 1/l is (l + 2v)/(l + v)^2, short of it by v^2/(l + v)^2.
// Water in cc-pVDZ-JKFIT (l = 6.5 v) moves its RIHF energy by 1.8e-7 Eh
// from the exact fit's, a UHF RIMP2 of CH2Cl in aug-cc-pVDZ-RI by 2.8e-5.
// Above 100 v the shortfall is below 1e-4 of the smallest direction's. The
// eigenvalue comes by bisection of the tridiagonal form the inverse is
// solved with (order n per halving).
// Tests: tests/integrals/two_electron/fit_shift_note_test.cpp, tests/decks/scf/fit_shift_note.py.
#include "integrals/two_electron/fit_shift_note.hpp"

#include <cstdio>

#include "numlib/numerics/tridiagonal.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kNear = 100.0;

}  // namespace

double note_fit_shift(const double* d, const double* e, int n, int invert, double v) {
  if (n <= 0) return 0.0;
  const double lowest = eigval3(d, e, n, 0);
  if (master && v > 0.0 && lowest < kNear * v) {
    std::printf(
        " invert=%d: the smallest fit-metric eigenvalue %.3e is within a factor %.0f of the shift %.3e,"
        " which moves fitted energies from the exact fit's; invert=0 fits exactly\n",
        invert, lowest, kNear, v);
    std::fflush(stdout);
  }
  return lowest;
}

}  // namespace qv
