// R_ijkl += c sum_a X_ailk Y_aj, X over k: for result slice l the block
// X_ai,l,k of each owned slice k, transposed times Y into the (i, j) block at k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void usd_XailkYaj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c) {
  const int64_t ai = int64_t{Na} * Ni, ij = int64_t{Ni} * Nj, SR = ij * Ni, SX = ai * Nj, ny = int64_t{Na} * Nj;
  double* Ys = arena_alloc<double>(ny + SR + ai + 1);
  double* Rl = Ys + ny;
  double* Xb = Rl + SR;
  sd::broadcast_two_index(Y, Ys, Na, Nj, false);
  sd::for_result_slices(R, SR, Nj, 1.0, Rl, [&](int64_t l) {
    for (int64_t k = 0; k < Ni; ++k) {
      if (!rsd_owns(k) || ai == 0) continue;
      disk_read(X, 8 * (rsd_slice_slot(k) * SX + ai * l), Xb, 8 * ai);
      mulmm(Xb, Ys, Rl + ij * k, Ni, Na, Nj, c, 1.0, -1, 1, 1);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
