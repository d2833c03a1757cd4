// Pair symmetrisation (mode 0) or pair transposition of a restricted vvoo
// record: for every pair i >= j the owner of slice i holds P = X_..ji, the
// owner of slice j Q = X_..ij; the first sends before it receives, the other
// receives first, so the exchange never waits on itself. Only the two
// owners take part in a pair.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/pair_exchange.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {

void pair_exchange(const char* X, int No, int Nv, int mode, PairCombine combine) {
  KernelTimers t(kVvoo, "Xbaji");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  double* P = arena_alloc<double>(4 * B + 1);
  double* Q = P + B;
  double* v = Q + B;
  double* w = v + B;
  auto offset = [&](int64_t s, int64_t block) { return 8 * (rsd_slice_slot(s) * S + block * B); };
  for (int64_t i = 0; i < No; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const int vi = rsd_slice_owner(i), wj = rsd_slice_owner(j);
      if (Iproc != vi && Iproc != wj) continue;
      if (Iproc == vi) disk_read(X, offset(i, j), P, 8 * B);
      if (Iproc == wj) disk_read(X, offset(j, i), Q, 8 * B);
      if (vi != wj && Iproc == vi) {
        mpi_message(P, B, kMsgDouble, wj, 's');
        mpi_message(Q, B, kMsgDouble, wj, 'r');
      } else if (vi != wj) {
        mpi_message(P, B, kMsgDouble, vi, 'r');
        mpi_message(Q, B, kMsgDouble, vi, 's');
      }
      combine(P, Q, v, w, Nv, mode);
      if (Iproc == vi) disk_write(X, offset(i, j), v, 8 * B);
      if (Iproc == wj) disk_write(X, offset(j, i), w, 8 * B);
    }
  arena_free(P);
}

}  // namespace sd

namespace {

void symmetrise(const double* P, const double* Q, double* v, double* w, int Nv, int mode) {
  const double m = mode == 0 ? 0.5 : 0.0, n = mode == 0 ? 0.5 : 1.0;
  copy(v, P, int64_t{Nv} * Nv);
  tposm(v, Q, Nv, m, n);
  copy(w, Q, int64_t{Nv} * Nv);
  tposm(w, P, Nv, m, n);
}

}  // namespace

void rsd_Xbaji(const char* X, int No, int Nv, int mode) { sd::pair_exchange(X, No, Nv, mode, symmetrise); }

}  // namespace qv
