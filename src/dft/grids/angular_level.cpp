// Angular level per sGrid shell: the fitted formula grid_fl and sgrid_l.
// Every number below is a coefficient of the fit; the building blocks are
// sigma(z) = 1/(1 + e^z), E(a; b, g) = (b + g)/(b e^(-g a) + g e^(b a)) (1 at
// a = 0), a soft plus ln(1 + e^(k a))/k, a growth (e^(a k) - 1)/k and the
// smooth minimum b a (1 + (b a/c)^8)^(-1/8). Each shell starts at the atom's
// base level l0; every neighbour raises the shell's level to at least its
// rounded demand t and adds t (t + 1) to q; the final level is
// l (1.5 - 0.5 e^(1 - q/(l + 1)^2)), made a usable Lebedev size by msphere.
// Tests: tests/dft/grids/sgrid_test.cpp.
#include "dft/grids/angular_level.hpp"

#include <algorithm>
#include <cmath>

#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/sgrid.hpp"
#include "runtime/arena.hpp"

namespace qv {

double grid_fl_ev(double z) {
  if (z > 0.0) {
    const double e = std::exp(-z);
    return e / (1.0 + e);
  }
  return 1.0 / (1.0 + std::exp(z));
}

double grid_fl_le(double a, double k) { return k * a < 36.0 ? std::log1p(std::exp(k * a)) / k : a; }

double grid_fl_p(double a, double k) {
  if (a <= 0.0) return 0.0;
  if (a * k < 5.960464477539063e-08) return a;  // 2^-24: the limit of the quotient
  return std::expm1(a * k) / k;
}

double grid_fl_ee(double a, double beta, double gamma) {
  if (a > 0.0) return std::exp(-beta * a) * (beta + gamma) / (beta * std::exp(-(beta + gamma) * a) + gamma);
  return std::exp(gamma * a) * (beta + gamma) / (beta + gamma * std::exp((beta + gamma) * a));
}

double grid_fl_r8(double a, double b, double c) {
  const double t = b * a / c;
  const double t2 = t * t, t4 = t2 * t2;
  return b * a * std::pow(1.0 + t4 * t4, -0.125);
}

double grid_fl_b0(double a, double c0, double c1, double c2, double c3, double c4, double h) {
  return ((((c4 * a + c3) * a + c2) * a + c1) * a + c0) / ((h + a) * a + 1.0);
}

double grid_fl_b(double a, double b, double c, double e, double f, double g, double h, double l) {
  const double fa = f * a;
  return g * std::exp(-h * a) + c - b * std::log(a / std::sqrt(l * l + a * a)) + e * a + fa * fa;
}

double grid_fl_c(double a, double c0, double c1, double c2, double c3, double c4, double h, double l, double m) {
  const double p = a - l, q = a - m;
  return ((((c4 * a + c3) * a + c2) * a + c1) * a + c0) / ((h * p * p + 1.0) * (q * q / h + 1.0));
}

double grid_fl(double rho, double D, double L) {
  // 1. Threshold.
  const double f0 = 0.169755366 * D;
  const double F = grid_fl_b0(f0, 0.789609734, 4.10945429, -11.6359735, -8.17218131, 4.73484405, -1.66480653);
  const double H = -0.691117413 * std::log(D) - 2.53307029 + 13.3158093 * grid_fl_ee(D - 7.05430131, 0.0619037945, 0.929786879);
  const double s1 = grid_fl_ev(1.09338554 * (D - 4.34679065));
  const double s2 = grid_fl_ev(-1.3748018 * (D - 5.01229765));
  const double q = (1.0234127 * s1 - 0.0247806394) * rho;
  const double t = q * q + F - 5.13862547 * std::log(rho / std::sqrt(rho * rho + (0.125754657 * D) * (0.125754657 * D))) +
                   H * rho + (128.465198 * s2 + 8.28469547) * std::exp(-4.59153158 * rho / D);
  // 2.
  if (L <= t) return 0.0;
  // 3. Shape.
  const double S = 0.668676279 + 186.641143 * grid_fl_ev(-0.811747781 * (D - 7.91647624));
  const double Q = 1.08222907 - 357.497539 * grid_fl_ev(-1.04815549 * (D - 7.29100798));
  const double K = -2.38602515 + 366.348638 * grid_fl_ev(-1.12810997 * (D - 7.24506698));
  const double N = 1.36035206 - 167.262891 * grid_fl_ev(-1.18103821 * (D - 7.25207491)) - 0.370781147 * D;
  const double O = 0.228585146 + 28.1888933 * grid_fl_ev(-1.22619196 * (D - 7.27043411)) + 0.0772105404 * D;
  const double M = 0.35095038 - 0.134561547 * grid_fl_ev(-1.71544291 * (D - 2.07928644));
  const double R = 0.424179982 + 2.5309853 * grid_fl_ev(-0.947678571 * (D - 3.24854968));
  const double P = grid_fl_ev(-0.976692589 * (D - 7.14486694));
  // 4. Amplitude.
  const double u = rho * (2.96116919 - 0.777060497 * std::exp(-0.386868702 * D)) / D;
  const double A = grid_fl_c(u, S, Q, K, N, O, M, R - 4.78594889 * P, 0.124042954 * D + 1.11180008);
  // 5. Rate.
  const double Y = grid_fl_ev(1.46148448 * (D - 1.3245427));
  const double Z = grid_fl_le(D - 8.71490344, 1.47695611);
  const double beta = 33.07231 * Z + 0.0677721947;
  const double gamma = 18.6441594 + 1.10579589 * std::exp(-0.478453287 * D);
  const double d = grid_fl_r8(D, 0.667913966, 4.10526088);
  const double k = (0.00551760331 * Y + 0.0242344273) * grid_fl_ee(rho / d - 1.0, beta, gamma);
  // 6.
  return grid_fl_p(L - t, k) * A;
}

void sgrid_l(SGrid* g, const double* coords, double eps) {
  const double L = -std::log(eps) / 0.6931471805599453;
  for (int i = 0; i < g->natom; ++i) {
    grid_axes(g->axes + 9 * int64_t{i}, coords, i, g->natom, g->escale[i]);
    const double b = std::sqrt(g->escale[i]);
    const int l0 = g->lbase[i];
    const int first = g->ishell[i], count = g->ishell[i + 1] - first;
    int32_t* level = arena_alloc<int32_t>(2 * int64_t{count} + 1);
    int32_t* q = level + count;
    for (int k = 0; k < count; ++k) {
      level[k] = l0;
      q[k] = (l0 + 1) * (l0 + 1);
    }
    for (int j = 0; j < g->natom; ++j) {
      if (j == i) continue;
      const double dx = coords[3 * i] - coords[3 * j], dy = coords[3 * i + 1] - coords[3 * j + 1],
                   dz = coords[3 * i + 2] - coords[3 * j + 2];
      const double D = b * std::sqrt(dx * dx + dy * dy + dz * dz);
      for (int k = 0; k < count; ++k) {
        const int t = static_cast<int>(grid_fl(b * g->rad[first + k], D, L) + 0.5);
        level[k] = std::max(level[k], t);
        q[k] += t * (t + 1);
      }
    }
    for (int k = 0; k < count; ++k) {
      const double lk = level[k];
      const int lp = static_cast<int>(lk * (1.0 - 0.5 * std::expm1(1.0 - q[k] / ((lk + 1.0) * (lk + 1.0)))));
      g->nang[first + k] = msphere(std::min(lp, kLebedevMaxDegree));
    }
    arena_free(level);
  }
  int64_t total = 0;
  for (int s = 0; s < g->nshell; ++s) total += g->nang[s];
  g->ntotal = static_cast<int32_t>(total);
}

}  // namespace qv
