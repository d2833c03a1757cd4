// R_ijkl = c sum_a Y_ai X_ajkl: one product per owned slice l, overwriting R.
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

// Treats (j, k) as one column index of length jk, so a whole slice needs a single product. R and X
// share the slice index l, so each owner works alone once Y has been broadcast.
void usd_XajklYai(const char* R, const char* X, const char* Y, int Ni, int Nl, int Na, double c) {
  const int64_t jk = int64_t{Ni} * Nl, SR = int64_t{Ni} * jk, SX = int64_t{Na} * jk, ny = int64_t{Na} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rl = Ys + ny;
  double* Xl = Rl + SR;
  sd::broadcast_two_index(Y, Ys, Na, Ni, false);
  for (int64_t l = 0; l < Nl; ++l) {
    if (!rsd_owns(l)) continue;
    sd::read_slice(X, l, SX, Xl);
    // Y transposed (Ni by Na) times X (Na by jk) gives Ni by jk. The factor 0.0 discards what Rl
    // held, which is why R is not read first.
    mulmm(Ys, Xl, Rl, Ni, Na, static_cast<int>(jk), c, 0.0, -1, 1, 1);
    sd::write_slice(R, l, SR, Rl);
  }
  arena_free(Ys);
}

}  // namespace qv
