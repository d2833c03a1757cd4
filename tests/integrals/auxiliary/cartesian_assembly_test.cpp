// Three-dimensional coefficient sets: every set, expanded in Hermite
// Gaussians about the pair centre and evaluated at sample points, against
// the Gaussian product and its centre derivatives differentiated by hand
// here (vector forms of the London factor, the gradient cross product and
// the mixed field-moment set); then the visited triples, the guards on the
// degrees, coincident centres and the sign under exchange of I and J.
#include "integrals/auxiliary/cartesian_assembly.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/derivative_tables.hpp"
#include "integrals/auxiliary/hermite_coefficients.hpp"
#include "integrals/auxiliary/hermite_pair.hpp"
#include "support/test_numbers.hpp"

namespace {

using qv::kHermBlock;
using qv::kHermRow;
using qv::kHermTable;
using Vec = std::array<double, 3>;

using qv_test::kNaN;

double ipow(double y, int i) { return i < 0 ? 0.0 : std::pow(y, i); }

Vec cross(const Vec& u, const Vec& w) {
  return {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
}

// One primitive pair of Cartesian components and the one-dimensional tables
// of its three directions.
struct PairSets : qv_test::HermitePair {
  std::vector<double> E[3], I[3], J[3], II[3], IJ[3], JJ[3];

  PairSets(double a_, double b_, Vec A_, Vec B_, std::array<int, 3> pi_, std::array<int, 3> pj_)
      : HermitePair{a_, b_, A_, B_, pi_, pj_} {
    const double p = a + b;
    for (int d = 0; d < 3; ++d) {
      for (auto* v : {&E[d], &I[d], &J[d], &II[d], &IJ[d], &JJ[d]}) v->assign(kHermTable, kNaN);
      const double P = (a * A[d] + b * B[d]) / p;
      qv::xxcoef(E[d].data(), pi[d] + 2, pj[d] + 2, A[d] - P, B[d] - P, p);
      qv::CxxI(I[d].data(), E[d].data(), pi[d] + 1, pj[d] + 1, a);
      qv::CxxJ(J[d].data(), E[d].data(), pi[d] + 1, pj[d] + 1, b);
      qv::CxxII(II[d].data(), E[d].data(), pi[d], pj[d], a);
      qv::CxxIJ(IJ[d].data(), E[d].data(), pi[d], pj[d], a, b);
      qv::CxxJJ(JJ[d].data(), E[d].data(), pi[d], pj[d], b);
    }
  }
  // Row (pi + di, pj + dj) of table T in direction d.
  const double* row(const std::vector<double>* T, int d, int di = 0, int dj = 0) const {
    return T[d].data() + kHermRow * (pi[d] + di) + kHermBlock * (pj[d] + dj);
  }
};

// The functions themselves at r: phi_I, phi_J, gradients with respect to
// the centres, and second derivatives of each factor.
struct Direct {
  double fI, fJ;
  Vec gI, gJ;
  double hI[3][3], hJ[3][3];
  Direct(const PairSets& s, const Vec& r) {
    double vI[3], vJ[3], dI[3], dJ[3], ddI[3], ddJ[3];
    for (int d = 0; d < 3; ++d) {
      const double y = r[d] - s.A[d], z = r[d] - s.B[d];
      const int i = s.pi[d], j = s.pj[d];
      const double ea = std::exp(-s.a * y * y), eb = std::exp(-s.b * z * z);
      vI[d] = ipow(y, i) * ea;
      vJ[d] = ipow(z, j) * eb;
      // d/dA of y^i exp(-a y^2) is minus its y-derivative; d2/dA2 is the second y-derivative.
      dI[d] = -(i * ipow(y, i - 1) - 2 * s.a * ipow(y, i + 1)) * ea;
      dJ[d] = -(j * ipow(z, j - 1) - 2 * s.b * ipow(z, j + 1)) * eb;
      ddI[d] =
          (i * (i - 1) * ipow(y, i - 2) - 2 * s.a * (2 * i + 1) * ipow(y, i) + 4 * s.a * s.a * ipow(y, i + 2)) * ea;
      ddJ[d] =
          (j * (j - 1) * ipow(z, j - 2) - 2 * s.b * (2 * j + 1) * ipow(z, j) + 4 * s.b * s.b * ipow(z, j + 2)) * eb;
    }
    fI = vI[0] * vI[1] * vI[2];
    fJ = vJ[0] * vJ[1] * vJ[2];
    for (int d = 0; d < 3; ++d) {
      const int d1 = (d + 1) % 3, d2 = (d + 2) % 3;
      gI[d] = dI[d] * vI[d1] * vI[d2];
      gJ[d] = dJ[d] * vJ[d1] * vJ[d2];
      hI[d][d] = ddI[d] * vI[d1] * vI[d2];
      hJ[d][d] = ddJ[d] * vJ[d1] * vJ[d2];
      for (int e = 0; e < 3; ++e)
        if (e != d) {
          const int f = 3 - d - e;
          hI[d][e] = dI[d] * dI[e] * vI[f];
          hJ[d][e] = dJ[d] * dJ[e] * vJ[f];
        }
    }
  }
};

const Vec kPointsCartesianAssembly[] = {{0.3, -0.2, 0.5}, {-0.6, 0.4, 0.1}, {0.9, 0.7, -0.8}};

struct Case {
  double a, b;
  Vec A, B;
  std::array<int, 3> pi, pj;
};

const Case kCases[] = {
    {0.9, 1.3, {0.1, -0.3, 0.2}, {-0.4, 0.5, 0.6}, {0, 0, 0}, {0, 0, 0}},
    {1.1, 0.6, {0.3, 0.2, -0.1}, {-0.2, -0.1, 0.4}, {1, 0, 2}, {0, 1, 1}},
    {0.7, 2.1, {-0.5, 0.4, 0.3}, {0.2, -0.3, -0.2}, {2, 1, 0}, {1, 2, 1}},
    {1.6, 0.8, {0.0, 0.1, -0.4}, {0.5, 0.2, 0.1}, {3, 2, 1}, {1, 1, 2}},
};

// Compares every component of a set with the direct values at the sample
// points; `want` returns the ncomp direct values at r.
template <typename F>
void check(const char* name, const std::vector<double>& out, int ncomp, int k, int n, const PairSets& s, F want) {
  for (const Vec& r : kPointsCartesianAssembly) {
    const std::vector<double> w = want(Direct(s, r), r);
    for (int c = 0; c < ncomp; ++c) {
      double size;
      const double got = s.expand(out, c, k, n, r, &size);
      EXPECT_NEAR(got, w[c], 1e-13 * size) << name << " component " << c << " L " << s.L();
    }
  }
}

TEST(CoefficientAssembly, PlainSetAndFirstDerivatives) {
  for (const Case& c : kCases) {
    const PairSets s(c.a, c.b, c.A, c.B, c.pi, c.pj);
    const int32_t* idx = qv::cartpos_table();
    const int lx = s.l(0), ly = s.l(1), lz = s.l(2);

    int n = qv::cartoff(s.L() + 1);
    std::vector<double> out(n, kNaN);
    qv::Cxyz(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), idx, lx, ly, lz, n);
    check("Cxyz", out, 1, 0, n, s, [](const Direct& f, const Vec&) { return std::vector<double>{f.fI * f.fJ}; });

    n = qv::cartoff(s.L() + 2);
    out.assign(6 * n, kNaN);
    qv::Cxyzr(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), s.row(s.I, 0), s.row(s.I, 1), s.row(s.I, 2),
              s.row(s.J, 0), s.row(s.J, 1), s.row(s.J, 2), idx, lx, ly, lz, n);
    check("Cxyzr", out, 6, 1, n, s, [](const Direct& f, const Vec&) {
      return std::vector<double>{f.gI[0] * f.fJ, f.gI[1] * f.fJ, f.gI[2] * f.fJ,
                                 f.fI * f.gJ[0], f.fI * f.gJ[1], f.fI * f.gJ[2]};
    });
  }
}

TEST(CoefficientAssembly, SecondDerivatives) {
  for (const Case& c : kCases) {
    const PairSets s(c.a, c.b, c.A, c.B, c.pi, c.pj);
    const int n = qv::cartoff(s.L() + 3);
    std::vector<double> out(21 * n, kNaN);
    qv::Cxyzrr(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), s.row(s.I, 0), s.row(s.I, 1), s.row(s.I, 2),
               s.row(s.J, 0), s.row(s.J, 1), s.row(s.J, 2), s.row(s.II, 0), s.row(s.II, 1), s.row(s.II, 2),
               s.row(s.JJ, 0), s.row(s.JJ, 1), s.row(s.JJ, 2), s.row(s.IJ, 0), s.row(s.IJ, 1), s.row(s.IJ, 2),
               qv::cartpos_table(), s.l(0), s.l(1), s.l(2), n);
    check("Cxyzrr", out, 21, 2, n, s, [](const Direct& f, const Vec&) {
      const int packed[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
      std::vector<double> w;
      for (auto [d, e] : packed) w.push_back(f.hI[d][e] * f.fJ);
      for (auto [d, e] : packed) w.push_back(f.fI * f.hJ[d][e]);
      for (int bj = 0; bj < 3; ++bj)
        for (int ai = 0; ai < 3; ++ai) w.push_back(f.gI[ai] * f.gJ[bj]);
      return w;
    });
  }
}

TEST(CoefficientAssembly, MagneticSets) {
  for (const Case& c : kCases) {
    const PairSets s(c.a, c.b, c.A, c.B, c.pi, c.pj);
    const int32_t* idx = qv::cartpos_table();
    const int lx = s.l(0), ly = s.l(1), lz = s.l(2);
    const Vec D = {c.B[0] - c.A[0], c.B[1] - c.A[1], c.B[2] - c.A[2]};

    int n = qv::cartoff(s.L() + 2);
    std::vector<double> out(3 * n, kNaN);
    qv::Cxyzh(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), s.row(s.E, 0, 1), s.row(s.E, 1, 1),
              s.row(s.E, 2, 1), c.A[0], c.A[1], c.A[2], c.B[0], c.B[1], c.B[2], idx, lx, ly, lz, n);
    check("Cxyzh", out, 3, 1, n, s, [&](const Direct& f, const Vec& r) {
      const Vec L = cross(D, r);
      return std::vector<double>{L[0] * f.fI * f.fJ, L[1] * f.fI * f.fJ, L[2] * f.fI * f.fJ};
    });

    n = qv::cartoff(s.L() + 3);
    out.assign(3 * n, kNaN);
    qv::Cxyzm(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), s.row(s.I, 0), s.row(s.I, 1), s.row(s.I, 2),
              s.row(s.J, 0), s.row(s.J, 1), s.row(s.J, 2), idx, lx, ly, lz, n);
    check("Cxyzm", out, 3, 2, n, s, [](const Direct& f, const Vec&) {
      const Vec M = cross(f.gI, f.gJ);
      return std::vector<double>{M[0], M[1], M[2]};
    });

    // Mixed field-moment set: with Phi = phi_I phi_J, T = (d/dA + d/dB) Phi,
    // Q = (d/dA - d/dB) Phi, w_d = (x_d - A_d) + (x_d - B_d):
    //   T1 = sum_{d != k} (d/dA_d + d/dB_d)(w_d Phi) (k = l), -w_l T_k (k != l),
    //   T2 = (D x r)_k (grad_A phi_I x grad_B phi_J)_l,
    //   T3 = D_l Q_k - delta_kl D . Q,   F = (T1 + 2 T2 + T3)/4.
    n = qv::cartoff(s.L() + 4);
    out.assign(9 * n, kNaN);
    qv::Cxyzmh(out.data(), s.row(s.E, 0), s.row(s.E, 1), s.row(s.E, 2), s.row(s.I, 0), s.row(s.I, 1), s.row(s.I, 2),
               s.row(s.J, 0), s.row(s.J, 1), s.row(s.J, 2), s.row(s.E, 0, 1), s.row(s.E, 1, 1), s.row(s.E, 2, 1),
               s.row(s.E, 0, 0, 1), s.row(s.E, 1, 0, 1), s.row(s.E, 2, 0, 1), s.row(s.I, 0, 1), s.row(s.I, 1, 1),
               s.row(s.I, 2, 1), s.row(s.I, 0, 0, 1), s.row(s.I, 1, 0, 1), s.row(s.I, 2, 0, 1), s.row(s.J, 0, 1),
               s.row(s.J, 1, 1), s.row(s.J, 2, 1), s.row(s.J, 0, 0, 1), s.row(s.J, 1, 0, 1), s.row(s.J, 2, 0, 1),
               c.A[0], c.A[1], c.A[2], c.B[0], c.B[1], c.B[2], idx, lx, ly, lz, n);
    check("Cxyzmh", out, 9, 3, n, s, [&](const Direct& f, const Vec& r) {
      const double Phi = f.fI * f.fJ;
      Vec T, Q, w;
      for (int d = 0; d < 3; ++d) {
        T[d] = f.gI[d] * f.fJ + f.fI * f.gJ[d];
        Q[d] = f.gI[d] * f.fJ - f.fI * f.gJ[d];
        w[d] = 2 * r[d] - c.A[d] - c.B[d];
      }
      const Vec Lv = cross(D, r), M = cross(f.gI, f.gJ);
      const double DQ = D[0] * Q[0] + D[1] * Q[1] + D[2] * Q[2];
      std::vector<double> F;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          double t1 = 0.0;
          if (k == l) {
            for (int d = 0; d < 3; ++d)
              if (d != k) t1 += -2 * Phi + w[d] * T[d];
          } else {
            t1 = -w[l] * T[k];
          }
          const double t3 = D[l] * Q[k] - (k == l ? DQ : 0.0);
          F.push_back(0.25 * (t1 + 2 * Lv[k] * M[l] + t3));
        }
      return F;
    });
  }
}

// Rows of ones: a component is 1 exactly where a triple is visited.
struct Ones {
  std::vector<double> row = std::vector<double>(kHermRow, 1.0);
  const double* p() const { return row.data(); }
};

int visited(const std::vector<double>& out, int c, int n) {
  int m = 0;
  for (int k = 0; k < n; ++k) m += out[c * n + k] != 0.0;
  return m;
}

TEST(CoefficientAssembly, VisitedTriples) {
  const Ones o;
  const double* e = o.p();
  const int32_t* idx = qv::cartpos_table();
  const int n = qv::cartoff(8);
  std::vector<double> out(21 * n, kNaN);

  qv::Cxyz(out.data(), e, e, e, idx, 1, 2, 1, n);
  EXPECT_EQ(visited(out, 0, n), 12);
  qv::Cxyzr(out.data(), e, e, e, e, e, e, e, e, e, idx, 1, 2, 1, n);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(visited(out, c, n), 32) << c;
  qv::Cxyzr(out.data(), e, e, e, e, e, e, e, e, e, idx, 0, 0, 0, n);
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(visited(out, c, n), 4);
    for (auto [t, u, v] : {std::array{0, 0, 0}, std::array{1, 0, 0}, std::array{0, 1, 0}, std::array{0, 0, 1}})
      EXPECT_EQ(out[c * n + idx[t + 23 * u + 529 * v]], 1.0);
  }
  // A degree of -1 visits index 0 of that direction only; -2 is refused.
  qv::Cxyzr(out.data(), e, e, e, e, e, e, e, e, e, idx, -1, 1, 0, n);
  EXPECT_EQ(visited(out, 0, n), 3);  // t = 0, u <= 2, v <= 1, t + u + v <= 1
  qv::Cxyzr(out.data(), e, e, e, e, e, e, e, e, e, idx, -2, 1, 0, n);
  for (int k = 0; k < 6 * n; ++k) ASSERT_EQ(out[k], 0.0) << k;
  qv::Cxyzh(out.data(), e, e, e, e, e, e, 0, 0, 0, 1, 1, 1, idx, 0, -2, 0, n);
  for (int k = 0; k < 3 * n; ++k) ASSERT_EQ(out[k], 0.0) << k;
  qv::Cxyzrr(out.data(), e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, e, idx, 0, 0, -3, n);
  for (int k = 0; k < 21 * n; ++k) ASSERT_EQ(out[k], 0.0) << k;
  qv::Cxyz(out.data(), e, e, e, idx, 0, -1, 0, n);
  for (int k = 0; k < n; ++k) ASSERT_EQ(out[k], 0.0) << k;
}

TEST(CoefficientAssembly, DegreeZeroWritesOnePosition) {
  const double ex[] = {0.5, 9, 9}, ey[] = {-1.25, 9, 9}, ez[] = {3.0, 9, 9};
  std::vector<double> out(10, kNaN);
  qv::Cxyz(out.data(), ex, ey, ez, qv::cartpos_table(), 0, 0, 0, 10);
  EXPECT_EQ(out[0], 0.5 * -1.25 * 3.0);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(out[k], 0.0);
}

// Rows of distinct values for the identities that need no functions.
std::vector<double> wavy(double seed) {
  std::vector<double> r(kHermRow);
  for (int t = 0; t < kHermRow; ++t) r[t] = std::sin(1.3 * t + seed) + 0.1 * t;
  return r;
}

TEST(CoefficientAssembly, CoincidentCentresAndExchange) {
  std::vector<double> rows[27];
  for (int m = 0; m < 27; ++m) rows[m] = wavy(0.37 * m);
  auto R = [&](int set, int d) { return rows[3 * set + d].data(); };
  const int32_t* idx = qv::cartpos_table();
  const int lx = 2, ly = 1, lz = 3, n = qv::cartoff(lx + ly + lz + 4);
  const double A[3] = {0.4, -0.2, 0.7};

  std::vector<double> out(9 * n, kNaN);
  qv::Cxyzh(out.data(), R(0, 0), R(0, 1), R(0, 2), R(1, 0), R(1, 1), R(1, 2), A[0], A[1], A[2], A[0], A[1], A[2], idx,
            lx, ly, lz, n);
  for (int k = 0; k < 3 * n; ++k) ASSERT_EQ(out[k], 0.0) << k;

  // Sets 0..8: E, I, J, EuI, EuJ, IuI, IuJ, JuI, JuJ.
  qv::Cxyzmh(out.data(), R(0, 0), R(0, 1), R(0, 2), R(1, 0), R(1, 1), R(1, 2), R(2, 0), R(2, 1), R(2, 2), R(3, 0),
             R(3, 1), R(3, 2), R(4, 0), R(4, 1), R(4, 2), R(5, 0), R(5, 1), R(5, 2), R(6, 0), R(6, 1), R(6, 2), R(7, 0),
             R(7, 1), R(7, 2), R(8, 0), R(8, 1), R(8, 2), A[0], A[1], A[2], A[0], A[1], A[2], idx, lx, ly, lz, n);
  const int top = lx + ly + lz + 3;
  for (int t = 0; t <= lx + 3; ++t)
    for (int u = 0; u <= ly + 3 && t + u <= top; ++u)
      for (int v = 0; v <= lz + 3 && t + u + v <= top; ++v) {
        const int x[3] = {t, u, v};
        auto f = [&](int set, int d) { return R(set, d)[x[d]]; };
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) {
            double want;
            if (k == l) {
              // GP in direction d, E in the two others.
              want = 0.0;
              for (int d = 0; d < 3; ++d)
                if (d != k) {
                  double e = 1.0;
                  for (int q = 0; q < 3; ++q)
                    if (q != d) e *= f(0, q);
                  want += (f(5, d) + f(6, d) + f(7, d) + f(8, d)) * e;
                }
            } else {
              want = -(f(1, k) + f(2, k)) * (f(3, l) + f(4, l)) * f(0, 3 - k - l);
            }
            const double got = out[(3 * k + l) * n + idx[t + 23 * u + 529 * v]];
            EXPECT_NEAR(got, 0.25 * want, 1e-13 * (1 + std::fabs(want))) << k << l << " " << t << u << v;
          }
      }

  // Exchanging the I and J sets changes the sign of the moment set exactly.
  std::vector<double> m1(3 * n), m2(3 * n);
  qv::Cxyzm(m1.data(), R(0, 0), R(0, 1), R(0, 2), R(1, 0), R(1, 1), R(1, 2), R(2, 0), R(2, 1), R(2, 2), idx, lx, ly, lz,
            n);
  qv::Cxyzm(m2.data(), R(0, 0), R(0, 1), R(0, 2), R(2, 0), R(2, 1), R(2, 2), R(1, 0), R(1, 1), R(1, 2), idx, lx, ly, lz,
            n);
  for (int k = 0; k < 3 * n; ++k) ASSERT_EQ(m1[k], -m2[k]) << k;
  const int p = idx[1 + 23 * 2 + 529 * 0];
  EXPECT_EQ(m1[2 * n + p], R(0, 2)[0] * (R(1, 0)[1] * R(2, 1)[2] - R(2, 0)[1] * R(1, 1)[2]));
}

#ifndef NDEBUG
TEST(CoefficientAssemblyDeathTest, IndicesPastThePositionTableAreCaught) {
  const Ones o;
  const double* e = o.p();
  std::vector<double> out(6 * 3000);
  const int32_t* idx = qv::cartpos_table();
  // Total degree above 22 has no position.
  EXPECT_DEATH(qv::Cxyz(out.data(), e, e, e, idx, 8, 8, 8, 2300), "Assertion");
  // An index range past 22 in one direction.
  EXPECT_DEATH(qv::Cxyzr(out.data(), e, e, e, e, e, e, e, e, e, idx, 22, 0, 0, 2300), "Assertion");
  // A position past the output component.
  EXPECT_DEATH(qv::Cxyz(out.data(), e, e, e, idx, 2, 2, 2, 50), "Assertion");
}
#endif

}  // namespace
