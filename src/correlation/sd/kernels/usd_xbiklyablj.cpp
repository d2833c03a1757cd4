// R_akij = e R + c sum_bl X_bikl Y_ablj: Y slice j broadcast; each owned X
// slice l adds c Y_l X_k for every k into the (a, i) block of that k.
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

void usd_XbiklYablj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb) {
  sd::KernelTimers t(sd::kVvoooo, "XbilkYbalj");
  const int64_t ak = int64_t{Na} * Nj, SR = ak * Ni, bi = int64_t{Nb} * Ni, ab = int64_t{Na} * Nb, SX = bi * Nj,
                SY = ab * Nl, ai = int64_t{Na} * Ni;
  double* Rj = arena_alloc<double>(SR + SY + SX + ai + 1);
  double* Yj = Rj + SR;
  double* Xl = Yj + SY;
  double* G = Xl + SX;
  sd::for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, SY, Yj);
    for (int64_t l = 0; l < Nl; ++l) {
      if (!rsd_owns(l)) continue;
      sd::read_slice(X, l, SX, Xl);
      for (int64_t k = 0; k < Nj; ++k) {
        sd::get_block(Rj + int64_t{Na} * k, G, Na, Ni, 1, ak);
        mulmm(Yj + ab * l, Xl + bi * k, G, Na, Nb, Ni, c, 1.0, 1, 1, 1);
        sd::put_block(Rj + int64_t{Na} * k, G, Na, Ni, 1, ak);
      }
    }
  });
  arena_free(Rj);
}

}  // namespace qv
