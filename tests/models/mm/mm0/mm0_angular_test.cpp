// MM0 angular factors: every gradient and Hessian block against central
// differences, translation invariance, the Legendre series at a right angle,
// the plain series without radial factors, planar four-atom tuples and the
// symmetry under permuting the arms.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_angular.hpp"
#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {
namespace {

const double kT[8] = {0.3, -0.2, 0.5, 0.1, 0.07, -0.04, 0.02, 0.03};

// Three atoms J, K, I (vertex); energy as a function of all nine coordinates.
double three(const double* x, double aJ, double aK, double cut, double* g = nullptr, double (*H)[9] = nullptr) {
  double E, gb[9], Hb[6][9];
  mm0_fijk(&E, g ? gb : nullptr, gb + 3, gb + 6, H ? Hb[0] : nullptr, Hb[1], aJ, aK, 1.8, 2.1, cut, cut, Hb[2], Hb[3],
           Hb[4], Hb[5], x, x + 3, x + 6, kT);
  if (g) std::copy(gb, gb + 9, g);
  if (H) std::copy(&Hb[0][0], &Hb[0][0] + 54, &H[0][0]);
  return E;
}

const double kP[2] = {0.4, 0.9};

double four(const double* x, double* g = nullptr, double (*H)[9] = nullptr, double cut = 0) {
  // Atom order L, J, K, I.
  double E, gb[12], Hb[10][9];
  mm0_fijkl(&E, g ? gb : nullptr, gb + 3, gb + 6, gb + 9, H ? Hb[0] : nullptr, 1.1, 1.4, 0.9, 2.0, 1.9, 2.2, cut, cut,
            Hb[1], Hb[2], Hb[3], Hb[4], Hb[5], Hb[6], Hb[7], Hb[8], Hb[9], x, x + 3, x + 6, x + 9, kP, cut);
  if (g) std::copy(gb, gb + 12, g);
  if (H) std::copy(&Hb[0][0], &Hb[0][0] + 90, &H[0][0]);
  return E;
}

// Hessian entry (p, q) of atoms in the lower block triangle order.
double entry(double (*H)[9], int p, int q) {
  const int ap = p / 3, aq = q / 3, rp = p % 3, rq = q % 3;
  if (ap < aq) return entry(H, q, p);
  const int b = ap * (ap + 1) / 2 + aq;
  if (ap == aq) {
    const int hi = rp > rq ? rp : rq, lo = rp > rq ? rq : rp;
    return H[b][hi * (hi + 1) / 2 + lo];
  }
  return H[b][3 * rp + rq];
}

template <class Fn>
void check(Fn fn, std::vector<double> x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> g(n);
  double H[10][9];
  fn(x.data(), g.data(), H);
  for (int c = 0; c < 3; ++c) {
    double s = 0;
    for (int a = 0; a < n / 3; ++a) s += g[3 * a + c];
    EXPECT_NEAR(s, 0.0, 1e-13);
  }
  const double h = 1e-5;
  for (int p = 0; p < n; ++p) {
    std::vector<double> xp = x, xm = x, gp(n), gm(n);
    xp[p] += h;
    xm[p] -= h;
    const double Ep = fn(xp.data(), gp.data(), nullptr), Em = fn(xm.data(), gm.data(), nullptr);
    EXPECT_NEAR(g[p], (Ep - Em) / (2 * h), 1e-8) << p;
    for (int q = 0; q < n; ++q) EXPECT_NEAR(entry(H, q, p), (gp[q] - gm[q]) / (2 * h), 2e-7) << q << " " << p;
  }
}

TEST(Mm0Angular, DerivativesMatchCentralDifferences) {
  const std::vector<double> x3 = {1.9, 0.3, -0.2, -0.6, 1.7, 0.4, 0.1, -0.1, 0.05};
  check([](const double* x, double* g, double (*H)[9]) { return three(x, 1.3, 1.1, 0, g, H); }, x3);
  check([](const double* x, double* g, double (*H)[9]) { return three(x, 1.3, 1.1, 3.5, g, H); }, x3);
  const std::vector<double> x4 = {0.2, -0.3, 2.0, 1.9, 0.3, -0.2, -0.8, 1.6, 0.4, 0.1, -0.1, 0.05};
  check([](const double* x, double* g, double (*H)[9]) { return four(x, g, H); }, x4);
  check([](const double* x, double* g, double (*H)[9]) { return four(x, g, H, 3.4); }, x4);
}

TEST(Mm0Angular, ClosedForms) {
  // A right angle without the shifted coefficients: fJ fK (C0 - C2/2).
  const double t[8] = {0.3, -0.2, 0.5, 0.1, 0, 0, 0, 0};
  const double x[9] = {2.0, 0, 0, 0, 1.5, 0, 0, 0, 0};
  double E, fJ, fK;
  mm0_fijk(&E, nullptr, nullptr, nullptr, nullptr, nullptr, 1.3, 1.1, 1.8, 2.1, 0, 0, nullptr, nullptr, nullptr,
           nullptr, x, x + 3, x + 6, t);
  mm0_fpe0(&fJ, nullptr, nullptr, 2.0, 1.3, 1.8, 0);
  mm0_fpe0(&fK, nullptr, nullptr, 1.5, 1.1, 2.1, 0);
  EXPECT_NEAR(E, fJ * fK * (0.3 - 0.25), 1e-15);
  // No radial factors: the plain Legendre series in the cosine.
  const double y[9] = {1.0, 0.2, 0, 0.3, 1.1, 0.4, 0, 0, 0};
  const double c = (1.0 * 0.3 + 0.2 * 1.1) / (std::sqrt(1.04) * std::sqrt(0.09 + 1.21 + 0.16));
  mm0_fijk(&E, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1.8, 2.1, 0, 0, nullptr, nullptr, nullptr, nullptr, y,
           y + 3, y + 6, t);
  EXPECT_NEAR(E, 0.3 - 0.2 * c + 0.5 * (1.5 * c * c - 0.5) + 0.1 * (2.5 * c * c * c - 1.5 * c), 1e-15);
  // Planar four atoms: p0 fJ fK fL.
  const double z[12] = {1.0, 1.2, 0, 1.9, 0.3, 0, -0.8, 1.6, 0, 0.1, -0.1, 0};
  double fL;
  mm0_fpe0(&fL, nullptr, nullptr, std::hypot(0.9, 1.3), 1.1, 2.0, 0);
  mm0_fpe0(&fJ, nullptr, nullptr, std::hypot(1.8, 0.4), 1.4, 1.9, 0);
  mm0_fpe0(&fK, nullptr, nullptr, std::hypot(0.9, 1.7), 0.9, 2.2, 0);
  EXPECT_NEAR(four(z), 0.4 * fJ * fK * fL, 1e-15);
  // Permuting the arms with their parameters leaves the energy.
  const double w[12] = {0.2, -0.3, 2.0, 1.9, 0.3, -0.2, -0.8, 1.6, 0.4, 0.1, -0.1, 0.05};
  double E2;
  mm0_fijkl(&E2, nullptr, nullptr, nullptr, nullptr, nullptr, 1.4, 0.9, 1.1, 1.9, 2.2, 2.0, 0, 0, nullptr, nullptr,
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, w + 3, w + 6, w, w + 9, kP, 0);
  EXPECT_NEAR(E2, four(w), 1e-15);
}

}  // namespace
}  // namespace qv
