// The two-centre Coulomb metric of one basis and its derivatives, and the
// block movers under it. References: the Obara-Saika integrals of the
// shell-pair tests (each function paired with an exponent-0 s function),
// central differences of the metric at displaced centres, the identities
// of the drivers (x^T V x two ways, the product with the matrix),
// translational invariance, element-by-element placement loops.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/two_centre_blocks.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Three kinds of fit atoms with s, p and d shells (two s on the first).
std::vector<std::vector<StagedShell>> fit_kinds() {
  return {{staged_shell(0, {3.1}, {1.0}), staged_shell(0, {0.7}, {1.0}), staged_shell(1, {0.8}, {1.0}),
           staged_shell(2, {0.6}, {1.0})},
          {staged_shell(0, {0.5}, {1.0}), staged_shell(1, {1.3, 0.4}, {0.6, 0.5})},
          {staged_shell(0, {0.9}, {1.0}), staged_shell(2, {1.0}, {1.0})}};
}

constexpr double kXyz[9] = {0.1, -0.2, 0.3, 1.9, 0.4, -0.5, -0.6, 1.7, 1.2};
// One direction that moves every coordinate by a different amount, none by
// less than half a unit: an error in one component of a derivative shows
// along it at half its size or more.
constexpr double kMetricDirection[9] = {0.71, -0.53, 0.92, -0.64, 0.58, 0.83, -0.77, 0.51, -0.96};

class FitMetric : public TwoElectron {
 protected:
  BasisBlock* at(const double* xyz, int atoms = 3) {
    xyz_.emplace_back(xyz, xyz + 3 * atoms);
    std::vector<std::vector<StagedShell>> k = fit_kinds();
    k.resize(atoms);
    return staged_basis(k, xyz_.back().data());
  }
  BasisBlock* displaced(int a, int x, double h) {
    std::vector<double> xyz(kXyz, kXyz + 9);
    xyz[3 * a + x] += h;
    return at(xyz.data());
  }
  // kXyz moved by t along kMetricDirection.
  static std::vector<double> moved_xyz(double t) {
    std::vector<double> xyz(kXyz, kXyz + 9);
    for (int q = 0; q < 9; ++q) xyz[q] += t * kMetricDirection[q];
    return xyz;
  }
  // V over all functions, full N x N, from the reference.
  static std::vector<double> reference(const BasisBlock* b) {
    const int64_t N = b->nbf;
    std::vector<double> R(N * N);
    for (int s = 0; s < b->nshell; ++s)
      for (int t = 0; t < b->nshell; ++t) {
        const ref::Shell a = ref_shell(b, s), c = ref_shell(b, t);
        const ref::Shell one{a.A, 0, {0.0}, {1.0}}, two{c.A, 0, {0.0}, {1.0}};
        const std::vector<double> v = ref::eri(a, one, c, two);
        const int na = 2 * a.l + 1, nc = 2 * c.l + 1;
        for (int p = 0; p < na; ++p)
          for (int q = 0; q < nc; ++q) R[(b->fshell[s] + p) * N + b->fshell[t] + q] = v[p + na * q];
      }
    return R;
  }
  static std::vector<double> metric(const BasisBlock* b, int kind = 0, double w = 0.0) {
    std::vector<double> V(tri(b->nbf), std::numeric_limits<double>::quiet_NaN());
    VbbNN(V.data(), b, kind, w);
    return V;
  }
  // x^T V x from the packed metric.
  static double form(const std::vector<double>& V, const std::vector<double>& x, const std::vector<double>& y) {
    double e = 0.0;
    const int64_t N = static_cast<int64_t>(x.size());
    for (int64_t m = 0; m < N; ++m)
      for (int64_t n = 0; n < N; ++n) e += x[m] * V[m >= n ? tri(m) + n : tri(n) + m] * y[n];
    return e;
  }
  std::vector<std::vector<double>> xyz_;
};

std::vector<double> vector_of(int64_t n, double phase) {
  std::vector<double> x(n);
  for (int64_t i = 0; i < n; ++i) x[i] = std::sin(0.7 * i + phase) + 0.2;
  return x;
}

TEST_F(FitMetric, MatrixAgainstReferenceAndPositiveDefinite) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf;
  ASSERT_EQ(N, 1 + 1 + 3 + 5 + 1 + 3 + 1 + 5);
  const std::vector<double> V = metric(b), R = reference(b);
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) EXPECT_NEAR(V[tri(m) + n], R[m * N + n], 1e-12) << m << " " << n;
  // Cholesky succeeds.
  std::vector<double> L(N * N, 0.0);
  for (int64_t j = 0; j < N; ++j) {
    double d = V[tri(j) + j];
    for (int64_t k = 0; k < j; ++k) d -= L[j * N + k] * L[j * N + k];
    ASSERT_GT(d, 0.0) << j;
    L[j * N + j] = std::sqrt(d);
    for (int64_t i = j + 1; i < N; ++i) {
      double s = V[tri(i) + j];
      for (int64_t k = 0; k < j; ++k) s -= L[i * N + k] * L[j * N + k];
      L[i * N + j] = s / L[j * N + j];
    }
  }
}

TEST_F(FitMetric, ShortRangeOperator) {
  const BasisBlock* b = at(kXyz);
  const std::vector<double> V = metric(b);
  // erfc(sqrt(w) r)/r tends to 1/r as w -> 0; against the reference's
  // attenuated quartet for a finite w.
  const std::vector<double> small = metric(b, -1, 1e-10);
  for (size_t k = 0; k < V.size(); ++k) EXPECT_NEAR(small[k], V[k], 1e-4 * std::fabs(V[k]) + 1e-12) << k;
  const std::vector<double> sr = metric(b, -1, 0.4);
  for (int s = 0; s < b->nshell; ++s)
    for (int t = 0; t <= s; ++t) {
      const ref::Shell a = ref_shell(b, s), c = ref_shell(b, t);
      const ref::Shell one{a.A, 0, {0.0}, {1.0}}, two{c.A, 0, {0.0}, {1.0}};
      const std::vector<double> full = ref::eri(a, one, c, two), erf = ref::eri(a, one, c, two, 0.4);
      const int na = 2 * a.l + 1;
      for (int p = 0; p < na; ++p)
        for (int q = 0; q < 2 * c.l + 1; ++q) {
          const int64_t m = b->fshell[s] + p, n = b->fshell[t] + q;
          if (m < n) continue;
          EXPECT_NEAR(sr[tri(m) + n], full[p + na * q] - erf[p + na * q], 1e-12) << m << " " << n;
        }
    }
}

TEST_F(FitMetric, ProductsAddToY) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf;
  const std::vector<double> R = reference(b);
  std::vector<double> X = vector_of(2 * N, 0.3), Y(2 * N, 0.5);
  VbbDN(b, X.data(), Y.data(), 2);
  for (int c = 0; c < 2; ++c)
    for (int64_t m = 0; m < N; ++m) {
      double want = 0.5;
      for (int64_t n = 0; n < N; ++n) want += R[m * N + n] * X[c * N + n];
      EXPECT_NEAR(Y[c * N + m], want, 1e-12) << c << " " << m;
    }
}

TEST_F(FitMetric, GradientsMatchDifferences) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf;
  const std::vector<double> x = vector_of(N, 0.1), y = vector_of(N, 1.3);
  // Gradient of x^T V y (count 1) and of x^T V x through D = x x^T.
  std::vector<double> g(9, 1.0), gx(9, 1.0), gd(9, 1.0);
  VbbxDDN(g.data(), x.data(), y.data(), b, 1, 0.0);
  VbbxDDN(gx.data(), x.data(), x.data(), b, 1, 0.0);
  std::vector<double> D(tri(N));
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) D[tri(m) + n] = x[m] * x[n];
  VbbxDNN(gd.data(), D.data(), b, 0, 0.0);
  const double h = 1e-4;
  for (int q = 0; q < 9; ++q) {
    const std::vector<double> Vp = metric(displaced(q / 3, q % 3, h)), Vm = metric(displaced(q / 3, q % 3, -h));
    EXPECT_NEAR(g[q] - 1.0, (form(Vp, x, y) - form(Vm, x, y)) / (2 * h), 1e-7) << q;
    EXPECT_NEAR(gx[q] - 1.0, (form(Vp, x, x) - form(Vm, x, x)) / (2 * h), 1e-7) << q;
    EXPECT_NEAR(gd[q], gx[q], 1e-12) << q;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k] + g[3 + k] + g[6 + k] - 3.0, 0.0, 1e-12);
}

TEST_F(FitMetric, AttenuatedGradientsMatchDifferences) {
  // The erfc(r/3)/r metric of the range-separated exchange and the three C6
  // kernels (kind, w), each against the central difference of its own VbbNN
  // along one direction.
  // With f and g shells as the fit sets of the Kohn-Sham tests have.
  const auto basis = [&](const double* xyz) {
    xyz_.emplace_back(xyz, xyz + 9);
    std::vector<std::vector<StagedShell>> k = fit_kinds();
    k[1].push_back(staged_shell(3, {0.9}, {1.0}));
    k[2].push_back(staged_shell(4, {1.1}, {1.0}));
    return staged_basis(k, xyz_.back().data());
  };
  const auto moved = [&](double t) { return basis(moved_xyz(t).data()); };
  const BasisBlock* b = basis(kXyz);
  const int64_t N = b->nbf;
  const std::vector<double> x = vector_of(N, 0.1);
  std::vector<double> D(tri(N));
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) D[tri(m) + n] = x[m] * x[n];
  const struct {
    int kind;
    double w;
  } ops[] = {{0, 0.0}, {-1, 1.0 / 9.0}, {-1, 1.0 / 900.0}, {-1, 4.0}, {2, 16.0}, {3, 16.0}, {4, 16.0}};
  for (const auto& op : ops) {
    std::vector<double> g(9, 0.0);
    VbbxDNN(g.data(), D.data(), b, op.kind, op.w);
    const double h = 2.5e-5;
    const std::vector<double> Vp = metric(moved(h), op.kind, op.w), Vm = metric(moved(-h), op.kind, op.w);
    const double want = (form(Vp, x, x) - form(Vm, x, x)) / (2 * h);
    double slope = 0.0;
    for (int q = 0; q < 9; ++q) slope += kMetricDirection[q] * g[q];
    // At a quarter of the step the difference is good to 4e-8 on slopes up
    // to 3e2: one component 3e-7 off fails.
    EXPECT_NEAR(slope, want, 1e-7 + 1e-9 * std::fabs(want)) << op.kind << " " << op.w;
  }
}

TEST_F(FitMetric, DerivativeVectorsMatchDifferences) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf;
  const std::vector<double> X = vector_of(2 * N, 0.9);
  std::vector<double> O(2 * 9 * N, 0.25);
  VbbxDN(O.data(), X.data(), b, 2, 0.0);
  const double h = 1e-4;
  for (int q = 0; q < 9; ++q) {
    const std::vector<double> Vp = metric(displaced(q / 3, q % 3, h)), Vm = metric(displaced(q / 3, q % 3, -h));
    for (int c = 0; c < 2; ++c)
      for (int64_t m = 0; m < N; ++m) {
        std::vector<double> e(N, 0.0);
        e[m] = 1.0;
        const std::vector<double> xc(X.begin() + c * N, X.begin() + (c + 1) * N);
        const double want = (form(Vp, e, xc) - form(Vm, e, xc)) / (2 * h);
        EXPECT_NEAR(O[(c * 9 + q) * N + m] - 0.25, want, 1e-7) << c << " " << q << " " << m;
      }
  }
}

TEST_F(FitMetric, HessianMatchesDifferencesOfTheGradient) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf;
  const std::vector<double> X = vector_of(2 * N, 0.2), Y = vector_of(2 * N, 2.1);
  std::vector<double> H(tri(9), 0.5);
  VbbxyDDN(H.data(), X.data(), Y.data(), b, 2);
  const double h = 1e-4;
  for (int q = 0; q < 9; ++q) {
    std::vector<double> gp(9, 0.0), gm(9, 0.0);
    VbbxDDN(gp.data(), X.data(), Y.data(), displaced(q / 3, q % 3, h), 2, 0.0);
    VbbxDDN(gm.data(), X.data(), Y.data(), displaced(q / 3, q % 3, -h), 2, 0.0);
    for (int p = 0; p < 9; ++p) {
      const double want = (gp[p] - gm[p]) / (2 * h);
      EXPECT_NEAR(H[p >= q ? tri(p) + q : tri(q) + p] - 0.5, want, 1e-6) << p << " " << q;
    }
  }
  // Rows sum to zero over the atoms, direction by direction.
  for (int p = 0; p < 9; ++p)
    for (int k = 0; k < 3; ++k) {
      double s = 0.0;
      for (int a = 0; a < 3; ++a) {
        const int q = 3 * a + k;
        s += H[p >= q ? tri(p) + q : tri(q) + p] - 0.5;
      }
      EXPECT_NEAR(s, 0.0, 1e-10) << p << " " << k;
    }
}

TEST_F(FitMetric, OneAtomHasNoDerivatives) {
  const BasisBlock* b = at(kXyz, 1);
  const int64_t N = b->nbf;
  const std::vector<double> R = reference(b), V = metric(b);
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) EXPECT_NEAR(V[tri(m) + n], R[m * N + n], 1e-12);
  const std::vector<double> x = vector_of(N, 0.4);
  std::vector<double> g(3, 0.75), O(3 * N, 0.75), H(6, 0.75), D(tri(N), 1.0);
  VbbxDDN(g.data(), x.data(), x.data(), b, 1, 0.0);
  VbbxDNN(g.data(), D.data(), b, 0, 0.0);
  VbbxDN(O.data(), x.data(), b, 1, 0.0);
  VbbxyDDN(H.data(), x.data(), x.data(), b, 1);
  for (double v : g) EXPECT_EQ(v, 0.75);
  for (double v : O) EXPECT_EQ(v, 0.75);
  for (double v : H) EXPECT_EQ(v, 0.75);
}

TEST(BlockMovers, DerivativeBlocksAloneArePlaced) {
  // Two row shells of 3 components, two column shells of 5; kernel blocks:
  // value (NaN, never read) then three derivatives.
  const int rc = 3, cc = 5, rs = 2, cs = 2, rows = 9, cols = 12, row0 = 2, col0 = 1;
  std::vector<double> src(cs * rs * 4 * rc * cc);
  for (int c = 0; c < cs; ++c)
    for (int r = 0; r < rs; ++r)
      for (int k = 0; k < 4; ++k)
        for (int n = 0; n < cc; ++n)
          for (int m = 0; m < rc; ++m)
            src[(((c * rs + r) * 4 + k) * cc + n) * rc + m] =
                k == 0 ? std::numeric_limits<double>::quiet_NaN() : 1000 * k + 100 * c + 10 * r + 3 * n + m;
  std::vector<double> dst(3 * rows * cols, -1.0);
  mov_VLL(dst.data(), src.data(), rows, cols, row0, col0, rc, cc, rs, cs, 1, 3);
  int placed = 0;
  for (int k = 1; k < 4; ++k)
    for (int c = 0; c < cs; ++c)
      for (int r = 0; r < rs; ++r)
        for (int n = 0; n < cc; ++n)
          for (int m = 0; m < rc; ++m) {
            const int row = row0 + r * rc + m, col = col0 + c * cc + n;
            EXPECT_EQ(dst[(k - 1) * rows * cols + col * rows + row], 1000 * k + 100 * c + 10 * r + 3 * n + m);
            ++placed;
          }
  int untouched = 0;
  for (double v : dst) untouched += v == -1.0;
  EXPECT_EQ(placed + untouched, 3 * rows * cols);
}

TEST(BlockMovers, PointSlotsWithAnyStride) {
  const int rc = 3, cc = 1, rs = 2, cs = 3, lead = 8, cols = 4;
  std::vector<double> src(cs * rs * cc * rc);
  for (size_t k = 0; k < src.size(); ++k) src[k] = 1.0 + k;
  for (int stride : {1, 4}) {
    std::vector<double> dst(int64_t{stride} * lead * cols, 0.0);
    const int base = stride - 1;
    mov_V0LL(dst.data(), src.data(), stride, lead, cols, base, 1, 1, rc, cc, rs, cs);
    for (int c = 0; c < cs; ++c)
      for (int r = 0; r < rs; ++r)
        for (int m = 0; m < rc; ++m) {
          const int row = 1 + r * rc + m, col = 1 + c * cc;
          EXPECT_EQ(dst[base + stride * row + lead * stride * col], src[(c * rs + r) * rc + m]) << stride;
        }
    double sum = 0.0;
    for (double v : dst) sum += v;
    EXPECT_EQ(sum, 18.0 * 19.0 / 2.0) << stride;  // nothing else written
  }
}

}  // namespace
}  // namespace qv
