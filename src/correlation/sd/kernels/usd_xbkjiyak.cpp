// R_abij += c sum_k Y_ak X_bkji, X over i: for result slice j the block
// X_bk,j,i of each owned slice i, Y times its transpose into R block i.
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

void usd_XbkjiYak(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  const int64_t ab = int64_t{Na} * Nb, bk = int64_t{Nb} * Ni, SR = ab * Ni, SX = bk * Nj, ny = int64_t{Na} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + bk + 1);
  double* Rj = Ys + ny;
  double* Xb = Rj + SR;
  sd::broadcast_two_index(Y, Ys, Na, Ni, false);
  sd::for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    for (int64_t i = 0; i < Ni; ++i) {
      if (!rsd_owns(i) || bk == 0) continue;
      disk_read(X, 8 * (rsd_slice_slot(i) * SX + bk * j), Xb, 8 * bk);
      mulmm(Ys, Xb, Rj + ab * i, Na, Ni, Nb, c, 1.0, 1, -1, 1);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
