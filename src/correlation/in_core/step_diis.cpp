// DIIS over stored steps: coefficients from diiseq on the step products.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (through s_ECISS and s_ECISDSD_p).
#include "correlation/in_core/step_diis.hpp"

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

// Keeps up to six iterates and their steps in one arena block, all X before all R; once full, each
// step_diis call overwrites the oldest pair.
double* step_diis_open(StepDiis& d, int64_t L) {
  d.L = L;
  d.n = d.slot = 0;
  double* block = arena_alloc<double>(2 * StepDiis::kVectors * L + 1);
  for (int k = 0; k < StepDiis::kVectors; ++k) {
    d.X[k] = block + k * L;
    d.R[k] = block + (StepDiis::kVectors + k) * L;
  }
  return block;
}

void step_diis(StepDiis& d, double* x, const double* dx) {
  copy(d.X[d.slot], x, d.L);
  copy(d.R[d.slot], dx, d.L);
  if (d.n < StepDiis::kVectors) ++d.n;
  d.slot = (d.slot + 1) % StepDiis::kVectors;
  // Rebuilt whole from the filled slots, lower triangle packed by rows: l = 1, k = 2 lands at 1 +
  // 3 = 4.
  for (int k = 0; k < d.n; ++k)
    for (int l = 0; l <= k; ++l) d.B[l + k * (k + 1) / 2] = dot(d.R[l], d.R[k], d.L);
  diiseq(d.B, d.c, d.n);
  // The incoming x is already saved in its slot, so the sum can start from zero.
  clear(x, d.L, 0.0);
  for (int k = 0; k < d.n; ++k) add(x, d.X[k], d.L, d.c[k]);
}

}  // namespace qv
