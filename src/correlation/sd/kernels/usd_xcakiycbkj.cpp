// Unrestricted ring with X sliced over i, R = e R + c sum_ck X_caki Y_cbkj
// (modeX 1; X_acki for -1): Y slice j broadcast, each owned X slice i adds
// its blocks k times the Y blocks k into R block i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XcakiYcbkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t BR = int64_t{Na} * Nb, BX = int64_t{Na} * Nc, BY = int64_t{Nc} * Nb;
  const int64_t SR = BR * Ni, SX = BX * Nk, SY = BY * Nk;
  double* Rj = arena_alloc<double>(SR + SY + SX + 1);
  double* Yj = Rj + SR;
  double* Xi = Yj + SY;
  sd::for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t i = 0; i < Ni; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, SX, Xi);
      for (int64_t k = 0; k < Nk; ++k)
        mulmm(Xi + BX * k, Yj + BY * k, Rj + BR * i, Na, Nc, Nb, c, 1.0, -modeX, modeY, modeR);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
