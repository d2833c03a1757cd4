// Unrestricted ring R = e R + c sum_ck X_acik Y_cbkj of one spin block: Y
// slice j broadcast, each owned X slice k multiplies its blocks i (Na x Nc,
// or stored transposed) by the k-th Y block into R block i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XacikYcbkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, double e, int Na,
                    int Nb, int Nc, int modeX, int modeY, int modeR) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t BR = int64_t{Na} * Nb, BX = int64_t{Na} * Nc, BY = int64_t{Nc} * Nb;
  const int64_t SR = BR * Ni, SX = BX * Ni, SY = BY * Nk;
  double* Rj = arena_alloc<double>(SR + SY + SX + 1);
  double* Yj = Rj + SR;
  double* Xk = Yj + SY;
  sd::for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t k = 0; k < Nk; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      for (int64_t i = 0; i < Ni; ++i)
        mulmm(Xk + BX * i, Yj + BY * k, Rj + BR * i, Na, Nc, Nb, c, 1.0, modeX, modeY, modeR);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
