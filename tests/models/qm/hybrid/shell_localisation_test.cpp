// The shell-population measure: a single function and an even p shell give
// L = 1; the gradient and its change equal central differences; on a sparse
// layout (one block row of three orbitals over atoms of 1 and 4 functions,
// one row of one orbital) the Jacobi start keeps the row's density and
// raises L, leaving the one-orbital row alone; the shell mean.
#include "models/qm/hybrid/shell_localisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qv::shell_localisation_test {
namespace {

using Vec = std::vector<double>;

TEST(QmShellLocalisation, KernelsAndTheirDerivatives) {
  double f = 0.0;
  Vec g(4);
  const Vec s{1, 0, 0, 0};
  qm_c4l(&f, g.data(), s.data(), 4);
  EXPECT_EQ(f, 1.0);
  EXPECT_EQ(g[0], 4.0);
  const double t = 1.0 / std::sqrt(3.0);
  const Vec p{0, t, t, t};
  f = 0.0;
  qm_c4l(&f, g.data(), p.data(), 4);
  EXPECT_NEAR(f, 1.0, 1e-15);
  // The gradient and its change along dc (nine functions: s, p, d).
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec c(9), dc(9), gr(9), gx(9);
  for (double& x : c) x = u(gen);
  for (double& x : dc) x = u(gen);
  f = 0.0;
  qm_c4l(&f, gr.data(), c.data(), 9);
  qm_c4xl(gx.data(), dc.data(), c.data(), 9);
  const double h = 1e-4;
  for (int k = 0; k < 9; ++k) {
    Vec a(c), b(c), ga(9), gb(9);
    a[k] += h, b[k] -= h;
    double fa = 0.0, fb = 0.0;
    qm_c4l(&fa, ga.data(), a.data(), 9);
    qm_c4l(&fb, gb.data(), b.data(), 9);
    EXPECT_NEAR(gr[k], (fa - fb) / (2 * h), 1e-7);
  }
  Vec a(c), b(c), ga(9), gb(9);
  for (int k = 0; k < 9; ++k) a[k] += h * dc[k], b[k] -= h * dc[k];
  double fa = 0.0, fb = 0.0;
  qm_c4l(&fa, ga.data(), a.data(), 9);
  qm_c4l(&fb, gb.data(), b.data(), 9);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(gx[k], (ga[k] - gb[k]) / (2 * h), 1e-6);
  // The shell mean.
  Vec v{1, 2, 3, 7};
  qm_al(v.data(), 4);
  EXPECT_EQ(v, (Vec{1, 4, 4, 4}));
}

TEST(QmShellLocalisation, SparseMeasureAndJacobiStart) {
  // Atoms: 0 with 1 function, 1 with 4. Row 0: orbitals 0-2 over both
  // atoms; row 1: orbital 3 over atom 1.
  const std::vector<int32_t> off{0, 1, 5}, orb{0, 3, 4}, cols{0, 1, 1}, rows{0, 2, 3};
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Vec> C{Vec(3), Vec(12), Vec(4)};
  for (Vec& v : C)
    for (double& x : v) x = u(gen);
  auto ptrs = [](std::vector<Vec>& M) {
    std::vector<double*> p;
    for (Vec& v : M) p.push_back(v.data());
    return p;
  };
  auto measure = [&](std::vector<Vec> M) {
    std::vector<Vec> G{Vec(3), Vec(12), Vec(4)};
    auto pm = ptrs(M), pg = ptrs(G);
    double f = 0.0;
    qm_C4(&f, pg.data(), pm.data(), off.data(), orb.data(), cols.data(), rows.data(), 2);
    return std::pair{f, G};
  };
  const auto [L0, G0] = measure(C);
  // The change of G along dC.
  std::vector<Vec> dC{Vec(3), Vec(12), Vec(4)}, Out{Vec(3), Vec(12), Vec(4)};
  for (Vec& v : dC)
    for (double& x : v) x = u(gen);
  auto pc = ptrs(C), pd = ptrs(dC), po = ptrs(Out);
  qm_C4x(po.data(), pd.data(), pc.data(), off.data(), orb.data(), cols.data(), rows.data(), 2);
  const double h = 1e-4;
  auto moved = [&](double s) {
    std::vector<Vec> M(C);
    for (size_t e = 0; e < M.size(); ++e)
      for (size_t k = 0; k < M[e].size(); ++k) M[e][k] += s * dC[e][k];
    return measure(M).second;
  };
  const auto Gp = moved(h), Gm = moved(-h);
  for (size_t e = 0; e < Out.size(); ++e)
    for (size_t k = 0; k < Out[e].size(); ++k) EXPECT_NEAR(Out[e][k], (Gp[e][k] - Gm[e][k]) / (2 * h), 1e-6);
  // The Jacobi start: the row's density kept, L raised; row 1 untouched.
  auto density = [&](const std::vector<Vec>& M) {
    Vec D(25, 0.0);
    for (int k = 0; k < 3; ++k) {
      Vec x{M[0][k], M[1][4 * k], M[1][4 * k + 1], M[1][4 * k + 2], M[1][4 * k + 3]};
      for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) D[a * 5 + b] += x[a] * x[b];
    }
    return D;
  };
  const Vec D0 = density(C);
  std::vector<Vec> J(C);
  auto pj = ptrs(J);
  qm_C4j(pj.data(), off.data(), orb.data(), cols.data(), rows.data(), 2, 0x1p-16, 1, 128);
  const Vec D1 = density(J);
  for (int k = 0; k < 25; ++k) EXPECT_NEAR(D1[k], D0[k], 1e-13);
  EXPECT_GT(measure(J).first, L0 + 1e-6);
  EXPECT_EQ(J[2], C[2]);
}

}  // namespace
}  // namespace qv::shell_localisation_test
