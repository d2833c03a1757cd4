// R_ai (=) c sum_jkl X_ajkl Y_klij: each Y slice j is broadcast; every process
// multiplies the (a, k) part of its X slices l at j by the (k, i) block at l.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/doubles_doubles.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
void dd_XajklYklij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e,
                   const char* own) {
  KernelTimers t(kVoooo, own);
  const int64_t ni = Ni, nj = Nj, aj = int64_t{Na} * nj, nr = int64_t{Na} * ni, sx = aj * ni, sy = ni * nj * ni;
  double* Rs = arena_alloc<double>(nr + sy + sx + int64_t{Na} * ni + ni * ni + 1);
  double* Yj = Rs + nr;
  double* Xl = Yj + sy;
  double* A = Xl + sx;
  double* B = A + int64_t{Na} * ni;
  start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t j = 0; j < nj; ++j) {
    broadcast_slice(Y, j, sy, Yj);
    for (int64_t l = 0; l < nj; ++l) {
      if (!rsd_owns(l)) continue;
      read_slice(X, l, sx, Xl);
      get_block(Xl + int64_t{Na} * j, A, Na, ni, 1, aj);          // [a, k] = X_ajkl
      get_block(Yj + ni * l, B, ni, ni, 1, ni * nj);               // [k, i] = Y_klij
      mulmm(A, B, Rs, Na, Ni, Ni, c, 1.0, 1, 1, 1);
    }
  }
  finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}
}  // namespace sd

void usd_XajklYklij(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e) {
  sd::dd_XajklYklij(X, Y, R, Ni, Nj, Na, c, e, "XajklYklij");
}

}  // namespace qv
