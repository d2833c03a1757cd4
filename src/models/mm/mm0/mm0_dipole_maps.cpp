// MM0 dipole maps and point potentials. The solid-harmonic components of
// order 1 run z, x, y with S_1 = sqrt(3) r Y_1, so a unit component along
// x gives a dipole sqrt(3) along x.
//
// Tests: tests/models/mm/mm0/mm0_one_atom_test.cpp.
#include "models/mm/mm0/mm0_dipole_maps.hpp"

#include "models/mm/mm0/mm0_multipole_pair.hpp"

namespace qv {

void mm0_u0r(double* D, const double* R, int n) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) D[int64_t{k} * n + i] = R[3 * i + k];
}

void mm0_umr(double* U, const int32_t* orders, int M, int n) {
  constexpr double s3 = 1.7320508075688772;
  int64_t o = 0;
  for (int i = 0; i < n; ++i) {
    if (orders[i] > 0) {
      U[0 * int64_t{M} + o + 1] = s3;  // x row: component x
      U[1 * int64_t{M} + o + 2] = s3;  // y row: component y
      U[2 * int64_t{M} + o + 0] = s3;  // z row: component z
    }
    o += (orders[i] + 1) * (orders[i] + 1) - 1;
  }
}

void mm0_ux0r(double* G, const double* q, const double* F, int n) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) G[3 * i + k] += q[i] * F[k];
}

void mm0_u0rx(double* D, const double* q, int n) {
  for (int i = 0; i < n; ++i) {
    D[9 * i] += q[i];
    D[9 * i + 4] += q[i];
    D[9 * i + 8] += q[i];
  }
}

void mm0_v0r(double* V0, double* Vm, const double* P, const double* R, const int32_t* orders, int n) {
  const double par[3] = {10000.0, 0, 0};
  int64_t b = 0;
  for (int i = 0; i < n; ++i) {
    mm0_vpll(V0 + i, P, R + 3 * i, par, 0, 0, 0, 0, 0);
    if (orders == nullptr) continue;
    for (int j = 1; j <= orders[i]; ++j) mm0_vpll(Vm + b + j * j - 1, P, R + 3 * i, par, 0, 0, 0, j, 0);
    b += (orders[i] + 1) * (orders[i] + 1) - 1;
  }
}

}  // namespace qv
