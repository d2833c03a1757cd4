// Restricted particle-hole ring R = e R + c sum_ck X'_acik Y'_cbkj: Y slice j
// is broadcast; each process adds, for every X slice k it owns, the products
// of its pair blocks i with the k-th block of Y into the R blocks i; the
// partial slices are summed onto the owner of j.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/records/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

void rsd_XacikYcbkj(const char* R, const char* X, const char* Y, int No, int Nv, int rmode, double c, double e,
                    int xmode, int ymode) {
  sd::KernelTimers t(sd::kVvvooo, "XacikYcbkj");
  const int64_t B = int64_t{Nv} * Nv, S = B * No;
  double* Rj = arena_alloc<double>(3 * S + B + 1);
  double* Yj = Rj + S;
  double* Xk = Yj + S;
  double* Yk = Xk + S;
  const int codeX = xmode == -1 ? -1 : 1, codeR = rmode == -1 ? -1 : 1;
  sd::for_result_slices(R, S, No, e, Rj, [&](int64_t j) {
    sd::broadcast_slice(Y, j, S, Yj);
    for (int64_t k = 0; k < No; ++k) {
      if (!rsd_owns(k)) continue;
      const double* y = Yj + B * k;
      switch (ymode) {
        case 2: copy(Yk, y, B), tposm(Yk, y, Nv, 2.0, -1.0); break;
        case -2: copy(Yk, y, B), tposm(Yk, y, Nv, -1.0, 2.0); break;
        case -1: tposm(Yk, y, Nv, 0.0, 1.0); break;
        default: copy(Yk, y, B); break;
      }
      sd::read_slice(X, k, S, Xk);
      if (xmode == 2) sd::two_minus_transpose(Xk, Nv, No);
      for (int64_t i = 0; i < No; ++i)
        mulmm(Xk + B * i, Yk, Rj + B * i, Nv, Nv, Nv, c, 1.0, codeX, 1, codeR);
    }
  });
  arena_free(Rj);
}

}  // namespace qv
