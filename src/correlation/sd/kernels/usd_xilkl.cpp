// R_ik = e R_ik + c sum_l X_ilkl: the (i, k) block at l, l of each owned slice l.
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

void usd_Xilkl(const char* X, const char* R, int Ni, int Nl, double c, double e) {
  const int64_t i = Ni, nl = Nl, S = i * nl * i;
  double* Ra = arena_alloc<double>(i * i + S + 1);
  double* Xl = Ra + i * i;
  sd::start_master_result(R, Ra, i * i, e, 0, false);
  for (int64_t l = 0; l < nl; ++l) {
    if (!rsd_owns(l)) continue;
    sd::read_slice(X, l, S, Xl);
    for (int64_t k = 0; k < i; ++k) add(Ra + i * k, Xl + i * (l + nl * k), i, c);
  }
  sd::finish_master_result(R, Ra, i * i, 0, false);
  arena_free(Ra);
}

}  // namespace qv
