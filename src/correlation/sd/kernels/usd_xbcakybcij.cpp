// R_akij = c sum_bc X_bcak Y_bcij: Y slice j broadcast; each owned X slice k
// gives c X_k^T Y_j, placed at the rows of this k; summed onto the owner of j.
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

namespace sd {
void im_XbcakYbcij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int N4,
                   const char* own) {
  KernelTimers t(kVvvooo, own);
  const int64_t bc = int64_t{N4} * Na, ak = int64_t{Na} * Nj, SR = ak * Ni, SX = bc * Na, SY = bc * Ni;
  double* Rj = arena_alloc<double>(SR + SY + SX + int64_t{Na} * Ni + 1);
  double* Yj = Rj + SR;
  double* Xk = Yj + SY;
  double* P = Xk + SX;
  for_result_slices(R, SR, Nj, 0.0, Rj, [&](int64_t j) {
    broadcast_slice(Y, j, SY, Yj);
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      read_slice(X, k, SX, Xk);
      mulmm(Xk, Yj, P, Na, static_cast<int>(bc), Ni, c, 0.0, -1, 1, 1);
      put_block(Rj + int64_t{Na} * k, P, Na, Ni, 1, ak);
    }
  });
  arena_free(Rj);
}
}  // namespace sd

void usd_XbcakYbcij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int N4) {
  sd::im_XbcakYbcij(R, X, Y, Ni, Nj, Na, c, N4, "XbcakYbcij");
}

}  // namespace qv
