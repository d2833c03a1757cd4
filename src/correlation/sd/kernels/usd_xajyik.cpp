// Outer products into a vooo result of one spin block: R_aijk += c X_aj Y_ik
// (mode -1: c X_ak Y_ij, with Nj = Ni).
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

void usd_XajYik(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int mode) {
  const int64_t a = Na, ni = Ni, nj = Nj, S = a * ni * nj, nx = a * nj, ny = ni * (mode == -1 ? nj : ni);
  double* Xs = arena_alloc<double>(nx + ny + S + 1);
  double* Ys = Xs + nx;
  double* Rk = Ys + ny;
  sd::broadcast_two_index(X, Xs, Na, Nj, false);
  sd::broadcast_two_index(Y, Ys, Ni, mode == -1 ? Nj : Ni, false);
  for (int64_t k = 0; k < ni; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(R, k, S, Rk);
    for (int64_t j = 0; j < nj; ++j)
      for (int64_t i = 0; i < ni; ++i) {
        const double f = mode == -1 ? c * Ys[i + ni * j] : c * Ys[i + ni * k];
        add(Rk + a * (i + ni * j), Xs + a * (mode == -1 ? k : j), a, f);
      }
    sd::write_slice(R, k, S, Rk);
  }
  arena_free(Xs);
}

}  // namespace qv
