// Pair switching functions: value h = c F'/r along d = Ra - Rb, second
// derivatives g d_a d_b + h delta_ab with g = (c^2 F'' - h)/r^2.
#include "models/dm/electronic/dm_oij.hpp"

#include <cmath>

#include "numlib/numerics/switching.hpp"

namespace qv {

namespace {

constexpr int kA[6] = {0, 0, 1, 0, 1, 2}, kB[6] = {0, 1, 1, 2, 2, 2};  // xx, yx, yy, zx, zy, zz

int record(int order) { return order <= 0 ? 1 : order == 1 ? 4 : 10; }

// e F(c (r - r0)) into out.
void switched(double* out, const double* d, double r, double e, double c, double r0, int order) {
  double F[3] = {};
  fexp1exp(F, order < 2 ? (order < 0 ? 0 : order) : 2, c * (r - r0));
  out[0] = e * F[0];
  if (order < 1) return;
  const double h = e * c * F[1] / r;
  for (int k = 0; k < 3; ++k) out[1 + k] = h * d[k];
  if (order < 2) return;
  const double g = (e * c * c * F[2] - h) / (r * r);
  for (int k = 0; k < 6; ++k) out[4 + k] = g * d[kA[k]] * d[kB[k]] + (kA[k] == kB[k] ? h : 0);
}

}  // namespace

void dm_oij(double* out, const double* Ra, const double* Rb, const double* par, int n, int order) {
  const double d[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int k = 0; k < n && k < 2; ++k) switched(out + k * record(order), d, r, 1.0, par[k], par[2 + k], order);
}

void dm_eij(double* out, const double* Ra, const double* Rb, const double* par, int n, int order) {
  if (n < 1) return;
  const double d[3] = {Ra[0] - Rb[0], Ra[1] - Rb[1], Ra[2] - Rb[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const int m = n == 1 ? 1 : 2;
  for (int k = 0; k < m; ++k) {
    double* o = out + k * record(order);
    if (par[2 + k] > 0) {
      switched(o, d, r, par[k], par[2 + k], par[4 + k], order);
    } else {
      o[0] = par[k];
      for (int i = 1; i < record(order); ++i) o[i] = 0;
    }
  }
}

}  // namespace qv
