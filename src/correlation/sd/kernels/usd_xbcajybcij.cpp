// R_ai = e R + c sum_bcj X_bcaj Y_bcij: R += c X_j^T Y_j per owned slice j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Sums over (b, c) as one row index of length Na * Nc, and over j by letting the products of
// successive slices add up in the same Na by Ni buffer. The result is partial on each process
// until the finish call, which processes without slices make as well.
void usd_XbcajYbcij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nc) {
  sd::KernelTimers t(sd::kVvvoo, "XbcajYbcij");
  const int64_t nr = int64_t{Na} * Ni, sx = int64_t{Na} * Nc * Na, sy = int64_t{Na} * Nc * Ni;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t s = 0; s < Nj; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    // With Na = 2, Nc = 3 and Ni = 4, X transposed is 2 by 6 and Y 6 by 4, giving 2 by 4.
    mulmm(Xs, Ys, Rs, Na, Na * Nc, Ni, c, 1.0, -1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
