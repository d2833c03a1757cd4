// R_abij += c sum_c X_acij Y_cb (mode -1: Y_bc), one product per block i.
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

// Updates R in place, slice by slice: the owner loads the stored R_j, adds the product of each X
// block with the square matrix Y, and writes the slice back. Here c runs over Nb values, so X and
// R slices have the same length S.
void usd_XacijYcb(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb, int mode) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, ny = int64_t{Nb} * Nb;
  double* Ys = arena_alloc<double>(ny + 2 * S + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + S;
  sd::broadcast_two_index(Y, Ys, Nb, Nb, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    // The old values must be loaded first, as the products add to Rj and the write replaces the
    // slice.
    sd::read_slice(R, j, S, Rj);
    for (int64_t i = 0; i < Ni; ++i)
      mulmm(Xj + ab * i, Ys, Rj + ab * i, Na, Nb, Nb, c, 1.0, 1, mode == -1 ? -1 : 1, 1);
    sd::write_slice(R, j, S, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
