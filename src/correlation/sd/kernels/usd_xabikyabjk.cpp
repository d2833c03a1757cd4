// R_ij = e R + c sum_abk X_abik Y'_abjk: R += c X_k^T Y'_k per owned slice k
// (restricted: Y' = 2Y - Y^T in each pair block).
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

void usd_XabikYabjk(const char* X, const char* Y, const char* R, int Ni, int Nk, int Na, double c, double e, int Nb) {
  sd::KernelTimers t(sd::kVvooo, "XabikYabjk");
  const int64_t nr = int64_t{Ni} * Ni, sx = int64_t{Na} * Nb * Ni, sy = int64_t{Na} * Nb * Ni;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t s = 0; s < Nk; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    mulmm(Xs, Ys, Rs, Ni, Na * Nb, Ni, c, 1.0, -1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
