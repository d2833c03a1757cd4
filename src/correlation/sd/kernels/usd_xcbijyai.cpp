// R_abcj = e R + c sum_i Y_ai X_cbij per owned slice j: for each c the row
// X_c,(b, i) is copied out and block c of R (a, b; or b, a for mode -1) += c Y row^T.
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

void usd_XcbijYai(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int Nc, int mode) {
  const int64_t ab = int64_t{Na} * Nb, SR = ab * Nc, SX = int64_t{Nc} * Nb * Ni, ny = int64_t{Na} * Ni,
                bi = int64_t{Nb} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + SX + bi + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + SR;
  double* row = Xj + SX;
  sd::broadcast_two_index(Y, Ys, Na, Ni, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    sd::own_result_slice(R, j, SR, true, e, Rj);
    for (int64_t cc = 0; cc < Nc; ++cc) {
      sd::get_block(Xj + cc, row, Nb, Ni, Nc, int64_t{Nc} * Nb);  // [b, i] = X_cbij
      mulmm(Ys, row, Rj + ab * cc, Na, Ni, Nb, c, 1.0, 1, -1, mode == -1 ? -1 : 1);
    }
    sd::write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
