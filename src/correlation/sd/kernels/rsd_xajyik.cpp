// Outer products into a vooo result: R_aijk += c X_aj Y'_ik (modeR -1:
// c X_ak Y'_ij), Y' = Y^T for modeY -1 (transposed on the master).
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

void rsd_XajYik(const char* R, const char* X, const char* Y, int No, int Nv, int modeY, double c, int modeR) {
  const int64_t v = Nv, o = No, S = v * o * o, nx = v * o, ny = o * o;
  double* Xs = arena_alloc<double>(nx + ny + S + 1);
  double* Ys = Xs + nx;
  double* Rk = Ys + ny;
  sd::broadcast_two_index(X, Xs, Nv, No, false);
  sd::broadcast_two_index(Y, Ys, No, No, modeY == -1);
  for (int64_t k = 0; k < o; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(R, k, S, Rk);
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i < o; ++i) {
        const double f = modeR == -1 ? c * Ys[i + o * j] : c * Ys[i + o * k];
        add(Rk + v * (i + o * j), Xs + v * (modeR == -1 ? k : j), v, f);
      }
    sd::write_slice(R, k, S, Rk);
  }
  arena_free(Xs);
}

}  // namespace qv
