// Third-order open-shell Fock-block terms: one-of-each-class cases summed by
// hand from the term sets, independence of the orbital basis (the kernel
// sees only C' F C), no terms from a uniform shift of either matrix,
// linearity in X, Y and the Fock pair, and the cases in which nothing may
// change.
#include "models/qm/single_process/open_shell_third_order.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qv {
namespace {

using Vec = std::vector<double>;

// Index into a packed lower triangle, the same for (i, j) and (j, i): pk(2, 1) = 2 * 3 / 2 + 1 = 4
// = pk(1, 2). The braces widen to 64 bits before the product is formed.
int64_t pk(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

// Each call advances g, so the order of the calls in a test fixes its data; inserting a draw
// changes every vector drawn after it.
Vec random_vec(std::mt19937& g, size_t m) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(m);
  for (double& x : v) x = u(g);
  return v;
}

// Gram-Schmidt on random columns, column k at C[i + n * k]. Each column is normalised before the
// next one uses it, so the projection below needs no division by a norm.
Vec orthogonal(std::mt19937& g, int n) {
  Vec C = random_vec(g, static_cast<size_t>(n) * n);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j) {
      // The overlap is taken with the column as already reduced by the earlier j, not with the
      // random start, which keeps the rounding error in the orthogonality small.
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += C[i + n * k] * C[i + n * j];
      for (int i = 0; i < n; ++i) C[i + n * k] -= d * C[i + n * j];
    }
    double r = 0.0;
    for (int i = 0; i < n; ++i) r += C[i + n * k] * C[i + n * k];
    for (int i = 0; i < n; ++i) C[i + n * k] /= std::sqrt(r);
  }
  return C;
}

// With this as C the orbital basis and the basis of F coincide, so a test can write orbital-basis
// elements straight into F.
Vec identity(int n) {
  Vec C(static_cast<size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) C[i + n * i] = 1.0;
  return C;
}

// Packed C M C' of a packed M.
Vec to_basis(const Vec& M, const Vec& C, int n) {
  // For an orthogonal C the kernel's C' F C undoes this and returns M. The sum runs over all p and
  // q, pk supplying the upper triangle, while only j <= i is stored.
  Vec out(M.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) x += C[i + n * p] * M[pk(p, q)] * C[j + n * q];
      out[pk(i, j)] = x;
    }
  return out;
}

double max_diff(const Vec& a, const Vec& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::abs(a[i] - b[i]));
  return d;
}

// One closed, one open, one virtual orbital in the orbital basis; vectors
// (sc, vc, vs).
TEST(QmFxxx1p, OneOrbitalPerClassSumsByHand) {
  // With one orbital per class each block holds a single element, so a rotation vector has length
  // 3.
  const double x[3] = {0.3, -0.7, 0.5}, y[3] = {-0.4, 0.9, 0.2};
  const double xsc = x[0], xvc = x[1], xvs = x[2], ysc = y[0], yvc = y[1], yvs = y[2];
  const double f = 1.3;
  // The pattern of the diagonal blocks: sc, vc, vs.
  const double P[3] = {xvs * yvc + yvs * xvc, xsc * yvc + ysc * xvc, xvs * ysc + yvs * xsc};
  struct Case {
    // spin puts the single element f into Fs instead of F, at orbitals (i, j) with 0 closed, 1
    // open and 2 virtual; q is the expected addition to out in the order sc, vc, vs.
    bool spin;
    int i, j, mode;
    double q[3];
  };
  // P[1] pairs sc with vc and so belongs to block vs, P[2] pairs vs with sc and belongs to vc,
  // hence the order P[0], P[2], P[1]. First row: P[0] = 0.5 * 0.9 + 0.2 * -0.7 = 0.31, so q[0] =
  // -1.3 * 0.31 = -0.403. The three diagonal F rows add up to zero, as a uniform shift requires.
  // Mode 0 rows are symmetric in x and y; mode 1 rows are not, so there the order of the two
  // arguments matters.
  const Case cases[] = {
      {false, 1, 1, 0, {-f * P[0], -f * P[2], -f * P[1]}},
      {false, 2, 2, 0, {0.5 * f * P[0], 0.5 * f * P[2], 0.5 * f * P[1]}},
      {false, 0, 0, 0, {0.5 * f * P[0], 0.5 * f * P[2], 0.5 * f * P[1]}},
      {true, 2, 2, 0, {-0.5 * f * P[0], -0.5 * f * P[2], -0.5 * f * P[1]}},
      {true, 1, 1, 0, {0.0, 0.0, 0.0}},
      {false,
       1,
       0,
       0,
       {f * (-4.0 * xsc * ysc + 2.0 / 3.0 * xvs * yvs - 7.0 / 3.0 * xvc * yvc),
        -7.0 / 3.0 * f * (yvc * xsc + xvc * ysc), 2.0 / 3.0 * f * (yvs * xsc + xvs * ysc)}},
      {true, 2, 0, 0, {f * (ysc * xvc + xsc * yvc), f * (xsc * ysc - xvs * yvs), -f * (xvc * yvs + yvc * xvs)}},
      {false,
       2,
       1,
       0,
       {2.0 / 3.0 * f * (xvs * ysc + yvs * xsc), -7.0 / 3.0 * f * (xvs * yvc + yvs * xvc),
        f * (-4.0 * xvs * yvs - 7.0 / 3.0 * xvc * yvc + 2.0 / 3.0 * xsc * ysc)}},
      {true,
       2,
       1,
       0,
       {-4.0 / 3.0 * f * (xvs * ysc + yvs * xsc), -1.0 / 3.0 * f * (xvs * yvc + yvs * xvc),
        f * (-4.0 * xvs * yvs - 1.0 / 3.0 * xvc * yvc - 4.0 / 3.0 * xsc * ysc)}},
      {true,
       1,
       0,
       0,
       {f * (4.0 * xsc * ysc + 4.0 / 3.0 * xvs * yvs + 1.0 / 3.0 * xvc * yvc), 1.0 / 3.0 * f * (yvc * xsc + xvc * ysc),
        4.0 / 3.0 * f * (yvs * xsc + xvs * ysc)}},
      {false, 1, 1, 1, {-1.5 * f * xvs * yvc, -1.5 * f * (xvs * ysc + yvs * xsc), -1.5 * f * xsc * yvc}},
      {true,
       2,
       0,
       1,
       {f * (0.5 * xsc * yvc + 2.0 * xvc * ysc), 0.5 * f * (xsc * ysc - xvs * yvs),
        -f * (0.5 * xvs * yvc + 2.0 * xvc * yvs)}},
      {false,
       1,
       0,
       1,
       {f * (-1.5 * xvc * yvc - 4.0 * xsc * ysc), f * (-1.5 * xvc * ysc - 4.0 * xsc * yvc), 2.0 * f * xsc * yvs}},
  };
  const Vec C = identity(3);
  for (const Case& c : cases) {
    Vec F(6, 0.0), Fs(6, 0.0);
    (c.spin ? Fs : F)[pk(c.i, c.j)] = f;
    // A non-zero start shows that the kernel adds to out and does not overwrite it.
    Vec out = {0.25, -0.5, 1.0};
    qm_Fxxx_1p(out.data(), x, y, F.data(), Fs.data(), C.data(), 2, 1, 3, 1, 1, c.mode);
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(out[b],
                  (b == 0   ? 0.25
                   : b == 1 ? -0.5
                            : 1.0) +
                      c.q[b],
                  1e-14)
          << (c.spin ? "Fs" : "F") << "(" << c.i << "," << c.j << ") mode " << c.mode << " block " << b;
  }
}

struct Shape {
  int n, na, nb;
};

// Length of one rotation vector: closed with open and virtual, then open with virtual. Shape{7, 5,
// 2} has 2 closed, 3 open and 2 virtual orbitals, so 2 * 5 + 3 * 2 = 16.
int64_t nrot(const Shape& s) {
  const int nc = s.nb, ns = s.na - s.nb, nv = s.n - s.na;
  return int64_t{nc} * (ns + nv) + int64_t{ns} * nv;
}

TEST(QmFxxx1p, SeesOnlyTheOrbitalBlocksAndIsLinear) {
  std::mt19937 g(86);
  for (const Shape& s : {Shape{7, 5, 2}, Shape{6, 2, 1}, Shape{5, 4, 1}}) {
    const int n = s.n, K = 3;
    // X holds K vectors of length r one after another, all combined with the same Y.
    const int64_t r = nrot(s), m = int64_t{n} * (n + 1) / 2;
    const Vec C = orthogonal(g, n), I = identity(n);
    const Vec Fmo = random_vec(g, m), Fsmo = random_vec(g, m), F2 = random_vec(g, m), Fs2 = random_vec(g, m);
    const Vec X = random_vec(g, K * r), X2 = random_vec(g, K * r), Y = random_vec(g, r), Y2 = random_vec(g, r);
    const Vec F = to_basis(Fmo, C, n), Fs = to_basis(Fsmo, C, n);
    for (int mode : {0, 1}) {
      // out starts from zero, so the result is the kernel's contribution alone; the linear
      // combinations below would not hold with an offset.
      auto run = [&](const Vec& x, const Vec& y, const Vec& f, const Vec* fs, const Vec& c) {
        Vec out(K * r, 0.0);
        qm_Fxxx_1p(out.data(), x.data(), y.data(), f.data(), fs ? fs->data() : nullptr, c.data(), s.na, s.nb, n, K, 1,
                   mode);
        return out;
      };
      const Vec ref = run(X, Y, Fmo, &Fsmo, I);
      double size = 0.0;
      for (double v : ref) size = std::max(size, std::abs(v));
      // Without this a kernel that adds nothing would pass every comparison below as zero against
      // zero.
      ASSERT_GT(size, 0.1);
      EXPECT_LT(max_diff(run(X, Y, F, &Fs, C), ref), 1e-12) << "n " << n << " mode " << mode;
      auto lin = [](const Vec& a, double s1, const Vec& b, double s2) {
        Vec v(a.size());
        for (size_t i = 0; i < a.size(); ++i) v[i] = s1 * a[i] + s2 * b[i];
        return v;
      };
      const Vec rx = run(X2, Y, Fmo, &Fsmo, I), ry = run(X, Y2, Fmo, &Fsmo, I), rf = run(X, Y, F2, &Fs2, I);
      EXPECT_LT(max_diff(run(lin(X, 0.7, X2, -1.9), Y, Fmo, &Fsmo, I), lin(ref, 0.7, rx, -1.9)), 1e-12);
      EXPECT_LT(max_diff(run(X, lin(Y, -0.3, Y2, 2.1), Fmo, &Fsmo, I), lin(ref, -0.3, ry, 2.1)), 1e-12);
      // The result is linear in F and Fs jointly, so both must be combined with the same factors;
      // scaling one alone would leave the other's share unscaled.
      const Vec Fsl = lin(Fsmo, 1.5, Fs2, 0.5), zero(m, 0.0);
      EXPECT_LT(max_diff(run(X, Y, lin(Fmo, 1.5, F2, 0.5), &Fsl, I), lin(ref, 1.5, rf, 0.5)), 1e-12);
      // A uniform shift of the orbital energies of either matrix adds nothing.
      Vec Fu = F, Fsu = Fs;
      // The shift can be made outside the orbital basis because C is orthogonal: C' (F + s I) C =
      // C' F C + s I. The two matrices get different shifts, so each must drop out by itself.
      for (int i = 0; i < n; ++i) Fu[pk(i, i)] += 0.8, Fsu[pk(i, i)] -= 1.7;
      EXPECT_LT(max_diff(run(X, Y, Fu, &Fsu, C), ref), 1e-12) << "n " << n << " mode " << mode;
      // Fs null is Fs zero.
      EXPECT_EQ(run(X, Y, Fmo, nullptr, I), run(X, Y, Fmo, &zero, I));
    }
  }
}

TEST(QmFxxx1p, LeavesOutAloneWhereThereAreNoTerms) {
  std::mt19937 g(7);
  const int n = 6;
  const int64_t m = n * (n + 1) / 2;
  const Vec C = orthogonal(g, n), F = random_vec(g, m), Fs = random_vec(g, m);
  // Longer than any case here reads: the largest need is two vectors of 12 in X and one in Y.
  const Vec X = random_vec(g, 64), Y = random_vec(g, 32);
  const Vec start = random_vec(g, 64);
  struct Case {
    int na, nb, K, rhf;
  };
  // In turn: the rhf argument zero, no open shell (na = nb), and no vectors (K = 0). The
  // comparison is exact, since out must not be touched at all.
  for (const Case& c : {Case{4, 2, 2, 0}, Case{3, 3, 2, 1}, Case{4, 2, 0, 1}}) {
    Vec out = start;
    qm_Fxxx_1p(out.data(), X.data(), Y.data(), F.data(), Fs.data(), C.data(), c.na, c.nb, n, c.K, c.rhf, 0);
    EXPECT_EQ(out, start) << c.na << " " << c.nb << " " << c.K << " " << c.rhf;
  }
  // A zero X_j leaves out_j, a zero Y every out_j; the other vector changes.
  const Shape s{6, 4, 2};
  const int64_t r = nrot(s);
  for (int mode : {0, 1}) {
    Vec x = X;
    // Clears only the first of the two vectors, elements 0 to r - 1.
    for (int64_t i = 0; i < r; ++i) x[i] = 0.0;
    Vec out = start;
    qm_Fxxx_1p(out.data(), x.data(), Y.data(), F.data(), Fs.data(), C.data(), s.na, s.nb, n, 2, 1, mode);
    EXPECT_EQ(Vec(out.begin(), out.begin() + r), Vec(start.begin(), start.begin() + r));
    // The second vector must move, which shows that the kernel did run and skipped the first for
    // its zeros.
    EXPECT_GT(max_diff(Vec(out.begin() + r, out.begin() + 2 * r), Vec(start.begin() + r, start.begin() + 2 * r)), 1e-3);
    const Vec y0(r, 0.0);
    out = start;
    qm_Fxxx_1p(out.data(), X.data(), y0.data(), F.data(), Fs.data(), C.data(), s.na, s.nb, n, 2, 1, mode);
    EXPECT_EQ(out, start);
  }
  // No virtual orbitals: only the open-closed block exists and changes.
  const Shape full{5, 5, 2};
  Vec out = start;
  // Five orbitals use just the leading 15 packed elements of F and Fs. With 2 closed and 3 open
  // orbitals the vector has 2 * 3 = 6 elements, so a write at index 6 or beyond would mean a block
  // that has no virtual orbital to belong to.
  qm_Fxxx_1p(out.data(), X.data(), Y.data(), F.data(), Fs.data(), C.data(), 5, 2, 5, 1, 1, 0);
  EXPECT_EQ(nrot(full), 6);
  EXPECT_EQ(Vec(out.begin() + 6, out.end()), Vec(start.begin() + 6, start.end()));
}

}  // namespace
}  // namespace qv
