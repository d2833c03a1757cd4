// R_abij += c sum_k X_abkj Y_ki: one product per owned slice (k over Ni).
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
// Treats slice j of X as an ab by Ni matrix and multiplies it from the right by the square matrix
// Y, giving slice j of R with no exchange between slices. Only Y is communicated; R is written
// back by the owner that computed it.
void singles_XabkjYki(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool transpose) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, ny = int64_t{Ni} * Ni;
  double* Ys = arena_alloc<double>(ny + 2 * S + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + S;
  // Any transposition is settled here, so the product below uses Ys as stored in both cases.
  broadcast_two_index(Y, Ys, Ni, Ni, transpose);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    read_slice(X, j, S, Xj);
    // The factor e enters here, since the product only adds to Rj.
    own_result_slice(R, j, S, true, e, Rj);
    mulmm(Xj, Ys, Rj, static_cast<int>(ab), Ni, Ni, c, 1.0, 1, 1, 1);
    write_slice(R, j, S, Rj);
  }
  arena_free(Ys);
}
}  // namespace sd

void usd_XabkjYki(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::singles_XabkjYki(R, X, Y, Ni, Nj, Na, c, 1.0, Nb, false);
}

}  // namespace qv
