// Packed and full matrix operations: every routine against a plain loop over
// the elements of the matrix it stands for (the packed symmetric matrix read
// through an element accessor), with guard slots around every written array;
// then the special cases by hand-computed values, and positions past 2^31
// in a sparse virtual mapping.
#include "numlib/numerics/matrix_ops.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

constexpr int kOpsGuards = 3;
// A quarter is exact in binary, so the guard can be compared bit for bit. It also lies far outside
// the fill, whose magnitude stays at or below 3.
constexpr double kOpsGuard = 16180.25;
using qv_test::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

using qv_test::bits;

// An array of n doubles between guard slots, filled with values of mixed
// sign and size.
struct GuardedOps {
  // Layout is three guards, n values, three guards. Indexing and data() both start after the
  // leading guards, so index -1 is a guard slot.
  std::vector<double> v;
  // A negative n is clamped to zero, which leaves only the six guards and a data() pointer that is
  // still non-null. Equal n and seed give equal contents, which lets a test rebuild a starting
  // array.
  explicit GuardedOps(int64_t n, double seed = 0.0) : v(std::max<int64_t>(n, 0) + 2 * kOpsGuards, kOpsGuard) {
    for (int64_t k = 0; k < n; ++k) (*this)[k] = std::sin(0.77 * k + seed) * (1 + k % 3);
  }
  double* data() { return v.data() + kOpsGuards; }
  const double* data() const { return v.data() + kOpsGuards; }
  double& operator[](int64_t k) { return v[kOpsGuards + k]; }
  double operator[](int64_t k) const { return v[kOpsGuards + k]; }
};

// Equal within a relative tolerance everywhere, guards bit for bit.
void expect_near(const GuardedOps& got, const GuardedOps& want, const std::string& what, double tol = 1e-13) {
  // The loop below indexes both arrays with the size of got, so a mismatch has to end the helper
  // here. The calling test carries on.
  ASSERT_EQ(got.v.size(), want.v.size()) << what;
  const size_t n = got.v.size();
  for (size_t k = 0; k < n; ++k) {
    const double g = got.v[k], w = want.v[k];
    // Messages use the index the kernel sees: -3 to -1 for the leading guards, n and up for the
    // trailing ones.
    const int64_t slot = static_cast<int64_t>(k) - kOpsGuards;
    // Guards are checked against the constant and not against want, so a stray write is reported
    // even if want holds the same value there.
    if (k < size_t{kOpsGuards} || k >= n - kOpsGuards) {
      EXPECT_EQ(bits(g), bits(kOpsGuard)) << what << ": guard " << slot;
    } else if (std::isnan(w)) {
      // Any NaN is accepted here; a test that cares about the payload compares bits itself.
      EXPECT_TRUE(std::isnan(g)) << what << ", slot " << slot;
    } else if (std::isinf(w)) {
      // Infinities need exact equality, sign included: the difference of two equal infinities is
      // NaN, and an infinite want would give an infinite tolerance.
      EXPECT_EQ(g, w) << what << ", slot " << slot;
    } else {
      // The tolerance is absolute for values up to 1 and relative above. With tol = 0 the values
      // must be equal, though +0 and -0 still match.
      EXPECT_NEAR(g, w, tol * std::max(1.0, std::fabs(w))) << what << ", slot " << slot;
    }
  }
}

using qv_test::tri;
// Packed index of (i, j) in either order: the lower triangle is stored row by row, so (2, 1) and
// (1, 2) both map to 3 + 1 = 4.
int64_t pos(int64_t i, int64_t j) { return i >= j ? tri(i) + j : tri(j) + i; }

// ---------------------------------------------------------------------------
// Matrix-vector products and updates.

struct Dims {
  int n, m;
};
// Covers no rows, no columns, a single element, a non-square and a square shape, and a negative
// row count. Under code 0 the tests replace m by n, so {3, 0} becomes a 3 x 3 packed matrix there.
constexpr Dims kDims[] = {{0, 3}, {3, 0}, {1, 1}, {4, 3}, {5, 5}, {-2, 3}};
struct Factors {
  double alpha, beta;
};
// The betas make the kernel overwrite, scale and keep the old contents in turn.
constexpr Factors kFactors[] = {{1.0, 0.0}, {0.7, -1.3}, {-2.0, 1.0}};

TEST(Mulmv, EveryCodeAgainstElementLoop) {
  // The reference looks only at the sign of the code: positive is column by column, negative is
  // the transposed layout, zero is packed. Codes 2 and -3 are there to hold the kernel to that.
  for (int code : {1, 2, -1, -3, 0}) {
    for (const Dims d : kDims) {
      for (const Factors f : kFactors) {
        const int n = d.n, m = code == 0 ? d.n : d.m;
        // Each dimension is clamped before the product, so a negative n gives an empty array
        // instead of a negative size.
        const int64_t asize = code == 0 ? tri(std::max(n, 0)) : int64_t{std::max(n, 0)} * std::max(m, 0);
        const GuardedOps A(asize, 0.3), x(std::max(m, 0), 1.9);
        GuardedOps y(n, 2.5);
        // The copy is taken before the call because the kernel overwrites y, and the reference
        // needs the old y for the beta term.
        GuardedOps want = y;
        for (int i = 0; i < n; ++i) {
          double s = 0;
          for (int j = 0; j < m; ++j) {
            // With n = 4 and m = 3, element (2, 1) is at 2 + 4 * 1 = 6 for a positive code and at
            // 1 + 3 * 2 = 7 for a negative one.
            const double a = code > 0 ? A[i + int64_t{n} * j] : code < 0 ? A[j + int64_t{m} * i] : A[pos(i, j)];
            s += a * x[j];
          }
          // When m is 0 the sum stays zero and the expected result is beta * y, not an untouched
          // y.
          want[i] = f.beta * y[i] + f.alpha * s;
        }
        qv::mulmv(A.data(), x.data(), y.data(), n, m, code, f.alpha, f.beta);
        expect_near(y, want,
                    "mulmv code " + std::to_string(code) + " n " + std::to_string(n) + " m " + std::to_string(m) +
                        " alpha " + std::to_string(f.alpha));
      }
    }
  }
}

TEST(Mulmv, ZeroBetaClearsNaNAndEmptyProductStillScales) {
  const double A[] = {1, 2, 3, 4};
  const double x[] = {1, 1};
  // 0 * NaN is NaN, so a zero beta must discard the old y instead of multiplying by it. The
  // product by columns gives 1 + 3 = 4 and 2 + 4 = 6.
  double y[] = {kNaN, kNaN};
  qv::mulmv(A, x, y, 2, 2, 1, 1.0, 0.0);
  EXPECT_EQ(y[0], 4.0);
  EXPECT_EQ(y[1], 6.0);
  double z[] = {2.0, -3.0};
  // With no columns only the scaling by 0.5 remains: 2 becomes 1 and -3 becomes -1.5.
  qv::mulmv(A, x, z, 2, 0, 1, 1.0, 0.5);
  EXPECT_EQ(z[0], 1.0);
  EXPECT_EQ(z[1], -1.5);
}

TEST(Mulvm, EveryCodeAgainstElementLoop) {
  for (int code : {1, -1, 0}) {
    for (const Dims d : kDims) {
      for (const Factors f : kFactors) {
        const int n = d.n, m = code == 0 ? d.n : d.m;
        const int64_t asize = code == 0 ? tri(std::max(n, 0)) : int64_t{std::max(n, 0)} * std::max(m, 0);
        GuardedOps A(asize, 0.3);
        const GuardedOps x(std::max(n, 0), 1.9), y(std::max(m, 0), 0.4);
        // want is written while A is still read as the old matrix, so the two must be separate
        // copies until the kernel runs.
        GuardedOps want = A;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < m; ++j) {
            if (code == 1) want[i + int64_t{n} * j] = f.beta * A[i + int64_t{n} * j] + f.alpha * x[i] * y[j];
            if (code == -1) want[j + int64_t{m} * i] = f.beta * A[j + int64_t{m} * i] + f.alpha * x[i] * y[j];
            // A packed matrix can hold only a symmetric update, so it gets the mean of x y^T and y
            // x^T. For x = y this reduces to alpha x x^T. The j <= i test visits each stored
            // element once.
            if (code == 0 && j <= i)
              want[pos(i, j)] = f.beta * A[pos(i, j)] + f.alpha * (x[i] * y[j] + y[i] * x[j]) / 2;
          }
        qv::mulvm(A.data(), x.data(), y.data(), n, m, code, f.alpha, f.beta);
        expect_near(A, want,
                    "mulvm code " + std::to_string(code) + " n " + std::to_string(n) + " m " + std::to_string(m) +
                        " alpha " + std::to_string(f.alpha));
      }
    }
  }
}

TEST(Mulvm, OtherCodesTouchNothingAndRankOneOnPacked) {
  GuardedOps A(6, 0.1), x(3, 0.2), y(3, 0.3);
  const GuardedOps A0 = A, y0 = y;
  // Beta is 0 here, so a kernel that took code 2 for a valid layout would wipe or overwrite A and
  // be noticed.
  qv::mulvm(A.data(), x.data(), y.data(), 3, 3, 2, 1.0, 0.0);
  expect_near(A, A0, "mulvm code 2", 0.0);
  expect_near(y, y0, "mulvm code 2, y", 0.0);

  double P[] = {0, 0, 0};
  const double v[] = {2, 3};
  // The column count is 0, yet the order 2 update is still expected: for code 0 the order comes
  // from n alone. The packed result is 2 * 2, 3 * 2, 3 * 3.
  qv::mulvm(P, v, v, 2, 0, 0, 1, 1);  // adds v v^T
  EXPECT_EQ(P[0], 4.0);
  EXPECT_EQ(P[1], 6.0);
  EXPECT_EQ(P[2], 9.0);
}

TEST(Addvv, FullAndPacked) {
  const int m = 4, n = 3;
  const double x = -0.5;
  const GuardedOps u(m, 1.0), w(n, 2.0);
  GuardedOps F(m * n, 0.1), P(tri(m), 0.2);
  GuardedOps wantF = F, wantP = P;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) wantF[i + m * j] += x * (u[i] + w[j]);
    // On the diagonal both terms are the same, so the element changes by 2 x u[i], which is -u[i]
    // for x = -0.5.
    for (int j = 0; j <= i; ++j) wantP[pos(i, j)] += x * (u[i] + u[j]);
  }
  qv::addvv(F.data(), u.data(), w.data(), m, n, 1, x);
  // The null second vector and the 99 pin down that the packed form reads neither: u serves for
  // rows and columns, and m is the order.
  qv::addvv(P.data(), u.data(), nullptr, m, 99, 0, x);
  expect_near(F, wantF, "addvv full");
  expect_near(P, wantP, "addvv packed");
}

// ---------------------------------------------------------------------------
// Diagonal operations on a packed matrix of order 6 (diagonal at i(i+3)/2)
// and a full one.

constexpr int kOrder = 6;

// Each case fixes its own arguments inside captureless lambdas, which convert to plain function
// pointers. The reference gets the old element and is called only for j <= i.
struct DiagCase {
  const char* name;
  void (*kernel)(double* A, const double* v);
  double (*reference)(double a, int i, int j, const double* v);  // new A(i, j)
};

// The ranges stop short of the full order in most cases, so a wrong start or count shows up as a
// changed neighbour. For example, add1m with first 2 and count 3 must touch rows 2, 3 and 4, at
// packed positions 5, 9 and 14.
const DiagCase kDiagCases[] = {
    {"idenm packed", [](double* A, const double*) { qv::idenm(A, 4, 0, 1.5); },
     [](double a, int i, int j, const double*) { return i == j && i < 4 ? a + 1.5 : a; }},
    {"add1m", [](double* A, const double*) { qv::add1m(A, 2, 3, -0.25); },
     [](double a, int i, int j, const double*) { return i == j && i >= 2 && i < 5 ? a - 0.25 : a; }},
    {"clear1m", [](double* A, const double*) { qv::clear1m(A, 1, 4, 7.0); },
     [](double a, int i, int j, const double*) { return i == j && i >= 1 && i < 5 ? 7.0 : a; }},
    {"scal1m", [](double* A, const double*) { qv::scal1m(A, 5, -3.0); },
     [](double a, int i, int j, const double*) { return i == j && i < 5 ? -3.0 * a : a; }},
    {"zer0m", [](double* A, const double*) { qv::zer0m(A, 6); },
     [](double a, int i, int j, const double*) { return i == j ? 0.0 : a; }},
    {"addvm packed", [](double* A, const double* v) { qv::addvm(A, v, 3, 3, 0, 2.0); },
     [](double a, int i, int j, const double* v) { return i == j && i >= 3 ? a + 2.0 * v[i - 3] : a; }},
    {"add0m", [](double* A, const double* v) { qv::add0m(A, v, 2, 3); },
     [](double a, int i, int j, const double* v) {
       // The small packed matrix lands with its (0, 0) on (2, 2) of A. So A(3, 2) at position 8
       // gets v at pos(1, 0) = 1.
       return i >= 2 && i < 5 && j >= 2 && j <= i ? a + v[pos(i - 2, j - 2)] : a;
     }},
    {"add0m empty", [](double* A, const double* v) { qv::add0m(A, v, 2, 0); },
     [](double a, int, int, const double*) { return a; }},
};

TEST(DiagonalOps, PackedAgainstElementFormula) {
  for (const DiagCase& c : kDiagCases) {
    GuardedOps A(tri(kOrder), 0.5);
    const GuardedOps v(tri(kOrder), 3.0);
    GuardedOps want = A;
    // The whole expected matrix is built before the kernel runs, because the kernel works in place
    // on A.
    for (int i = 0; i < kOrder; ++i)
      for (int j = 0; j <= i; ++j) want[pos(i, j)] = c.reference(A[pos(i, j)], i, j, v.data());
    c.kernel(A.data(), v.data());
    // Zero tolerance is possible because each formula rounds at most once: the products by 2 are
    // exact.
    expect_near(A, want, c.name, 0.0);
  }
}

TEST(DiagonalOps, FullDiagonalAndMoves) {
  const int n = 4, ld = 5;  // A full with ld rows, n x n diagonal block from first = 1
  GuardedOps F(n * n, 0.3), G(ld * ld, 0.6);
  GuardedOps wantF = F, wantG = G;
  const GuardedOps v(3, 1.0);
  // Diagonal elements of a full matrix are one row length plus one apart: 0, 5, 10, 15 for n = 4.
  // In G, with 5 rows and first = 1, they are 6, 12 and 18.
  for (int i = 0; i < n; ++i) wantF[i * (n + 1)] += -2.0;
  for (int k = 0; k < 3; ++k) wantG[(1 + k) * (ld + 1)] += 0.5 * v[k];
  qv::idenm(F.data(), n, 1, -2.0);
  qv::addvm(G.data(), v.data(), 1, 3, ld, 0.5);
  expect_near(F, wantF, "idenm full", 0.0);
  expect_near(G, wantG, "addvm full", 0.0);

  GuardedOps out(3), want(3);
  // Read from G after addvm has changed it, so the expected values are the updated diagonal.
  for (int k = 0; k < 3; ++k) want[k] = G[(1 + k) * (ld + 1)];
  qv::movvm(G.data(), out.data(), 1, 3, ld);
  expect_near(out, want, "movvm full", 0.0);
  const GuardedOps P(tri(kOrder), 0.9);
  for (int k = 0; k < 3; ++k) want[k] = P[pos(2 + k, 2 + k)];
  // A last argument of 0 selects the packed layout, as in addvm; the diagonal from row 2 is then
  // at positions 5, 9 and 14.
  qv::movvm(P.data(), out.data(), 2, 3, 0);
  expect_near(out, want, "movvm packed", 0.0);
}

TEST(Gershgorin, BoundsAgainstRowSums) {
  for (int n : {2, 3, 6}) {
    const GuardedOps A(tri(n), 0.4 * n);
    // By Gershgorin's theorem each eigenvalue of a symmetric matrix lies within some row's
    // diagonal element plus or minus the sum of its absolute off-diagonals. The bounds are the
    // lowest and highest ends over the rows.
    double lo = kInf, hi = -kInf;
    for (int i = 0; i < n; ++i) {
      double r = 0;
      for (int j = 0; j < n; ++j)
        if (j != i) r += std::fabs(A[pos(i, j)]);
      lo = std::min(lo, A[pos(i, i)] - r);
      hi = std::max(hi, A[pos(i, i)] + r);
    }
    EXPECT_NEAR(qv::annmin(A.data(), n), lo, 1e-14 * n) << n;
    EXPECT_NEAR(qv::annmax(A.data(), n), hi, 1e-14 * n) << n;
  }
  // Without off-diagonal elements the radii vanish and the bounds are the extreme diagonal
  // elements themselves.
  const double D[] = {3, 0, -1, 0, 0, 2};  // diagonal 3, -1, 2
  EXPECT_EQ(qv::annmin(D, 3), -1.0);
  EXPECT_EQ(qv::annmax(D, 3), 3.0);
  const double one = -4.5;
  EXPECT_EQ(qv::annmin(&one, 1), one);
  EXPECT_EQ(qv::annmax(&one, 1), one);
  // A zero or negative order must return 0, not the starting infinities of a minimum or maximum
  // search.
  EXPECT_EQ(qv::annmin(&one, 0), 0.0);
  EXPECT_EQ(qv::annmax(&one, -1), 0.0);
}

// ---------------------------------------------------------------------------
// Whole-matrix combinations.

TEST(Addm, PackedGetsSymmetricPartAndFullGetsExpansion) {
  const int n = 4;
  const double x = 1.5;
  const GuardedOps B(n * n, 0.2), S(tri(n), 0.8);
  GuardedOps P(tri(n), 0.1), F(n * n, 0.3);
  GuardedOps wantP = P, wantF = F;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The packed target takes the mean of B(i, j) and B(j, i), which on the diagonal is B(i, i)
      // itself. The full target below takes each off-diagonal element of S twice, once per
      // triangle.
      if (j <= i) wantP[pos(i, j)] += x * (B[i + n * j] + B[j + n * i]) / 2;
      wantF[i + n * j] += x * S[pos(i, j)];
    }
  qv::addm(P.data(), B.data(), n, 0, x);
  qv::addm(F.data(), S.data(), n, 1, x);
  expect_near(P, wantP, "addm packed");
  expect_near(F, wantF, "addm full");
}

TEST(Addnn, FullAndEachSideOfThePackedDiagonal) {
  const double x = -2.0;
  {  // Full with ld = 6 rows: block (1, 2) of 3 x 2.
    GuardedOps A(6 * 5, 0.1);
    const GuardedOps B(6, 0.5);
    GuardedOps want = A;
    for (int l = 0; l < 2; ++l)
      for (int k = 0; k < 3; ++k) want[(1 + k) + 6 * (2 + l)] += x * B[k + 3 * l];
    qv::addnn(A.data(), B.data(), 1, 2, 3, 2, x, 6);
    expect_near(A, want, "addnn full");
  }
  struct Case {
    int row0, col0, brows, bcols;
  };
  // In order: a block above the diagonal, whose elements mirror into the stored triangle; one
  // below it; one on it, where the column count 99 must be ignored; and an empty one.
  for (const Case c : {Case{0, 3, 3, 2}, Case{4, 1, 2, 3}, Case{1, 1, 3, 99}, Case{2, 2, 0, 0}}) {
    GuardedOps A(tri(kOrder), 0.1);
    const bool diagonal = c.row0 == c.col0;
    const GuardedOps B(diagonal ? c.brows * c.brows : c.brows * c.bcols, 0.5);  // bcols unread on the diagonal
    GuardedOps want = A;
    const int cols = diagonal ? c.brows : c.bcols;
    for (int l = 0; l < cols; ++l)
      for (int k = 0; k < c.brows; ++k) {
        // On the diagonal, (k, l) and (l, k) share one packed slot, so taking both would add
        // twice. B(0, 1) at 3 goes to pos(1, 2) = 4.
        if (diagonal && k > l) continue;  // the upper triangle of a diagonal block only
        want[pos(c.row0 + k, c.col0 + l)] += x * B[k + c.brows * l];
      }
    qv::addnn(A.data(), B.data(), c.row0, c.col0, c.brows, c.bcols, x, 0);
    expect_near(A, want, "addnn packed at (" + std::to_string(c.row0) + "," + std::to_string(c.col0) + ")");
  }
}

TEST(Scalings, PackedAndFullAgainstElementFormula) {
  const int m = 4, n = 3;
  // The weights have mixed signs and some tests divide by sums of two of them. These seeds keep
  // the sums nonzero; a new seed needs that checked.
  const GuardedOps d(kOrder, 1.0), e(kOrder, 2.0), f(n, 3.0);
  const GuardedOps P0(tri(kOrder), 0.5), F0(m * n, 0.7), B(m * n, 1.3);
  // Each case starts from a fresh copy of P0, so cases don't depend on their order, and the
  // formula reads the unmodified P0.
  auto packed_case = [&](const char* name, auto kernel, auto formula) {
    GuardedOps A = P0, want = P0;
    for (int i = 0; i < kOrder; ++i)
      for (int j = 0; j <= i; ++j) want[pos(i, j)] = formula(P0[pos(i, j)], i, j);
    kernel(A.data());
    expect_near(A, want, name);
  };
  auto full_case = [&](const char* name, auto kernel, auto formula) {
    GuardedOps A = F0, want = F0;
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) want[i + m * j] = formula(F0[i + m * j], i, j);
    kernel(A.data());
    expect_near(A, want, name);
  };
  packed_case(
      "mulnn", [&](double* A) { qv::mulnn(A, d.data(), kOrder); },
      [&](double a, int i, int j) { return d[i] * d[j] * a; });
  packed_case(
      "divnn", [&](double* A) { qv::divnn(A, e.data(), kOrder); },
      [&](double a, int i, int j) { return a / (e[i] + e[j]); });
  // The 99 shows that code 0 takes its order from the fourth argument. The factor is the inverse
  // of the one in divnn.
  packed_case(
      "scalij 0", [&](double* A) { qv::scalij(A, e.data(), 99, kOrder, 0); },
      [&](double a, int i, int j) { return (e[i] + e[j]) * a; });
  // A code outside -1, 0 and 1 must leave the matrix as it was.
  packed_case(
      "scalij 2", [&](double* A) { qv::scalij(A, e.data(), kOrder, kOrder, 2); },
      [&](double a, int, int) { return a; });
  full_case(
      "divmn", [&](double* A) { qv::divmn(A, e.data(), f.data(), m, n); },
      [&](double a, int i, int j) { return a / (e[i] + f[j]); });
  // Code 1 scales columns, so its weights have length n; code -1 scales rows and needs m of them.
  full_case(
      "scalij 1", [&](double* A) { qv::scalij(A, f.data(), m, n, 1); }, [&](double a, int, int j) { return a * f[j]; });
  full_case(
      "scalij -1", [&](double* A) { qv::scalij(A, e.data(), m, n, -1); },
      [&](double a, int i, int) { return a * e[i]; });
  full_case(
      "mulnm", [&](double* A) { qv::mulnm(A, B.data(), e.data(), m, n); },
      [&](double a, int i, int j) { return a + e[i] * B[i + m * j]; });
  // A null B switches from adding the scaled B to scaling A in place; mulmn does the same with
  // column weights.
  full_case(
      "mulnm null B", [&](double* A) { qv::mulnm(A, nullptr, e.data(), m, n); },
      [&](double a, int i, int) { return e[i] * a; });
  full_case(
      "mulmn", [&](double* A) { qv::mulmn(A, B.data(), f.data(), m, n); },
      [&](double a, int i, int j) { return a + B[i + m * j] * f[j]; });
  full_case(
      "mulmn null B", [&](double* A) { qv::mulmn(A, nullptr, f.data(), m, n); },
      [&](double a, int, int j) { return a * f[j]; });
}

TEST(Normm, UnitDiagonalAndScalingFactors) {
  // Diagonal 4, 9, 0.25; off-diagonal 2, 3, 1.5.
  double A[] = {4, 2, 9, 3, 1.5, 0.25};
  double d[3];
  // Each factor is 1 / sqrt(A(i, i)), and each element is multiplied by the factors of its row and
  // column: 2 * 1/2 * 1/3 = 1/3. The value 3 * 1/2 * 2 = 3 shows that results above 1 are not
  // clipped.
  qv::normm(A, d, 3);
  EXPECT_DOUBLE_EQ(d[0], 0.5);
  EXPECT_DOUBLE_EQ(d[1], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(d[2], 2.0);
  EXPECT_DOUBLE_EQ(A[0], 1.0);
  EXPECT_DOUBLE_EQ(A[1], 2.0 / 6.0);
  EXPECT_DOUBLE_EQ(A[2], 1.0);
  EXPECT_DOUBLE_EQ(A[3], 3.0);
  EXPECT_DOUBLE_EQ(A[4], 1.0);
  EXPECT_DOUBLE_EQ(A[5], 1.0);
  double N[] = {-1.0};
  qv::normm(N, d, 1);
  // A negative diagonal has no real root, and the NaN is passed on to the caller in d.
  EXPECT_TRUE(std::isnan(d[0]));
}

TEST(Normv, EveryTypeOfFactor) {
  const int n = 3, m = 2;
  // Both magnitudes are fourth powers of 2 or 1/2, so the square and fourth roots are exact. The
  // negative weight shows which types use the sign.
  const double w[] = {16.0, -0.0625};
  struct Case {
    int type;
    double f0, f1;  // factors for w = 16 and w = -1/16
  };
  // Types 1 and 2 divide by the square and fourth root of |w|, and -1 and -2 multiply by them.
  // Type 0 divides by w and type 7 multiplies by it, both keeping the sign: -1/16 gives -16 and
  // -0.0625.
  for (const Case c : {Case{1, 0.25, 4.0}, Case{2, 0.5, 2.0}, Case{-1, 4.0, 0.25}, Case{-2, 2.0, 0.5},
                       Case{0, 1.0 / 16, -16.0}, Case{7, 16.0, -0.0625}}) {
    GuardedOps V(n * m, 0.2);
    GuardedOps want = V;
    for (int k = 0; k < n; ++k) {
      want[k] *= c.f0;
      want[n + k] *= c.f1;
    }
    qv::normv(V.data(), w, n, m, c.type);
    expect_near(V, want, "normv type " + std::to_string(c.type), 1e-15);
  }
  // Type 1 with the squared norms gives unit vectors.
  double U[] = {3, 4, 0, 1, 2, 2};
  const double norms[] = {25.0, 9.0};
  qv::normv(U, norms, 3, 2, 1);
  EXPECT_DOUBLE_EQ(U[0] * U[0] + U[1] * U[1] + U[2] * U[2], 1.0);
  EXPECT_DOUBLE_EQ(U[3] * U[3] + U[4] * U[4] + U[5] * U[5], 1.0);
  // Type 0 with a zero weight gives infinities.
  double Z[] = {1.0, -2.0};
  const double zero = 0.0;
  // 1/0 is infinite, and each component keeps its own sign. Both are nonzero on purpose, since 0
  // times infinity would be NaN.
  qv::normv(Z, &zero, 2, 1, 0);
  EXPECT_EQ(Z[0], kInf);
  EXPECT_EQ(Z[1], -kInf);
}

TEST(DotColumns, ColumnAndRowSumsAdded) {
  const int n = 5, m = 3;
  const GuardedOps A(n * m, 0.1), B(n * m, 0.9);
  // The targets start with nonzero values because both kernels add to what is there instead of
  // overwriting it.
  GuardedOps cols(m, 1.0), rows(n, 2.0);
  GuardedOps wantc = cols, wantr = rows;
  for (int i = 0; i < m; ++i)
    for (int k = 0; k < n; ++k) {
      // The same products are summed two ways: over k within a column for cols (length m), and
      // over the columns at fixed k for rows (length n).
      wantc[i] += A[i * n + k] * B[i * n + k];
      wantr[k] += A[k + i * n] * B[k + i * n];
    }
  qv::dotnm(cols.data(), A.data(), B.data(), n, m);
  qv::dotmn(rows.data(), A.data(), B.data(), n, m);
  expect_near(cols, wantc, "dotnm");
  expect_near(rows, wantr, "dotmn");
}

// ---------------------------------------------------------------------------
// Index-list operations on a packed matrix of order 6.

TEST(IndexLists, AddmiiEveryForm) {
  const double x = 0.75;
  // The list is unsorted, so some targets fall above the diagonal and must be mirrored: B(1, 0)
  // goes to (1, 4), stored at pos(4, 1) = 11.
  const int32_t p[] = {4, 1, 3};
  const int32_t q[] = {1, 5};
  {  // q null: packed B of order 3 scattered through p.
    GuardedOps A(tri(kOrder), 0.1);
    const GuardedOps B(tri(3), 0.5);
    GuardedOps want = A;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j <= i; ++j) want[pos(p[i], p[j])] += x * B[pos(i, j)];
    qv::addmii(A.data(), B.data(), p, nullptr, 3, 0, x);
    expect_near(A, want, "addmii q null");
  }
  {  // p null: full B of 3 x 3, element (j, k) at j n + k for k <= j.
    GuardedOps A(tri(kOrder), 0.1);
    const GuardedOps B(9, 0.5);
    GuardedOps want = A;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k <= j; ++k) want[pos(p[j], p[k])] += x * B[j * 3 + k];
    // The list goes in the second slot here. That selects the full layout of B, of which only k <=
    // j is read: B[3] goes to pos(1, 4) = 11.
    qv::addmii(A.data(), B.data(), nullptr, p, 3, 0, x);
    expect_near(A, want, "addmii p null");
  }
  {  // Both: B full 3 x 2; q(0) = p(1) = 1 lands on the diagonal twice.
    GuardedOps A(tri(kOrder), 0.1);
    const GuardedOps B(6, 0.5);
    GuardedOps want = A;
    // Off-diagonal slots stand for both (i, j) and (j, i) and take the term once. On the diagonal
    // the block and its transpose meet, so A(1, 1) gets 2 * 0.75 * B[1].
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) want[pos(p[i], q[j])] += (p[i] == q[j] ? 2 : 1) * x * B[i + 3 * j];
    qv::addmii(A.data(), B.data(), p, q, 3, 2, x);
    expect_near(A, want, "addmii both");
    // Rebuilds the starting array from the same seed to prove that the doubled diagonal element
    // really changed.
    EXPECT_NE(want[pos(1, 1)], GuardedOps(tri(kOrder), 0.1)[pos(1, 1)]);
  }
}

TEST(IndexLists, GathersMoveWords) {
  const int32_t p[] = {5, 0, 2};
  const int32_t q[] = {3, 2};
  GuardedOps A(tri(kOrder), 0.3);
  // Arithmetic on a signalling NaN would set its quiet bit, so the bit comparison below shows that
  // elements are copied and not computed with. It reaches the packed results as element (1, 0),
  // from p[0] = 5 and p[1] = 0.
  A[pos(5, 0)] = std::bit_cast<double>(uint64_t{0x7ff0000000000123});  // signalling NaN payload
  GuardedOps P(tri(3)), wantP(tri(3)), F(6), wantF(6), Q(tri(3));
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j <= i; ++j) wantP[pos(i, j)] = A[pos(p[i], p[j])];
    for (int j = 0; j < 2; ++j) wantF[i + 3 * j] = A[pos(p[i], q[j])];
  }
  qv::aiicopy(P.data(), A.data(), p, 3);
  qv::moviim(Q.data(), A.data(), p, nullptr, 3, 0);
  qv::moviim(F.data(), A.data(), p, q, 3, 2);
  // Runs over the whole storage, so the guards are compared too. expect_near would not do, as it
  // accepts any NaN.
  for (size_t k = 0; k < P.v.size(); ++k) {
    EXPECT_EQ(bits(P.v[k]), bits(wantP.v[k])) << "aiicopy slot " << k;
    EXPECT_EQ(bits(Q.v[k]), bits(wantP.v[k])) << "moviim packed slot " << k;
  }
  for (size_t k = 0; k < F.v.size(); ++k) EXPECT_EQ(bits(F.v[k]), bits(wantF.v[k])) << k;
  GuardedOps E(4);
  const GuardedOps E0 = E;
  // If either list is empty, nothing may be written.
  qv::moviim(E.data(), A.data(), p, q, 3, 0);
  qv::moviim(E.data(), A.data(), p, q, 0, 2);
  expect_near(E, E0, "moviim empty", 0.0);
}

// ---------------------------------------------------------------------------
// Positions past 2^31 elements in a sparse mapping of 40 GiB.

class BigAddressOps : public ::testing::Test {
 protected:
  static constexpr size_t kBytes = size_t{40} << 30;
  void SetUp() override {
    // Anonymous pages read as zero and get memory only when touched, so the few writes below cost
    // little. MAP_NORESERVE asks the kernel not to reserve swap for the whole range.
    mem_ = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mem_ == MAP_FAILED) GTEST_SKIP() << "no 40 GiB virtual mapping here";
  }
  void TearDown() override {
    // TearDown runs even after a skip in SetUp, so it must not unmap a mapping that failed.
    if (mem_ != MAP_FAILED) munmap(mem_, kBytes);
  }
  double* A() { return static_cast<double*>(mem_); }
  void* mem_ = MAP_FAILED;
};

TEST_F(BigAddressOps, PackedDiagonalAndFullStridePast2To31) {
  const int f = 66000;  // f (f + 3) / 2 > 2^31
  double* a = A();
  // f (f + 3) is 4356198000, too large for a 32-bit int, hence the widening before the product.
  // The next diagonal element is f + 2 further on.
  const int64_t d0 = int64_t{f} * (f + 3) / 2, d1 = int64_t{f + 1} * (f + 4) / 2;
  ASSERT_GT(d0, int64_t{1} << 31);
  // The steps build on each other and on the zeroed mapping: set to 3, plus 1 gives 4, then add0m
  // gives 4 + 1 = 5, 0 + 2 = 2 and 4 + 3 = 7.
  qv::clear1m(a, f, 2, 3.0);
  qv::add1m(a, f, 2, 1.0);
  EXPECT_EQ(a[d0], 4.0);
  EXPECT_EQ(a[d1], 4.0);
  const double B[] = {1, 2, 3};  // packed order 2
  qv::add0m(a, B, f, 2);
  EXPECT_EQ(a[d0], 5.0);
  EXPECT_EQ(a[d1 - 1], 2.0);  // (f+1, f)
  EXPECT_EQ(a[d1], 7.0);
  double v[2];
  qv::movvm(a, v, f, 2, 0);
  EXPECT_EQ(v[0], 5.0);
  EXPECT_EQ(v[1], 7.0);
  // The descending list swaps the two rows, so the diagonal comes out as 7, 5 and the element
  // between them is read through its mirror position.
  const int32_t p[] = {f + 1, f};
  double P[3];
  qv::aiicopy(P, a, p, 2);
  EXPECT_EQ(P[0], 7.0);
  EXPECT_EQ(P[1], 2.0);
  EXPECT_EQ(P[2], 5.0);
  const double one = 1.0;
  qv::addnn(a, &one, f + 1, f, 1, 1, 0.5, 0);
  // The off-diagonal 2 from add0m plus 0.5 * 1.
  EXPECT_EQ(a[d1 - 1], 2.5);

  // Full with ld rows: the diagonal (i, i) at i (ld + 1) past 2^31.
  const int ld = 50000, i0 = 45000;
  const double w = 2.0;
  // Position 45000 * 50001 = 2250045000 lies beyond the packed elements written above, so it still
  // holds zero and ends as 1.5 * 2 = 3.
  qv::addvm(a, &w, i0, 1, ld, 1.5);
  EXPECT_EQ(a[int64_t{i0} * (ld + 1)], 3.0);
  qv::addnn(a, &one, 7, i0, 1, 1, -4.0, ld);
  EXPECT_EQ(a[7 + int64_t{ld} * i0], -4.0);
}

}  // namespace
