// Exchange ring R_abij += c sum_kl X_alik Y_bkjl: for each result slice j
// the parts Y_bk(jl) of all slices l are gathered into G (rows b, l; columns
// k) on the owner of j and broadcast; every process then multiplies the
// blocks of its X slices k by the columns k of G into the R blocks i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {

void exchange_ring(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, int Na, int Nb,
                   int xmode, int ymode, int rmode) {
  KernelTimers t(kVvoooo, "XalikYbkjl");
  const int64_t nk = Nk, BR = int64_t{Na} * Nb, SR = BR * Ni, SY = Nb * nk * (ymode == -1 ? nk : Nj);
  const int64_t SG = Nb * nk * nk, SX = Na * nk * (xmode == -1 ? nk : Ni);
  const int codeR = rmode == -1 ? -1 : 1;
  double* Rj = arena_alloc<double>(SR + SG + SY + SX + 1);
  double* G = Rj + SR;  // G[b + Nb l + Nb Nk k] = Y_bkjl
  double* Yl = G + SG;
  double* Xk = Yl + SY;
  for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    clear(G, SG, 0.0);
    if (ymode == -1) {  // Y_bklj, slice j on the owner of j
      if (rsd_owns(j)) {
        read_slice(Y, j, SY, Yl);
        for (int64_t l = 0; l < nk; ++l) put_block(G + Nb * l, Yl + Nb * nk * l, Nb, nk, 1, Nb * nk);
      }
      mpi_message(G, SG, kMsgDouble, rsd_slice_owner(j), 'b');
    } else {
      for (int64_t l = 0; l < nk; ++l) {
        if (!rsd_owns(l)) continue;
        const int64_t part = Nb * nk;
        if (part > 0) disk_read(Y, 8 * (rsd_slice_slot(l) * SY + part * j), Yl, 8 * part);
        put_block(G + Nb * l, Yl, Nb, nk, 1, Nb * nk);
      }
      reduce_to_owner(G, SG, j);
      mpi_message(G, SG, kMsgDouble, rsd_slice_owner(j), 'b');
    }
    if (xmode == -1) {  // X_alki sliced over i: one product per slice
      for (int64_t i = 0; i < Ni; ++i) {
        if (!rsd_owns(i)) continue;
        read_slice(X, i, SX, Xk);
        mulmm(Xk, G, Rj + BR * i, Na, Nk * Nk, Nb, c, 1.0, 1, -1, codeR);
      }
    } else {
      for (int64_t k = 0; k < nk; ++k) {
        if (!rsd_owns(k)) continue;
        read_slice(X, k, SX, Xk);
        for (int64_t i = 0; i < Ni; ++i)
          mulmm(Xk + Na * nk * i, G + Nb * nk * k, Rj + BR * i, Na, Nk, Nb, c, 1.0, 1, -1, codeR);
      }
    }
  });
  arena_free(Rj);
}

}  // namespace sd

void usd_XalikYbkjl(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nk, double c, int Na, int Nb) {
  sd::exchange_ring(R, X, Y, Ni, Nj, Nk, c, Na, Nb, 1, 1, 1);
}

}  // namespace qv
