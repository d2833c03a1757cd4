// Outer products of one spin block: mode > 0 R_abij = e R + c X_ai Y_bj; mode 0
// (Na = Nb) the antisymmetric c (X_ai Y_bj - X_bi Y_aj); mode < 0 R stored b
// fastest, minus c X_ai Y_bj.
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

void usd_XaiYbj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                int mode) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, nx = int64_t{Na} * Ni, ny = int64_t{Nb} * Nj;
  double* Xs = arena_alloc<double>(nx + ny + S + 1);
  double* Ys = Xs + nx;
  double* Rj = Ys + ny;
  sd::broadcast_two_index(X, Xs, Na, Ni, false);
  sd::broadcast_two_index(Y, Ys, Nb, Nj, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::own_result_slice(R, j, S, true, e, Rj);
    for (int64_t i = 0; i < Ni; ++i) {
      double* r = Rj + ab * i;
      if (mode > 0) {
        mulmm(Xs + int64_t{Na} * i, Ys + int64_t{Nb} * j, r, Na, 1, Nb, c, 1.0, 1, -1, 1);
      } else if (mode == 0) {
        mulmm(Xs + int64_t{Na} * i, Ys + int64_t{Nb} * j, r, Na, 1, Nb, c, 1.0, 1, -1, 1);
        mulmm(Xs + int64_t{Na} * i, Ys + int64_t{Nb} * j, r, Na, 1, Nb, -c, 1.0, 1, -1, -1);
      } else {
        mulmm(Xs + int64_t{Na} * i, Ys + int64_t{Nb} * j, r, Na, 1, Nb, -c, 1.0, 1, -1, -1);
      }
    }
    sd::write_slice(R, j, S, Rj);
  }
  arena_free(Xs);
}

}  // namespace qv
