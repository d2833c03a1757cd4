// Atomic fragments: the angular ladder and the division of shells by point
// count (hand-worked tables), fragment functions at the nodes of their table
// and the adjoint identity, gradients and Hessian products of the objectives
// and of the dipole penalty against central differences (through the check
// routine's printed deviations, and directly for the moment derivatives), the
// one-atom fixed point (the fragment is the whole, spherical density), and
// the printed table of an empty partition.
#include "properties/analysis/atomic_fragments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dft/grids/radial.hpp"
#include "properties/analysis/fragment_functions.hpp"
#include "properties/analysis/fragment_optimisation.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr int kN = 75, kRule = 80, kM = 3;
constexpr double kS = 7.0;

class Fragments : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
};

// Radii and weights (with 4 pi r^2) of the fragment grid: the first n
// shells of the rule of `rule` shells.
void radial(std::vector<double>& r, std::vector<double>& w, int n = kN, int rule = kRule) {
  r.resize(n);
  w.resize(n);
  for (int k = 0; k < n; ++k) {
    radquad(&r[k], &w[k], kM, k, rule, kS);
    w[k] *= 4.0 * M_PI * r[k] * r[k];
  }
}

// A grid of every shell at `points` angular points (n shells of the rule of
// `rule`), and a model density of two Gaussians on each atom (positive
// everywhere).
struct Grid {
  std::vector<double> coords, r, w, xyz, W, rho, Wt;
  std::vector<int32_t> N;
  int natoms = 0, n = 0;  // atoms, shells an atom
  Grid(const std::vector<double>& c, int points, int shells = kN, int rule = kRule)
      : coords(c), natoms(static_cast<int>(c.size() / 3)), n(shells) {
    radial(r, w, n, rule);
    N.assign(natoms * n, points);
    const int64_t np = int64_t{natoms} * n * points;
    xyz.resize(3 * np);
    W.resize(np);
    rho.resize(np);
    Wt.resize(np);
    atpart_grid(xyz.data(), W.data(), coords.data(), r.data(), N.data(), 0, natoms * n, n, natoms);
    for (int64_t p = 0; p < np; ++p) {
      double v = 0.0;
      for (int A = 0; A < natoms; ++A) {
        double d2 = 0.0;
        for (int k = 0; k < 3; ++k) d2 += std::pow(xyz[3 * p + k] - coords[3 * A + k], 2);
        v += (1.0 + A) * std::exp(-1.3 * d2) + 0.2 * std::exp(-0.4 * d2);
      }
      rho[p] = v;
    }
    atpart_intw0(coords.data(), Wt.data(), xyz.data(), W.data(), w.data(), N.data(), n, natoms, 0, natoms * n);
  }
};

TEST_F(Fragments, AngularLadder) {
  std::vector<int32_t> a(3), b(3);
  EXPECT_EQ(atpart_nums(a.data(), nullptr, 3), 0);
  EXPECT_EQ(a, (std::vector<int32_t>{50, 50, 50}));
  const std::vector<int32_t> from{50, 770, 3074}, to{110, 1730, 5810};
  EXPECT_EQ(atpart_nums(b.data(), from.data(), 3), 0);
  EXPECT_EQ(b, to);
  // 5810 cannot step up, nor can a size off the ladder: copied, result 1.
  for (const std::vector<int32_t>& stuck : {std::vector<int32_t>{50, 5810, 50}, std::vector<int32_t>{110, 302, 50}}) {
    EXPECT_EQ(atpart_nums(b.data(), stuck.data(), 3), 1);
    EXPECT_EQ(b[1], stuck[1]);
    EXPECT_EQ(b[0], stuck[0] == 50 ? 110 : 194);
  }
}

TEST_F(Fragments, ShellsDividedByPointCount) {
  struct Case {
    std::vector<int32_t> nums;
    int procs;
    std::vector<int> starts, counts;  // worked by hand from the targets ceil((j + 1) S / P)
  };
  const Case cases[] = {
      {{50, 50, 50, 50}, 2, {0, 2}, {2, 2}},
      {{50, 50, 50, 50}, 3, {0, 1, 3}, {1, 2, 1}},        // targets 67, 134, 200
      {{50, 50}, 4, {0, 0, 1, 1}, {0, 1, 0, 1}},          // ties go to the next process
      {{5810, 50, 50, 50}, 2, {0, 1}, {1, 3}},
      {{50, 110, 194}, 1, {0}, {3}},
  };
  const int iproc = Iproc, nproc = Nproc;
  for (const Case& c : cases) {
    Nproc = c.procs;
    for (int j = 0; j < c.procs; ++j) {
      Iproc = j;
      int start = -1, count = -1;
      atpart_npar(&start, &count, c.nums.data(), static_cast<int>(c.nums.size()));
      EXPECT_EQ(start, c.starts[j]) << "process " << j << " of " << c.procs;
      EXPECT_EQ(count, c.counts[j]) << "process " << j << " of " << c.procs;
    }
  }
  Iproc = iproc;
  Nproc = nproc;
}

TEST_F(Fragments, FunctionAtTheNodesAndItsAdjoint) {
  std::vector<double> r, w;
  radial(r, w);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int lF = 2, nc = 9;
  std::vector<double> F(nc * kN);
  for (double& v : F) v = u(rng);
  const double R[3] = {0.3, -0.2, 0.5};
  const double dir[3] = {0.48, -0.6, 0.64};  // unit
  // At a node radius the components are the tabulated values; the harmonics
  // of degree 1 and 2 in the direction are sqrt3 (z, x, y) and the five of degree 2.
  const double x = dir[0], y = dir[1], z = dir[2];
  const double Y[nc] = {1.0,
                        std::sqrt(3.0) * z,
                        std::sqrt(3.0) * x,
                        std::sqrt(3.0) * y,
                        std::sqrt(5.0) / 2.0 * (2 * z * z - x * x - y * y),
                        std::sqrt(15.0) * x * z,
                        std::sqrt(15.0) * y * z,
                        std::sqrt(15.0) / 2.0 * (x * x - y * y),
                        std::sqrt(15.0) * x * y};
  for (int k : {0, 5, 40, 74}) {
    const double P[3] = {R[0] + r[k] * dir[0], R[1] + r[k] * dir[1], R[2] + r[k] * dir[2]};
    double value = 0.0, expect = 0.0;
    atpart_f(&value, F.data(), P, R, kM, kRule, kS, kN, lF);
    for (int c = 0; c < nc; ++c) expect += Y[c] * F[c * kN + k];
    EXPECT_NEAR(value, expect, 1e-9) << "node " << k;
  }
  // G . F = c f(x) at points between the nodes, at the nucleus and beyond the table.
  for (double dist : {0.0, 0.37, 2.9, 10.7, 30.0}) {
    const double P[3] = {R[0] + dist * dir[0], R[1] + dist * dir[1], R[2] + dist * dir[2]};
    std::vector<double> G(F.size(), 0.0);
    const double c = 1.7;
    atpart_g(&c, G.data(), P, R, kM, kRule, kS, kN, lF);
    double value = 0.0, dot = 0.0;
    atpart_f(&value, F.data(), P, R, kM, kRule, kS, kN, lF);
    for (size_t e = 0; e < F.size(); ++e) dot += G[e] * F[e];
    EXPECT_NEAR(dot, c * value, 1e-10 * (1.0 + std::fabs(value))) << "distance " << dist;
  }
}

// The deviations dg and dh that the check prints for each radial value.
std::vector<std::pair<double, double>> deviations(const std::string& out) {
  std::vector<std::pair<double, double>> d;
  for (size_t at = out.find("dg="); at != std::string::npos; at = out.find("dg=", at + 1))
    d.push_back({std::stod(out.substr(at + 3)), std::stod(out.substr(out.find("dh=", at) + 3))});
  return d;
}

// The check steps each value of the table in turn and sums over the whole
// grid at each step: a table of 30 shells (of a 32-shell rule) keeps its
// cost down and still spans the nucleus to the tail.
TEST_F(Fragments, DerivativesAgreeWithDifferences) {
  constexpr int kShells = 30, kShellRule = 32;
  Grid g({0.0, 0.0, 0.0, 0.0, 0.3, 1.4}, 26, kShells, kShellRule);
  struct Case {
    int mode, lF;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 0}, Case{-1, 0}, Case{-2, 0}, Case{2, 0}, Case{1, 1}}) {
    const int nc = (c.lF + 1) * (c.lF + 1);
    std::vector<double> F(2 * nc * kShells, 0.0);
    for (int A = 0; A < 2; ++A)
      for (int k = 0; k < kShells; ++k) {
        F[A * nc * kShells + k] = (1.0 + 0.5 * A) * std::exp(-1.1 * g.r[k]) + 0.05 * std::exp(-0.3 * g.r[k]);
        for (int q = 1; q < nc; ++q) F[(A * nc + q) * kShells + k] = 0.01 * q * std::exp(-g.r[k]);
      }
    const std::vector<double> before = F;
    testing::internal::CaptureStdout();
    atpart_testf(F.data(), g.coords.data(), g.rho.data(), g.xyz.data(), g.W.data(), g.Wt.data(), kS, g.w.data(),
                 g.N.data(), kM, kShellRule, kShells, c.lF, c.mode, 2, 0, 2 * kShells);
    const std::string out = testing::internal::GetCapturedStdout();
    const auto d = deviations(out);
    ASSERT_EQ(d.size(), size_t{kShells}) << out;
    // Printed values are divided by w_i, tiny near the nucleus: there the
    // differences of the summed objective (relative step 1e-4) carry its
    // rounding, which the bound allows for.
    for (int i = 0; i < kShells; ++i) {
      const double rounding = 1e-13 / (1e-4 * F[i] * g.w[i]);
      EXPECT_LT(std::fabs(d[i].first), 1e-6 + rounding) << "dg, mode " << c.mode << " lF " << c.lF << " node " << i;
      // The penalty's product is Gauss-Newton (J^T J V): no difference of gradients to match.
      if (c.mode != 2) {
        EXPECT_LT(std::fabs(d[i].second), 1e-6 + rounding) << "dh, mode " << c.mode << " lF " << c.lF << " node " << i;
      }
    }
    EXPECT_EQ(F, before);
  }
}

TEST_F(Fragments, MomentDerivativesAndTheirAdjoint) {
  Grid g({0.0, 0.0, 0.0, 0.2, 0.1, 1.5}, 50);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int sq : {0, 1}) {
    std::vector<double> F(2 * kN), V(2 * kN), c(6), mu(6), dmu(6), mp(6), mm(6), G(2 * kN);
    for (int A = 0; A < 2; ++A)
      for (int k = 0; k < kN; ++k) {
        F[A * kN + k] = (1.0 + A) * std::exp(-0.9 * g.r[k]);
        V[A * kN + k] = u(rng) * std::exp(-0.5 * g.r[k]);
      }
    for (double& v : c) v = u(rng);
    auto moments = [&](double* out, const std::vector<double>& f, const double* dir) {
      atpart_intfqr(out, f.data(), dir, g.coords.data(), g.rho.data(), g.xyz.data(), kS, g.W.data(), g.w.data(),
                    g.N.data(), kM, kRule, kN, sq, 0, 2, 0, 2 * kN);
    };
    moments(dmu.data(), F, V.data());
    const double h = 1e-5;
    std::vector<double> Fp = F, Fm = F;
    for (size_t e = 0; e < F.size(); ++e) {
      Fp[e] += h * V[e];
      Fm[e] -= h * V[e];
    }
    moments(mp.data(), Fp, nullptr);
    moments(mm.data(), Fm, nullptr);
    for (int q = 0; q < 6; ++q) EXPECT_NEAR(dmu[q], (mp[q] - mm[q]) / (2 * h), 1e-7) << "sq " << sq;
    // c . (J V) = (J^T c) . V
    atpart_intgqr(G.data(), F.data(), c.data(), g.coords.data(), g.rho.data(), g.xyz.data(), kS, g.W.data(),
                  g.w.data(), g.N.data(), kM, kRule, kN, sq, 0, 2, 0, 2 * kN);
    double left = 0.0, right = 0.0;
    for (int q = 0; q < 6; ++q) left += c[q] * dmu[q];
    for (size_t e = 0; e < V.size(); ++e) right += G[e] * V[e];
    EXPECT_NEAR(left, right, 1e-10 * (1.0 + std::fabs(left))) << "sq " << sq;
  }
}

TEST_F(Fragments, OneAtomOwnsItsWholeDensity) {
  // A spherical density: the share is 1 everywhere, so one projection from any
  // start gives the density at the nodes, and the fixed point stays there.
  Grid g({0.1, -0.2, 0.3}, 50);
  for (int maxit : {1, 20}) {
    std::vector<double> F(kN, 0.0);
    testing::internal::CaptureStdout();
    atpart_proj(F.data(), g.coords.data(), g.r.data(), g.w.data(), g.rho.data(), g.xyz.data(), kS, 1e-12, g.W.data(),
                g.N.data(), kM, kRule, kN, 0, 1, 0, kN, 1, maxit);
    testing::internal::GetCapturedStdout();
    for (int k = 0; k < kN; ++k) {
      const double exact = std::exp(-1.3 * g.r[k] * g.r[k]) + 0.2 * std::exp(-0.4 * g.r[k] * g.r[k]);
      EXPECT_NEAR(F[k], std::fmax(exact, 1e-25), 1e-12 * (1.0 + exact)) << "node " << k << " maxit " << maxit;
    }
  }
  // The Newton solver from a poorer start lowers the information distance.
  std::vector<double> F(kN);
  for (int k = 0; k < kN; ++k) F[k] = std::exp(-g.r[k]);
  auto distance = [&] {
    double E = 0.0;
    atpart_intf(&E, nullptr, F.data(), g.coords.data(), g.rho.data(), g.xyz.data(), kS, g.Wt.data(), g.N.data(), kM,
                kRule, kN, 0, 1, 0, 1, 0, kN);
    return E;
  };
  const double E0 = distance();
  testing::internal::CaptureStdout();
  atpart_minf(F.data(), g.coords.data(), g.rho.data(), g.xyz.data(), g.W.data(), g.Wt.data(), kS, 0.0, g.w.data(),
              g.N.data(), kM, kRule, kN, 0, 0, 1, 0, kN, 12, 20);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(distance(), 0.1 * E0);
}

// The projected Newton solver's step Delta = D^-1 J^T dq + (tangent step)
// zeroes the linearised moments, J Delta = -mu: checked by a central
// difference of the moments along the step of one outer pass, without and
// with inner steps. The atoms lie on an axis of the grid, so four moments
// vanish by symmetry and the metric's pseudo-inverse drops them.
TEST_F(Fragments, ProjectedNewtonStepZeroesTheLinearisedMoments) {
  Grid g({0.0, 0.0, 0.0, 0.0, 0.0, 1.5}, 50);
  const int64_t T = 2 * kN;
  // Exponential atoms and a bond charge, which gives the shares of the
  // self-consistent fragments dipoles.
  for (size_t p = 0; p < g.rho.size(); ++p) {
    const double* x = &g.xyz[3 * p];
    g.rho[p] = std::exp(-2.0 * std::hypot(x[0], x[1], x[2])) +
               3.0 * std::exp(-2.4 * std::hypot(x[0], x[1], x[2] - 1.5)) +
               0.02 * std::exp(-1.5 * std::hypot(x[0], x[1], x[2] - 0.6));
  }
  auto moments = [&](const std::vector<double>& f) {
    std::vector<double> mu(6);
    atpart_intfqr(mu.data(), f.data(), nullptr, g.coords.data(), g.rho.data(), g.xyz.data(), kS, g.W.data(),
                  g.w.data(), g.N.data(), kM, kRule, kN, 0, 0, 2, 0, 2 * kN);
    return mu;
  };
  std::vector<double> F0(T);
  testing::internal::CaptureStdout();
  atpart_proj(F0.data(), g.coords.data(), g.r.data(), g.w.data(), g.rho.data(), g.xyz.data(), kS, 1e-10, g.W.data(),
              g.N.data(), kM, kRule, kN, 0, 2, 0, 2 * kN, 1, 200);
  testing::internal::GetCapturedStdout();
  const std::vector<double> mu0 = moments(F0);
  ASSERT_GT(std::fabs(mu0[2]) + std::fabs(mu0[5]), 1e-2);
  for (int inner : {1, 4}) {
    std::vector<double> F = F0;
    testing::internal::CaptureStdout();
    atpart_opt(F.data(), g.coords.data(), g.rho.data(), g.xyz.data(), g.W.data(), g.Wt.data(), kS, 0.0, g.w.data(),
               g.N.data(), kM, kRule, kN, 0, 0, 2, 0, 2 * kN, 2, inner);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("k=4\n"), std::string::npos) << "four moments vanish by symmetry";
    const double h = 1e-6;
    std::vector<double> Fp = F0, Fm = F0;
    for (int64_t e = 0; e < T; ++e) {
      Fp[e] += h * (F[e] - F0[e]);
      Fm[e] -= h * (F[e] - F0[e]);
    }
    const std::vector<double> mp = moments(Fp), mm = moments(Fm);
    for (int q = 0; q < 6; ++q)
      EXPECT_NEAR((mp[q] - mm[q]) / (2 * h), -mu0[q], 1e-6 + 1e-4 * std::fabs(mu0[q]))
          << "moment " << q << ", inner steps " << inner;
  }
}

TEST_F(Fragments, EmptyPartitionPrintsZeroSums) {
  testing::internal::CaptureStdout();
  atpart_print(nullptr, nullptr, nullptr, 2, 0);
  atpart_plot(nullptr, nullptr, 2, 0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n Atom  Charge      |Dipole|     x           y           z\n"
            "  sum  0.00000000  0.00000000  0.00000000  0.00000000  0.00000000\n"
            "  charges dipole = 0.00000000  0.00000000  0.00000000  0.00000000\n"
            " Atom |Quadrupole|  xx-yy       xy          xz          yz          2zz-xx-yy\n"
            "  sum  0.00000000  0.00000000  0.00000000  0.00000000  0.00000000  0.00000000\n\n"
            "plot>#  r      |\n");
}

}  // namespace
}  // namespace qv
