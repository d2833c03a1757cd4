// R_bj = e R + c sum_ai X_abij Y_ai from the owned slices j, summed onto the
// master (mode -1: the record holds X_baij).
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

// Each process works through the X slices it owns, one in memory at a time, and turns every block
// i into a matrix-vector product with column i of Y. Slice j touches only column j of Rs, so the
// partial results meet only in the closing sum. That sum and the opening broadcast lie outside the
// ownership test, so a process owning no slice still takes part.
void usd_XabijYai(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int mode) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, ny = int64_t{Na} * Ni, nr = int64_t{Nb} * Nj;
  double* Ys = arena_alloc<double>(ny + nr + S + 1);
  double* Rs = Ys + ny;
  double* Xj = Rs + nr;
  sd::broadcast_two_index(Y, Ys, Na, Ni, false);
  sd::start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    sd::read_slice(X, j, S, Xj);
    // With Na = 3 and Nb = 2, i = 1 reads X from offset 6 and Y from offset 3.
    for (int64_t i = 0; i < Ni; ++i)
      mulmm(Xj + ab * i, Ys + int64_t{Na} * i, Rs + int64_t{Nb} * j, Nb, Na, 1, c, 1.0, mode == -1 ? 1 : -1, 1, 1);
  }
  sd::finish_master_result(R, Rs, nr, 0, false);
  arena_free(Ys);
}

}  // namespace qv
