// R_ai = e R + c sum_bj X'_abij Y_bj from the owned slices j, summed onto the
// master (restricted mode -2: 2P - P^T per pair block; mode -1: the blocks
// used transposed).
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

namespace sd {
void twoindex_XabijYbj(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                       int mode) {
  const int64_t ab = int64_t{Na} * Nb, S = ab * Ni, ny = int64_t{Nb} * Nj, nr = int64_t{Na} * Ni;
  double* Ys = arena_alloc<double>(ny + nr + S + 1);
  double* Rs = Ys + ny;
  double* Xj = Rs + nr;
  broadcast_two_index(Y, Ys, Nb, Nj, false);
  start_master_result(R, Rs, nr, e, 0, false);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j)) continue;
    read_slice(X, j, S, Xj);
    if (mode == -2) two_minus_transpose(Xj, Na, Ni);
    for (int64_t i = 0; i < Ni; ++i)
      mulmm(Xj + ab * i, Ys + int64_t{Nb} * j, Rs + int64_t{Na} * i, Na, Nb, 1, c, 1.0, mode == -1 ? -1 : 1, 1, 1);
  }
  finish_master_result(R, Rs, nr, 0, false);
  arena_free(Ys);
}
}  // namespace sd

void usd_XabijYbj(const char* X, const char* Y, const char* R, int Ni, int Nj, int Na, double c, double e, int Nb,
                  int mode) {
  sd::twoindex_XabijYbj(X, Y, R, Ni, Nj, Na, c, e, Nb, mode == -1 ? -1 : 1);
}

}  // namespace qv
