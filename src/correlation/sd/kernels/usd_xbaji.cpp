// Antisymmetrisation of a same-spin vvoo block in both pairs through the
// pair exchange of rsd_Xbaji: the new (ab, ji) block is (D - D^T) / 4 with
// D = P - Q, the new (ab, ij) block its negative; the blocks i = j vanish.
//
// Tests: tests/correlation/sd/kernels_test.cpp.
#include <cstdint>

#include "correlation/sd/kernels/pair_exchange.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

void antisymmetrise(const double* P, const double* Q, double* v, double* w, int Nv, int) {
  const int64_t B = int64_t{Nv} * Nv;
  for (int64_t x = 0; x < B; ++x) w[x] = Q[x] - P[x];  // E = Q - P
  copy(v, w, B);
  scale(v, B, -1.0);                                   // D = -E
  tposm(v, v, Nv, 0.25, -0.25);
  tposm(w, w, Nv, 0.25, -0.25);
}

}  // namespace

void usd_Xbaji(const char* X, int No, int Nv) { sd::pair_exchange(X, No, Nv, 0, antisymmetrise); }

}  // namespace qv
