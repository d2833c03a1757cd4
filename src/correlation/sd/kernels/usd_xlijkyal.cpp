// R_aijk += c sum_l Y_al X'_lijk per owned slice k and block j (restricted:
// X' = 2X - X^T in each (l, i) block).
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
void singles_XlijkYal(const char* R, const char* X, const char* Y, int Nl, int Ni, int Na, double c, bool adapt) {
  const int64_t li = int64_t{Nl} * Ni, ai = int64_t{Na} * Ni, SR = ai * Nl, SX = li * Nl, ny = int64_t{Na} * Nl;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rk = Ys + ny;
  double* Xk = Rk + SR;
  broadcast_two_index(Y, Ys, Na, Nl, false);
  for (int64_t k = 0; k < Ni; ++k) {
    if (!rsd_owns(k)) continue;
    read_slice(X, k, SX, Xk);
    if (adapt) two_minus_transpose(Xk, Nl, Nl);
    read_slice(R, k, SR, Rk);
    for (int64_t j = 0; j < Nl; ++j) mulmm(Ys, Xk + li * j, Rk + ai * j, Na, Nl, Ni, c, 1.0, 1, 1, 1);
    write_slice(R, k, SR, Rk);
  }
  arena_free(Ys);
}
}  // namespace sd

void usd_XlijkYal(const char* R, const char* X, const char* Y, int Nl, int Ni, int Na, double c) {
  sd::singles_XlijkYal(R, X, Y, Nl, Ni, Na, c, false);
}

}  // namespace qv
