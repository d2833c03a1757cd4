// R_abij = c sum_k [X_bik (2 Y_ajk - Y_akj) + X_bki (2 Y_akj - Y_ajk)]: X and Y
// gathered; per owned slice j, P = 2B - A and Q = 2A - B from A_ak = Y_ajk and
// B_ak = Y_akj, then R_ij = c Q U^T + c P V^T with U_bk = X_bik, V_bk = X_bki.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/ionised.hpp"
#include "correlation/sd/kernels/kernel_support.hpp"
#include "correlation/sd/kernels/singles_products.hpp"
#include "correlation/sd/kernels/trace_support.hpp"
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
void ionised_pair(const char* R, const char* X, const char* Y, int No, int Nv, double c, bool single) {
  const int64_t v = Nv, o = No, B = v * o, S = B * o, SR = v * v * o;
  double* Xf = arena_alloc<double>(2 * S + SR + 4 * B + 1);
  double* Yf = Xf + S;
  double* Rj = Yf + S;
  double* P = Rj + SR;
  double* Q = P + B;
  double* U = Q + B;
  double* V = U + B;
  gather_voo(X, No, Nv, Xf);
  gather_voo(Y, No, Nv, Yf);
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    for (int64_t k = 0; k < o; ++k)
      for (int64_t a = 0; a < v; ++a) {
        const double A = Yf[a + v * (j + o * k)], Bv = Yf[a + v * (k + o * j)];
        P[a + v * k] = 2.0 * Bv - A;
        Q[a + v * k] = 2.0 * A - Bv;
      }
    for (int64_t i = 0; i < o; ++i) {
      for (int64_t k = 0; k < o; ++k)
        for (int64_t b = 0; b < v; ++b) {
          U[b + v * k] = Xf[b + v * (i + o * k)];
          V[b + v * k] = Xf[b + v * (k + o * i)];
        }
      double* r = Rj + v * v * i;
      if (single) {  // (2 X_aik - X_aki)(2 Y_bjk - Y_bkj)
        for (int64_t x = 0; x < B; ++x) U[x] = 2.0 * U[x] - V[x];
        mulmm(U, Q, r, Nv, No, Nv, c, 0.0, 1, -1, 1);
      } else {
        mulmm(Q, U, r, Nv, No, Nv, c, 0.0, 1, -1, 1);
        mulmm(P, V, r, Nv, No, Nv, c, 1.0, 1, -1, 1);
      }
    }
    write_slice(R, j, SR, Rj);
  }
  arena_free(Xf);
}
}  // namespace sd

void rsd_XbikYajk(const char* R, const char* X, const char* Y, int No, int Nv, double c) {
  sd::ionised_pair(R, X, Y, No, Nv, c, false);
}

}  // namespace qv
