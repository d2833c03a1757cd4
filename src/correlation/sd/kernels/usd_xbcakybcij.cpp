// R_akij = c sum_bc X_bcak Y_bcij by batches of result slices j, as many as
// fit: the batch's Y slices broadcast; each owned X slice k, read once per
// batch, gives c X_k^T [Y_j ...] in one product (columns i, j: the same bits
// as one product per j), placed at the rows of this k; each slice summed onto
// the owner of j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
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
  const int64_t ai = int64_t{Na} * Ni, h = batch_slices(SR + SY + ai, SX + 1, Nj);
  double* Xk = arena_alloc<double>(SX + h * (SR + SY + ai) + 1);
  double* Rb = Xk + SX;
  double* Yb = Rb + h * SR;
  double* P = Yb + h * SY;
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t n = std::min<int64_t>(h, Nj - j0);
    clear(Rb, n * SR, 0.0);
    for (int64_t j = 0; j < n; ++j) broadcast_slice(Y, j0 + j, SY, Yb + SY * j);
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      read_slice(X, k, SX, Xk);
      mulmm(Xk, Yb, P, Na, static_cast<int>(bc), static_cast<int>(Ni * n), c, 0.0, -1, 1, 1);
      for (int64_t j = 0; j < n; ++j) put_block(Rb + SR * j + int64_t{Na} * k, P + ai * j, Na, Ni, 1, ak);
    }
    for (int64_t j = 0; j < n; ++j) {
      reduce_to_owner(Rb + SR * j, SR, j0 + j);
      if (rsd_owns(j0 + j)) write_slice(R, j0 + j, SR, Rb + SR * j);
    }
  }
  arena_free(Xk);
}
}  // namespace sd

void usd_XbcakYbcij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int N4) {
  sd::im_XbcakYbcij(R, X, Y, Ni, Nj, Na, c, N4, "XbcakYbcij");
}

}  // namespace qv
