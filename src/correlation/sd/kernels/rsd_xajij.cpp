// R_ai = sum_j (2 X_ajij - X_ajji) from the owned slices k of X_ajik,
// summed onto the master, which overwrites R.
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

void rsd_Xajij(const char* X, const char* R, int No, int Nv) {
  const int64_t v = Nv, o = No, S = v * o * o;
  double* Ra = arena_alloc<double>(v * o + S + 1);
  double* Xk = Ra + v * o;
  clear(Ra, v * o, 0.0);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    for (int64_t j = 0; j < o; ++j) {
      add(Ra + v * j, Xk + v * (k + o * j), v, 2.0);   // X_akjk
      add(Ra + v * k, Xk + v * (j + o * j), v, -1.0);  // X_ajjk
    }
  }
  sd::finish_master_result(R, Ra, v * o, 0, false);
  arena_free(Ra);
}

}  // namespace qv
