// Occupied intermediate from two singles, R_ijkl = sum_ab X_ai Y_bj Z_abkl:
// per owned Z slice l and block k, T = Z_k Y and R_k = X^T T; R is sliced
// like Z and overwritten.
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

namespace sd {

void broadcast_master(const char* name, int64_t offset, int64_t count, double* buffer) {
  if (count <= 0) return;
  if (master) disk_read(name, 8 * offset, buffer, 8 * count);
  mpi_message(buffer, count, kMsgDouble, 0, 'b');
}

void three_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb,
                       bool flag) {
  const int64_t ab = int64_t{Na} * Nb, SZ = ab * Ni, SR = int64_t{Ni} * Nj * Ni, nx = int64_t{Na} * Ni,
                ny = int64_t{Nb} * Nj;
  double* Xs = arena_alloc<double>(nx + ny + SZ + SR + int64_t{Na} * Nj + int64_t{Na} * Ni + 1);
  double* Ys = Xs + nx;
  double* Zl = Ys + ny;
  double* Rl = Zl + SZ;
  double* T = Rl + SR;
  double* T2 = T + int64_t{Na} * Nj;
  broadcast_master(X, 0, nx, Xs);
  broadcast_master(Y, 0, ny, Ys);
  const int64_t B = int64_t{Ni} * Nj;
  for (int64_t l = 0; l < Nj; ++l) {
    if (!rsd_owns(l)) continue;
    read_slice(Z, l, SZ, Zl);
    for (int64_t k = 0; k < Ni; ++k) {
      mulmm(Zl + ab * k, Ys, T, Na, Nb, Nj, 1.0, 0.0, 1, 1, 1);
      mulmm(Xs, T, Rl + B * k, Ni, Na, Nj, 1.0, 0.0, -1, 1, 1);
      if (flag) {  // restricted: Na = Nb, Ni = Nj
        mulmm(Zl + ab * k, Xs, T2, Na, Nb, Ni, 1.0, 0.0, 1, 1, 1);
        mulmm(Ys, T2, Rl + B * k, Nj, Nb, Ni, 1.0, 1.0, -1, 1, 1);
      }
    }
    write_slice(R, l, SR, Rl);
  }
  arena_free(Xs);
}

}  // namespace sd

void usd_XaiYbjZabkl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, int Na, int Nb) {
  sd::three_XaiYbjZabkl(R, Z, X, Y, Ni, Nj, Na, Nb, false);
}

}  // namespace qv
