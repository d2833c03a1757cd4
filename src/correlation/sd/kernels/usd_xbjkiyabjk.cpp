// R_ai += c sum_bjk X_bjki Y_abjk: each X slice i is broadcast; every process
// adds Y_k X_i[.., k] of its own Y slices k into column i.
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

void usd_XbjkiYabjk(const char* X, const char* Y, const char* R, int Ni, int Nk, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvooo, "XbjkiYabjk");
  const int64_t bj = int64_t{Nb} * Ni, nr = int64_t{Na} * Ni, sx = bj * Nk, sy = int64_t{Na} * bj;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xi = Rs + nr;
  double* Yk = Xi + sx;
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t i = 0; i < Ni; ++i) {
    sd::broadcast_slice(X, i, sx, Xi);
    for (int64_t k = 0; k < Nk; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(Y, k, sy, Yk);
      mulmm(Yk, Xi + bj * k, Rs + int64_t{Na} * i, Na, static_cast<int>(bj), 1, c, 1.0, 1, 1, 1);
    }
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
