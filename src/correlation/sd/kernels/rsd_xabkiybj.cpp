// R_aijk += c sum_b X_abki Y_bj, R vooo over k, X over i: for result slice k
// the block X_ab,k,i of each owned slice i times Y into the (a, j) block at i.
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

void rsd_XabkiYbj(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * v, SR = v * o * o, SX = B * o, ny = v * o;
  double* Ys = arena_alloc<double>(ny + SR + B + v * o + 1);
  double* Rk = Ys + ny;
  double* Xb = Rk + SR;
  double* G = Xb + B;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  sd::for_result_slices(R, SR, No, 1.0, Rk, [&](int64_t k) {
    for (int64_t i = 0; i < o; ++i) {
      if (!rsd_owns(i) || B == 0) continue;
      disk_read(X, 8 * (rsd_slice_slot(i) * SX + B * k), Xb, 8 * B);
      sd::get_block(Rk + v * i, G, v, o, 1, v * o);
      mulmm(Xb, Ys, G, Nv, Nv, No, c, 1.0, 1, 1, 1);
      sd::put_block(Rk + v * i, G, v, o, 1, v * o);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
