// One-centre Hamiltonian and dipole blocks. The dipole matrices couple
// shells of degrees differing by one through the rank-1 coupling
// coefficients of the real solid harmonics (components z, x, y), scaled by
// sqrt(3) times the pair's rank-1 moment.
// Tests: tests/models/qm/blocks/one_centre_blocks_test.cpp.
#include "models/qm/blocks/one_centre_blocks.hpp"

#include <algorithm>
#include <cstdlib>

#include "integrals/auxiliary/coupling.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_Hii(double* out, const double* v, int L, int n) {
  const int R = (L + 1) * (L + 1), C = (n + 1) * (n + 1);
  std::fill(out, out + R * C, 0.0);
  for (int l = 0; l <= std::min(L, n); ++l)
    for (int p = l * l; p < (l + 1) * (l + 1); ++p) out[p + R * p] = v[l];
}

void qm_Hi(double* out, const double* v, int L) {
  for (int l = 0; l <= L; ++l)
    for (int p = l * l; p < (l + 1) * (l + 1); ++p) out[p] = v[l];
}

void qm_Hrii(double* out, const double* v, int LA, int LB, int cross) {
  const int R = (LA + 1) * (LA + 1), C = (LB + 1) * (LB + 1);
  std::fill(out, out + 3 * R * C, 0.0);
  if (LB < 0) return;
  constexpr double kSqrt3 = 1.7320508075688772;
  int index = 0;
  auto place = [&](int la, int lb, double d) {
    const int na = 2 * la + 1, nb = 2 * lb + 1;
    double* c = arena_alloc<double>(3 * na * nb);
    C0LLL(c, la, lb, 1);
    for (int k = 0; k < 3 * na * nb; ++k) c[k] *= kSqrt3 * d;
    constexpr int kFrom[3] = {1, 2, 0};  // x, y, z out of z, x, y
    for (int x = 0; x < 3; ++x) {
      const double* m = c + kFrom[x] * na * nb;
      double* o = out + x * R * C;
      for (int q = 0; q < nb; ++q)
        for (int p = 0; p < na; ++p) {
          o[(la * la + p) + R * (lb * lb + q)] = m[p + na * q];
          if (!cross) o[(lb * lb + q) + R * (la * la + p)] = m[p + na * q];
        }
    }
    arena_free(c);
  };
  for (int lb = 0; lb <= LB; ++lb) {
    const int top = cross ? LA : lb;
    for (int la = 0; la <= top; ++la) {
      const bool used = cross ? std::abs(la - lb) == 1 : la == lb - 1;
      if (used) place(la, lb, v[index]);
      index += std::min(la, lb) + 1;
    }
  }
}

}  // namespace qv
