// R_aijk += c sum_b X_baij Y_bk, X over j: for result slice k each owned X
// slice j (b x (a, i)) transposed times Y_.k into R_.,.,j,k.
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

void usd_XbaijYbk(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int Nb) {
  const int64_t ai = int64_t{Na} * Ni, SR = ai * Nj, SX = ai * Nb, ny = int64_t{Nb} * Ni;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rk = Ys + ny;
  double* Xj = Rk + SR;
  sd::broadcast_two_index(Y, Ys, Nb, Ni, false);
  sd::for_result_slices(R, SR, Ni, 1.0, Rk, [&](int64_t k) {
    for (int64_t j = 0; j < Nj; ++j) {
      if (!rsd_owns(j)) continue;
      sd::read_slice(X, j, SX, Xj);
      mulmm(Xj, Ys + int64_t{Nb} * k, Rk + ai * j, static_cast<int>(ai), Nb, 1, c, 1.0, -1, 1, 1);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
