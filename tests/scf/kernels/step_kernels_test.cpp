// SCF step kernels against explicit sums: densities (k = 0, the change
// record), energies and Fock matrices of both forms (accumulation rule,
// s = 0 reading no exchange record, the spin-dependent operator), the
// gradient blocks of the three spin cases, the preconditioner shift, the
// rotations (one pair by hand; the halved restricted open-shell block), the
// BFGS step (its limit, and the secant condition H y = s of the updated
// inverse Hessian) and the energy-weighted density of canonical orbitals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scf/hartree_fock/kernel_fixture.hpp"
#include "scf/kernels/step_kernels.hpp"

namespace qv {
namespace {

TEST_F(Kernels, DensityAndItsChange) {
  const int n = 5, k = 3;
  const std::vector<double> C = full(n, n, 0.2);
  put("C", C);
  put("D", std::vector<double>(15, 1.0));
  scfDnn("D", "dD", "C", n, k);
  const auto D = get("D", 15), dD = get("dD", 15);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      double x = 0.0;
      for (int o = 0; o < k; ++o) x += C[o * n + p] * C[o * n + q];
      EXPECT_NEAR(D[pk(p, q)], x, 1e-14);
      EXPECT_NEAR(dD[pk(p, q)], x - 1.0, 1e-14);
    }
  scfDnn("D", nullptr, "C", n, 0);
  EXPECT_EQ(get("D", 15), std::vector<double>(15, 0.0));
  put("w", {0.5, 2.0, -1.0});
  scfDnno("Dw", "C", "w", n, 3);
  const auto Dw = get("Dw", 15);
  double x = 0.0;
  for (int o = 0; o < 3; ++o) x += (o == 0 ? 0.5 : o == 1 ? 2.0 : -1.0) * C[o * n + 1] * C[o * n + 3];
  EXPECT_NEAR(Dw[pk(3, 1)], x, 1e-14);
}

TEST_F(Kernels, ClosedEnergyAndFock) {
  const int n = 4;
  const auto H = sym(n, 0.1), J = sym(n, 0.7), Ka = sym(n, 1.4), Da = sym(n, 2.0);
  auto tr = [&](const std::vector<double>& A, const std::vector<double>& B) {
    double t = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) t += A[pk(i, j)] * B[pk(i, j)];
    return t;
  };
  put("H", H);
  put("J", J);
  put("K", Ka);
  put("Da", Da);
  put("F", std::vector<double>(10, 0.25));
  const double enn = 3.0;
  double e1, ej, ek, e;
  scfEnn("H", nullptr, "J", "K", nullptr, "F", 0.5, nullptr, "Da", nullptr, "D", &enn, &e1, &ej, &ek, &e, n, 1);
  EXPECT_NEAR(e1, 2.0 * tr(H, Da), 1e-13);
  EXPECT_NEAR(ej, tr(J, Da), 1e-13);
  EXPECT_NEAR(ek, 0.5 * tr(Ka, Da), 1e-13);
  EXPECT_NEAR(e, enn + e1 + ej + ek, 1e-13);
  const auto F = get("F", 10), HJ = get("J", 10), D = get("D", 10);
  for (int k = 0; k < 10; ++k) {
    EXPECT_NEAR(F[k], 0.25 + 0.5 * Ka[k] + H[k] + J[k], 1e-14);  // Fa is not Ka: adds
    EXPECT_NEAR(HJ[k], H[k] + J[k], 1e-14);
    EXPECT_NEAR(D[k], 2.0 * Da[k], 1e-14);
  }
  // Fock record = exchange record: overwritten; s = 0 reads no exchange record.
  put("J", J);
  scfEnn("H", nullptr, "J", "K", nullptr, "K", 1.0, nullptr, "Da", nullptr, nullptr, &enn, &e1, &ej, &ek, &e, n, 1);
  const auto F2 = get("K", 10);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(F2[k], Ka[k] + H[k] + J[k], 1e-14);
  put("J", J);
  scfEnn("H", nullptr, "J", "nothing", nullptr, "F", 0.0, nullptr, "Da", nullptr, nullptr, &enn, &e1, &ej, &ek, &e,
         n, 1);
  EXPECT_EQ(ek, 0.0);
}

TEST_F(Kernels, FockNamedLikeTheExchangeRecordInAnotherBuffer) {
  // Names built at run time: equal up to their terminators, different after
  // them. The Fock record is the exchange record and is overwritten.
  const int n = 2;
  const auto H = sym(n, 0.1), J = sym(n, 0.7), Ka = sym(n, 1.4), Da = sym(n, 2.0);
  put("H", H);
  put("J", J);
  put("K", Ka);
  put("Da", Da);
  char fock[32], exchange[32];
  std::fill(fock, fock + 32, 'x');
  std::fill(exchange, exchange + 32, 'y');
  fock[0] = exchange[0] = 'K';
  fock[1] = exchange[1] = '\0';
  const double enn = 0.0;
  double e1, ej, ek, e;
  scfEnn("H", nullptr, "J", exchange, nullptr, fock, 1.0, nullptr, "Da", nullptr, nullptr, &enn, &e1, &ej, &ek, &e, n,
         1);
  const auto F = get("K", 3);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(F[k], Ka[k] + H[k] + J[k], 1e-14);
}

TEST_F(Kernels, OpenEnergyAndFockWithSpinOperator) {
  const int n = 3;
  const auto H = sym(n, 0.1), J = sym(n, 0.7), Ka = sym(n, 1.4), Kb = sym(n, 1.8), Da = sym(n, 2.0),
             Db = sym(n, 2.6), X = sym(n, 3.1);
  auto tr = [&](const std::vector<double>& A, const std::vector<double>& B) {
    double t = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) t += A[pk(i, j)] * B[pk(i, j)];
    return t;
  };
  for (auto [name, v] : {std::pair{"H", H}, {"J", J}, {"Ka", Ka}, {"Kb", Kb}, {"Da", Da}, {"Db", Db}, {"X", X}})
    put(name, v);
  put("Fa", std::vector<double>(6, 1.0));
  put("Fb", std::vector<double>(6, 2.0));
  const double enn = 0.5;
  double e1, ej, ek, e;
  scfEnn("H", "X", "J", "Ka", "Kb", "Fa", 1.0, "Fb", "Da", "Db", "D", &enn, &e1, &ej, &ek, &e, n, 0);
  EXPECT_NEAR(e1, tr(H, Da) + tr(H, Db) + 0.5 * tr(X, Da) - 0.5 * tr(X, Db), 1e-13);
  EXPECT_NEAR(ej, 0.5 * tr(J, Da) + 0.5 * tr(J, Db), 1e-13);
  EXPECT_NEAR(ek, 0.5 * tr(Ka, Da) + 0.5 * tr(Kb, Db), 1e-13);
  const auto Fa = get("Fa", 6), Fb = get("Fb", 6), D = get("D", 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(Fa[k], 1.0 + Ka[k] + H[k] + J[k] + 0.5 * X[k], 1e-14);
    EXPECT_NEAR(Fb[k], 2.0 + Kb[k] + H[k] + J[k] - 0.5 * X[k], 1e-14);
    EXPECT_NEAR(D[k], Da[k] + Db[k], 1e-14);
  }
}

TEST_F(Kernels, GradientBlocksOfTheThreeCases) {
  const int n = 6, na = 3, nb = 2;
  const auto Fa = sym(n, 0.3), Fb = sym(n, 1.1);
  const auto Ca = full(n, n, 0.4), Cb = full(n, n, 1.7);
  put("Fa", Fa);
  put("Fb", Fb);
  put("Ca", Ca);
  put("Cb", Cb);
  double gmax = 0.0;
  // Closed shell.
  scfGvo("G", "Fa", "Fb", "Ca", "Cb", &gmax, n, 0, n, na, na, 1);
  auto g = get("G", na * (n - na));
  double big = 0.0;
  for (int i = 0; i < na; ++i)
    for (int a = na; a < n; ++a) {
      const double x = sandwich(Ca, a, Fa, Ca, i, n);
      EXPECT_NEAR(g[i * (n - na) + a - na], x, 1e-13);
      big = std::max(big, std::fabs(x));
    }
  EXPECT_DOUBLE_EQ(gmax, big);
  // Restricted open shell: open x closed (Fb), virtual x closed (mean), virtual x open (Fa).
  scfGvo("G2", "Fa", "Fb", "Ca", "Cb", &gmax, n, 0, n, na, nb, 1);
  g = get("G2", rotation_count(n, na, nb, 1));
  int64_t t = 0;
  for (int i = 0; i < nb; ++i)
    for (int p = nb; p < na; ++p) EXPECT_NEAR(g[t++], sandwich(Ca, p, Fb, Ca, i, n), 1e-13);
  for (int i = 0; i < nb; ++i)
    for (int a = na; a < n; ++a)
      EXPECT_NEAR(g[t++], 0.5 * (sandwich(Ca, a, Fa, Ca, i, n) + sandwich(Ca, a, Fb, Ca, i, n)), 1e-13);
  for (int p = nb; p < na; ++p)
    for (int a = na; a < n; ++a) EXPECT_NEAR(g[t++], sandwich(Ca, a, Fa, Ca, p, n), 1e-13);
  // Unrestricted, on the range of orbitals 1 .. 5 (m = 5).
  const int o = 1, m = 5;
  scfGvo("G3", "Fa", "Fb", "Ca", "Cb", &gmax, n, o, m, 2, 1, 0);
  g = get("G3", rotation_count(m, 2, 1, 0));
  t = 0;
  for (int i = 0; i < 2; ++i)
    for (int a = 2; a < m; ++a) EXPECT_NEAR(g[t++], sandwich(Ca, o + a, Fa, Ca, o + i, n), 1e-13);
  for (int i = 0; i < 1; ++i)
    for (int a = 1; a < m; ++a) EXPECT_NEAR(g[t++], sandwich(Cb, o + a, Fb, Cb, o + i, n), 1e-13);
}

TEST_F(Kernels, PreconditionerShiftAndNoVirtuals) {
  put("ea", {-3.0, -1.0, -0.9, 0.5});
  put("V", {2.0, 4.0, 6.0, 8.0, 1.0, 1.0, 1.0, 1.0});
  disk_alloc("Z", 8 * 8);
  scfAvo("Z", nullptr, "ea", nullptr, 0, 4, 0.25, 2, 2, 1, 0);
  const auto z = get("Z", 4);  // denominators 2.1, 3.5, 0.1, 1.5: shift 0.15
  const double d[4] = {-0.9 + 3.0, 0.5 + 3.0, -0.9 + 1.0, 0.5 + 1.0};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(z[k], 1.0 / (d[k] + 0.15), 1e-14);
  scfAvo("Z", "V", "ea", nullptr, 0, 4, 0.25, 2, 2, 1, 1);  // second vector, V from its second slot
  const auto z1 = get("Z", 2, 4);
  EXPECT_NEAR(z1[0], -1.0 / (d[0] + 0.15), 1e-14);
  // Restricted open shell: the virtual x closed denominators are halved.
  scfAvo("Zr", nullptr, "ea", nullptr, 0, 4, 0.0, 3, 1, 1, 0);
  const auto zr = get("Zr", rotation_count(4, 3, 1, 1));
  EXPECT_NEAR(zr[0], 1.0 / (-1.0 + 3.0), 1e-14);      // open x closed
  EXPECT_NEAR(zr[2], 1.0 / (0.5 * (0.5 + 3.0)), 1e-14);  // virtual x closed
  EXPECT_NEAR(zr[3], 1.0 / (0.5 + 1.0), 1e-14);        // virtual x open
  // No virtual orbitals: nothing to do, gradient 0, step limit 0.
  put("F", sym(2, 0.1));
  put("C", full(2, 2, 0.3));
  double gmax = 5.0, limit = 0.5;
  int count = 0;
  scfGvo("G0", "F", "F", "C", "C", &gmax, 2, 0, 2, 2, 2, 1);
  EXPECT_EQ(gmax, 0.0);
  updatHX("X0", "G0", "Z0", &limit, &count, 0, 1);
  EXPECT_EQ(limit, 0.0);
  EXPECT_EQ(count, 0);
}

TEST_F(Kernels, RotationOfOnePairAndTheHalvedOpenShellBlock) {
  const int n = 3;
  const auto C = full(n, n, 0.5);
  put("C", C);
  // Closed shell, na = 2: angles (virtual 2, occupied 0) and (2, 1).
  put("x", {0.3, 0.0});
  scfXvo("x", "C", nullptr, n, 0, n, 2, 2, 1);
  auto R = get("C", 9);
  for (int p = 0; p < n; ++p) {
    EXPECT_NEAR(R[2 * n + p], std::cos(0.3) * C[2 * n + p] - std::sin(0.3) * C[p], 1e-14);
    EXPECT_NEAR(R[p], std::cos(0.3) * C[p] + std::sin(0.3) * C[2 * n + p], 1e-14);
    EXPECT_NEAR(R[n + p], C[n + p], 1e-14);
  }
  // Restricted open shell, nb = 0, na = 1... one closed, one open, one virtual:
  // open x closed, virtual x closed (halved), virtual x open.
  put("C", C);
  put("x3", {0.0, 0.4, 0.0});
  scfXvo("x3", "C", nullptr, n, 0, n, 2, 1, 1);
  R = get("C", 9);
  for (int p = 0; p < n; ++p) EXPECT_NEAR(R[p], std::cos(0.2) * C[p] + std::sin(0.2) * C[2 * n + p], 1e-14);
}

TEST_F(Kernels, BfgsStepLimitAndSecantCondition) {
  const int64_t R = 4;
  put("Z", {0.5, 1.0, 2.0, 0.25, 0, 0, 0, 0, 0, 0, 0, 0});  // diagonal and room for one pair
  put("G", {0.2, -0.4, 0.1, 0.8, 0, 0, 0, 0, 0, 0, 0, 0});
  put("X", {0, 0, 0, 0});
  double limit = 0.5;
  int count = 0;
  updatHX("X", "G", "Z", &limit, &count, R, 0);
  auto s = get("X", R);
  const double z[4] = {0.5, 1.0, 2.0, 0.25}, g0[4] = {0.2, -0.4, 0.1, 0.8};
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(s[k], -z[k] * g0[k], 1e-15);  // shorter than the limit
  EXPECT_NEAR(limit, 0.4, 1e-15);
  // A second gradient: one pair is added, and the updated inverse Hessian
  // maps y = g1 - g0 onto the step s.
  const double g1[4] = {0.15, -0.1, 0.3, 0.5};
  disk_write("G", 0, g1, sizeof g1);
  limit = 0.5;
  updatHX("X", "G", "Z", &limit, &count, R, 1);
  ASSERT_EQ(count, 1);
  const auto u = get("Z", R, R), v = get("Z", R, 2 * R);
  double y[4], Hy[4];
  for (int k = 0; k < 4; ++k) y[k] = g1[k] - g0[k];
  double uy = 0, vy = 0;
  for (int k = 0; k < 4; ++k) uy += u[k] * y[k], vy += v[k] * y[k];
  for (int k = 0; k < 4; ++k) Hy[k] = z[k] * y[k] + (uy + vy) * u[k] + uy * v[k];
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(Hy[k], s[k], 1e-14);
  // A step longer than the limit is cut to it exactly.
  put("G", {5.0, -4.0, 1.0, 0.0, 0, 0, 0, 0, 0, 0, 0, 0});
  limit = 0.5;
  count = 0;
  updatHX("X", "G", "Z", &limit, &count, R, 0);
  s = get("X", R);
  double amax = 0.0;
  for (double x : s) amax = std::max(amax, std::fabs(x));
  EXPECT_DOUBLE_EQ(amax, 0.5);
  EXPECT_EQ(limit, 0.5);
}

// E = (2 x1^2 - x2^2) / 2 has negative curvature along x2. From g0 = (0.1, 0.4)
// with diag(z) = (0.5, 1) the step s = (-0.05, -0.4) gives y = A s = (-0.1, 0.4)
// and s . y = -0.155 < 0, while q = rho (1 + rho y^T H y) = 0.416 > 0: a pair
// that would make the inverse Hessian indefinite. It is refused, and the next
// step is -diag(z) g1 cut to the limit, which goes downhill.
TEST_F(Kernels, BfgsRefusesAPairOfNegativeCurvature) {
  const int64_t R = 2;
  put("Z", {0.5, 1.0, 0, 0, 0, 0});
  put("G", {0.1, 0.4, 0, 0, 0, 0});
  put("X", {0, 0});
  double limit = 0.5;
  int count = 0;
  updatHX("X", "G", "Z", &limit, &count, R, 0);
  const auto s = get("X", R);
  ASSERT_NEAR(s[0], -0.05, 1e-15);
  ASSERT_NEAR(s[1], -0.4, 1e-15);
  const double g1[2] = {0.1 + 2.0 * s[0], 0.4 - s[1]};
  disk_write("G", 0, g1, sizeof g1);
  limit = 0.5;
  updatHX("X", "G", "Z", &limit, &count, R, 1);
  EXPECT_EQ(count, 0);
  const auto t = get("X", R);
  EXPECT_NEAR(t[0], 0.0, 1e-15);
  EXPECT_NEAR(t[1], -0.5, 1e-15);
  EXPECT_LT(t[0] * g1[0] + t[1] * g1[1], 0.0);
}

// E = x1^2 + 0.0005 x2^2 (curvatures 2 and 1e-3) under diag(z) = (0.5, 1),
// which takes the flat mode x2 for one of curvature 1. The measured 1e-3
// along s = e2 gives the inverse Hessian (I - e2 e2^T) Z (I - e2 e2^T) +
// e2 e2^T / c = diag(0.5, 1000) exactly: the step is Newton's along x2, and
// the stored H g_prev is that of the new inverse. The same curvature again
// is within the factor and is not added.
TEST_F(Kernels, BfgsSeededCurvatureAlongAFlatMode) {
  const int64_t R = 2;
  put("Z", {0.5, 1.0, 0, 0, 0, 0, 0, 0, 0, 0});
  put("G", {0.2, 0.004, 0, 0, 0, 0});
  put("X", {0, 0});
  double limit = 10.0;
  int count = 0;
  updatHX("X", "G", "Z", &limit, &count, R, 0);
  const double e2[2] = {0.0, 1.0};
  ASSERT_TRUE(seedHX("G", "Z", &count, e2, 1e-3, 10.0, R));
  ASSERT_EQ(count, 1);
  const auto h = get("G", R, 2 * R);
  EXPECT_NEAR(h[0], 0.1, 1e-14);
  EXPECT_NEAR(h[1], 4.0, 1e-12);
  limit = 10.0;
  updatHX("X", "G", "Z", &limit, &count, R, 0);
  const auto s = get("X", R);
  EXPECT_NEAR(s[0], -0.1, 1e-14);
  EXPECT_NEAR(s[1], -4.0, 1e-12);
  EXPECT_FALSE(seedHX("G", "Z", &count, e2, 1e-3, 10.0, R));
  EXPECT_EQ(count, 1);
}

TEST_F(Kernels, EnergyWeightedDensity) {
  const int n = 4;
  // Orbitals orthonormal in the unit metric and a Fock matrix they diagonalise.
  std::vector<double> C(16, 0.0), F(10, 0.0);
  const double c = std::cos(0.3), s = std::sin(0.3);
  C[0] = c, C[1] = s, C[4] = -s, C[5] = c, C[10] = 1.0, C[15] = 1.0;
  const double e[4] = {-2.0, -1.0, 0.5, 1.5};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int p = 0; p < n; ++p) F[pk(i, j)] += e[p] * C[p * n + i] * C[p * n + j];
  put("C", C);
  put("F", F);
  scfWnn("W", "F", "F", "C", "C", n, 2, 2, 1);
  auto W = get("W", 10);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(W[pk(i, j)], -2.0 * (e[0] * C[i] * C[j] + e[1] * C[n + i] * C[n + j]), 1e-14);
  // Restricted open shell: two alpha, one beta orbital of the same set.
  scfWnn("W", "F", "F", "C", "C", n, 2, 1, 1);
  W = get("W", 10);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      EXPECT_NEAR(W[pk(i, j)], -(2.0 * e[0] * C[i] * C[j] + e[1] * C[n + i] * C[n + j]), 1e-14);
}

TEST_F(Kernels, OccupiedBlocksAndModelDensities) {
  const int n = 4, k = 3;
  const auto F = sym(n, 0.6), C = full(n, n, 0.8), M = sym(n, 1.9);
  put("F", F);
  put("C", C);
  put("M", M);
  scfFoo("B", "d", "F", "C", n, k);
  const auto B = get("B", 6), d = get("d", k);
  for (int a = 0; a < k; ++a) {
    for (int b = 0; b <= a; ++b) EXPECT_NEAR(B[pk(a, b)], sandwich(C, a, F, C, b, n), 1e-13);
    EXPECT_EQ(d[a], B[pk(a, a)]);
  }
  // mp2Dnn: C_b P C_b^T with P the diagonal block of orbitals 1 .. 2 of M.
  mp2Dnn("P", "M", "C", n, 1, 2);
  const auto P = get("P", 10);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      double x = 0.0;
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) x += C[(1 + a) * n + p] * M[pk(1 + a, 1 + b)] * C[(1 + b) * n + q];
      EXPECT_NEAR(P[pk(p, q)], x, 1e-13);
    }
  put("v", {2.0, 1.0, 0.5, 0.0});
  scfDo("Dv", "v", n);
  const auto Dv = get("Dv", 10);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) EXPECT_EQ(Dv[pk(p, q)], p == q ? 0.5 * (std::vector<double>{2.0, 1.0, 0.5, 0.0})[p] : 0.0);
}

}  // namespace
}  // namespace qv
