// The parametrised potential V = B sum c v^i u^j z^k (VGGA), the same with a
// z-polynomial beside it (VGGA#1), or B sum c z^i m^j (VT2), where
//   B = -(6/pi)^(1/3) rho^(1/3)          (Slater exchange potential of a spin density),
//   v = rho^(1/3) / (c0 + rho^(1/3)),    u = X^2 / (c1 + X^2), X^2 = sigma / rho^(8/3),
//   z = 1 - sigma / (4 rho tau)          (1 - tau_W / tau; 0 when tau <= 0),
//   m = 1 - q^2 / (rho w)                (0 when w <= 0).
// Coefficient layout: VGGA c[2 + i + N1 j + N1 N2 k]; VGGA#1 the same shifted
// by N3, with c[2 + k] for the z-polynomial; VT2 c[i + N1 j].
// dV/dc0 and dV/dc1 go through dv/dc0 = -v / (c0 + rho^(1/3)) and
// du/dc1 = -u / (c1 + X^2).
//
// Tests: tests/dft/xc/parametrised_potential_test.cpp.
#include "dft/xc/parametrised_potential.hpp"

#include <cmath>

namespace qv {

namespace {

constexpr double kSlater = 1.2407009817988;  // (6/pi)^(1/3)
constexpr double kTiny = 1e-10;
constexpr int kPowers = 8;

struct Variables {
  double B, r13, X2;
  double v[kPowers], u[kPowers], z[kPowers], m[kPowers];
};

void powers(double* p, double x) {
  p[0] = 1.0;
  for (int k = 1; k < kPowers; ++k) p[k] = p[k - 1] * x;
}

Variables variables(const double* pt, const double* c, int variant) {
  Variables w;
  const double rho = pt[0], sigma = pt[1] * pt[1] + pt[2] * pt[2] + pt[3] * pt[3], tau = pt[4];
  w.r13 = std::cbrt(rho);
  w.B = -kSlater * w.r13;
  w.X2 = sigma / (rho * rho * w.r13 * w.r13);
  const double z = tau > 0.0 ? 1.0 - sigma / (4.0 * rho * tau) : 0.0;
  powers(w.z, z);
  if (variant == 2) {
    const double m = pt[6] > 0.0 ? 1.0 - pt[5] * pt[5] / (rho * pt[6]) : 0.0;
    powers(w.m, m);
  } else {
    powers(w.v, w.r13 / (c[0] + w.r13));
    powers(w.u, w.X2 / (c[1] + w.X2));
  }
  return w;
}

}  // namespace

void vxGGA(double* V, const double* pt, const double* c, const int* n) {
  *V = 0.0;
  if (pt[0] < kTiny) return;
  const int n1 = n[0], n2 = n[1], n3 = n[2], variant = n[4];
  const Variables w = variables(pt, c, variant);
  double s = 0.0;
  if (variant == 2) {
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) s += c[i + n1 * j] * w.z[i] * w.m[j];
    *V = w.B * s;
    return;
  }
  const int base = variant == 1 ? 2 + n3 : 2;
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) s += c[base + i + n1 * j + n1 * n2 * k] * w.v[i] * w.u[j] * w.z[k];
  *V = w.B * s;
  if (variant == 1)
    for (int k = 0; k < n3; ++k) *V += c[2 + k] * w.z[k];
}

void vxGGA_g(double* P, const double* pt, double* g, const double* c, const int* n) {
  if (pt[0] < kTiny) {
    *P = 0.0;
    return;
  }
  const int n1 = n[0], n2 = n[1], n3 = n[2], variant = n[4];
  const Variables w = variables(pt, c, variant);
  const double Bp = w.B * *P;
  if (variant == 2) {
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) g[i + n1 * j] += Bp * w.z[i] * w.m[j];
    return;
  }
  const int base = variant == 1 ? 2 + n3 : 2;
  double dv = 0.0, du = 0.0;  // sum i c v^(i-1) u^j z^k and sum j c v^i u^(j-1) z^k
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) {
        const int idx = base + i + n1 * j + n1 * n2 * k;
        g[idx] += Bp * w.v[i] * w.u[j] * w.z[k];
        if (i > 0) dv += i * c[idx] * w.v[i - 1] * w.u[j] * w.z[k];
        if (j > 0) du += j * c[idx] * w.v[i] * w.u[j - 1] * w.z[k];
      }
  g[0] -= Bp * dv * w.v[1] / (c[0] + w.r13);
  g[1] -= Bp * du * w.u[1] / (c[1] + w.X2);
  if (variant == 1)
    for (int k = 0; k < n3; ++k) g[2 + k] += *P * w.z[k];
}

}  // namespace qv
