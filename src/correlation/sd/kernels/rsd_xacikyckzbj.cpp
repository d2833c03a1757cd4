// The ring of rsd_XacikYcbkj on an outer product of singles, D_cbkj =
// Y_ck Z_bj: R = e R + c sum_ck X'_acik D'_cbkj with the same switches. A
// residual that writes its amplitudes as T2 + (a multiple of) T1 T1 runs the
// full ring on T2 alone (it shares its product with the ring of T2) and this
// one for the rest. D' = l1 Y_ck Z_bj + l2 Y_bk Z_cj, so
//   R_abij += c (l1 p_ai Z_bj + l2 sum_k q_aijk Y_bk),
//   p_ai = sum_ck X'_acik Y_ck,  q_aijk = sum_c X'_acik Z_cj,
// o^3 v^2 work instead of the ring's o^3 v^3. Each process forms p and q
// over its slices k; both are summed and broadcast (o^3 v doubles); the
// owner of result slice j adds its blocks.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/particle_hole.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"

namespace qv {

void rsd_XacikYckZbj(const char* R, const char* X, const char* Y, const char* Z, int No, int Nv, int rmode, double c,
                     double e, int xmode, int ymode) {
  sd::KernelTimers t(sd::kVvooo, "XacikYckZbj");
  const int64_t v = Nv, o = No, B = v * v, S = B * o, vo = v * o, q4 = vo * o * o;
  const double l1 = ymode == 2 ? 2.0 : ymode == -2 ? -1.0 : ymode == -1 ? 0.0 : 1.0;
  const double l2 = ymode == 2 ? -1.0 : ymode == -2 ? 2.0 : ymode == -1 ? 1.0 : 0.0;
  const int code = rmode == -1 ? -1 : 1;
  double* Ys = arena_alloc<double>(3 * vo + q4 + 2 * S + 1);
  double* Zs = Ys + vo;
  double* p = Zs + vo;
  double* q = p + vo;  // q[a + v (k + o (i + o j))]
  double* Xk = q + q4;
  double* Rj = Xk + S;  // also the products X'_ik Z, order a, j
  sd::broadcast_two_index(Y, Ys, Nv, No, false);
  sd::broadcast_two_index(Z, Zs, Nv, No, false);
  clear(p, vo + q4, 0.0);
  for (int64_t k = 0; k < o; ++k) {
    if (!sd::owns_slice(k)) continue;
    sd::read_slice(X, k, S, Xk);
    if (xmode == 2) sd::two_minus_transpose(Xk, Nv, No);
    if (xmode == -1)
      for (int64_t i = 0; i < o; ++i) tposm(Xk + B * i, Xk + B * i, Nv, 0.0, 1.0);
    for (int64_t i = 0; i < o; ++i) {
      const double* x = Xk + B * i;
      if (l1 != 0.0) mulmm(x, Ys + v * k, p + v * i, Nv, Nv, 1, 1.0, 1.0, 1, 1, 1);
      if (l2 == 0.0) continue;
      mulmm(x, Zs, Rj, Nv, Nv, No, 1.0, 0.0, 1, 1, 1);
      for (int64_t j = 0; j < o; ++j) copy(q + v * (k + o * (i + o * j)), Rj + v * j, v);
    }
  }
  mpi_message(p, vo + q4, kMsgDouble, 0, '+');
  mpi_message(p, vo + q4, kMsgDouble, 0, 'b');
  for (int64_t j = 0; j < o; ++j) {
    if (!sd::owns_slice(j)) continue;
    sd::own_result_slice(R, j, S, true, e, Rj);
    for (int64_t i = 0; i < o; ++i) {
      if (l1 != 0.0) mulmm(p + v * i, Zs + v * j, Rj + B * i, Nv, 1, Nv, c * l1, 1.0, 1, -1, code);
      if (l2 != 0.0) mulmm(q + vo * (i + o * j), Ys, Rj + B * i, Nv, No, Nv, c * l2, 1.0, 1, -1, code);
    }
    sd::write_slice(R, j, S, Rj);
  }
  arena_free(Ys);
}

}  // namespace qv
