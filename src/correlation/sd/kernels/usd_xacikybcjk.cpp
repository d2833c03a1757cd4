// Unrestricted ring with both operands sliced over k, R = e R + c sum_ck
// X_acik Y_bcjk: no broadcast; for each result slice j every process adds
// the products of its X slices k with the block j of its Y slices k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "runtime/arena.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "runtime/record_store.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

void usd_XacikYbcjk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYbcjk");
  const int64_t BR = int64_t{Na} * Nb, BX = int64_t{Na} * Nc, BY = int64_t{Nb} * Nc;
  const int64_t SR = BR * Ni, SX = BX * Ni, SY = BY * Nj;
  double* Rj = arena_alloc<double>(SR + SX + BY + 1);
  double* Xk = Rj + SR;
  double* Yb = Xk + SX;
  sd::for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    for (int64_t k = 0; k < Nk; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      if (BY > 0) disk_read(Y, 8 * (rsd_slice_slot(k) * SY + BY * j), Yb, 8 * BY);
      for (int64_t i = 0; i < Ni; ++i) mulmm(Xk + BX * i, Yb, Rj + BR * i, Na, Nc, Nb, c, 1.0, modeX, modeY, modeR);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
