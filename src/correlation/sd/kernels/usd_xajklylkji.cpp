// R_ai = e R + c sum_jkl X_ajkl Y_lkji: each Y slice i is broadcast and the
// row Y_l(k)(j) of every own X slice l is gathered in the (j, k) order of X.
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

void usd_XajklYlkji(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e) {
  sd::KernelTimers t(sd::kVoooo, "XajklYklij");
  const int64_t ni = Ni, nj = Nj, jk = nj * ni, nr = int64_t{Na} * ni, sx = int64_t{Na} * jk, sy = nj * ni * nj;
  double* Rs = arena_alloc<double>(nr + sy + sx + jk + 1);
  double* Yi = Rs + nr;
  double* Xl = Yi + sy;
  double* v = Xl + sx;
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t i = 0; i < ni; ++i) {
    sd::broadcast_slice(Y, i, sy, Yi);
    for (int64_t l = 0; l < nj; ++l) {
      if (!rsd_owns(l)) continue;
      sd::read_slice(X, l, sx, Xl);
      for (int64_t k = 0; k < ni; ++k)
        for (int64_t j = 0; j < nj; ++j) v[j + nj * k] = Yi[l + nj * (k + ni * j)];
      mulmm(Xl, v, Rs + int64_t{Na} * i, Na, static_cast<int>(jk), 1, c, 1.0, 1, 1, 1);
    }
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Rs);
}

}  // namespace qv
