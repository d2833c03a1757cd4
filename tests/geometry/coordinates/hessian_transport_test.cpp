// The internal-gradient change against central differences of the internal
// gradient along a displacement, its zero-step and zero-gradient forms, the
// Hessian transport as a projection, and the non-redundant directions with
// and without constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"
#include "test_molecules.hpp"

namespace qv {
namespace {

// Shared state for the tests below. use() has to run first, since it picks the molecule, sets n
// and K and fills the arrays that the tests hand to the library as raw pointers. Symmetric
// matrices are packed lower triangles, with element (i, j), j <= i, at i(i+1)/2 + j, so (3, 1)
// sits at 7; direction sets such as V are rows of length n.
class Transport : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 64u << 20, 0); }
  void use(const testmol::Molecule& m) {
    mol = m;
    n = mol.ncart();
    // Five integers per coordinate, with room for 2048 entries against the 2000 passed to
    // CoordSet.
    list.assign(5 * 2048, 0);
    K = CoordSet(list.data(), mol.xyz.data(), mol.z.data(), mol.natom(), 2000);
    // Must follow CoordSet, because eval sizes its outputs from K and reads the list.
    eval(mol.xyz, q, B, B2);
    w.assign(K, 1.0);
    CoordW(list.data(), w.data(), 1.0, 0.5, 0.25);
    H.assign(static_cast<size_t>(n) * (n + 1) / 2, 0.0);
    // An arbitrary full matrix, not the second derivative of an energy; the gradient below is
    // equally arbitrary. Tests that need a consistent pair replace both.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) H[i * (i + 1) / 2 + j] = (i == j ? 0.5 : 0.0) + 0.05 * std::cos(0.3 * i * j + i);
    g.resize(n);
    for (int k = 0; k < n; ++k) g[k] = 0.1 * std::sin(1.1 * k + 0.5);
  }
  // Uses the list already built instead of a new one, so values at a displaced geometry belong to
  // the same coordinates in the same order and can be subtracted. A coordinate touches at most
  // four atoms, hence 12 first derivatives and 12 * 13 / 2 = 78 packed second derivatives each.
  void eval(const std::vector<double>& x, std::vector<double>& qq, std::vector<double>& bb, std::vector<double>& b2) {
    qq.resize(K);
    bb.resize(12 * static_cast<size_t>(K));
    b2.resize(78 * static_cast<size_t>(K));
    CoordVal(qq.data(), bb.data(), b2.data(), x.data(), list.data());
  }
  // A displacement free of rigid motion.
  std::vector<double> internal_motion(double s) const {
    std::vector<double> c(n), V(6 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) c[k] = s * std::cos(0.7 * k + 0.2);
    int m = 0;
    CoordX6(V.data(), mol.xyz.data(), &m, n);
    // Subtracting p times a row removes that component only because the rows are orthonormal. m is
    // the number of rows to use, which can be below the six that V has room for.
    for (int r = 0; r < m; ++r) {
      double p = 0;
      for (int k = 0; k < n; ++k) p += V[static_cast<size_t>(r) * n + k] * c[k];
      for (int k = 0; k < n; ++k) c[k] -= p * V[static_cast<size_t>(r) * n + k];
    }
    return c;
  }
  testmol::Molecule mol;
  std::vector<int32_t> list;
  std::vector<double> q, B, B2, w, H, g;
  int K = 0, n = 0;
};

// For an energy of the coordinates, E = sum a_n q_n + b_n q_n^2 / 2 (free of
// rigid motion, as every energy is), out is the derivative of the internal
// gradient W B(x) G(x)^-1 g(x) along c when the internal step is y = B c.
TEST_F(Transport, GradientChangeIsTheDirectionalDerivative) {
  use(testmol::peroxide());
  std::vector<double> a(K), b(K);
  for (int k = 0; k < K; ++k) a[k] = 0.3 * std::cos(1.9 * k + 0.3), b[k] = 0.4 + 0.1 * k;
  // Chain rule: t = dE/dq = a + b q, then B^T t gives the Cartesian gradient. The last argument of
  // CoordMul selects the transpose product (1) or the plain B c (0).
  auto gradient = [&](const std::vector<double>& qq, const std::vector<double>& bb) {
    std::vector<double> t(K), gx(n, 0.0);
    for (int k = 0; k < K; ++k) t[k] = a[k] + b[k] * qq[k];
    CoordMul(bb.data(), gx.data(), t.data(), list.data(), 1);
    return gx;
  };
  g = gradient(q, B);
  // The two calls below add up in H, so the matrix from use() has to be cleared first. Together
  // they give the exact Cartesian Hessian, B^T diag(b) B plus the sum of t_k times the second
  // derivatives of q_k; without the second term the result would miss the curvature of the
  // coordinates.
  std::fill(H.begin(), H.end(), 0.0);
  std::vector<double> t(K);
  for (int k = 0; k < K; ++k) t[k] = a[k] + b[k] * q[k];
  CoordXX(H.data(), B.data(), B.data(), b.data(), list.data(), n, K, 0);
  CoordXXr(H.data(), B2.data(), t.data(), list.data(), n, K, 0);

  const std::vector<double> c = internal_motion(1.0);
  std::vector<double> y(K, 0.0), out(K);
  CoordMul(B.data(), const_cast<double*>(c.data()), y.data(), list.data(), 0);
  CoordHdR(out.data(), y.data(), H.data(), g.data(), nullptr, mol.xyz.data(), B.data(), B2.data(), w.data(),
           list.data(), n, K);
  // The internal gradient at x + s c. B and the Cartesian gradient are both rebuilt at the moved
  // geometry, while the weights w stay fixed, so the difference contains no derivative of w.
  auto gq = [&](double s) {
    std::vector<double> x = mol.xyz, qq, bb, b2, r(K);
    for (int k = 0; k < n; ++k) x[k] += s * c[k];
    eval(x, qq, bb, b2);
    const std::vector<double> gx = gradient(qq, bb);
    CoordGr(r.data(), gx.data(), x.data(), bb.data(), w.data(), list.data(), n, K);
    return r;
  };
  const double h = 1e-3;
  const std::vector<double> m2 = gq(-2 * h), m1 = gq(-h), p1 = gq(h), p2 = gq(2 * h);
  // Five-point central difference with an error of order h^4, about 1e-12 here, which leaves room
  // under the 1e-9 tolerance. For a linear function the numerator is 8 * 2h - 4h = 12h, giving
  // slope 1.
  for (int k = 0; k < K; ++k) EXPECT_NEAR(out[k], (8 * (p1[k] - m1[k]) - (p2[k] - m2[k])) / (12 * h), 1e-9) << k;
}

TEST_F(Transport, GradientChangeSpecialForms) {
  use(testmol::caffeine());
  // Filled with 5.0 so that the zeros expected below must have been written by the call.
  std::vector<double> y(K, 0.0), out(K, 5.0);
  CoordHdR(out.data(), y.data(), H.data(), g.data(), nullptr, mol.xyz.data(), B.data(), B2.data(), w.data(),
           list.data(), n, K);
  for (double v : out) EXPECT_EQ(v, 0.0);
  // With g = 0: W B G^-1 H G^-1 B^T W y.
  for (int k = 0; k < K; ++k) y[k] = 0.01 * std::sin(0.9 * k);
  std::vector<double> zero(n, 0.0), t(K), v(n, 0.0), c(n), hc(n, 0.0), a(n), want(K, 0.0);
  CoordHdR(out.data(), y.data(), H.data(), zero.data(), nullptr, mol.xyz.data(), B.data(), B2.data(), w.data(),
           list.data(), n, K);
  // Applies the product from right to left: W y, B^T, G^-1, H, G^-1, B, and W last in the
  // comparison. CoordInv serves as both G^-1 factors.
  for (int k = 0; k < K; ++k) t[k] = w[k] * y[k];
  CoordMul(B.data(), v.data(), t.data(), list.data(), 1);
  CoordInv(c.data(), v.data(), mol.xyz.data(), B.data(), w.data(), list.data(), n, K);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) hc[i] += H[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * c[j];
  CoordInv(a.data(), hc.data(), mol.xyz.data(), B.data(), w.data(), list.data(), n, K);
  CoordMul(B.data(), a.data(), want.data(), list.data(), 0);
  for (int k = 0; k < K; ++k) EXPECT_NEAR(out[k], w[k] * want[k], 1e-12) << k;
}

// Same structure, zero gradient: the transported Hessian is M^T H M with
// M = P B^T W B, P the generalised inverse from the directions.
TEST_F(Transport, HessianTransportProjects) {
  use(testmol::peroxide());
  std::vector<double> V(static_cast<size_t>(n) * n), P(static_cast<size_t>(n) * (n + 1) / 2, 0.0);
  int count = 0;
  CoordVN3(V.data(), B.data(), w.data(), nullptr, list.data(), &count, n, K, 0);
  EXPECT_EQ(count, n - 6);
  // Each direction is an eigenvector u / sqrt(lambda), so summing the outer products gives the sum
  // of u u^T / lambda, the inverse of G on the non-rigid space.
  for (int j = 0; j < count; ++j)
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) P[a * (a + 1) / 2 + b] += V[static_cast<size_t>(j) * n + a] * V[static_cast<size_t>(j) * n + b];
  std::vector<double> zero(n, 0.0), Hn(H.size());
  // Old and new structure are the same arrays, and the zero gradient removes the terms with second
  // derivatives, which leaves only the projection to compare.
  CoordHxxn(Hn.data(), H.data(), zero.data(), P.data(), q.data(), B.data(), B2.data(), q.data(), B.data(), B2.data(),
            w.data(), list.data(), n, K);
  auto at = [&](const std::vector<double>& S, int i, int j) { return S[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i]; };
  std::vector<double> G(static_cast<size_t>(n) * (n + 1) / 2, 0.0), M(static_cast<size_t>(n) * n, 0.0);
  CoordXX(G.data(), B.data(), B.data(), w.data(), list.data(), n, K, 0);
  // M = P G is close to the identity except that it removes rigid motion, so Hn is H with those
  // components projected out.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) M[static_cast<size_t>(i) * n + j] += at(P, i, k) * at(G, k, j);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = 0;
      // Four nested loops over n, affordable because peroxide has only n = 12.
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) s += M[static_cast<size_t>(a) * n + i] * at(H, a, b) * M[static_cast<size_t>(b) * n + j];
      EXPECT_NEAR(Hn[i * (i + 1) / 2 + j], s, 1e-12);
    }
}

TEST_F(Transport, NonRedundantDirections) {
  use(testmol::caffeine());
  std::vector<double> V(static_cast<size_t>(n) * n);
  int count = 0;
  CoordVN3(V.data(), B.data(), w.data(), nullptr, list.data(), &count, n, K, 0);
  EXPECT_EQ(count, n - 6);
  // u / sqrt(lambda): V_j . G V_j = 1, ascending lambda = 1 / |V_j|^2.
  std::vector<double> G(static_cast<size_t>(n) * (n + 1) / 2, 0.0);
  CoordXX(G.data(), B.data(), B.data(), w.data(), list.data(), n, K, 0);
  double previous = 0;
  for (int j = 0; j < count; ++j) {
    const double* v = V.data() + static_cast<size_t>(j) * n;
    double vgv = 0, vv = 0;
    for (int a = 0; a < n; ++a) {
      vv += v[a] * v[a];
      for (int b = 0; b < n; ++b) vgv += v[a] * G[a >= b ? a * (a + 1) / 2 + b : b * (b + 1) / 2 + a] * v[b];
    }
    EXPECT_NEAR(vgv, 1.0, 1e-10);
    // The small relative slack lets equal eigenvalues come out in either order after rounding; the
    // first comparison is against 0.
    EXPECT_GE(1.0 / vv, previous * (1 - 1e-12));
    previous = 1.0 / vv;
  }
  // A linear molecule has only five rigid motions, so 9 - 5 = 4 directions remain. V keeps its
  // caffeine size, which is larger than needed, but G still belongs to caffeine and must not be
  // used from here on.
  use(testmol::carbon_dioxide());
  CoordVN3(V.data(), B.data(), w.data(), nullptr, list.data(), &count, n, K, 0);
  EXPECT_EQ(count, n - 5);
}

TEST_F(Transport, FixedStretchDirectionComesLast) {
  use(testmol::peroxide());
  // C holds one row of K coefficients per constraint, and the last argument of CoordVN3 is the
  // number of rows.
  std::vector<double> C(K, 0.0), V(static_cast<size_t>(n) * n);
  C[0] = 1.0;  // the first stretch
  int count = 0;
  CoordVN3(V.data(), B.data(), w.data(), C.data(), list.data(), &count, n, K, 1);
  EXPECT_EQ(count, n - 6);
  std::vector<double> r(n, 0.0);
  // r = B^T C is the Cartesian gradient of the fixed stretch; a direction with r . V_j = 0 leaves
  // that stretch unchanged to first order.
  CoordMul(B.data(), r.data(), C.data(), list.data(), 1);
  int coupled = 0;
  for (int j = 0; j < count; ++j) {
    double p = 0;
    for (int a = 0; a < n; ++a) p += r[a] * V[static_cast<size_t>(j) * n + a];
    if (std::fabs(p) > 1e-10) {
      ++coupled;
      EXPECT_EQ(j, count - 1);
    }
  }
  // Needed besides the check in the loop, which would also pass if no direction moved the stretch
  // at all.
  EXPECT_EQ(coupled, 1);
}

TEST_F(Transport, DependentConstraintsStop) {
  use(testmol::peroxide());
  // Two rows of K: C[1] is in the first, C[K + 1] the same column of the second, so the constraint
  // rows have rank 1 instead of 2.
  std::vector<double> C(2 * static_cast<size_t>(K), 0.0), V(static_cast<size_t>(n) * n);
  C[1] = 1.0;
  C[K + 1] = 1.0;  // the same coordinate twice
  int count = 0;
  QV_EXPECT_STOP(CoordVN3(V.data(), B.data(), w.data(), C.data(), list.data(), &count, n, K, 2),
                 "Constraints are not independent!\ns:\n.*c:\n.*fixed coordinates are not independent");
}

}  // namespace
}  // namespace qv
