// R_aijk += c sum_b X_baik Y_bj, both over k: one product per owned slice.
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

// Takes (a, i) as one index of length ai, so the sum over b is one matrix product for the whole
// slice. With Na = 2, Ni = 3, Nj = 4 and Nb = 5, X holds 30 values per slice and R 24.
void usd_XbaikYbj(const char* R, const char* X, const char* Y, int Nj, int Ni, int Na, double c, int Nb) {
  const int64_t ai = int64_t{Na} * Ni, SR = ai * Nj, SX = ai * Nb, ny = int64_t{Nb} * Nj;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rk = Ys + ny;
  double* Xk = Rk + SR;
  sd::broadcast_two_index(Y, Ys, Nb, Nj, false);
  for (int64_t k = 0; k < Ni; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, SX, Xk);
    // The old slice must be loaded before the product, which adds to Rk, and the write then
    // replaces the whole slice.
    sd::read_slice(R, k, SR, Rk);
    mulmm(Xk, Ys, Rk, static_cast<int>(ai), Nb, Nj, c, 1.0, -1, 1, 1);
    sd::write_slice(R, k, SR, Rk);
  }
  arena_free(Ys);
}

}  // namespace qv
