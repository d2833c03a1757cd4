// R_abij += c sum_c X_abcj Y_ci: one product per owned slice j,
// R_j (ab x i) += c X_j (ab x c) Y (c x i).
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

void usd_XabcjYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  const int64_t ab = int64_t{Na} * Nb, SR = ab * Ni, SX = ab * Na, ny = int64_t{Na} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + SR;
  sd::broadcast_two_index(Y, Ys, Na, Ni, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    sd::read_slice(R, j, SR, Rj);
    mulmm(Xj, Ys, Rj, static_cast<int>(ab), Na, Ni, c, 1.0, 1, 1, 1);
    sd::write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
