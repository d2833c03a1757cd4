// S_ij = sum_ak X_aikj Y_ak summed onto the master, which then forms
// R = e R_old + c S (or c S^T for mode < 0; only the new sum transposed).
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
#include "correlation/sd/kernels/two_index.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Each process fills only the columns j of the slices it owns and leaves the others zero, so S is
// complete only after the reduction. R is read and written on the master alone.
void usd_XaikjYak(const char* X, const char* Y, const char* R, int Nk, int Ni, int Na, double c, double e, int mode) {
  const int64_t ai = int64_t{Na} * Ni, S = ai * Nk, ni = Ni, ny = int64_t{Na} * Nk;
  double* Ys = arena_alloc<double>(ny + 2 * ni * ni + S + 1);
  double* Ss = Ys + ny;
  double* Old = Ss + ni * ni;
  double* Xj = Old + ni * ni;
  sd::broadcast_two_index(Y, Ys, Na, Nk, false);
  clear(Ss, ni * ni, 0.0);
  for (int64_t j = 0; j < ni; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    // Block k, an Na by Ni matrix, is transposed onto column k of Y. With Na = 3 and Ni = 2, block
    // 1 starts at 6 and its column of Y at 3.
    for (int64_t k = 0; k < Nk; ++k) mulmm(Xj + ai * k, Ys + int64_t{Na} * k, Ss + ni * j, Ni, Na, 1, 1.0, 1.0, -1, 1, 1);
  }
  mpi_message(Ss, ni * ni, kMsgDouble, 0, '+');
  if (master && ni > 0) {
    // This has to come before Old is added, or the old R would be transposed too.
    if (mode < 0) tposm(Ss, Ss, Ni, 0.0, 1.0);
    scale(Ss, ni * ni, c);
    // With e = 0 the old record is not read at all.
    if (e != 0.0) {
      disk_read(R, 0, Old, 8 * ni * ni);
      add(Ss, Old, ni * ni, e);
    }
    disk_write(R, 0, Ss, 8 * ni * ni);
  }
  arena_free(Ys);
}

}  // namespace qv
