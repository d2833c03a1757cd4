// R_ab = e R_ab + c sum_i X[a, b, i, i] (mode -1 the transposed sum): the
// diagonal pair blocks of the owned slices, each read alone.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include "runtime/record_store.hpp"
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/traces.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_Xaibi(const char* X, const char* R, int No, int Nv, int mode, double c, double e) {
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  const bool t = mode == -1;
  double* Ra = arena_alloc<double>(2 * B + 1);
  double* Xb = Ra + B;
  sd::start_master_result(R, Ra, B, e, Nv, t);
  for (int64_t i = 0; i < No; ++i) {
    if (!rsd_owns(i) || B == 0) continue;
    disk_read(X, 8 * (rsd_slice_slot(i) * S + B * i), Xb, 8 * B);
    add(Ra, Xb, B, c);
  }
  sd::finish_master_result(R, Ra, B, Nv, t);
  arena_free(Ra);
}

}  // namespace qv
