// The trust-region subspace step: with H = sum_i l_i v_i v_i^T, y(mu) =
// -sum_i (v_i.g) v_i / (l_i + mu), mu >= 0 the least shift that leaves every
// l_i + mu positive and |y| <= radius (More and Sorensen, SIAM J. Sci. Stat.
// Comput. 4 (1983) 553). Where g has no part along the lowest curvature
// (the hard case, an exact saddle held by symmetry) the step along it makes
// up the radius. Curvatures within flat of zero are taken as +flat.
// Test: tests/dft/tddft/trust_step_test.cpp (closed forms in an eigenbasis,
// rotated; the optimality conditions).
#include "dft/tddft/trust_step.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

double trust_step(const double* H, const double* g, int m, double radius, double flat, double* y, double* lowest) {
  std::vector<double> A(H, H + packed_size(m)), V(static_cast<size_t>(m) * m), l(m), gv(m), c(m);
  jacdiag(A.data(), V.data(), l.data(), m, 0);
  if (lowest != nullptr) *lowest = m > 0 ? l[0] : 0.0;
  double gg = 0.0;
  for (int i = 0; i < m; ++i) {
    gv[i] = 0.0;
    for (int j = 0; j < m; ++j) gv[i] += V[static_cast<size_t>(i) * m + j] * g[j];
    gg += g[i] * g[i];
  }
  const bool saddle = m > 0 && l[0] < -flat;
  std::vector<double> lc(l);
  if (!saddle)
    for (double& x : lc) x = std::max(x, flat);
  auto length = [&](double mu) {
    double s = 0.0;
    for (int i = 0; i < m; ++i)
      if (lc[i] + mu > 0.0) s += gv[i] * gv[i] / ((lc[i] + mu) * (lc[i] + mu));
    return std::sqrt(s);
  };
  // The least admissible shift, and (hard case) the lowest curvatures' share.
  const double low = saddle ? -lc[0] : 0.0;
  double mu = low;
  bool hard = false;
  if (saddle || length(mu) > radius) {
    // Bisection on the secular equation |y(mu)| = radius, mu > low.
    double lo = low, hi = low + std::sqrt(gg) / radius + 1.0e-300;
    if (length(hi) > radius) hi = low + 2.0 * std::sqrt(gg) / radius;
    if (saddle && length(low + 1.0e-14 * (1.0 + std::fabs(low))) <= radius) {
      hard = true;
    } else {
      for (int s = 0; s < 200; ++s) {
        const double mid = 0.5 * (lo + hi);
        (length(mid) > radius ? lo : hi) = mid;
      }
      mu = hi;
    }
  }
  for (int i = 0; i < m; ++i)
    c[i] =
        lc[i] + mu > 0.0 && !(hard && lc[i] - lc[0] <= 1.0e-14 * (1.0 + std::fabs(low))) ? -gv[i] / (lc[i] + mu) : 0.0;
  if (hard) {
    // The rest of the radius along the lowest curvature, downhill where g has a part along it.
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += c[i] * c[i];
    c[0] = (gv[0] > 0.0 ? -1.0 : 1.0) * std::sqrt(std::max(0.0, radius * radius - s));
  }
  double change = 0.0;
  for (int j = 0; j < m; ++j) y[j] = 0.0;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < m; ++j) y[j] += c[i] * V[static_cast<size_t>(i) * m + j];
    change += gv[i] * c[i] + 0.5 * l[i] * c[i] * c[i];
  }
  return change;
}

}  // namespace qv
