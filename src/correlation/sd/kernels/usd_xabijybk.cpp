// R_akij (=) c sum_b X'_abij Y_bk per owned slice j and block i; the restricted
// form is F2 with X' = 2X - X^T for mode -2, the unrestricted F2s with X' = X.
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
void singles_XabijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb,
                      bool adapt, bool scaled) {
  const int64_t ab = int64_t{Na} * Nb, ak = int64_t{Na} * Nj, SR = ak * Ni, SX = ab * Ni, ny = int64_t{Nb} * Nj;
  double* Ys = arena_alloc<double>(ny + SR + SX + 1);
  double* Rj = Ys + ny;
  double* Xj = Rj + SR;
  broadcast_two_index(Y, Ys, Nb, Nj, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    read_slice(X, j, SX, Xj);
    if (adapt) two_minus_transpose(Xj, Na, Ni);
    own_result_slice(R, j, SR, true, scaled ? e : (e == 0.0 ? 0.0 : 1.0), Rj);
    for (int64_t i = 0; i < Ni; ++i) mulmm(Xj + ab * i, Ys, Rj + ak * i, Na, Nb, Nj, c, 1.0, 1, 1, 1);
    write_slice(R, j, SR, Rj);
  }
  arena_free(Ys);
}
}  // namespace sd

void usd_XabijYbk(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, double e, int Nb) {
  sd::singles_XabijYbk(R, X, Y, Ni, Nj, Na, c, e, Nb, false, false);
}

}  // namespace qv
