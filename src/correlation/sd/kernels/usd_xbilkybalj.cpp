// R_akij = e R + c sum_bl X_bilk Y_balj: Y slice j broadcast; each owned X
// slice k adds c Y_l^T X_l over l into the (a, i) block of this k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/intermediates.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void usd_XbilkYbalj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XbilkYbalj");
  const int64_t ak = int64_t{Na} * Nj, SR = ak * Ni, bi = int64_t{Nb} * Ni, ba = int64_t{Nb} * Na, SX = bi * Nl,
                SY = ba * Nl, ai = int64_t{Na} * Ni;
  double* Rj = arena_alloc<double>(SR + SY + SX + ai + 1);
  double* Yj = Rj + SR;
  double* Xk = Yj + SY;
  double* G = Xk + SX;
  sd::for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      sd::get_block(Rj + int64_t{Na} * k, G, Na, Ni, 1, ak);
      for (int64_t l = 0; l < Nl; ++l) mulmm(Yj + ba * l, Xk + bi * l, G, Na, Nb, Ni, c, 1.0, -1, 1, 1);
      sd::put_block(Rj + int64_t{Na} * k, G, Na, Ni, 1, ak);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
