// R_ai += c sum_jk X_ajik Y_jk from the owned slices k (k over Nj).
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

// Turns the double sum into matrix-vector products: the slice index k picks a column of Y, and the
// product sums over j. The partial results gather in Rs, which the start and finish calls tie to
// the record R.
void usd_XajikYjk(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c) {
  const int64_t aj = int64_t{Na} * Nj, S = aj * Ni, nr = int64_t{Na} * Ni, ny = int64_t{Nj} * Nj;
  double* Ys = arena_alloc<double>(ny + nr + S + 1);
  double* Rs = Ys + ny;
  double* Xk = Rs + nr;
  sd::broadcast_two_index(Y, Ys, Nj, Nj, false);
  sd::start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t k = 0; k < Nj; ++k) {
    if (!rsd_owns(k)) continue;
    sd::read_slice(X, k, S, Xk);
    // Block i is Na by Nj and adds to column i of the result. With Na = 2, Nj = 3, i = 1 and k =
    // 2, the block starts at 6, the Y column at 6 and the R column at 2.
    for (int64_t i = 0; i < Ni; ++i)
      mulmm(Xk + aj * i, Ys + int64_t{Nj} * k, Rs + int64_t{Na} * i, Na, Nj, 1, c, 1.0, 1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Ys);
}

}  // namespace qv
