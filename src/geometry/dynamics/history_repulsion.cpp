// Repulsion from recently visited structures (see history_repulsion.hpp).
// The window switches on over [t_on, t_on + t_w] and off over
// [t_max - t_w, t_max] with the smooth step S of f01exp:
// c = c0 (1 + S(2y - 1)) / 2, y the fraction of the zone passed.
// Tests: tests/geometry/dynamics/history_repulsion_test.cpp.
#include "geometry/dynamics/history_repulsion.hpp"

#include <cmath>
#include <cstdio>

#include "geometry/structures/structure_distance.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

double smooth_step(double y) {
  double S;
  f01exp(&S, 0, y);
  return S;
}

double age_weight(double w, double t_max, double t_on, double t_w, double c0) {
  if (w <= t_on) return 0.0;
  if (w - t_on < t_w) return 0.5 * c0 * (1.0 + smooth_step(2.0 * (w - t_on) / t_w - 1.0));
  if (t_max - w < t_w) return 0.5 * c0 * (1.0 + smooth_step(2.0 * (t_max - w) / t_w - 1.0));
  return c0;
}

}  // namespace

void tpress(double* e, double* grad, const double* x, const double* ringx, const double* ringt, int n, double s,
            double t_max, double t_on, double t_w, double c0, double r0, int m, int j) {
  *e = 0.0;
  for (int i = 0; i < n; ++i) grad[i] = 0.0;
  double* G1 = arena_alloc<double>(2 * static_cast<int64_t>(n));
  double* G2 = G1 + n;
  for (int i = j; i < j + m; ++i) {
    const int k = i % m;
    const double tk = ringt[k];
    if (tk < 0.0) continue;
    const double w = s - tk;
    if (w > t_max) continue;
    const double c = age_weight(w, t_max, t_on, t_w, c0);
    const double t_next = i == j + m - 1 ? s : ringt[(i + 1) % m];
    double t_prev = ringt[(i + m - 1) % m];
    if (i == j || t_prev <= 0.0) t_prev = tk;
    const double d = 0.5 * (t_next - t_prev);
    // Without alignment moldist only reads the structure it turns.
    double d2;
    moldist(&d2, G1, G2, const_cast<double*>(ringx + static_cast<int64_t>(k) * n), x, nullptr, n / 3, 0);
    const double r = std::sqrt(d2);
    double u = 0.0;
    if (r <= r0) {
      u = 0.5 * (r - r0) * (r - r0);
      *e += c * d * u;
      // At r = 0 the distance has no direction: the bias is at its top.
      if (r > 0.0) {
        const double f = c * d * (r - r0) / (2.0 * r);
        for (int q = 0; q < n; ++q) grad[q] += f * G2[q];
      }
    }
    std::printf(" t=%9.6lf r=%9.6lf c=%8.6lf d=%8.6lf e=%8.6lf\n", w, r, c, d, u);
  }
  arena_free(G1);
}

}  // namespace qv
