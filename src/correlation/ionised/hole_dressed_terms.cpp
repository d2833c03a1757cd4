// The hole residual's term from a doubles-shaped array A2 (the MP1 or CCSD
// doubles, or Rvvoo itself with the doubles in its place) and the hole
// vector X1:
//   R1(i) += x (1/4 X1(i) eT + 1/2 sum_abj A2(a,b,i,j) Rx(a,b,j)),
//   eT = sum A2 . Rvvoo over all elements, Rx(a,b,j) = sum_l Rvvoo(a,b,j,l) X1(l):
// the hole block of H applied to the 3h2p configurations of X1 times A2,
// without forming them (order Nv^2 No^2 against Nv^2 No^3 for the 3h2p array).
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (CIS2(I) over the
// cation's determinants).
#include "correlation/ionised/hole_dressed_terms.hpp"

#include <cstdint>

#include "control/runtime/arena.hpp"

namespace qv {

void sci_HI1T21(double* R1, const double* A2, const double* X1, const double* Rvvoo, int No, int Nv, double x) {
  const int64_t o = No, v = Nv, vv = v * v, n = vv * o * o;
  double* Rx = arena_alloc<double>(vv * o);
  double eT = 0.0;
  for (int64_t k = 0; k < n; ++k) eT += A2[k] * Rvvoo[k];
  for (int64_t j = 0; j < o; ++j)
    for (int64_t ab = 0; ab < vv; ++ab) {
      double s = 0.0;
      for (int64_t l = 0; l < o; ++l) s += Rvvoo[ab + vv * (j + o * l)] * X1[l];
      Rx[ab + vv * j] = s;
    }
  for (int64_t i = 0; i < o; ++i) {
    double s = 0.0;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t ab = 0; ab < vv; ++ab) s += A2[ab + vv * (i + o * j)] * Rx[ab + vv * j];
    R1[i] += x * (0.25 * X1[i] * eT + 0.5 * s);
  }
  arena_free(Rx);
}

}  // namespace qv
