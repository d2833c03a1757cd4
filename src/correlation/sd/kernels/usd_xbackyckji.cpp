// R_abij += c sum_ck X_back Y_ckji: the parts Y_ck(ji) of every slice i are
// gathered on the owner of j and broadcast; each owned X slice k, its Nb x Na
// blocks turned to a-by-b order, multiplies the (c, i) block at this k.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <algorithm>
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

void usd_XbackYckji(const char* R, const char* X, const char* Y, int Ni, int Nj, int Na, double c, int Nb) {
  sd::KernelTimers t(sd::kVvvooo, "XabckYckij");
  const int64_t ni = Ni, ab = int64_t{Na} * Nb, SR = ab * ni, SX = ab * Nb, part = Nb * ni, SY = part * Nj;
  const int64_t SG = part * ni;
  double* Rj = arena_alloc<double>(SR + SG + part + 2 * SX + Nb * std::max<int64_t>(ni, 1) + 1);
  double* G = Rj + SR;  // G[c + Nb k + Nb Ni i] = Y_ckji
  double* Yp = G + SG;
  double* Xk = Yp + part;
  double* Xt = Xk + SX;
  double* block = Xt + SX;
  sd::for_result_slices(R, SR, Nj, 1.0, Rj, [&](int64_t j) {
    clear(G, SG, 0.0);
    for (int64_t i = 0; i < ni; ++i) {
      if (!rsd_owns(i) || part == 0) continue;
      disk_read(Y, 8 * (rsd_slice_slot(i) * SY + part * j), Yp, 8 * part);
      copy(G + part * i, Yp, part);
    }
    sd::reduce_to_owner(G, SG, j);
    mpi_message(G, SG, kMsgDouble, rsd_slice_owner(j), 'b');
    for (int64_t k = 0; k < ni; ++k) {
      if (!rsd_owns(k)) continue;
      sd::read_slice(X, k, SX, Xk);
      for (int64_t cc = 0; cc < Nb; ++cc) sd::get_block(Xk + ab * cc, Xt + ab * cc, Na, Nb, Nb, 1);
      sd::get_block(G + int64_t{Nb} * k, block, Nb, ni, 1, part);
      mulmm(Xt, block, Rj, static_cast<int>(ab), Nb, Ni, c, 1.0, 1, 1, 1);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
