// The Coulomb energy of fixed MM0 charges: the block sum and the per-atom
// sum equal the direct all-pairs sum on 1, 2 and 3 processes (129 atoms on
// two processes included); the list corrections turn 1/r into the screened
// pair function and a bond marked kvb < 0 contributes nothing; gradients and
// potentials against central differences and Q-derivatives; the box-tree
// test reports a tree sum equal to the direct one.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geometry/model_hessian/coulomb_sums.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_n2_coulomb.hpp"
#include "models/mm/mm0/mm0_pairs.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

template <class Fn>
void over_processes(int P, Fn fn) {
  const int I = Iproc, N = Nproc;
  Nproc = P;
  for (Iproc = 0; Iproc < P; ++Iproc) fn();
  Iproc = I;
  Nproc = N;
}

void cloud(std::vector<double>& X, std::vector<double>& q, int n) {
  unsigned s = 12345;
  auto next = [&] {
    s = s * 1103515245u + 12345u;
    return ((s >> 8) & 0xffff) / 65536.0;
  };
  X.resize(3 * n);
  q.resize(n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 3; ++k) X[3 * i + k] = 25 * next();
    q[i] = next() - 0.5;
  }
}

TEST(Mm0N2Coulomb, BlockAndAtomSumsEqualTheDirectSum) {
  for (int n : {5, 129, 300}) {
    std::vector<double> X, q;
    cloud(X, q, n);
    double Ed = 0;
    std::vector<double> gd(3 * n, 0.0);
    mm_v00nnii(&Ed, gd.data(), X.data(), q.data(), n);
    for (int P = 1; P <= 3; ++P)
      for (auto k : {mm_n2_V00, mm_n2_V00_1}) {
        double E = 0;
        std::vector<double> g(3 * n, 0.0), V(n, 0.0);
        over_processes(P, [&] { k(&E, g.data(), V.data(), q.data(), X.data(), n); });
        EXPECT_NEAR(E, Ed, 1e-11 * std::fabs(Ed)) << n << " " << P;
        double qV = 0;
        for (int a = 0; a < n; ++a) qV += q[a] * V[a];
        EXPECT_NEAR(0.5 * qV, Ed, 1e-11 * std::fabs(Ed));  // V_a = dE/dQ_a
        for (int x = 0; x < 3 * n; ++x) EXPECT_NEAR(g[x], gd[x], 1e-11) << n << " " << P << " " << x;
      }
  }
}

TEST(Mm0N2Coulomb, OneProcessOfTwoHoldsTheFirstBlock) {
  std::vector<double> X, q;
  cloud(X, q, 129);
  double E1 = 0, Ed = 0;
  std::vector<double> g(3 * 129, 0.0), V(129, 0.0);
  const int I = Iproc, N = Nproc;
  Nproc = 2;
  Iproc = 1;
  mm_n2_V00(&E1, g.data(), V.data(), q.data(), X.data(), 129);
  Iproc = I;
  Nproc = N;
  EXPECT_EQ(E1, 0.0);  // block 1 has one atom: no inner pairs; the pair (0, 1) is process 0's
  mm_v00nnii(&Ed, nullptr, X.data(), q.data(), 129);
  EXPECT_NE(Ed, 0.0);
}

// Test values, not physical.
const char* kChargeBlock = R"($mm0data
model eq 2 nv 2
type
O
H
atom { a0 cq r0 }
O 3.0 0.6 6.0
H 2.6 0.3 5.0
bond { kvb ro }
O 0 H 0 1.9
O 1 H -1 1.8
$end
)";

TEST(Mm0N2Coulomb, ListCorrections) {
  unsigned char* b = mm0_read(kChargeBlock);
  const double X[9] = {0, 0, 0, 1.7, 0.2, -0.1, -0.5, 1.6, 0.3};
  const int32_t types[3] = {0, 1, 1};
  const double Q[3] = {-0.8, 0.45, 0.35};
  // 0-1 bonded with order 1 (kvb < 0), 0-2 with order 2 (no row: screened),
  // 1-2 neighbours.
  const int32_t bs[4] = {0, 2, 3, 4}, ba[4] = {1, 2, 0, 0}, bk[4] = {1, 2, 1, 2}, ns[4] = {0, 0, 1, 2},
                na[2] = {2, 1};
  auto energy = [&](const double* x, double* g, double* V, int P) {
    double E = 0;
    over_processes(P, [&] {
      mm_n2_V00(&E, g, V, Q, x, 3);
      mm_n1_V00b(&E, g, V, Q, x, types, ba, bk, bs, na, ns, b, 3);
    });
    return E;
  };
  std::vector<double> g(9, 0.0), V(3, 0.0);
  const double E = energy(X, g.data(), V.data(), 1);
  auto screened = [&](int i, int j, double a, double rc) {
    double v;
    mm0_vij(&v, nullptr, nullptr, X + 3 * j, X + 3 * i, 2, a, rc, 1);
    return Q[i] * Q[j] * v;
  };
  const double aOH = 2 * 3.0 * 2.6 / 5.6, aHH = 2.6;
  EXPECT_NEAR(E, screened(2, 0, aOH, 5.5) + screened(2, 1, aHH, 5.0), 1e-13);  // no 0-1 term at all
  for (int P = 2; P <= 3; ++P) {
    std::vector<double> gP(9, 0.0), VP(3, 0.0);
    EXPECT_NEAR(energy(X, gP.data(), VP.data(), P), E, 1e-14);
    for (int x = 0; x < 9; ++x) EXPECT_NEAR(gP[x], g[x], 1e-14);
  }
  const double h = 1e-5;
  for (int x = 0; x < 9; ++x) {
    double xp[9], xm[9];
    for (int k = 0; k < 9; ++k) xp[k] = xm[k] = X[k];
    xp[x] += h;
    xm[x] -= h;
    std::vector<double> s(9, 0.0), t(3, 0.0);
    EXPECT_NEAR(g[x], (energy(xp, s.data(), t.data(), 1) - energy(xm, s.data(), t.data(), 1)) / (2 * h), 1e-8) << x;
  }
  double qV = 0;
  for (int a = 0; a < 3; ++a) qV += Q[a] * V[a];
  EXPECT_NEAR(0.5 * qV, E, 1e-13);
  arena_free(b);
}

TEST(Mm0N2Coulomb, TreeTestReportsTheDirectSum) {
  // The tree test takes its boxes from the arena.
  mm0_test_arena();
  std::vector<double> X, q;
  cloud(X, q, 300);
  testing::internal::CaptureStdout();
  mm_n1_V_test(q.data(), X.data(), 300);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" L= 6 a=  8.00000\n"), std::string::npos);
  EXPECT_NE(out.find(" L= 1 a=1448.15469\n"), std::string::npos);
  double Et = 0, Ed = 0, dE = 1, g = 0, dg = 1, lg = 0;
  const size_t at = out.find("E=");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(out.c_str() + at, "E=%lf\nE=%lf\ndE=%lf log2(dE)=%lf\ng=%lf\ndg=%lf", &Et, &Ed, &dE, &lg, &g,
                        &dg),
            6);
  double E = 0;
  mm_v00nnii(&E, nullptr, X.data(), q.data(), 300);
  EXPECT_NEAR(Ed, E, 1e-11);
  EXPECT_NEAR(Et, Ed, 1e-10);
  EXPECT_LT(dg, 1e-8 * g);
  EXPECT_GT(g, 0.0);
}

}  // namespace
}  // namespace qv
