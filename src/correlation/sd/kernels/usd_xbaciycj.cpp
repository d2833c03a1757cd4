// R_abij += c sum_c X_baci Y_cj, X sliced over i: per result slice j each
// owned X slice i gives the (b, a) vector X_i Y_.j, added transposed to R block i.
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

void usd_XbaciYcj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  const int64_t ab = int64_t{Na} * Nb, SR = ab * Ni, SX = ab * Nb, ny = int64_t{Nb} * Nj;
  double* Ys = arena_alloc<double>(ny + SR + SX + ab + 1);
  double* Rj = Ys + ny;
  double* Xi = Rj + SR;
  double* v = Xi + SX;
  sd::broadcast_two_index(Y, Ys, Nb, Nj, false);
  sd::for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    for (int64_t i = 0; i < Ni; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, SX, Xi);
      mulmm(Xi, Ys + int64_t{Nb} * j, v, static_cast<int>(ab), Nb, 1, 1.0, 0.0, 1, 1, 1);  // (b, a)
      double* r = Rj + ab * i;
      for (int64_t b = 0; b < Nb; ++b)
        for (int64_t a = 0; a < Na; ++a) r[a + Na * b] += c * v[b + Nb * a];
    }
  });
  arena_free(Ys);
}

}  // namespace qv
