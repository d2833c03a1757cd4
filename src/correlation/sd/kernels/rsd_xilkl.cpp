// Occupied traces of an oooo record from its owned slices l: mode -1
// R_ik = sum_l (2 X_lilk - X_likl), else R_ik = sum_l (2 X_ilkl - X_illk).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/traces.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_Xilkl(const char* X, const char* R, int No, int mode) {
  const int64_t o = No, S = o * o * o;
  double* Ra = arena_alloc<double>(o * o + S + 1);
  double* Xl = Ra + o * o;
  clear(Ra, o * o, 0.0);
  for (int64_t l = 0; l < o; ++l) {
    if (!rsd_owns(l)) continue;
    sd::read_slice(X, l, S, Xl);
    for (int64_t k = 0; k < o; ++k)
      for (int64_t i = 0; i < o; ++i) {
        if (mode == -1) {
          Ra[i + o * l] += 2.0 * Xl[k + o * (i + o * k)];  // X_kikl into R_il
          Ra[i + o * k] -= Xl[l + o * (i + o * k)];        // X_likl into R_ik
        } else {
          Ra[i + o * k] += 2.0 * Xl[i + o * (l + o * k)];  // X_ilkl
          Ra[i + o * l] -= Xl[i + o * (k + o * k)];        // X_ikkl into R_il
        }
      }
  }
  sd::finish_master_result(R, Ra, o * o, 0, false);
  arena_free(Ra);
}

}  // namespace qv
