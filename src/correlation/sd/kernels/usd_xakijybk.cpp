// R_abij += c sum_k X_akij Y_bk per owned slice j and block i.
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

// R and X are both sliced over j, so an owner updates its R slice from its own X slice and needs
// only Y from elsewhere. The summed k runs over Nj.
void usd_XakijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  const int64_t ab = int64_t{Na} * Nb, ak = int64_t{Na} * Nj, SR = ab * Ni, SX = ak * Ni, ny = int64_t{Nb} * Nj;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + SR;
  sd::broadcast_two_index(Y, Ys, Nb, Nj, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, SX, Xj);
    sd::read_slice(R, j, SR, Rj);
    // Block i of X (Na by Nj) times Y transposed gives an Na by Nb block. With Na = 2, Nb = 3 and
    // Nj = 4, block 1 starts at 8 in X and 6 in R.
    for (int64_t i = 0; i < Ni; ++i) mulmm(Xj + ak * i, Ys, Rj + ab * i, Na, Nj, Nb, c, 1.0, 1, -1, 1);
    sd::write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
