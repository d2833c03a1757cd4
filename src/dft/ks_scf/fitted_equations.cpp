// The fit equations of the Kohn-Sham SCF. Mode 0 solves with the L D L^T
// factor exactly; the other modes go through A = Q T Q^T: mode 1 returns
// Q (T + s)^-1 Q^T b, a regularised fit, and the default refines once with
// the unshifted T, x = Q (R y + R (y - T R y)), R = (T + s)^-1, y = Q^T b,
// which differs from A^-1 b only in second order in s while keeping the
// near-singular directions of the metric damped.
// The factorisation runs on one process: the reduction summed in another
// order on several processes gave energies that moved with the process count.
// Tests: tests/dft/kohn_sham/fitted_equations_test.cpp.
#include "dft/ks_scf/fitted_equations.hpp"

#include <cstdint>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

long long dfeqn_size(int m, int mode) {
  const long long e = packed_size(m);
  return mode == 0 ? e : e + 2LL * m;
}

void dfeqn_factor(double* A, int m, int mode) {
  if (mode == 0) {
    tridec(A, m);
    return;
  }
  const int64_t e = packed_size(m);
  reduce3(A, A + e, A + e + m, m);
}

void dfeqn(const double* factor, double* x, const double* b, int m, int k, int mode, double shift) {
  if (m <= 0 || k <= 0) return;
  if (mode == 0) {
    trislv(factor, x, b, m, k);
    return;
  }
  const int64_t e = packed_size(m);
  const double* d = factor + e;
  const double* off = d + m;
  if (x != b) copy(x, b, int64_t{m} * k);
  reflect3(factor, x, m, k, -1);
  if (mode == 1)
    solv3(d, off, x, m, k, shift);
  else
    solv3a2(d, off, x, m, k, shift);
  reflect3(factor, x, m, k, 1);
}

}  // namespace qv
