// R_abij += c sum_c Y_ca X_cbij (mode -1: Y_ac): one product per owned slice,
// R_j (a x (b, i)) += c Y^T X_j.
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

namespace sd {
void singles_XcbijYca(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      int mode) {
  const int64_t S = int64_t{Na} * Nb * Ni, ny = int64_t{Na} * Na;
  double* Ys = arena_alloc<double>(ny + 2 * S + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + S;
  broadcast_two_index(Y, Ys, Na, Na, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    read_slice(X, j, S, Xj);
    own_result_slice(R, j, S, true, e, Rj);
    mulmm(Ys, Xj, Rj, Na, Na, static_cast<int>(int64_t{Nb} * Ni), c, 1.0, mode == -1 ? 1 : -1, 1, 1);
    write_slice(R, j, S, Rj);
  }
  arena_free(Ys);
}
}  // namespace sd

void usd_XcbijYca(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int mode) {
  sd::singles_XcbijYca(R, X, Y, Ni, Nj, Na, c, 1.0, Nb, mode);
}

}  // namespace qv
