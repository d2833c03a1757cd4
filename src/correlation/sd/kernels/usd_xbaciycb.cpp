// R_ai += c sum_bc X'_baci Y_cb from the owned slices i, Y transposed on the
// master (restricted: X' = 2P - P^T per (b, a) block).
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
void twoindex_XbaciYcb(const char* X, const char* Y, const char* R, int Ni, int Nb, int Na, double c, bool adapt) {
  const int64_t ba = int64_t{Nb} * Na, S = ba * Nb, nr = int64_t{Na} * Ni, ny = int64_t{Nb} * Nb;
  double* Ys = arena_alloc<double>(ny + nr + S + 1);
  double* Rs = Ys + ny;
  double* Xi = Rs + nr;
  broadcast_two_index(Y, Ys, Nb, Nb, true);  // [b, c]
  start_master_result(R, Rs, nr, 1.0, 0, false);
  for (int64_t i = 0; i < Ni; ++i) {
    if (!rsd_owns(i)) continue;
    read_slice(X, i, S, Xi);
    if (adapt) two_minus_transpose(Xi, Nb, Nb);
    for (int64_t cc = 0; cc < Nb; ++cc)
      mulmm(Xi + ba * cc, Ys + int64_t{Nb} * cc, Rs + int64_t{Na} * i, Na, Nb, 1, c, 1.0, -1, 1, 1);
  }
  finish_master_result(R, Rs, nr, 0, false);
  arena_free(Ys);
}
}  // namespace sd

void usd_XbaciYcb(const char* X, const char* Y, const char* R, int Ni, int Nb, int Na, double c) {
  sd::twoindex_XbaciYcb(X, Y, R, Ni, Nb, Na, c, false);
}

}  // namespace qv
