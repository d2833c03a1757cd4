// The model grid and its exchange-correlation expansion: the grid integrates
// products of the basis to the closed-form overlap, the basis derivatives
// are central differences of the values, a loose tolerance keeps the
// smallest spheres, the expansion about the reference density agrees with
// the functional summed directly on the grid to its order, and the gradients
// and their printing difference checks agree with differences.
#include "models/am/scf/am_model_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/xc/point_evaluator.hpp"
#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

using Vec = std::vector<double>;

struct Pair {
  Element a{1, {0.9}, {1}, {-0.5}, {0.3, 0.6}};
  Element b{3, {0.7, 0.4, 0.8}, {1, 0, 0}, {-0.2, -0.1, -0.05}, {0.25}};
  AmEl atoms[2] = {a.el(), b.el()};
  double R[6] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.9};
  int no = 1 + 9, n = 1 + 9 + 4 + 1;
};

// A smaller pair for the O(n^4) second-order terms.
struct SmallPair {
  Element a{1, {0.9}, {1}, {-0.5}, {0.3, 0.6}};
  Element b{3, {0.7, 0.4}, {1, 0}, {-0.2, -0.1}, {0.25}};
  AmEl atoms[2] = {a.el(), b.el()};
  double R[6] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.9};
  int no = 1 + 4, n = 1 + 4 + 4 + 1;
};

struct Grid {
  std::vector<int> counts;
  Vec w, xyz;
  long size = 0;
  template <class Molecule>
  Grid(const Molecule& m, double tol) : counts(kAmGridShells * 2) {
    am_ngrid(counts.data(), m.R, m.atoms, kAmGridShells, 2, tol, kAmGridScale);
    size = am_grid_size(counts.data(), kAmGridShells, 2);
    w.resize(size);
    xyz.resize(3 * size);
    am_wgrid(w.data(), xyz.data(), counts.data(), m.R, kAmGridShells, 2, kAmGridScale);
  }
};

FunctionalDescriptor pbe() {
  FunctionalDescriptor f{};
  f.xcode = 2;  // PBE exchange
  f.ccode = 3;  // PBE correlation
  f.dft_frac = 1.0;
  f.level = 1;
  f.rho_floor = kRhoFloor;
  f.zero[0] = 0x1p-17;  // the program's small-density thresholds for these codes
  f.zero[1] = 0x1p-14;
  return f;
}

TEST_F(AmArena, GridIntegratesBasisProductsToTheOverlap) {
  Pair m;
  Grid g(m, 1e-8);
  Vec S(m.n * (m.n + 1) / 2), Q(S.size(), 0.0), v(m.n);
  am_Snn_1p(S.data(), m.R, m.atoms, 2, 1);
  for (long j = 0; j < g.size; ++j) {
    am_fnval(v.data(), v.data() + m.no, &g.xyz[3 * j], m.R, m.atoms, 0, 2);
    for (int i = 0; i < m.n; ++i)
      for (int k = 0; k <= i; ++k) Q[packed_index(i, k)] += g.w[j] * v[i] * v[k];
  }
  for (size_t p = 0; p < S.size(); ++p) EXPECT_NEAR(Q[p], S[p], 2e-6) << p;
}

TEST_F(AmArena, BasisDerivativesAreDifferencesOfTheValues) {
  Pair m;
  const double P[3] = {0.3, 0.2, 0.9}, h = 1e-4;
  for (int set = 0; set < 2; ++set) {
    const int nf = am::set_size(m.atoms[1], set);
    Vec v2(10 * nf), v1(4 * nf), v0(nf), vp(4 * nf), vm(4 * nf);
    am_bfval(v2.data(), P, m.R + 3, m.atoms[1], set, 2);
    am_bfval(v1.data(), P, m.R + 3, m.atoms[1], set, 1);
    am_bfval(v0.data(), P, m.R + 3, m.atoms[1], set, 0);
    constexpr int second[3][3] = {{4, 7, 8}, {7, 5, 9}, {8, 9, 6}};
    for (int a = 0; a < 3; ++a) {
      double Pp[3] = {P[0], P[1], P[2]}, Pm[3] = {P[0], P[1], P[2]};
      Pp[a] += h;
      Pm[a] -= h;
      am_bfval(vp.data(), Pp, m.R + 3, m.atoms[1], set, 1);
      am_bfval(vm.data(), Pm, m.R + 3, m.atoms[1], set, 1);
      for (int i = 0; i < nf; ++i) {
        EXPECT_EQ(v2[10 * i], v0[i]);
        for (int c = 0; c < 4; ++c) EXPECT_EQ(v2[10 * i + c], v1[4 * i + c]);
        EXPECT_NEAR(v1[4 * i + 1 + a], (vp[4 * i] - vm[4 * i]) / (2 * h), 1e-7) << set << i << a;
        for (int b = 0; b < 3; ++b)
          EXPECT_NEAR(v2[10 * i + second[a][b]], (vp[4 * i + 1 + b] - vm[4 * i + 1 + b]) / (2 * h), 1e-7)
              << set << i << a << b;
      }
    }
  }
}

TEST_F(AmArena, LooseToleranceKeepsTheSmallestSpheres) {
  Pair m;
  Grid loose(m, 1e3), tight(m, 1e-8);
  for (int c : loose.counts) EXPECT_EQ(c, 110);
  int grown = 0;
  for (int c : tight.counts) grown += c > 110;
  EXPECT_GT(grown, 0);
}

// Moving an atom along the bond leaves both atoms' axes, so the grid-motion
// gradient is then the full derivative of sum_j (dw_j w_j + dxyz_j . r_j).
TEST_F(AmArena, GridMotionAlongTheBondIsTheDifferenceOfTheGridSum) {
  Pair m;
  Grid g(m, 1e-3);
  Vec dw(g.size), dxyz(3 * g.size), G(6, 0.0);
  for (long j = 0; j < g.size; ++j) {
    dw[j] = std::cos(0.37 * j);
    for (int a = 0; a < 3; ++a) dxyz[3 * j + a] = 1e-3 * std::sin(0.11 * j + a);
  }
  am_wxgrid(G.data(), dw.data(), dxyz.data(), g.counts.data(), m.R, kAmGridShells, kAmGridScale, 2);
  double u[3], len = 0.0;
  for (int a = 0; a < 3; ++a) {
    u[a] = m.R[3 + a] - m.R[a];
    len += u[a] * u[a];
  }
  for (double& x : u) x /= std::sqrt(len);
  auto sum = [&](double t) {
    Pair q;
    for (int a = 0; a < 3; ++a) q.R[3 + a] += t * u[a];
    Vec w(g.size), xyz(3 * g.size);
    am_wgrid(w.data(), xyz.data(), g.counts.data(), q.R, kAmGridShells, 2, kAmGridScale);
    double f = 0.0;
    for (long j = 0; j < g.size; ++j) {
      f += dw[j] * w[j];
      for (int a = 0; a < 3; ++a) f += dxyz[3 * j + a] * xyz[3 * j + a];
    }
    return f;
  };
  const double h = 1e-4, num = (sum(h) - sum(-h)) / (2 * h);
  const double ana = G[3] * u[0] + G[4] * u[1] + G[5] * u[2];
  EXPECT_NEAR(ana, num, 1e-6 * (1.0 + std::fabs(num)));
  EXPECT_GT(std::fabs(num), 1e-3);
}

// Sum over all index pairs and quadruples of the packed H and pair-packed V.
double contract(double E, const Vec& H, const Vec& V, const Vec& D) {
  const long np = static_cast<long>(D.size());
  Vec d(np);
  long p = 0;
  for (int i = 0; p < np; ++i)
    for (int k = 0; k <= i; ++k, ++p) d[p] = D[p] * (i == k ? 1.0 : 2.0);
  double s = E;
  for (long P = 0; P < np; ++P) s += 2.0 * d[P] * H[P];
  if (!V.empty())
    for (long P = 0; P < np; ++P)
      for (long Q = 0; Q <= P; ++Q) s += 2.0 * (P == Q ? 1.0 : 2.0) * d[P] * d[Q] * V[P * (P + 1) / 2 + Q];
  return s;
}

// The functional summed on the grid at the one-spin density of D.
double direct(const Pair& m, const Grid& g, const FunctionalDescriptor& f, const Vec& D) {
  Vec v(4 * m.n);
  double s = 0.0;
  for (long j = 0; j < g.size; ++j) {
    am_fnval(v.data(), v.data() + 4 * m.no, &g.xyz[3 * j], m.R, m.atoms, 1, 2);
    double rho[4] = {};
    for (int i = 0; i < m.n; ++i)
      for (int k = 0; k < m.n; ++k) {
        const double dik = D[packed_index(i, k)];
        rho[0] += dik * v[4 * i] * v[4 * k];
        for (int a = 1; a < 4; ++a) rho[a] += dik * 2.0 * v[4 * i] * v[4 * k + a];
      }
    double e[3], va[4], vb[4];
    GGA(e, va, vb, nullptr, rho, rho, &f, 0);
    s += g.w[j] * (e[0] + e[1] + e[2]);
  }
  return s;
}

TEST_F(AmArena, ExpansionAgreesWithTheFunctionalToItsOrder) {
  Pair m;
  Grid g(m, 1e-4);
  const FunctionalDescriptor f = pbe();
  const long np = m.n * (m.n + 1) / 2;
  Vec H1(np, 0.0), H2(np, 0.0), V(np * (np + 1) / 2, 0.0), D0(np, 0.0), dir(np);
  double E1 = 0.0, E2 = 0.0;
  am_Vgrid(&E1, H1.data(), nullptr, g.w.data(), g.xyz.data(), m.R, m.atoms, &f, 2, g.size);
  am_Vgrid(&E2, H2.data(), V.data(), g.w.data(), g.xyz.data(), m.R, m.atoms, &f, 2, g.size);
  Vec d(m.no);
  am_D0n(d.data(), m.atoms, 2, m.no);
  for (int i = 0; i < m.no; ++i) D0[packed_index(i, i)] = 0.5 * d[i];
  // A positive step keeps the density above the reference everywhere.
  for (int i = 0; i < m.n; ++i)
    for (int k = 0; k <= i; ++k) dir[packed_index(i, k)] = 0.002 * std::sin(1.0 + 0.7 * i) * std::sin(1.0 + 0.7 * k);
  const double e0 = direct(m, g, f, D0);
  EXPECT_NEAR(contract(E1, H1, {}, D0), e0, 1e-10 * std::fabs(e0));
  EXPECT_NEAR(contract(E2, H2, V, D0), e0, 1e-10 * std::fabs(e0));
  // The error of the first-order form falls by 4 when the step halves, that
  // of the second-order form by 8.
  double err1[2], err2[2];
  for (int k = 0; k < 2; ++k) {
    Vec D(D0);
    for (long p = 0; p < np; ++p) D[p] += (k == 0 ? 1.0 : 0.5) * dir[p];
    const double e = direct(m, g, f, D);
    err1[k] = contract(E1, H1, {}, D) - e;
    err2[k] = contract(E2, H2, V, D) - e;
  }
  EXPECT_NEAR(err1[0] / err1[1], 4.0, 0.4);
  EXPECT_NEAR(err2[0] / err2[1], 8.0, 0.8) << err2[0];
  EXPECT_LT(std::fabs(err2[0]), 0.2 * std::fabs(err1[0]));
}

// First-order terms at fixed weights D2 on the grid of fixed counts: the
// integrand sums to E + D2.H, and the gradient (centres, reference density,
// grid motion) along the bond, which turns no axes, is the difference.
TEST_F(AmArena, FirstOrderGridGradientAlongTheBondIsTheDifference) {
  Pair m;
  Grid g(m, 1e-4);
  const FunctionalDescriptor f = pbe();
  const long np = m.n * (m.n + 1) / 2;
  Vec D2(np);
  for (long p = 0; p < np; ++p) D2[p] = 0.2 * std::cos(0.3 + 1.1 * p);
  auto egrid = [&](const double* R, const Vec& w, const Vec& xyz) {
    Vec H(np, 0.0);
    double E = 0.0;
    am_Vgrid(&E, H.data(), nullptr, w.data(), xyz.data(), R, m.atoms, &f, 2, g.size);
    double s = E;
    for (int i = 0; i < m.n; ++i)
      for (int k = 0; k < m.n; ++k) s += D2[packed_index(i, k)] * H[packed_index(i, k)];
    return s;
  };
  Vec dw(g.size), dxyz(3 * g.size), G(6, 0.0);
  am_Vxgrid(dw.data(), dxyz.data(), G.data(), D2.data(), nullptr, g.w.data(), g.xyz.data(), m.R, m.atoms, &f, 2,
            g.size);
  double sum = 0.0;
  for (long j = 0; j < g.size; ++j) sum += g.w[j] * dw[j];
  const double e0 = egrid(m.R, g.w, g.xyz);
  EXPECT_NEAR(sum, e0, 1e-11 * std::fabs(e0));
  am_wxgrid(G.data(), dw.data(), dxyz.data(), g.counts.data(), m.R, kAmGridShells, kAmGridScale, 2);
  double u[3], len = 0.0;
  for (int a = 0; a < 3; ++a) {
    u[a] = m.R[3 + a] - m.R[a];
    len += u[a] * u[a];
  }
  for (double& x : u) x /= std::sqrt(len);
  auto moved = [&](double t) {
    double R[6];
    for (int a = 0; a < 6; ++a) R[a] = m.R[a] + (a >= 3 ? t * u[a - 3] : 0.0);
    Vec w(g.size), xyz(3 * g.size);
    am_wgrid(w.data(), xyz.data(), g.counts.data(), R, kAmGridShells, 2, kAmGridScale);
    return egrid(R, w, xyz);
  };
  const double h = 1e-4, num = (moved(h) - moved(-h)) / (2 * h);
  const double ana = G[3] * u[0] + G[4] * u[1] + G[5] * u[2];
  EXPECT_NEAR(ana, num, 1e-6 * (1.0 + std::fabs(num)));
  EXPECT_GT(std::fabs(num), 1e-3);
  // A translation of both atoms changes nothing.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(G[a] + G[3 + a], 0.0, 1e-6) << a;
}

// trace4 counts every packed element as often as it stands among the full
// quadruples: against the unpacked sum.
TEST(AmGridTrace, Trace4IsTheSumOverAllQuadruples) {
  const int n = 4;
  const int np = n * (n + 1) / 2;
  Vec A(np * (np + 1) / 2), B(A.size());
  for (size_t e = 0; e < A.size(); ++e) {
    A[e] = std::cos(0.4 + 0.9 * e);
    B[e] = std::sin(0.2 + 1.3 * e);
  }
  auto at = [&](const Vec& X, int i, int j, int k, int l) {
    const long P = packed_index(i, j), Q = packed_index(k, l);
    return X[P >= Q ? P * (P + 1) / 2 + Q : Q * (Q + 1) / 2 + P];
  };
  double full = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l) full += at(A, i, j, k, l) * at(B, i, j, k, l);
  EXPECT_NEAR(trace4(A.data(), B.data(), n), full, 1e-12 * std::fabs(full));
}

// Second-order terms with weights D2 and D4: the integrand sums to E + D2.H
// + D4.V; on a fixed grid every centre coordinate's gradient and a point's
// dxyz are differences; with the grid moving, the bond's gradient is.
TEST_F(AmArena, SecondOrderGridGradientIsTheDifference) {
  SmallPair m;
  Grid g(m, 1e-1);
  const FunctionalDescriptor f = pbe();
  const long np = m.n * (m.n + 1) / 2;
  Vec D2(np), D4(np * (np + 1) / 2);
  for (long p = 0; p < np; ++p) D2[p] = 0.2 * std::cos(0.3 + 1.1 * p);
  for (size_t e = 0; e < D4.size(); ++e) D4[e] = 0.05 * std::cos(0.7 + 0.37 * e);
  auto egrid = [&](const double* R, const Vec& w, const Vec& xyz) {
    Vec H(np, 0.0), V(D4.size(), 0.0);
    double E = 0.0;
    am_Vgrid(&E, H.data(), V.data(), w.data(), xyz.data(), R, m.atoms, &f, 2, static_cast<long>(w.size()));
    double s = E + trace4(V.data(), D4.data(), m.n);
    for (int i = 0; i < m.n; ++i)
      for (int k = 0; k < m.n; ++k) s += D2[packed_index(i, k)] * H[packed_index(i, k)];
    return s;
  };
  // Fixed points: every fifth of the grid (the identities hold on any grid).
  Vec ws, xs;
  for (long j = 0; j < g.size; j += 5) {
    ws.push_back(g.w[j]);
    for (int x = 0; x < 3; ++x) xs.push_back(g.xyz[3 * j + x]);
  }
  const long ns = static_cast<long>(ws.size());
  Vec dws(ns), dxyzs(3 * ns), Gs(6, 0.0);
  am_Vxgrid(dws.data(), dxyzs.data(), Gs.data(), D2.data(), D4.data(), ws.data(), xs.data(), m.R, m.atoms, &f, 2,
            ns);
  double sum = 0.0;
  for (long j = 0; j < ns; ++j) sum += ws[j] * dws[j];
  const double e0 = egrid(m.R, ws, xs);
  EXPECT_NEAR(sum, e0, 1e-11 * std::fabs(e0));
  const double h = 1e-4;
  double largest = 0.0;
  for (int c = 1; c < 6; c += 2) {
    double Rp[6], Rm[6];
    for (int a = 0; a < 6; ++a) Rp[a] = Rm[a] = m.R[a];
    Rp[c] += h;
    Rm[c] -= h;
    const double num = (egrid(Rp, ws, xs) - egrid(Rm, ws, xs)) / (2 * h);
    EXPECT_NEAR(Gs[c], num, 1e-6 * (1.0 + std::fabs(num))) << c;
    largest = std::max(largest, std::fabs(num));
  }
  EXPECT_GT(largest, 1e-3);
  // The point of the largest position derivative, moved alone.
  long j0 = 0;
  for (long j = 1; j < ns; ++j) j0 = std::fabs(dxyzs[3 * j]) > std::fabs(dxyzs[3 * j0]) ? j : j0;
  for (int x = 0; x < 3; x += 2) {
    Vec xp(xs), xm(xs);
    xp[3 * j0 + x] += h;
    xm[3 * j0 + x] -= h;
    const double num = (egrid(m.R, ws, xp) - egrid(m.R, ws, xm)) / (2 * h);
    EXPECT_NEAR(dxyzs[3 * j0 + x], num, 1e-7 + 1e-5 * std::fabs(num)) << x;
  }
  Vec dw(g.size), dxyz(3 * g.size), G(6, 0.0);
  am_Vxgrid(dw.data(), dxyz.data(), G.data(), D2.data(), D4.data(), g.w.data(), g.xyz.data(), m.R, m.atoms, &f,
            2, g.size);
  // The grid moving with the atoms, along the bond.
  am_wxgrid(G.data(), dw.data(), dxyz.data(), g.counts.data(), m.R, kAmGridShells, kAmGridScale, 2);
  double u[3], len = 0.0;
  for (int a = 0; a < 3; ++a) {
    u[a] = m.R[3 + a] - m.R[a];
    len += u[a] * u[a];
  }
  for (double& x : u) x /= std::sqrt(len);
  auto moved = [&](double t) {
    double R[6];
    for (int a = 0; a < 6; ++a) R[a] = m.R[a] + (a >= 3 ? t * u[a - 3] : 0.0);
    Vec w(g.size), xyz(3 * g.size);
    am_wgrid(w.data(), xyz.data(), g.counts.data(), R, kAmGridShells, 2, kAmGridScale);
    return egrid(R, w, xyz);
  };
  const double num = (moved(h) - moved(-h)) / (2 * h);
  EXPECT_NEAR(G[3] * u[0] + G[4] * u[1] + G[5] * u[2], num, 1e-6 * (1.0 + std::fabs(num)));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(G[a] + G[3 + a], 0.0, 1e-6) << a;
}

// The printing difference checks: am_wxgrid_test agrees with the grid-motion
// gradient for one atom (nothing turns) and, for a pair on the z axis, in
// the z coordinates (the x and y moves turn the axes, which the gradient
// leaves out); am_Vxgrid_test's centre and point derivatives agree on a few
// fixed points, and its two grid sums are the same.
TEST_F(AmArena, TheGridDifferenceChecksAgree) {
  Pair m;
  double R[6] = {0.0, 0.0, -0.3, 0.0, 0.0, 1.3};
  std::copy(R, R + 6, m.R);
  for (int N : {1, 2}) {
    std::vector<int> counts(kAmGridShells * N);
    am_ngrid(counts.data(), m.R, m.atoms, kAmGridShells, N, 1e-2, kAmGridScale);
    const long size = am_grid_size(counts.data(), kAmGridShells, N);
    Vec dw(size), dxyz(3 * size);
    for (long j = 0; j < size; ++j) {
      dw[j] = std::cos(0.37 * j);
      for (int a = 0; a < 3; ++a) dxyz[3 * j + a] = 1e-3 * std::sin(0.11 * j + a);
    }
    testing::internal::CaptureStdout();
    const double worst = am_wxgrid_test(dw.data(), dxyz.data(), counts.data(), m.R, kAmGridShells, N, kAmGridScale);
    const std::string out = testing::internal::GetCapturedStdout();
    if (N == 1) {
      EXPECT_LT(worst, 1e-6);
    }
    int lines = 0;
    double zG = 0.0;
    for (size_t at = out.find("g("); at != std::string::npos; at = out.find("g(", at + 1), ++lines) {
      int i = -1;
      double g = 0.0, dev = 0.0;
      ASSERT_EQ(std::sscanf(out.c_str() + at, "g(%d)=%lf (%lf)", &i, &g, &dev), 3);
      EXPECT_EQ(i, lines);
      if (i % 3 == 2) {
        EXPECT_LT(std::fabs(dev), 1e-6 * (1.0 + std::fabs(g))) << N << " " << i;
        zG = std::max(zG, std::fabs(g));
      }
    }
    EXPECT_EQ(lines, 3 * N);
    if (N == 2) {
      EXPECT_GT(zG, 1e-3);
    }
  }
  SmallPair p;
  Grid g(p, 1e-1);
  const FunctionalDescriptor f = pbe();
  const long np = p.n * (p.n + 1) / 2;
  Vec D2(np), D4(np * (np + 1) / 2), ws, xs;
  for (long k = 0; k < np; ++k) D2[k] = 0.2 * std::cos(0.3 + 1.1 * k);
  for (size_t e = 0; e < D4.size(); ++e) D4[e] = 0.05 * std::cos(0.7 + 0.37 * e);
  for (long j = 0; j < g.size; j += 1499) {  // a few points: the check is O(n_g^2)
    ws.push_back(g.w[j]);
    for (int x = 0; x < 3; ++x) xs.push_back(g.xyz[3 * j + x]);
  }
  const long ns = static_cast<long>(ws.size());
  testing::internal::CaptureStdout();
  const double worst = am_Vxgrid_test(D2.data(), D4.data(), ws.data(), xs.data(), p.R, p.atoms, &f, 2, ns);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(worst, 1e-8);
  int n = 0, atoms = 0;
  long points = 0;
  ASSERT_EQ(std::sscanf(out.c_str(), "N=%d Nr=%d Nw=%ld", &n, &atoms, &points), 3);
  EXPECT_EQ(n, p.n);
  EXPECT_EQ(atoms, 2);
  EXPECT_EQ(points, ns);
  const size_t e1 = out.find("E="), e2 = out.find("E=", e1 + 1);
  ASSERT_NE(e2, std::string::npos);
  EXPECT_EQ(out.substr(e1, out.find('\n', e1) - e1), out.substr(e2, out.find('\n', e2) - e2));
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3 + 6 + 3 * ns);
  double gmax = 0.0;
  for (const char* axis : {"gx(", "gy(", "gz("})
    for (size_t at = out.find(axis); at != std::string::npos; at = out.find(axis, at + 1)) {
      int a = -1;
      double ga = 0.0;
      ASSERT_EQ(std::sscanf(out.c_str() + at + 3, "%d)=%lf", &a, &ga), 2);
      gmax = std::max(gmax, std::fabs(ga));
    }
  EXPECT_GT(gmax, 1e-4);  // the derivatives compared stand well above the bound
}

// A grid of no points adds nothing, to the terms or to the gradient.
TEST_F(AmArena, NoPointsAddNothing) {
  SmallPair m;
  const FunctionalDescriptor f = pbe();
  const long np = m.n * (m.n + 1) / 2;
  Vec H(np, 0.5), V(np * (np + 1) / 2, 0.5), D2(np, 1.0), D4(V.size(), 1.0), G(6, 0.25), none(3);
  double E = 0.5;
  am_Vgrid(&E, H.data(), V.data(), none.data(), none.data(), m.R, m.atoms, &f, 2, 0);
  am_Vxgrid(none.data(), none.data(), G.data(), D2.data(), D4.data(), none.data(), none.data(), m.R, m.atoms, &f, 2, 0);
  EXPECT_EQ(E, 0.5);
  for (double h : H) EXPECT_EQ(h, 0.5);
  for (double v : V) EXPECT_EQ(v, 0.5);
  for (double g : G) EXPECT_EQ(g, 0.25);
}

}  // namespace
}  // namespace qv::test
