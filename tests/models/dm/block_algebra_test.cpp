// Packed 4x4 block algebra of the DM one-centre blocks against plain 4x4
// matrix products of random symmetric blocks, the published telling entries
// of the form matrices, and the identities of the trace-free embedding; the
// lengths of the dd1 state vectors against counts by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/electronic/dm_m4444.hpp"
#include "models/dm/electronic/dm_mm4.hpp"

namespace qv {
namespace {

// Packed index k to row and column, lower triangle row by row: k = 4 is element (2,1), and the
// diagonal sits at k = 0, 2, 5, 9.
constexpr int kRow[10] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3};
constexpr int kCol[10] = {0, 0, 1, 0, 1, 2, 0, 1, 2, 3};
constexpr double kTol = 1e-13;

// Inverse of the two tables, for either argument order and any matrix size: pk(3,1) and pk(1,3)
// both give 6 + 1 = 7. A 10 x 10 form therefore takes 55 values and a 9 x 9 one 45.
int pk(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

struct M4 {
  double a[4][4] = {};
};

// Off-diagonal values are stored once and undoubled, so each is written to both mirror places.
M4 full(const double* x) {
  M4 m;
  for (int k = 0; k < 10; ++k) m.a[kRow[k]][kCol[k]] = m.a[kCol[k]][kRow[k]] = x[k];
  return m;
}

M4 mul(const M4& x, const M4& y) {
  M4 z;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) z.a[i][j] += x.a[i][k] * y.a[k][j];
  return z;
}

double tr(const M4& x) { return x.a[0][0] + x.a[1][1] + x.a[2][2] + x.a[3][3]; }

// The fixed seed repeats the same draws in every run; adding or reordering fill calls changes the
// blocks that later checks in a test see.
struct Rand {
  std::mt19937 g{20261229};
  std::uniform_real_distribution<double> u{-1.0, 1.0};
  void fill(double* v, int n) {
    for (int k = 0; k < n; ++k) v[k] = u(g);
  }
};

// y^T M z over a packed symmetric m x m form matrix.
double form(const double* M, const double* y, const double* z, int m) {
  double s = 0;
  // Both indices run over the full range, so a packed off-diagonal entry counts twice: M[pk(1,0)]
  // multiplies y[1] z[0] + y[0] z[1].
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l) s += y[k] * M[pk(k, l)] * z[l];
  return s;
}

TEST(DmBlockAlgebra, EmbeddingIsTraceFreeAndItsAdjointUnderTheTraceProduct) {
  Rand r;
  for (int trial = 0; trial < 20; ++trial) {
    double v[9], G[10], x[10], g[9];
    r.fill(v, 9);
    r.fill(G, 10);
    dm_m4_2(x, v);
    EXPECT_NEAR(tr(full(x)), 0.0, kTol);
    // The nine inputs must arrive unchanged, one place later. The diagonal ones, v[1], v[4] and
    // v[8], land at x[2], x[5] and x[9], so zero trace forces x[0] = -(v[1] + v[4] + v[8]).
    for (int a = 0; a < 9; ++a) EXPECT_EQ(x[a + 1], v[a]);
    // <g, v> = Tr(G E v).
    dm_m4_1(g, G);
    double gv = 0;
    for (int a = 0; a < 9; ++a) gv += g[a] * v[a];
    EXPECT_NEAR(gv, tr(mul(full(G), full(x))), kTol);
    // E^T E: 2 off the diagonal, [[2,1,1],[1,2,1],[1,1,2]] on positions 1, 4, 8.
    dm_m4_1(g, x);
    for (const int a : {0, 2, 3, 5, 6, 7}) EXPECT_NEAR(g[a], 2 * v[a], kTol);
    // With v[1], v[4], v[8] = 1, 2, 3 the sum is 6 and x[0] = -6, so g[1] = x[2] - x[0] = 1 + 6 =
    // 7.
    const double s = v[1] + v[4] + v[8];
    for (const int a : {1, 4, 8}) EXPECT_NEAR(g[a], v[a] + s, kTol);
  }
}

TEST(DmBlockAlgebra, ClassScalingAndWeightedTraces) {
  Rand r;
  double x[10], y[10], z[10], w[10];
  r.fill(x, 10);
  r.fill(y, 10);
  const double a = 0.7, b = -1.3, c = 2.1;
  dm_m4s(z, x, 1, 1, 1);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(z[k], x[k]);
  EXPECT_NEAR(dm_m4t(x, y, 1, 1, 1), tr(mul(full(x), full(y))), kTol);
  // Class pattern: a at s-s, b at s-p, c at p-p; scaling is the element-wise product with it.
  dm_m4c(w, a, b, c);
  // Column 0 below the diagonal, k = 1, 3, 6, is the s-p class; k = 2, 4, 5, 7, 8, 9 are p-p.
  for (int k = 0; k < 10; ++k) {
    const bool ss = k == 0, sp = kCol[k] == 0 && k != 0;
    EXPECT_EQ(w[k], ss ? a : sp ? b : c);
  }
  // z must keep the class-scaled X until the weighted trace below has been compared with it.
  dm_m4s(z, x, a, b, c);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(z[k], w[k] * x[k], kTol);
  // Starting from y instead of zero shows that dm_m4sa adds to its target.
  double acc[10];
  for (int k = 0; k < 10; ++k) acc[k] = y[k];
  dm_m4sa(acc, x, a, b, c);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(acc[k], y[k] + w[k] * x[k], kTol);
  // The weighted trace is Tr(X Y) of the class-scaled X.
  EXPECT_NEAR(dm_m4t(x, y, a, b, c), tr(mul(full(z), full(y))), kTol);
  EXPECT_NEAR(dm_m4v0(x, y), mul(full(x), full(y)).a[0][0], kTol);
  double m[10];
  r.fill(m, 10);
  // The middle factor is the last argument: (x, y, m) stands for X M Y.
  EXPECT_NEAR(dm_mm4v0(x, y, m), mul(mul(full(x), full(m)), full(y)).a[0][0], kTol);
  // Diagonal scaling and the s-s anticommutator.
  for (int k = 0; k < 10; ++k) z[k] = x[k];
  dm_m4_s(z, 3.0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(z[k], kRow[k] == kCol[k] ? 3.0 * x[k] : x[k]);
  double e00[10] = {1};
  const M4 ref = [&] {
    M4 p = mul(full(e00), full(x)), q = mul(full(x), full(e00));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) p.a[i][j] += q.a[i][j];
    return p;
  }();
  // The result is 2 x[0] at (0,0), x[k] on the s-p elements and zero throughout the p-p part.
  dm_m4_0(z, x);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(z[k], ref.a[kRow[k]][kCol[k]], kTol);
}

TEST(DmBlockAlgebra, FormMatricesGiveTheTraces) {
  Rand r;
  for (int trial = 0; trial < 10; ++trial) {
    double x[10], y[10], z[10], M[55];
    r.fill(x, 10);
    r.fill(y, 10);
    r.fill(z, 10);
    const M4 X = full(x), Y = full(y), Z = full(z);
    dm_M4444(M, x);
    // For symmetric factors Tr(X Y Z) = Tr(X Z Y), by transposing and cycling, which is why a
    // packed symmetric M can hold the form.
    EXPECT_NEAR(form(M, y, z, 10), tr(mul(mul(X, Y), Z)), kTol);
    dm_MM4444(M, x);
    EXPECT_NEAR(form(M, y, z, 10), tr(mul(mul(mul(X, Y), X), Z)), kTol);
    // Reduced forms: v^T N w = beta(E v, E w).
    double v[9], w[9], Ev[10], Ew[10], N[45], N2[45];
    r.fill(v, 9);
    r.fill(w, 9);
    dm_m4_2(Ev, v);
    dm_m4_2(Ew, w);
    const M4 A = full(Ev), B = full(Ew);
    dm_M4444_11(N, x);
    EXPECT_NEAR(form(N, v, w, 9), tr(mul(mul(X, A), B)), kTol);
    dm_M99(N2, x);
    for (int k = 0; k < 45; ++k) EXPECT_NEAR(N2[k], N[k], kTol);
    // The reduced X..X forms add to their output, so both targets start from the same nonzero
    // ramp; a routine that overwrote it would fail the check against inc, where the ramp is taken
    // off again.
    for (int k = 0; k < 45; ++k) N[k] = N2[k] = 0.25 * k;
    dm_MM4444_11(N, x);
    dm_MM99(N2, x);
    double inc[45];
    for (int k = 0; k < 45; ++k) {
      EXPECT_NEAR(N2[k], N[k], kTol);
      inc[k] = N[k] - 0.25 * k;
    }
    EXPECT_NEAR(form(inc, v, w, 9), tr(mul(mul(mul(X, A), X), B)), 1e-12);
    // Tr(X A Y B) and its polarisation identity.
    double P[45] = {};
    dm_MM4444x_11(P, x, y);
    EXPECT_NEAR(form(P, v, w, 9), tr(mul(mul(mul(X, A), Y), B)), kTol);
    // The second call adds the swapped product to P, giving Tr(X A Y B) + Tr(Y A X B). That is the
    // cross term of the form at x + y, as 2xy is in (x + y)^2 - x^2 - y^2.
    dm_MM4444x_11(P, y, x);
    double xy[10], S[45] = {}, Sx[45] = {}, Sy[45] = {};
    for (int k = 0; k < 10; ++k) xy[k] = x[k] + y[k];
    dm_MM4444_11(S, xy);
    dm_MM4444_11(Sx, x);
    dm_MM4444_11(Sy, y);
    for (int k = 0; k < 45; ++k) EXPECT_NEAR(P[k], S[k] - Sx[k] - Sy[k], 1e-12);
    // The two forms of E^T M E add the same.
    dm_MM4444(M, x);
    // Equal nonzero starts compare the added amounts; M still holds the 10 x 10 form, which both
    // routines reduce to 9 x 9.
    for (int k = 0; k < 45; ++k) N[k] = N2[k] = -0.5 + 0.1 * k;
    dm_M9(N, M);
    dm_M9_c(N2, M);
    for (int k = 0; k < 45; ++k) EXPECT_NEAR(N2[k], N[k], kTol);
  }
}

TEST(DmBlockAlgebra, TellingEntriesAndTheIdentity) {
  Rand r;
  double x[10], M[55], N[45];
  r.fill(x, 10);
  dm_M4444(M, x);
  EXPECT_NEAR(M[pk(0, 0)], x[0], kTol);
  EXPECT_NEAR(M[pk(1, 1)], x[0] + x[2], kTol);
  EXPECT_NEAR(M[pk(2, 1)], x[1], kTol);
  // Tr(X e_3 e_0) = X_02 (the trace identity above fixes it); an s-p block
  // against a p-p off-diagonal one meets nowhere.
  EXPECT_NEAR(M[pk(3, 0)], x[3], kTol);
  EXPECT_NEAR(M[pk(4, 0)], 0.0, kTol);
  EXPECT_NEAR(M[pk(9, 9)], x[9], kTol);
  // Unit blocks 6 and 3 are the (3,0) and (2,0) pairs; their product has a single one at (3,2),
  // which picks X_23 = x[8].
  EXPECT_NEAR(M[pk(6, 3)], x[8], kTol);
  dm_MM4444(M, x);
  EXPECT_NEAR(M[pk(0, 0)], x[0] * x[0], kTol);
  EXPECT_NEAR(M[pk(1, 0)], 2 * x[0] * x[1], kTol);
  EXPECT_NEAR(M[pk(1, 1)], 2 * x[0] * x[2] + 2 * x[1] * x[1], kTol);
  EXPECT_NEAR(M[pk(2, 0)], x[1] * x[1], kTol);
  dm_M4444_11(N, x);
  // Reduced index a stands for unit block a + 1, with e_0 subtracted when that block is diagonal.
  // Entry (2,1) below is thus M(3,2) - M(3,0) = 0 - x[3].
  EXPECT_NEAR(N[pk(0, 0)], x[0] + x[2], kTol);
  EXPECT_NEAR(N[pk(1, 0)], 0.0, kTol);
  EXPECT_NEAR(N[pk(1, 1)], x[0] + x[2], kTol);
  EXPECT_NEAR(N[pk(2, 1)], -x[3], kTol);
  EXPECT_NEAR(N[pk(4, 1)], x[0], kTol);
  EXPECT_NEAR(N[pk(8, 4)], x[0], kTol);
  EXPECT_NEAR(N[pk(8, 8)], x[0] + x[9], kTol);
  // dm_MM4444_11 accumulates, so the entries left by dm_M4444_11 have to be cleared first.
  for (double& v : N) v = 0;
  dm_MM4444_11(N, x);
  EXPECT_NEAR(N[pk(0, 0)], 2 * x[0] * x[2] + 2 * x[1] * x[1], kTol);
  EXPECT_NEAR(N[pk(1, 1)], x[0] * x[0] - 2 * x[1] * x[1] + x[2] * x[2], kTol);
  EXPECT_NEAR(N[pk(4, 1)], x[0] * x[0] - x[1] * x[1] - x[3] * x[3] + x[4] * x[4], kTol);
  // X = I: the trace weights, and 2 on the reduced diagonal with 1 at (4,1), (8,1), (8,4).
  const double I[10] = {1, 0, 1, 0, 0, 1, 0, 0, 0, 1};
  dm_M4444(M, I);
  for (int k = 0; k < 10; ++k)
    for (int l = 0; l <= k; ++l) EXPECT_EQ(M[pk(k, l)], k != l ? 0.0 : kRow[k] == kCol[k] ? 1.0 : 2.0);
  dm_M4444_11(N, I);
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b <= a; ++b) {
      // Two different reduced diagonal directions, such as e_2 - e_0 and e_5 - e_0, overlap only
      // in e_0, hence 1; each with itself gives 1 + 1 = 2.
      const bool off = (a == 4 && b == 1) || (a == 8 && (b == 1 || b == 4));
      EXPECT_EQ(N[pk(a, b)], a == b ? 2.0 : off ? 1.0 : 0.0) << a << "," << b;
    }
}

TEST(DmBlockAlgebra, ProductsAgreeWithFullMatrices) {
  Rand r;
  double s[10], t[10], n[16], y[10], N[16];
  r.fill(s, 10);
  r.fill(t, 10);
  r.fill(n, 16);
  const M4 S = full(s), T = full(t);
  M4 Nm;
  // Full 4 x 4 arrays are column-major: n[6] is row 2, column 1.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) Nm.a[i][j] = n[4 * j + i];
  M4 Nt;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) Nt.a[i][j] = Nm.a[j][i];
  // Only the lower triangle is compared, which suffices because each p + q passed in is symmetric:
  // the two terms are transposes of each other, or S S with zero.
  const auto check = [&](const double* got, const M4& p, const M4& q) {
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(got[k], p.a[kRow[k]][kCol[k]] + q.a[kRow[k]][kCol[k]], kTol);
  };
  const M4 zero;
  dm_mm4ss0(y, s);
  check(y, mul(S, S), zero);
  dm_mm4sss(y, s, t);
  check(y, mul(S, T), mul(T, S));
  dm_mm4ssn(y, s, n);
  check(y, mul(S, Nm), mul(Nt, S));
  dm_mm4sst(y, s, n);
  check(y, mul(Nm, S), mul(S, Nt));
  // S T alone is not symmetric in general, so this product needs all 16 elements.
  dm_mm4nss(N, s, t);
  const M4 ST = mul(S, T);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(N[4 * j + i], ST.a[i][j], kTol);
}

TEST(DmDd1Vectors, LengthsFollowTheOrbitalCodes) {
  struct Case {
    std::vector<int32_t> codes;
    int n1, L, Lb, h, weights;
  };
  // (1, 0, 1): pairs (1,0) 01, (2,0) 11, (2,1) 01 hold 1 + 4 + 1 values.
  const Case cases[] = {
      {{}, 0, 0, 0, 0, 0},
      {{1}, 1, 0, 0, 10, 4},
      {{0, 0, 0}, 0, 3, 3, 3, 3},
      {{1, 0, 1}, 2, 6, 4, 21, 9},
      {{1, 1, 1, 0}, 3, 15, 9, 31, 13},
  };
  // The expected columns add up per orbital code: h takes 10 for a 1 and 1 for a 0, weights 4 and
  // 1. For {1, 0, 1} that gives 21 and 9.
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.codes.size());
    const DmDd1Sizes s = dm_dd1_sizes(c.codes.data(), n);
    EXPECT_EQ(s.n, n);
    EXPECT_EQ(s.n1, c.n1);
    EXPECT_EQ(s.L, c.L);
    EXPECT_EQ(s.Lb, c.Lb);
    EXPECT_EQ(s.h, c.h);
    EXPECT_EQ(s.angles, 2 * c.n1);
    // A 1-1 pair puts 2 into Lb and other pairs 1, so taking off the n(n-1)/2 pairs leaves the
    // number of 1-1 pairs, three values each: {1, 1, 1, 0} gives 3 (9 - 6) = 9.
    EXPECT_EQ(s.axes, 3 * (s.Lb - n * (n - 1) / 2));
    EXPECT_EQ(s.weights, c.weights);
  }
}

}  // namespace
}  // namespace qv
