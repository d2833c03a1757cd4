// Outer products R_abij = e R + c (X_ai Y_bj + Y_ai X_bj) (mode -1: the same with
// a and b exchanged) per owned slice j and block i.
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

void rsd_XaiYbj(const char* R, const char* X, const char* Y, int No, int Nv, int mode, double c, double e) {
  const int64_t v = Nv, B = v * v, S = B * No, n = v * No;
  double* Xs = arena_alloc<double>(2 * n + S + 1);
  double* Ys = Xs + n;
  double* Rj = Ys + n;
  sd::broadcast_two_index(X, Xs, Nv, No, false);
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  const int code = mode == -1 ? -1 : 1;
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j)) continue;
    sd::own_result_slice(R, j, S, true, e, Rj);
    for (int64_t i = 0; i < No; ++i) {
      mulmm(Xs + v * i, Ys + v * j, Rj + B * i, Nv, 1, Nv, c, 1.0, 1, -1, code);
      mulmm(Ys + v * i, Xs + v * j, Rj + B * i, Nv, 1, Nv, c, 1.0, 1, -1, code);
    }
    sd::write_slice(R, j, S, Rj);
  }
  arena_free(Xs);
}

}  // namespace qv
