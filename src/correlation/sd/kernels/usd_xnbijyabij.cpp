// Unrestricted half-transformed contraction: Ra_na += c sum (X_ij Cb_v)_nb
// Y_abij and Rb_nb += c sum (X_ij^T Ca_v)_na Y_abij into the virtual blocks of
// two orbital-layout matrices (one, with one coefficient record, when not
// mixed); summed onto the master.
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

// Each process runs over the slices j it owns, reads one X and one Y block per i, and adds two
// half-transformed products to its private virtual-column buffers. The coefficients are broadcast
// beforehand, and the buffers are summed onto process 0 before the master writes them back.
void usd_XnbijYabij(const char* Y, const char* X, const char* Ca, const char* Cb, const char* Ra, const char* Rb,
                    double c, int N, int Nc, int Ni, int Nj, int Na, int Nb, int mixed) {
  const int64_t n = N, ca = n * Na, cb = n * Nb, ab = int64_t{Na} * Nb, nn = n * n;
  // Offsets in elements of the first virtual column, behind Nc + Ni or Nc + Nj others: N = 10, Nc
  // = 1, Ni = 4 give oa = 50, byte 400.
  const int64_t oa = n * (Nc + Ni), ob = n * (Nc + Nj);
  double* Cva = arena_alloc<double>(2 * ca + 2 * cb + nn + ab + ca + cb + 1);
  double* Cvb = Cva + ca;
  double* Rva = Cvb + cb;
  double* Rvb = Rva + ca;
  double* Xb = Rvb + cb;
  double* Yb = Xb + nn;
  double* T = Yb + ab;
  sd::broadcast_master(Ca, oa, ca, Cva);
  if (mixed != 0)
    sd::broadcast_master(Cb, ob, cb, Cvb);
  else
    copy(Cvb, Cva, cb);
  // The master alone loads the old values and the others start from zero, so the final sum counts
  // them once.
  auto start = [&](const char* R, int64_t offset, int64_t count, double* buffer) {
    if (master && count > 0)
      disk_read(R, 8 * offset, buffer, 8 * count);
    else
      clear(buffer, count, 0.0);
  };
  start(Ra, oa, ca, Rva);
  if (mixed != 0) start(Rb, ob, cb, Rvb);
  // When not mixed both products land in Rva, and Rvb is neither initialised nor summed.
  double* into_b = mixed != 0 ? Rvb : Rva;
  for (int64_t j = 0; j < Nj; ++j) {
    if (!rsd_owns(j) || ab == 0) continue;
    for (int64_t i = 0; i < Ni; ++i) {
      // With N = 2, Ni = 3, slot 1 and i = 2 the block starts at element 12 + 8 = 20, byte 160.
      if (nn > 0) disk_read(X, 8 * (rsd_slice_slot(j) * nn * Ni + nn * i), Xb, 8 * nn);
      disk_read(Y, 8 * (rsd_slice_slot(j) * ab * Ni + ab * i), Yb, 8 * ab);
      mulmm(Xb, Cvb, T, N, N, Nb, 1.0, 0.0, 1, 1, 1);
      mulmm(T, Yb, Rva, N, Nb, Na, c, 1.0, 1, -1, 1);
      mulmm(Xb, Cva, T, N, N, Na, 1.0, 0.0, -1, 1, 1);
      mulmm(T, Yb, into_b, N, Na, Nb, c, 1.0, 1, 1, 1);
    }
  }
  mpi_message(Rva, ca, kMsgDouble, 0, '+');
  if (master && ca > 0) disk_write(Ra, 8 * oa, Rva, 8 * ca);
  if (mixed != 0) {
    mpi_message(Rvb, cb, kMsgDouble, 0, '+');
    if (master && cb > 0) disk_write(Rb, 8 * ob, Rvb, 8 * cb);
  }
  arena_free(Cva);
}

}  // namespace qv
