// R_ij = e R + c sum_abk X_abki Y_abkj: each Y slice j is broadcast; every
// process adds c X_i . Y_j for its own X slices i.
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

void usd_XabkiYabkj(const char* X, const char* Y, const char* R, int Nk, int Ni, int Na, double c, double e, int Nb) {
  sd::KernelTimers t(sd::kVvooo, "XabkiYabkj");
  const int64_t S = int64_t{Na} * Nb * Nk, ni = Ni, nr = ni * ni;
  double* Rs = arena_alloc<double>(nr + 2 * S + 1);
  double* Yj = Rs + nr;
  double* Xi = Yj + S;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t j = 0; j < ni; ++j) {
    sd::broadcast_slice(Y, j, S, Yj);
    for (int64_t i = 0; i < ni; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, S, Xi);
      Rs[i + ni * j] += c * dot(Xi, Yj, S);
    }
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
