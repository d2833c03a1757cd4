// Three-virtual by three-occupied product R_abij += c sum_ck X_abck Y_ckij by
// batches of result slices j, as many as fit: the batch's Y slices broadcast
// from their owners; each owned X slice k (pairs ab x c), read once a batch,
// multiplies the (c, i) blocks of Y at this k for every j of the batch in one
// product (each element gets the same terms in the same order as with one
// product per j); the slices are summed onto their owners.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void usd_XabckYckij(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nc, double c, int N4) {
  sd::KernelTimers t(sd::kVvvooo, "XabckYckij");
  const int64_t ab = int64_t{N4} * Nc, SR = ab * Ni, SX = ab * Nc, SY = int64_t{Nc} * Nj * Ni;
  const int64_t ci = int64_t{Nc} * Ni, h = sd::batch_slices(SR + SY + ci, SX + 1, Nj);
  double* Xk = arena_alloc<double>(SX + h * (SR + SY + ci) + 1);
  double* Rb = Xk + SX;
  double* Yb = Rb + h * SR;
  double* block = Yb + h * SY;  // [c, (i, j)]
  for (int64_t j0 = 0; j0 < Nj; j0 += h) {
    const int64_t n = std::min<int64_t>(h, Nj - j0);
    for (int64_t j = 0; j < n; ++j) {
      sd::start_result_slice(R, j0 + j, SR, 1.0, Rb + SR * j);
      sd::broadcast_slice(Y, j0 + j, SY, Yb + SY * j);
    }
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      for (int64_t j = 0; j < n; ++j)
        sd::get_block(Yb + SY * j + int64_t{Nc} * k, block + ci * j, Nc, Ni, 1, int64_t{Nc} * Nj);
      mulmm(Xk, block, Rb, static_cast<int>(ab), Nc, static_cast<int>(Ni * n), c, 1.0, 1, 1, 1);
    }
    for (int64_t j = 0; j < n; ++j) {
      sd::reduce_to_owner(Rb + SR * j, SR, j0 + j);
      if (rsd_owns(j0 + j)) sd::write_slice(R, j0 + j, SR, Rb + SR * j);
    }
  }
  arena_free(Xk);
}

}  // namespace qv
