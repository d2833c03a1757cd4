// R_abij = sum_c X_cbaj Y_ci (mode -1: X_bcaj) per owned slice j: the product
// (b, a) x i, each (b, a) block then transposed into place; R is overwritten.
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

void usd_XcbajYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb, int Nc, int mode) {
  const int64_t ab = int64_t{Na} * Nb, cb = int64_t{Nc} * Nb, SR = ab * Ni, SX = cb * Na, ny = int64_t{Nc} * Ni;
  double* Ys = arena_alloc<double>(ny + 2 * SR + 2 * SX + 1);
  double* Rj = Ys + ny;
  double* P = Rj + SR;
  double* Xj = P + SR;
  double* Xt = Xj + SX;
  sd::broadcast_two_index(Y, Ys, Nc, Ni, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    const double* x = Xj;
    if (mode == -1) {  // stored [b, c, a]: to [c, b, a]
      for (int64_t a = 0; a < Na; ++a) sd::get_block(Xj + cb * a, Xt + cb * a, Nc, Nb, Nb, 1);
      x = Xt;
    }
    mulmm(x, Ys, P, static_cast<int>(ab), Nc, Ni, 1.0, 0.0, -1, 1, 1);  // [(b, a), i]
    for (int64_t i = 0; i < Ni; ++i) sd::get_block(P + ab * i, Rj + ab * i, Na, Nb, Nb, 1);
    sd::write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
