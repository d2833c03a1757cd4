// Transit parameter of internal coordinates: its gradient and Hessian
// (alpha I + beta Pr Pr^T + gamma (Pr Ps^T + Ps Pr^T)) against central
// differences of sigma = |q - R0| / (|q - R0| + |q - R1|); the move along a
// direction that reaches a wanted sigma lands on it; a direction along which
// sigma cannot reach the value gives a finite move.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
const Vec kR0 = {2.4, 1.9, 1.8, 0.3};
const Vec kR1 = {3.1, 1.5, 1.9, -0.4};

double sigma_at(const Vec& q) {
  double a0 = 0.0, a1 = 0.0;
  for (std::size_t k = 0; k < q.size(); ++k) {
    a0 += (q[k] - kR0[k]) * (q[k] - kR0[k]);
    a1 += (q[k] - kR1[k]) * (q[k] - kR1[k]);
  }
  return std::sqrt(a0) / (std::sqrt(a0) + std::sqrt(a1));
}

void ends(const Vec& q, Vec& P0, Vec& P1) {
  for (std::size_t k = 0; k < q.size(); ++k) P0[k] = q[k] - kR0[k], P1[k] = q[k] - kR1[k];
}

TEST(Rrrt, DerivativesAgainstCentralDifferences) {
  const Vec q = {2.7, 1.6, 1.95, 0.1};
  Vec P0(4), P1(4), Pr(4), Ps(4);
  ends(q, P0, P1);
  double s = 0.0, a = 0.0, b = 0.0, c = 0.0;
  rrrt(P0.data(), P1.data(), &s, Pr.data(), Ps.data(), &a, &b, &c, 4);
  EXPECT_NEAR(s, sigma_at(q), 1e-15);
  const double h = 1e-4;
  for (int i = 0; i < 4; ++i) {
    Vec qp = q, qm = q;
    qp[i] += h, qm[i] -= h;
    EXPECT_NEAR(Pr[i], (sigma_at(qp) - sigma_at(qm)) / (2 * h), 1e-7);
    for (int j = 0; j < 4; ++j) {
      Vec pp = qp, pm = qp, mp = qm, mm = qm;
      pp[j] += h, pm[j] -= h, mp[j] += h, mm[j] -= h;
      const double numeric = (sigma_at(pp) - sigma_at(pm) - sigma_at(mp) + sigma_at(mm)) / (4 * h * h);
      const double analytic = (i == j ? a : 0.0) + b * Pr[i] * Pr[j] + c * (Pr[i] * Ps[j] + Ps[i] * Pr[j]);
      EXPECT_NEAR(analytic, numeric, 1e-5) << i << " " << j;
    }
  }
}

TEST(Trrr, MoveReachesWantedSigma) {
  const Vec q = {2.5, 1.8, 1.82, 0.2};
  const Vec d = {0.3, -0.2, 0.05, -0.3};
  for (double s : {0.2, 0.35, 0.5, 0.65}) {
    Vec P0(4), P1(4);
    ends(q, P0, P1);
    double delta = 0.0;
    trrr(P0.data(), P1.data(), d.data(), &delta, 4, s, 1.0 - s);
    Vec moved = q;
    for (int k = 0; k < 4; ++k) moved[k] += delta * d[k];
    EXPECT_NEAR(sigma_at(moved), s, 1e-12) << s;
  }
}

TEST(Trrr, UnreachableValueGivesFiniteMove) {
  // Along this direction sigma stays near 1/2 (d runs across the line of the
  // ends, q at the middle): s = 0.05 is out of reach.
  const Vec q = {2.75, 1.7, 1.85, -0.05};
  const Vec d = {0.4, 0.7, 0.0, 0.0};
  Vec P0(4), P1(4);
  ends(q, P0, P1);
  double delta = 1.0;
  trrr(P0.data(), P1.data(), d.data(), &delta, 4, 0.05, 0.95);
  EXPECT_TRUE(std::isfinite(delta));
}

}  // namespace
}  // namespace qv
