// Restricted ring with X sliced over i, R = e R + c sum_ck X_caki Y'_cbkj
// (xmode 1; X_acki for xmode -1): the broadcast Y slice j is adapted whole,
// each owned X slice i adds its blocks k times the Y blocks k into R block i.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {

void rsd_XcakiYcbkj(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                    int xmode, int ymode) {
  sd::KernelTimers t(sd::kVvvooo, "XcakiYcbkj");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  double* Rj = arena_alloc<double>(3 * S + 1);
  double* Yj = Rj + S;
  double* Xi = Yj + S;
  const int codeX = xmode == -1 ? 1 : -1, codeR = rmode == -1 ? -1 : 1;
  sd::for_result_slices(R, S, No, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, S, Yj);
    if (ymode == 2) sd::two_minus_transpose(Yj, Nv, No);
    if (ymode == -1)
      for (int64_t k = 0; k < No; ++k) tposm(Yj + B * k, Yj + B * k, Nv, 0.0, 1.0);
    for (int64_t i = 0; i < No; ++i) {
      if (!rsd_owns(i)) continue;
      sd::read_slice(X, i, S, Xi);
      for (int64_t k = 0; k < No; ++k) mulmm(Xi + B * k, Yj + B * k, Rj + B * i, Nv, Nv, Nv, c, 1.0, codeX, 1, codeR);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
