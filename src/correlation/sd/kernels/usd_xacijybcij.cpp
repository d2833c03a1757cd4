// mode 1: R_ab = e R + c sum_cij X_acij Y_bcij; mode -1: c sum X_caij Y_cbij;
// one product per block i of the owned slices j.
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

// Every pair block of an owned slice contributes one matrix product to the same Na by Na array Rs,
// so contributions from all i and j pile up locally before the final sum over processes. Both
// operands must be sliced alike over j, because one ownership test serves both reads.
void usd_XacijYbcij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nc, int mode) {
  sd::KernelTimers t(sd::kVvvoo, "XacijYbcij");
  const int64_t nr = int64_t{Na} * Na, sx = int64_t{Na} * Nc * Ni, sy = int64_t{Na} * Nc * Ni;
  double* Rs = arena_alloc<double>(nr + sx + sy + 1);
  double* Xs = Rs + nr;
  double* Ys = Xs + sx;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t s = 0; s < Nj; ++s) {
    if (!rsd_owns(s)) continue;
    sd::read_slice(X, s, sx, Xs);
    sd::read_slice(Y, s, sy, Ys);
    // Na times Nc is the block length in either storage order, so the offsets don't depend on
    // mode: with Na = 3 and Nc = 2, block i = 2 starts at 12.
    const int64_t B = int64_t{Na} * Nc;
    for (int64_t i = 0; i < Ni; ++i) {
      // The transposed operand changes sides so that c is always the summed inner index.
      if (mode == -1)
        mulmm(Xs + B * i, Ys + B * i, Rs, Na, Nc, Na, c, 1.0, -1, 1, 1);
      else
        mulmm(Xs + B * i, Ys + B * i, Rs, Na, Nc, Na, c, 1.0, 1, -1, 1);
    }
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
