// Doubles DIIS of the restricted in-core drivers: the coefficients solve the
// normal equations of the stored residuals (diiseq), products rci_S2.
// Tests: tests/correlation/in_core/ccd_drivers_test.cpp (through r_ECCD).
#include "correlation/in_core/doubles_diis.hpp"

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

double* doubles_diis_open(DoublesDiis& d, int No, int Nv) {
  d.No = No;
  d.Nv = Nv;
  d.L = int64_t{No} * No * Nv * Nv;
  d.n = d.slot = 0;
  double* block = arena_alloc<double>(2 * DoublesDiis::kVectors * d.L + 1);
  for (int k = 0; k < DoublesDiis::kVectors; ++k) {
    d.X[k] = block + k * d.L;
    d.G[k] = block + (DoublesDiis::kVectors + k) * d.L;
  }
  return block;
}

void doubles_diis_step(DoublesDiis& d, double* x, double* g) {
  copy(d.X[d.slot], x, d.L);
  copy(d.G[d.slot], g, d.L);
  if (d.n < DoublesDiis::kVectors) ++d.n;
  d.slot = (d.slot + 1) % DoublesDiis::kVectors;
  for (int k = 0; k < d.n; ++k)
    for (int l = 0; l <= k; ++l) rci_S2(d.G[l], d.G[k], &d.B[l + k * (k + 1) / 2], d.No, d.Nv);
  diiseq(d.B, d.c, d.n);
  clear(x, d.L, 0.0);
  clear(g, d.L, 0.0);
  for (int k = 0; k < d.n; ++k) {
    add(x, d.X[k], d.L, d.c[k]);
    add(g, d.G[k], d.L, d.c[k]);
  }
}

}  // namespace qv
