// R_ai += c sum_jkl X_ajkl Y_jilk: each Y slice k is broadcast; every process
// takes from its X slices l only the (a, j) part at this k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void usd_XajklYjilk(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c) {
  sd::KernelTimers t(sd::kVoooo, "XajklYijkl");
  const int64_t aj = int64_t{Na} * Nj, ji = int64_t{Nj} * Ni, nr = int64_t{Na} * Ni, sx = aj * Ni, sy = ji * Nj;
  double* Rs = arena_alloc<double>(nr + sy + aj + 1);
  double* Yk = Rs + nr;
  double* P = Yk + sy;
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t k = 0; k < Ni; ++k) {
    sd::broadcast_slice(Y, k, sy, Yk);
    for (int64_t l = 0; l < Nj; ++l) {
      if (!rsd_owns(l) || aj == 0) continue;
      disk_read(X, 8 * (rsd_slice_slot(l) * sx + aj * k), P, 8 * aj);
      mulmm(P, Yk + ji * l, Rs, Na, Nj, Ni, c, 1.0, 1, 1, 1);
    }
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
