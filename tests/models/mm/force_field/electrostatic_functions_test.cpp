// Electrostatic and dispersion radial functions: derivatives against central
// differences, limits at and beyond the cut-off, and the placement of the
// tensor blocks.
#include "models/mm/force_field/electrostatic_functions.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/solid_harmonic_multipoles.hpp"

namespace qv {
namespace {

const double kA[3] = {0.3, -0.4, 1.1};
const double kB[3] = {-1.0, 0.6, 0.1};  // |kA - kB| = 1.9

// A function writing m values per derivative component (1 + 3 + 6 components
// at order 2) of the first point: first and second derivatives by differences,
// to tol relative to values above 1.
void check(const std::function<void(double*, const double*, int)>& f, int m, double tol, double kH = 1e-4) {
  std::vector<double> out(10 * m), p(10 * m), q(10 * m);
  f(out.data(), kA, 2);
  for (int k = 0; k < 3; ++k) {
    double a[3] = {kA[0], kA[1], kA[2]}, b[3] = {kA[0], kA[1], kA[2]};
    a[k] += kH;
    b[k] -= kH;
    f(p.data(), a, 1);
    f(q.data(), b, 1);
    for (int e = 0; e < m; ++e) {
      const double g = out[(1 + k) * m + e];
      EXPECT_NEAR(g, (p[e] - q[e]) / (2 * kH), tol * std::max(1.0, std::fabs(g))) << k << " " << e;
      for (int j = 0; j < 3; ++j) {
        const int hi = std::max(j, k), lo = std::min(j, k);
        const double fd = (p[(1 + j) * m + e] - q[(1 + j) * m + e]) / (2 * kH);
        const double h = out[(4 + hi * (hi + 1) / 2 + lo) * m + e];
        EXPECT_NEAR(h, fd, tol * std::max(1.0, std::fabs(h))) << k << j << " " << e;
      }
    }
  }
}

TEST(ElectrostaticFunctions, PairKernelsMatchDifferences) {
  for (const double rc : {6.0, 2.5}) {  // far; a r = 2.28 in the bridge below a rc = 3
    for (const int full : {0, 1}) {
      check([&](double* o, const double* x, int n) { mm_fv0(o, x, kB, full, n, 0.7, 1.2, rc); }, 1, 1e-7);
      check([&](double* o, const double* x, int n) { mm_fv6(o, x, kB, 6, full, n, 4.0, rc + 4); }, 1, 1e-7);
    }
  }
  check([](double* o, const double* x, int n) { mm_v0(o, x, kB, n); }, 1, 1e-7);
  check([](double* o, const double* x, int n) { mm_v6(o, x, kB, n); }, 1, 1e-7);
  for (const int kind : {1, -1, 2, 3, 4})
    for (const int n : {0, 2, 3})
      check([&](double* o, const double* x, int ord) {
        const double d[3] = {x[0] - kB[0], x[1] - kB[1], x[2] - kB[2]};
        mm_fpv(o, d, kind, n, ord, 3.5, 1.4, 5.0);
      }, 1, 1e-6);
}

TEST(ElectrostaticFunctions, LimitsAtTheCutOff) {
  const double far[3] = {3, 0, 0}, o[3] = {0, 0, 0};
  double v[10], w[10], c[10];
  mm_fv0(v, far, o, 1, 2, 0.7, 1.2, 3.0);
  mm_v0(w, far, o, 2);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(v[k], w[k]);
  mm_fv0(v, far, o, 0, 2, 0.7, 1.2, 2.0);
  for (double x : v) EXPECT_EQ(x, 0.0);
  mm_fv6(v, far, o, 6, 1, 2, 1.0, 3.0);
  mm_v6(w, far, o, 2);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(v[k], w[k]);
  // Inside: the full form less the correction form is the bare kernel; at r
  // -> 0 the full Coulomb form tends to a (1 + b).
  const double in[3] = {0.9, 0.2, -0.1};
  mm_fv0(v, in, o, 1, 2, 0.7, 1.2, 6.0);
  mm_fv0(c, in, o, 0, 2, 0.7, 1.2, 6.0);
  mm_v0(w, in, o, 2);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(v[k] - c[k], w[k], 1e-14);
  const double tiny[3] = {1e-7, 0, 0};
  mm_fv0(v, tiny, o, 1, 0, 0.7, 1.2, 6.0);
  EXPECT_NEAR(v[0], 1.2 * 1.7, 1e-6);
  // Kind 2 at total degree 0: r exp(-a r).
  mm_fpv(v, in, 2, 0, 0, 1.5, 0, 20);
  const double r = std::sqrt(0.81 + 0.04 + 0.01);
  EXPECT_NEAR(v[0], r * std::exp(-1.5 * r), 1e-15);
  // Tang-Toennies beyond the cut: 1, the correction kind 0.
  mm_fpv(v, far, 1, 2, 0, 1.0, 0, 2.0);
  EXPECT_EQ(v[0], 1.0);
  mm_fpv(v, far, -1, 2, 0, 1.0, 0, 2.0);
  EXPECT_EQ(v[0], 0.0);
}

TEST(ElectrostaticFunctions, DampedTensorsMatchDifferences) {
  for (const int kind : {1, 2, 3})
    for (const int la : {0, 1, 3})
      for (const int lb : {0, 2}) {
        const int m = (2 * la + 1) * (2 * lb + 1);
        SCOPED_TRACE(testing::Message() << "kind " << kind << " la " << la << " lb " << lb);
        // The steep power of kind 3 at total degree 5 needs the shorter step.
        check([&](double* o, const double* x, int n) { mm_fvll(o, x, kB, kind, la, lb, 2.5, 1.3, 5.0, n); }, m,
              1e-6, 2e-5);
      }
  // Kind 0: the bare tensor of mm_v0ll.
  double v[10 * 35], w[10 * 35];
  const double d[3] = {kA[0] - kB[0], kA[1] - kB[1], kA[2] - kB[2]};
  mm_fvll(v, kA, kB, 0, 3, 2, 2.5, 1.3, 5.0, 2);
  mm_v0ll(w, d, 3, 2, 2);
  for (int k = 0; k < 10 * 35; ++k) EXPECT_EQ(v[k], w[k]);
}

TEST(ElectrostaticFunctions, MultipoleBlocksArePlacedByDegree) {
  const double ea[3] = {1.1, 1.6, 2.2}, ec[2] = {0.9, 1.3};
  const int L = 3, S = 15;
  std::vector<double> out(10 * S, -7);
  mm_fvm0(out.data(), kA, kB, ea, 1, L, 1.4, 5.0, 2);
  for (int l = 1; l <= L; ++l) {
    double block[70];
    mm_fvll(block, kA, kB, 1, l, 0, 2 * ea[l - 1] * 1.4 / (ea[l - 1] + 1.4), 0, 5.0, 2);
    for (int c = 0; c < 10; ++c)
      for (int s = 0; s < 2 * l + 1; ++s) EXPECT_EQ(out[c * S + l * l - 1 + s], block[c * (2 * l + 1) + s]);
  }
  const int R = 15, C = 8;
  std::vector<double> mm(10 * R * C, -7);
  mm_fvmm(mm.data(), kA, kB, ea, ec, 2, 5.0, 3, 2, 2);
  double block[10 * 35];
  mm_fvll(block, kA, kB, 2, 3, 2, 2 * ea[2] * ec[1] / (ea[2] + ec[1]), 0, 5.0, 2);
  for (int c = 0; c < 10; ++c)
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 7; ++i) EXPECT_EQ(mm[c * R * C + (3 + j) * R + 8 + i], block[c * 35 + j * 7 + i]);
  // Nothing for a side without multipoles.
  std::vector<double> none(10, -7);
  mm_fvmm(none.data(), kA, kB, ea, ec, 2, 5.0, 0, 2, 2);
  mm_fvm0(none.data(), kA, kB, ea, 2, 0, 1.0, 5.0, 2);
  for (double x : none) EXPECT_EQ(x, -7.0);
}

}  // namespace
}  // namespace qv
