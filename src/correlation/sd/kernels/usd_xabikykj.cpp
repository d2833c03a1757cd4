// R_abij += c sum_k X_abik Y_kj, X over k: for result slice j every owned X
// slice k is added whole with the factor c Y_kj.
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

void usd_XabikYkj(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  const int64_t S = int64_t{Na} * Nb * Ni, ny = int64_t{Nj} * Nj;
  double* Ys = arena_alloc<double>(ny + 2 * S + 1);
  double* Rj = Ys + ny;
  double* Xk = Rj + S;
  sd::broadcast_two_index(Y, Ys, Nj, Nj, false);
  sd::for_result_slices(R, S, Nj, 1.0, Rj, [&](int64_t j) {
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, S, Xk);
      add(Rj, Xk, S, c * Ys[k + int64_t{Nj} * j]);
    }
  });
  arena_free(Ys);
}

}  // namespace qv
