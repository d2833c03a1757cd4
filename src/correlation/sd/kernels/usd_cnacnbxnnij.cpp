// Forward transformation of AO pair blocks into the virtual pair,
// R_abij += Ca_v^T X_ij Cb_v per block (i, j) of the owned slices j.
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

void usd_CnaCnbXnnij(const char* R, const char* X, const char* Ca, const char* Cb, int N, int Nc, int Ni, int Nj,
                     int Na, int Nb) {
  const int64_t n = N, ab = int64_t{Na} * Nb, nn = n * n, ca = n * Na, cb = n * Nb;
  double* Cva = arena_alloc<double>(ca + cb + ab + cb + nn + 1);
  double* Cvb = Cva + ca;
  double* Rb = Cvb + cb;
  double* T = Rb + ab;
  double* Xb = T + cb;
  sd::broadcast_master(Ca, n * (Nc + Ni), ca, Cva);
  sd::broadcast_master(Cb, n * (Nc + Nj), cb, Cvb);
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j) || ab == 0) continue;
    for (int64_t i = 0; i < Ni; ++i) {
      if (nn > 0) disk_read(X, 8 * (rsd_slice_slot(j) * nn * Ni + nn * i), Xb, 8 * nn);
      disk_read(R, 8 * (rsd_slice_slot(j) * ab * Ni + ab * i), Rb, 8 * ab);
      mulmm(Xb, Cvb, T, N, N, Nb, 1.0, 0.0, 1, 1, 1);
      mulmm(Cva, T, Rb, Na, N, Nb, 1.0, 1.0, -1, 1, 1);
      disk_write(R, 8 * (rsd_slice_slot(j) * ab * Ni + ab * i), Rb, 8 * ab);
    }
  }
  arena_free(Cva);
}

}  // namespace qv
