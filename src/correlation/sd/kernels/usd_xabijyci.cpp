// Three-virtual block R_abcj = e R + c sum_i X'_abij Y_ci per owned slice j
// (restricted: X' = 2X - X^T in each pair block, on the slice copy).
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
void singles_XabijYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool adapt) {
  const int64_t ab = int64_t{Na} * Nb, SR = ab * Na, SX = ab * Ni, ny = int64_t{Na} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + SR;
  broadcast_two_index(Y, Ys, Na, Ni, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    read_slice(X, j, SX, Xj);
    if (adapt) two_minus_transpose(Xj, Na, Ni);
    own_result_slice(R, j, SR, true, e, Rj);
    mulmm(Xj, Ys, Rj, static_cast<int>(ab), Ni, Na, c, 1.0, 1, -1, 1);
    write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}
}  // namespace sd

void usd_XabijYci(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb) {
  sd::singles_XabijYci(R, X, Y, Ni, Nj, Na, c, e, Nb, false);
}

}  // namespace qv
