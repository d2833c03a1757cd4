// R_akij (=) c sum_bl X_bjlk Y'_abil: the parts X_bj(lk) of all slices k are
// gathered for the result slice j (rows b, l; columns k) and broadcast; each
// owned Y slice l, its blocks spin-adapted in the restricted form, multiplies
// the (b, k) block of this l into the R blocks i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/intermediates.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace sd {
void im_XbjlkYabil(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                   int Nb, bool adapt, const char* own) {
  KernelTimers t(kVvoooo, own);
  const int64_t bl = int64_t{Nb} * Nl, SG = bl * Nj, SX = int64_t{Nb} * Nj * Nl, ab = int64_t{Na} * Nb,
                SY = ab * Ni, ak = int64_t{Na} * Nj, SR = ak * Ni;
  double* Rj = arena_alloc<double>(SR + SG + SY + int64_t{Nb} * Nj + bl + 1);
  double* G = Rj + SR;  // G[b + Nb l + Nb Nl k] = X_bjlk
  double* Yl = G + SG;
  double* Gl = Yl + SY;
  double* part = Gl + int64_t{Nb} * Nj;
  for_result_slices(R, SR, Nj, e, Rj, [&](int64_t j) {
    clear(G, SG, 0.0);
    for (int64_t k = 0; k < Nj; ++k) {
      if (!rsd_owns(k)) continue;
      for (int64_t l = 0; l < Nl; ++l) {
        if (Nb > 0) disk_read(X, 8 * (rsd_slice_slot(k) * SX + Nb * (j + int64_t{Nj} * l)), part, 8 * Nb);
        copy(G + Nb * l + bl * k, part, Nb);
      }
    }
    reduce_to_owner(G, SG, j);
    mpi_message(G, SG, kMsgDouble, rsd_slice_owner(j), 'b');
    for (int64_t l = 0; l < Nl; ++l) {
      if (!rsd_owns(l)) continue;
      read_slice(Y, l, SY, Yl);
      if (adapt) two_minus_transpose(Yl, Na, Ni);
      get_block(G + Nb * l, Gl, Nb, Nj, 1, bl);
      for (int64_t i = 0; i < Ni; ++i) mulmm(Yl + ab * i, Gl, Rj + ak * i, Na, Nb, Nj, c, 1.0, 1, 1, 1);
    }
  });
  arena_free(Rj);
}
}  // namespace sd

void usd_XbjlkYabil(const char* R, const char* X, const char* Y, int Ni, int Nj, int Nl, double c, double e, int Na,
                    int Nb) {
  sd::im_XbjlkYabil(R, X, Y, Ni, Nj, Nl, c, e, Na, Nb, false, "XbjlkYabil");
}

}  // namespace qv
