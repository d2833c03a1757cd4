// Hole-hole ladder of a product of singles, R_abij += c sum_kl Z_ijkl X_ak
// Y_bl: per result slice j and owned Z slice l, T_ai = sum_k X_ak Z_ijkl and
// one rank-one update c T_.i Y_.l^T per block i; summed onto the owner of j.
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

void three_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, double c, int Na,
                       int Nb, bool flag) {
  const int64_t ni = Ni, BR = int64_t{Na} * Nb, SR = BR * ni, SZ = ni * Nj * ni, nx = int64_t{Na} * ni,
                ny = int64_t{Nb} * Nj;
  double* Xs = arena_alloc<double>(nx + ny + SR + SZ + ni * ni + nx + int64_t{Nb} * ni + 1);
  double* Ys = Xs + nx;
  double* Rj = Ys + ny;
  double* Zl = Rj + SR;
  double* block = Zl + SZ;
  double* T = block + ni * ni;
  double* T2 = T + nx;
  broadcast_master(X, 0, nx, Xs);
  broadcast_master(Y, 0, ny, Ys);
  for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    for (int64_t l = 0; l < Nj; ++l) {
      if (!rsd_owns(l)) continue;
      read_slice(Z, l, SZ, Zl);
      get_block(Zl + ni * j, block, ni, ni, 1, ni * Nj);  // [i, k] = Z_ijkl
      mulmm(Xs, block, T, Na, Ni, Ni, 1.0, 0.0, 1, -1, 1);
      for (int64_t i = 0; i < ni; ++i) mulmm(T + Na * i, Ys + Nb * l, Rj + BR * i, Na, 1, Nb, c, 1.0, 1, -1, 1);
      if (flag) {  // restricted: the same with X and Y exchanged
        mulmm(Ys, block, T2, Nb, Ni, Ni, 1.0, 0.0, 1, -1, 1);
        for (int64_t i = 0; i < ni; ++i) mulmm(T2 + Nb * i, Xs + Na * l, Rj + BR * i, Na, 1, Nb, c, 1.0, 1, -1, 1);
      }
    }
  });
  arena_free(Xs);
}

}  // namespace sd

void usd_ZijklXakYbl(const char* R, const char* Z, const char* X, const char* Y, int Ni, int Nj, double c, int Na,
                     int Nb) {
  sd::three_ZijklXakYbl(R, Z, X, Y, Ni, Nj, c, Na, Nb, false);
}

}  // namespace qv
