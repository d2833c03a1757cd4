// Outer products R_abci += c X'_ac Y_bi (R stored a, b, c, i; modeR -1 the
// same products stored b fastest), X' = X^T for modeX -1.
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

void usd_XacYbi(const char* R, const char* X, const char* Y, int Ni, int Na, int Nb, double c, int modeX, int modeR) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Na, nx = int64_t{Na} * Na, ny = int64_t{Nb} * Ni;
  double* Xs = arena_alloc<double>(nx + ny + S + 1);
  double* Ys = Xs + nx;
  double* Ri = Ys + ny;
  sd::broadcast_two_index(X, Xs, Na, Na, modeX == -1);
  sd::broadcast_two_index(Y, Ys, Nb, Ni, false);
  for (int64_t i = 0; i < Ni; ++i) {
    if (!rsd_owns(i)) continue;
    sd::read_slice(R, i, S, Ri);
    for (int64_t cc = 0; cc < Na; ++cc)
      mulmm(Xs + int64_t{Na} * cc, Ys + int64_t{Nb} * i, Ri + ab * cc, Na, 1, Nb, c, 1.0, 1, -1, modeR == -1 ? -1 : 1);
    sd::write_slice(R, i, S, Ri);
  }
  arena_free(Xs);
}

}  // namespace qv
