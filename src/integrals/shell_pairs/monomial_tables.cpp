// Monomial tables of the pair kernels and the 1/r derivative cube.
//
// The tables themselves live with the angular order (integrals/auxiliary);
// this file hands out per-degree pointers into them and builds the small
// integer tables other subsystems ask for. Wxyz001 runs the McMurchie-Davidson
// recurrence (J. Comput. Phys. 26 (1978) 218) in the point-charge limit at
// X = Y = 0, Z = 1, where R^(n)_000 = (-1)^n (2n-1)!! and only
//   R^(n)_{t+1,u,v} = t R^(n+1)_{t-1,u,v},  R^(n)_{t,u+1,v} = u R^(n+1)_{t,u-1,v},
//   R^(n)_{t,u,v+1} = v R^(n+1)_{t,u,v-1} + R^(n+1)_{t,u,v}
// survive. The cube is updated in place, order by order, higher total
// degree first, so that each entry reads values of the previous order.
//
// Tests: tests/integrals/shell_pairs/monomial_tables_test.cpp (table
// positions, finite differences of 1/r).
#include "integrals/shell_pairs/monomial_tables.hpp"

#include <cassert>
#include <cstdio>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"

namespace qv {

namespace {

const int8_t* degree_table[kCartMaxDegree + 1];
bool first_call = true;

void print_tables(const int32_t* ixyz, const int32_t* kx) {
  for (int n = 0; n <= kCartMaxDegree; ++n) {
    const int8_t* t = cartlist(n);
    for (int k = 0; k < ncart(n); ++k) {
      const int x = t[3 * k], y = t[3 * k + 1], z = t[3 * k + 2];
      std::printf(" L=%2d k=%3d n=%2d,%2d,%2d nnn=%6d i=%4d\n", n, k, x, y, z, kx[cartoff(n) + k],
                  ixyz[x + kCartSide * y + kCartSide * kCartSide * z]);
    }
  }
}

}  // namespace

void initLxyz(MonomialDegrees* lx, const int32_t** ixyz, const int32_t** kx) {
  const bool first = first_call;
  if (first) {
    for (int n = 0; n <= kCartMaxDegree; ++n) degree_table[n] = cartlist(n);
    first_call = false;
  }
  if (lx == nullptr && ixyz == nullptr && kx == nullptr) {
    if (first) print_tables(cartpos_table(), cube_offsets());
    return;
  }
  if (lx != nullptr) *lx = degree_table;
  if (ixyz != nullptr) *ixyz = cartpos_table();
  if (kx != nullptr) *kx = cube_offsets();
}

void nlxyz(int32_t* list, int L) {
  if (L < 0) return;
  assert(L <= kCartMaxDegree);
  const int8_t* t = cartlist(0);
  for (int i = 0; i < 3 * cartoff(L + 1); ++i) list[i] = t[i];
}

void klxyz(int32_t* out, const int32_t* list, int s, int L) {
  if (L < 0) return;
  for (int i = 0; i < cartoff(L + 1); ++i) out[i] = list[3 * i] + s * (list[3 * i + 1] + s * list[3 * i + 2]);
}

void ilxyz(int32_t* out, const int32_t* list, int s, int L) {
  if (s > 0)
    for (int i = 0; i < s * s * s; ++i) out[i] = -1;
  if (L < 0) return;
  for (int i = 0; i < cartoff(L + 1); ++i) out[list[3 * i] + s * (list[3 * i + 1] + s * list[3 * i + 2])] = i;
}

void Wxyz001(double* W, double* f, int L) {
  f[0] = 1.0;
  if (L < 0) return;
  assert(L <= kHermiteMaxDegree);
  for (int k = 1; k <= L; ++k) f[k] = -(2 * k - 1) * f[k - 1];
  constexpr int s1 = kCubeStride, s2 = kCubeStride * kCubeStride;
  for (int s = 0; s <= L; ++s) {
    for (int d = s; d >= 1; --d) {
      for (int v = 0; v <= d; ++v) {
        for (int u = 0; u + v <= d; ++u) {
          const int t = d - u - v;
          double* w = W + t + s1 * u + s2 * v;
          if (t > 0)
            *w = t >= 2 ? (t - 1) * w[-2] : 0.0;
          else if (u > 0)
            *w = u >= 2 ? (u - 1) * w[-2 * s1] : 0.0;
          else
            *w = (v >= 2 ? (v - 1) * w[-2 * s2] : 0.0) + w[-s2];
        }
      }
    }
    W[0] = f[L - s];
  }
}

void mulWkk(double* out, const double* W, const double* v, const int32_t* k1, const int32_t* k2, int rows, int cols) {
  for (int i = 0; i < rows; ++i) {
    double s = 0.0;
    if (cols <= 0) {
      out[i] = s;
      continue;
    }
    const double* w = W + k1[i];
    for (int j = 0; j < cols; ++j) s += w[k2[j]] * v[j];
    out[i] = s;
  }
}

void movWkk(double* dst, const double* W, const int32_t* k2, const int32_t* k1, int n, int m) {
  if (n < 1 || m < 1) return;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) dst[i * n + j] = W[k1[i] + k2[j]];
}

}  // namespace qv
