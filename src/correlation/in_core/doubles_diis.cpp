// DIIS of the restricted in-core drivers: the coefficients solve the normal
// equations of the stored residuals (diiseq), products rci_S2 for doubles,
// rci_S1 + rci_S2 for singles-doubles pairs.
// Tests: tests/correlation/in_core/ccd_drivers_test.cpp (through r_ECCD),
// tests/correlation/in_core/ccsd_drivers_test.cpp (through the CCSD drivers).
#include "correlation/in_core/doubles_diis.hpp"

#include "correlation/amplitude_terms/scalar_products.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

// The returned pointer is the base of one allocation: X[0] starts there and the other stacks are
// offsets into it, so d must not be stepped after the caller frees it. Opening also empties the
// ring through n and slot.
double* doubles_diis_open(DoublesDiis& d, int No, int Nv) {
  d.No = No;
  d.Nv = Nv;
  d.L = int64_t{No} * No * Nv * Nv;
  d.n = d.slot = 0;
  // The six vectors come first, then the six residuals, so G[0] starts at 6 L. The extra double
  // keeps the request nonzero when L is 0.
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
  // n stops at 6 while slot wraps: the sixth call leaves slot at 0, so the seventh overwrites the
  // oldest pair.
  if (d.n < DoublesDiis::kVectors) ++d.n;
  d.slot = (d.slot + 1) % DoublesDiis::kVectors;
  // The whole lower triangle is rebuilt, since a replaced slot changes its row and its column; k =
  // 2, l = 1 lands at 1 + 3 = 4.
  for (int k = 0; k < d.n; ++k)
    for (int l = 0; l <= k; ++l) rci_S2(d.G[l], d.G[k], &d.B[l + k * (k + 1) / 2], d.No, d.Nv);
  diiseq(d.B, d.c, d.n);
  // Clearing loses nothing, as the current pair was copied into the stacks above and enters the
  // sums from there.
  clear(x, d.L, 0.0);
  clear(g, d.L, 0.0);
  for (int k = 0; k < d.n; ++k) {
    add(x, d.X[k], d.L, d.c[k]);
    add(g, d.G[k], d.L, d.c[k]);
  }
}

double* sd_diis_open(SinglesDoublesDiis& d, int No, int Nv) {
  d.No = No;
  d.Nv = Nv;
  d.n1 = int64_t{No} * Nv;
  d.L = d.n1 * d.n1;
  d.n = d.slot = 0;
  const int64_t m = d.n1 + d.L;
  double* block = arena_alloc<double>(2 * SinglesDoublesDiis::kVectors * m + 1);
  for (int k = 0; k < SinglesDoublesDiis::kVectors; ++k) {
    d.X[k] = block + k * m;
    d.G[k] = block + (SinglesDoublesDiis::kVectors + k) * m;
  }
  return block;
}

// Singles and doubles share one set of coefficients, so both parts stay the same combination of
// stored passes.
void sd_diis_step(SinglesDoublesDiis& d, double* x1, double* x2, double* g1, double* g2) {
  const int64_t n1 = d.n1, L = d.L;
  copy(d.X[d.slot], x1, n1);
  copy(d.X[d.slot] + n1, x2, L);
  copy(d.G[d.slot], g1, n1);
  copy(d.G[d.slot] + n1, g2, L);
  if (d.n < SinglesDoublesDiis::kVectors) ++d.n;
  d.slot = (d.slot + 1) % SinglesDoublesDiis::kVectors;
  for (int k = 0; k < d.n; ++k)
    for (int l = 0; l <= k; ++l) {
      double s1 = 0.0, s2 = 0.0;
      rci_S1(d.G[l], d.G[k], &s1, d.No, d.Nv);
      rci_S2(d.G[l] + n1, d.G[k] + n1, &s2, d.No, d.Nv);
      d.B[l + k * (k + 1) / 2] = s1 + s2;
    }
  diiseq(d.B, d.c, d.n);
  clear(x1, n1, 0.0);
  clear(x2, L, 0.0);
  clear(g1, n1, 0.0);
  clear(g2, L, 0.0);
  // Slots are summed by index, not by age; B and c use the same index, so the wrapped ring needs
  // no reordering.
  for (int k = 0; k < d.n; ++k) {
    add(x1, d.X[k], n1, d.c[k]);
    add(x2, d.X[k] + n1, L, d.c[k]);
    add(g1, d.G[k], n1, d.c[k]);
    add(g2, d.G[k] + n1, L, d.c[k]);
  }
}

}  // namespace qv
