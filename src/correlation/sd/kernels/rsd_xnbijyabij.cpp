// Half-transformed contraction into the virtual block of an orbital-layout
// matrix: R_na += c sum_bij [(X_ij C_v)_nb Y'_ab + (X_ij^T C_v)_nb Y'_ba],
// Y' = 2Y - Y^T per pair block; partial blocks summed onto the master.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/three_operand.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_XnbijYabij(const char* Y, const char* X, const char* C, const char* R, int N, int Nc, double c, int No,
                    int Nv) {
  const int64_t n = N, nv = n * Nv, B = int64_t{Nv} * Nv, nn = n * n, offset = n * (Nc + No);
  double* Cv = arena_alloc<double>(2 * nv + nn + B + nv + 1);
  double* Rv = Cv + nv;
  double* Xb = Rv + nv;
  double* Yb = Xb + nn;
  double* T = Yb + B;
  sd::broadcast_master(C, offset, nv, Cv);
  if (master && nv > 0)
    disk_read(R, 8 * offset, Rv, 8 * nv);
  else
    clear(Rv, nv, 0.0);
  for (int64_t j = 0; j < No; ++j) {
    if (!rsd_owns(j) || B == 0) continue;
    for (int64_t i = 0; i < No; ++i) {
      if (nn > 0) disk_read(X, 8 * (rsd_slice_slot(j) * nn * No + nn * i), Xb, 8 * nn);
      disk_read(Y, 8 * (rsd_slice_slot(j) * B * No + B * i), Yb, 8 * B);
      sd::two_minus_transpose(Yb, Nv, 1);
      mulmm(Xb, Cv, T, N, N, Nv, 1.0, 0.0, 1, 1, 1);
      mulmm(T, Yb, Rv, N, Nv, Nv, c, 1.0, 1, -1, 1);
      mulmm(Xb, Cv, T, N, N, Nv, 1.0, 0.0, -1, 1, 1);
      mulmm(T, Yb, Rv, N, Nv, Nv, c, 1.0, 1, 1, 1);
    }
  }
  mpi_message(Rv, nv, kMsgDouble, 0, '+');
  if (master && nv > 0) disk_write(R, 8 * offset, Rv, 8 * nv);
  arena_free(Cv);
}

}  // namespace qv
