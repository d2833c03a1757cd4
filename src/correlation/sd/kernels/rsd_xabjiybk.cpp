// R_aijk += c sum_b X_abji Y_bk: for result slice k each owned X slice i
// gives, per j, X_ab,j,i Y_.k into R_.,i,j,k.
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

void rsd_XabjiYbk(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  const int64_t v = Nv, o = No, B = v * v, SR = v * o * o, SX = B * o, ny = v * o;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rk = Ys + ny;
  double* Xi = Rk + SR;
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  sd::for_result_slices(R, SR, No, 1.0, Rk, [&](int64_t k) {
    for (int64_t i = 0; i < o; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, SX, Xi);
      for (int64_t j = 0; j < o; ++j)
        mulmm(Xi + B * j, Ys + v * k, Rk + v * (i + o * j), Nv, Nv, 1, c, 1.0, 1, 1, 1);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
