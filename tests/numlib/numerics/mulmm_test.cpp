// Serial matrix product: every triple of storage codes against a slow
// product written here from an element accessor of each code (long double
// sums), at sizes that are not multiples of the blocking; the alpha/beta
// cases, NaN clearing, empty and negative dimensions; guard elements around
// every result; the summation order bit for bit against an emulation of the
// documented order; the panel layout, the kernels and crdot by hand.
#include "numlib/numerics/mulmm.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "support/test_numbers.hpp"

namespace {

constexpr int kCodes[] = {1, -1, 0, 2, -2, 3, -3};
constexpr int kOperandGuards = 5;
constexpr double kOperandGuard = 27182.5;
using qv_test::kNaN;

using qv_test::bits;

bool packed(int code) { return code != 1 && code != -1; }

// Stored elements of an r x c operand with the given code (packed: the
// square matrix of order max(r, c)).
int64_t stored(int code, int r, int c) {
  const int64_t p = std::max({r, c, 0});
  if (code == 1 || code == -1) return int64_t{std::max(r, 0)} * std::max(c, 0);
  if (code == 3 || code == -3) return p * (p - 1) / 2;
  return p * (p + 1) / 2;
}

// Element (i, j) of an r x c matrix held with the code, by the table of the
// storage forms (independent of the library's own accessors).
double element(const double* s, int code, int r, int c, int64_t i, int64_t j) {
  auto tri = [](int64_t x) { return x * (x + 1) / 2; };
  auto tri0 = [](int64_t x) { return x * (x - 1) / 2; };
  switch (code) {
    case 1:
      return s[i + r * j];
    case -1:
      return s[j + c * i];
    case 0:
      return i <= j ? s[tri(j) + i] : s[tri(i) + j];
    case 2:
      return i == j ? 0.0 : (i < j ? s[tri(j) + i] : -s[tri(i) + j]);
    case -2:
      return i == j ? 0.0 : (i < j ? -s[tri(j) + i] : s[tri(i) + j]);
    case 3:
      return i == j ? 0.0 : (i < j ? s[tri0(j) + i] : -s[tri0(i) + j]);
    case -3:
      return i == j ? 0.0 : (i < j ? -s[tri0(j) + i] : s[tri0(i) + j]);
  }
  return kNaN;
}

// Position in C of element (i, j) that the code stores (-1: none), and the
// sign with which the product arrives there.
int64_t c_position(int code, int n, int m, int64_t i, int64_t j, double* sign) {
  *sign = code == -2 || code == -3 ? -1.0 : 1.0;
  switch (code) {
    case 1:
      return i + int64_t{n} * j;
    case -1:
      return j + int64_t{m} * i;
    case 0:
      return i <= j ? j * (j + 1) / 2 + i : -1;
    case 2:
    case -2:
      return i < j ? j * (j + 1) / 2 + i : -1;
    case 3:
    case -3:
      return i < j ? j * (j - 1) / 2 + i : -1;
  }
  return -1;
}

// An array of count values in [-1, 1) between guards.
struct GuardedOperand {
  std::vector<double> v;
  double* p;
  int64_t count;
  GuardedOperand(int64_t n, uint64_t seed) : v(n + 2 * kOperandGuards, kOperandGuard), count(n) {
    p = v.data() + kOperandGuards;
    for (int64_t k = 0; k < n; ++k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      p[k] = static_cast<double>(seed >> 11) * 0x1.0p-52 - 1.0;
    }
  }
  void fill(double x) { std::fill(p, p + count, x); }
  ::testing::AssertionResult guards_intact() const {
    for (int k = 0; k < kOperandGuards; ++k) {
      if (bits(v[k]) != bits(kOperandGuard)) return ::testing::AssertionFailure() << "guard before, " << k;
      if (bits(v[v.size() - 1 - k]) != bits(kOperandGuard)) return ::testing::AssertionFailure() << "guard after, " << k;
    }
    return ::testing::AssertionSuccess();
  }
};

struct Case {
  int n, k, m;
  double alpha, beta;
  int ca, cb, cc;
};

std::string describe(const Case& t) {
  return "n=" + std::to_string(t.n) + " k=" + std::to_string(t.k) + " m=" + std::to_string(t.m) +
         " alpha=" + std::to_string(t.alpha) + " beta=" + std::to_string(t.beta) + " codes (" + std::to_string(t.ca) +
         ", " + std::to_string(t.cb) + ", " + std::to_string(t.cc) + ")";
}

// Runs mulmm on fresh operands and compares every stored element of C with
// beta C + alpha (A B) from long double sums; elements of C the code does
// not store, and the guards, must keep their bits. With nan_c the old C is
// all NaN (it must then never be read: beta is 0 there).
::testing::AssertionResult check_product(const Case& t, bool nan_c = false) {
  const int n = t.n, k = t.k, m = t.m;
  GuardedOperand a(stored(t.ca, n, k), 11), b(stored(t.cb, k, m), 23);
  const int64_t cn = packed(t.cc) ? stored(t.cc, m, m) : stored(t.cc, n, m);
  GuardedOperand c(cn, 37);
  if (nan_c) c.fill(kNaN);
  const std::vector<double> old(c.p, c.p + cn);

  qv::mulmm(a.p, b.p, c.p, n, k, m, t.alpha, t.beta, t.ca, t.cb, t.cc);

  if (!a.guards_intact() || !b.guards_intact()) return ::testing::AssertionFailure() << "input written";
  if (auto g = c.guards_intact(); !g) return g << " of C";
  // Dense copies: A by rows, B by columns.
  std::vector<long double> ad(int64_t{std::max(n, 0)} * std::max(k, 0)), bd(int64_t{std::max(k, 0)} * std::max(m, 0));
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < k; ++l) ad[l + int64_t{k} * i] = element(a.p, t.ca, n, k, i, l);
  for (int j = 0; j < m; ++j)
    for (int l = 0; l < k; ++l) bd[l + int64_t{k} * j] = element(b.p, t.cb, k, m, l, j);
  std::vector<char> seen(cn, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      double sign;
      const int64_t pos = c_position(t.cc, n, m, i, j, &sign);
      if (pos < 0) continue;
      seen[pos] = 1;
      long double sum = 0, mag = 0;
      for (int l = 0; l < k; ++l) {
        const long double x = ad[l + int64_t{k} * i], y = bd[l + int64_t{k} * j];
        sum += x * y;
        mag += std::abs(x * y);
      }
      const long double base = t.beta == 0 ? 0.0L : static_cast<long double>(t.beta) * old[pos];
      const double want = static_cast<double>(base + sign * t.alpha * sum);
      const double tol =
          4e-16 * (k + 4) * (std::abs(t.alpha) * static_cast<double>(mag) + std::abs(static_cast<double>(base)));
      if (!(std::abs(c.p[pos] - want) <= tol))
        return ::testing::AssertionFailure() << "C(" << i << ", " << j << ") = " << c.p[pos] << ", expected " << want;
    }
  // Stored slots that hold no (i, j) of the product: the diagonal slots of
  // codes +-2 are 0 once the product was formed; nothing else may change.
  const bool formed = t.alpha != 0 && n > 0 && k > 0 && m > 0;
  for (int64_t p = 0; p < cn; ++p) {
    if (seen[p]) continue;
    double want = t.beta == 0 ? 0.0 : t.beta * old[p];
    if (formed && (t.cc == 2 || t.cc == -2)) want = 0.0;
    if (bits(c.p[p]) != bits(want))
      return ::testing::AssertionFailure() << "slot " << p << " = " << c.p[p] << ", expected " << want;
  }
  return ::testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------

// Every code triple at a size with two inner blocks (129 = 128 + 1), two row
// blocks (97 = 96 + 1) and widths that are not multiples of 3 or 4, and at
// the smallest sizes.
TEST(Mulmm, EveryCodeTripleMatchesPlainProduct) {
  struct Size {
    int n, k, m;
  };
  const Size full_sizes[] = {{97, 129, 61}, {1, 1, 1}, {2, 3, 2}, {3, 2, 1}, {1, 5, 3}};
  const Size packed_sizes[] = {{97, 129, 97}, {1, 1, 1}, {2, 3, 2}, {3, 2, 3}, {5, 1, 5}};
  for (int ca : kCodes)
    for (int cb : kCodes)
      for (int cc : kCodes)
        for (const Size& s : packed(cc) ? packed_sizes : full_sizes) {
          const Case t{s.n, s.k, s.m, 0.75, -0.5, ca, cb, cc};
          EXPECT_TRUE(check_product(t)) << describe(t);
        }
}

// Several blocks in every dimension, where a packed result stops at the
// diagonal block of each column block.
TEST(Mulmm, ManyBlocks) {
  const Case cases[] = {
      {200, 300, 250, 1.0, 0.0, 1, 1, 1}, {250, 257, 200, -1.0, 1.0, -1, -1, -1}, {290, 260, 290, 1.0, 0.0, 1, -1, 0},
      {290, 131, 290, 0.5, 2.0, 0, 0, 0}, {193, 140, 193, 1.0, 0.5, -1, 1, 2},    {193, 140, 193, 1.0, 0.5, 1, 2, -3},
  };
  for (const Case& t : cases) EXPECT_TRUE(check_product(t)) << describe(t);
}

// Table of alpha and beta; beta = 0 with a C full of NaN shows C is not read.
TEST(Mulmm, AlphaBetaCombinations) {
  struct AB {
    double alpha, beta;
    bool nan_c;
  };
  const AB table[] = {{1, 0, true}, {-2.5, 0, true}, {1, 1, false}, {0.5, -1.5, false}, {0, 2, false}, {0, 1, false}};
  for (const AB& ab : table)
    for (int cc : {1, -1, 0, 2, -3}) {
      const int m = packed(cc) ? 37 : 41;
      const Case t{37, 50, m, ab.alpha, ab.beta, 1, -1, cc};
      EXPECT_TRUE(check_product(t, ab.nan_c)) << describe(t) << (ab.nan_c ? " NaN C" : "");
    }
}

// alpha = beta = 0 clears C exactly, NaNs included, for any n, k and m.
TEST(Mulmm, ZeroAlphaAndBetaClearNaNs) {
  struct Dims {
    int n, k, m;
  };
  for (const Dims d : {Dims{7, 5, 4}, Dims{7, 0, 4}, Dims{4, 3, 4}})
    for (int cc : kCodes) {
      const int64_t cn = packed(cc) ? stored(cc, d.m, d.m) : stored(cc, d.n, d.m);
      GuardedOperand a(stored(1, d.n, d.k), 1), b(stored(1, d.k, d.m), 2), c(cn, 3);
      c.fill(kNaN);
      qv::mulmm(a.p, b.p, c.p, d.n, d.k, d.m, 0.0, 0.0, 1, 1, cc);
      for (int64_t p = 0; p < cn; ++p) EXPECT_EQ(bits(c.p[p]), bits(0.0)) << "code " << cc << " slot " << p;
      EXPECT_TRUE(c.guards_intact()) << "code " << cc;
    }
}

// k = 0 only scales C (beta = 0: zeros of the size the code gives); n = 0 or
// m = 0 leaves a full C of no elements; negative dimensions touch nothing.
TEST(Mulmm, EmptyAndNegativeDimensions) {
  for (int cc : kCodes) {
    const Case t{6, 0, 6, 1.0, 0.0, 1, 1, cc};
    EXPECT_TRUE(check_product(t, true)) << describe(t);
    const Case u{6, 0, 6, 1.0, -3.0, 1, 1, cc};
    EXPECT_TRUE(check_product(u)) << describe(u);
  }
  for (const Case& t : {Case{0, 4, 5, 1, 0, 1, 1, 1}, Case{5, 4, 0, 1, 0, 1, 1, 1}, Case{5, 4, 0, 1, 0, 1, 1, 0},
                        Case{0, 0, 0, 1, 0, 1, 1, -1}})
    EXPECT_TRUE(check_product(t, true)) << describe(t);
  // -2 x -3 must not be taken for six elements, nor m = -2 for one packed.
  GuardedOperand a(4, 1), b(4, 2), c(0, 3);
  for (int cc : kCodes) {
    qv::mulmm(a.p, b.p, c.p, -2, 2, -3, 1.0, 0.0, 1, 1, cc);
    qv::mulmm(a.p, b.p, c.p, 2, 2, -2, 1.0, 0.0, 1, 1, cc);
    EXPECT_TRUE(c.guards_intact()) << "code " << cc;
  }
}

// Codes outside -3..3: C is scaled as a full n x m array and nothing added;
// for A or B nothing is added either.
TEST(Mulmm, UnknownCodesAddNothing) {
  const int n = 5, k = 4, m = 3;
  struct Codes {
    int ca, cb, cc;
  };
  for (const Codes cs : {Codes{1, 1, 7}, Codes{4, 1, 1}, Codes{1, -4, 1}}) {
    GuardedOperand a(stored(1, 9, 9), 1), b(stored(1, 9, 9), 2), c(n * m, 3);
    const std::vector<double> old(c.p, c.p + n * m);
    qv::mulmm(a.p, b.p, c.p, n, k, m, 1.0, 0.5, cs.ca, cs.cb, cs.cc);
    for (int p = 0; p < n * m; ++p) EXPECT_EQ(c.p[p], 0.5 * old[p]) << "slot " << p;
    EXPECT_TRUE(c.guards_intact());
  }
}

// A A^T from one array read with codes 1 and -1, into a packed C: exactly
// n (n + 1) / 2 elements written, each the dot product of two rows of A.
TEST(Mulmm, SameArrayPackedGram) {
  const int n = 100, k = 131;
  GuardedOperand a(int64_t{n} * k, 5), c(int64_t{n} * (n + 1) / 2, 6);
  c.fill(kNaN);
  qv::mulmm(a.p, a.p, c.p, n, k, n, 1.0, 0.0, 1, -1, 0);
  EXPECT_TRUE(c.guards_intact());
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      long double s = 0, mag = 0;
      for (int l = 0; l < k; ++l) {
        s += static_cast<long double>(a.p[i + n * l]) * a.p[j + n * l];
        mag += std::abs(a.p[i + n * l] * a.p[j + n * l]);
      }
      EXPECT_NEAR(c.p[j * (j + 1) / 2 + i], static_cast<double>(s), 1e-15 * k * static_cast<double>(mag))
          << i << ", " << j;
    }
}

// An operand given as code 1 or as its stored transpose with code -1 fills
// the same panels, so the products agree bit for bit; so do the two forms of
// a full result.
TEST(Mulmm, TransposedLayoutGivesSameBits) {
  const int n = 101, k = 133, m = 98;
  GuardedOperand a(int64_t{n} * k, 1), b(int64_t{k} * m, 2);
  std::vector<double> at(a.count), bt(b.count);
  for (int i = 0; i < n; ++i)
    for (int l = 0; l < k; ++l) at[l + int64_t{k} * i] = a.p[i + int64_t{n} * l];
  for (int l = 0; l < k; ++l)
    for (int j = 0; j < m; ++j) bt[j + int64_t{m} * l] = b.p[l + int64_t{k} * j];
  std::vector<double> c1(int64_t{n} * m, 0.25), c2 = c1, c3(c1.size(), 0.25);
  qv::mulmm(a.p, b.p, c1.data(), n, k, m, 1.5, 2.0, 1, 1, 1);
  qv::mulmm(at.data(), bt.data(), c2.data(), n, k, m, 1.5, 2.0, -1, -1, 1);
  qv::mulmm(a.p, bt.data(), c3.data(), n, k, m, 1.5, 2.0, 1, -1, -1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      ASSERT_EQ(bits(c1[i + int64_t{n} * j]), bits(c2[i + int64_t{n} * j])) << i << ", " << j;
      ASSERT_EQ(bits(c1[i + int64_t{n} * j]), bits(c3[j + int64_t{m} * i])) << i << ", " << j;
    }
}

// The result is defined by its order of operations: C = beta C, then per
// inner block of 128 (padded with zeros to a multiple of 4) four lanes of
// fused multiply-add chains over l = 4 s + lane, closed as (0 + 1) + (2 + 3),
// and C += alpha times that. An emulation with std::fma must give the same
// bits, whichever kernel the processor runs.
TEST(Mulmm, SummationOrderBitForBit) {
  const Case cases[] = {
      {97, 261, 61, 0.75, 0.5, 1, 1, 1}, {50, 130, 50, -1.25, 1.0, -1, 0, 0}, {40, 7, 40, 1.0, 0.0, 2, 1, -2}};
  for (const Case& t : cases) {
    GuardedOperand a(stored(t.ca, t.n, t.k), 3), b(stored(t.cb, t.k, t.m), 4);
    const int64_t cn = packed(t.cc) ? stored(t.cc, t.m, t.m) : stored(t.cc, t.n, t.m);
    GuardedOperand c(cn, 5);
    std::vector<double> want(c.p, c.p + cn);
    for (auto& x : want) x = t.beta == 0 ? 0.0 : x * t.beta;
    qv::mulmm(a.p, b.p, c.p, t.n, t.k, t.m, t.alpha, t.beta, t.ca, t.cb, t.cc);
    for (int k0 = 0; k0 < t.k; k0 += 128) {
      const int kb = std::min(128, t.k - k0), kb4 = (kb + 3) / 4 * 4;
      for (int i = 0; i < t.n; ++i)
        for (int j = 0; j < t.m; ++j) {
          double sign;
          const int64_t pos = c_position(t.cc, t.n, t.m, i, j, &sign);
          if (pos < 0) continue;
          double lane[4] = {0, 0, 0, 0};
          for (int l = 0; l < kb4; ++l) {
            const double x = l < kb ? element(a.p, t.ca, t.n, t.k, i, k0 + l) : 0.0;
            const double y = l < kb ? element(b.p, t.cb, t.k, t.m, k0 + l, j) : 0.0;
            lane[l % 4] = std::fma(x, y, lane[l % 4]);
          }
          want[pos] += sign * t.alpha * ((lane[0] + lane[1]) + (lane[2] + lane[3]));
        }
    }
    if (t.cc == 2 || t.cc == -2)
      for (int j = 0; j < t.m; ++j) want[int64_t{j} * (j + 1) / 2 + j] = 0.0;
    for (int64_t p = 0; p < cn; ++p) ASSERT_EQ(bits(c.p[p]), bits(want[p])) << describe(t) << " slot " << p;
  }
}

// ---------------------------------------------------------------------------
// The stages.

// Panel layout: element (l, c) at (c/3) 3 kb4 + (l/4) 12 + (c%3) 4 + l%4,
// zeros in padding rows and columns; an unknown code only clears padding.
TEST(Mulmm, PanelLayoutAndPadding) {
  const int K = 9, N = 8, k0 = 2, c0 = 1, kb = 6, cb = 5, kb4 = 8, cb3 = 6;
  std::vector<double> x(K * N);
  for (int c = 0; c < N; ++c)
    for (int l = 0; l < K; ++l) x[c * K + l] = 100 * l + c + 1;  // X(l, c), code 1
  for (int code : {1, 99}) {
    std::vector<double> panel(cb3 * kb4, kNaN);
    qv::mmmov_43(x.data(), panel.data(), K, N, code, k0, c0, kb, cb, kb4);
    for (int c = 0; c < cb3; ++c)
      for (int l = 0; l < kb4; ++l) {
        const double v = panel[(c / 3) * 3 * kb4 + (l / 4) * 12 + (c % 3) * 4 + l % 4];
        if (l >= kb || c >= cb)
          EXPECT_EQ(bits(v), bits(0.0)) << code << ": " << l << ", " << c;
        else if (code == 1)
          EXPECT_EQ(v, 100 * (k0 + l) + c0 + c + 1) << l << ", " << c;
        else
          EXPECT_TRUE(std::isnan(v)) << l << ", " << c;
      }
  }
  // The same block from the stored transpose (code -1) and from a packed
  // symmetric array (code 0) of a symmetric X.
  std::vector<double> xt(K * N), sym(K * (K + 1) / 2), s(K * K);
  for (int c = 0; c < N; ++c)
    for (int l = 0; l < K; ++l) xt[l * N + c] = x[c * K + l];
  for (int j = 0; j < K; ++j)
    for (int i = 0; i <= j; ++i) sym[j * (j + 1) / 2 + i] = s[i + K * j] = s[j + K * i] = i * 10 + j;
  std::vector<double> p1(cb3 * kb4), p2(cb3 * kb4), p3(cb3 * kb4), p4(cb3 * kb4);
  qv::mmmov_43(x.data(), p1.data(), K, N, 1, k0, c0, kb, cb, kb4);
  qv::mmmov_43(xt.data(), p2.data(), K, N, -1, k0, c0, kb, cb, kb4);
  qv::mmmov_43(s.data(), p3.data(), K, K, 1, k0, c0, kb, cb, kb4);
  qv::mmmov_43(sym.data(), p4.data(), K, K, 0, k0, c0, kb, cb, kb4);
  EXPECT_EQ(p1, p2);
  EXPECT_EQ(p3, p4);
}

// Kernels on strips of 4 x 3: out[i + 3 j] = strip i . strip j; the
// diagonal kernel keeps the six i <= j at j (j + 1) / 2 + i; no steps, zeros.
TEST(Mulmm, TileKernels) {
  const int steps = 2;
  std::vector<double> a(12 * steps), b(12 * steps);
  for (int q = 0; q < 12 * steps; ++q) {
    a[q] = q + 1;
    b[q] = (q % 5) - 2;
  }
  auto strip_dot = [&](int i, int j) {
    double s = 0;
    for (int t = 0; t < steps; ++t)
      for (int q = 0; q < 4; ++q) s += a[12 * t + 4 * i + q] * b[12 * t + 4 * j + q];
    return s;
  };
  double out[9], six[6];
  qv::mul_343(out, a.data(), b.data(), steps);
  qv::mul_343s(six, a.data(), b.data(), steps);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i + 3 * j], strip_dot(i, j)) << i << ", " << j;
      if (i <= j) {
        EXPECT_EQ(six[j * (j + 1) / 2 + i], strip_dot(i, j)) << i << ", " << j;
      }
    }
  std::fill(out, out + 9, kNaN);
  std::fill(six, six + 6, kNaN);
  qv::mul_343(out, a.data(), b.data(), 0);
  qv::mul_343s(six, a.data(), b.data(), 0);
  for (double v : out) EXPECT_EQ(bits(v), bits(0.0));
  for (double v : six) EXPECT_EQ(bits(v), bits(0.0));
}

// With diag the tile holds the products for row group <= column group;
// the groups below the diagonal hold only their mirrors.
TEST(Mulmm, DiagonalTileSkipsLowerGroups) {
  const int nb3 = 6, cb3 = 6, kb4 = 4;
  std::vector<double> pa(cb3 * kb4), pb(cb3 * kb4);
  for (int q = 0; q < cb3 * kb4; ++q) {
    pa[q] = 0.5 * q - 3;
    pb[q] = 7 - q % 9;
  }
  std::vector<double> full(nb3 * cb3), diag(nb3 * cb3, kNaN);
  qv::mmmul_343(pa.data(), pb.data(), full.data(), nb3, kb4, cb3, 0);
  qv::mmmul_343(pa.data(), pb.data(), diag.data(), nb3, kb4, cb3, 1);
  for (int c = 0; c < cb3; ++c)
    for (int r = 0; r < nb3; ++r) {
      double s = 0;
      for (int l = 0; l < kb4; ++l)
        s += pa[(r / 3) * 3 * kb4 + (r % 3) * 4 + l] * pb[(c / 3) * 3 * kb4 + (c % 3) * 4 + l];
      EXPECT_EQ(full[r + nb3 * c], s) << r << ", " << c;
      if (r <= c) {
        EXPECT_EQ(diag[r + nb3 * c], s) << r << ", " << c;
      }
      if (r / 3 == c / 3) {
        EXPECT_EQ(diag[r + nb3 * c], diag[c + nb3 * r]) << r << ", " << c;
      }
    }
  EXPECT_EQ(diag[1 + nb3 * 4], diag[4 + nb3 * 1]);  // mirror of group (0, 1)
}

// Element positions past 2^31: a column index whose packed start j (j+1)/2,
// or a row start l N, exceeds the 32-bit range. The arrays are placed so
// that only the addressed elements exist.
TEST(Mulmm, OffsetsBeyond32Bits) {
  const int j0 = 70000;  // j0 (j0 + 1) / 2 = 2450035000 > 2^31
  const int64_t start = int64_t{j0} * (j0 + 1) / 2;
  std::vector<double> col(j0 + 1, 0.0), tile(3, 2.0);
  // C points so that C + start is col: one column of a packed result.
  double* C = col.data() - start;
  qv::mmadd(C, tile.data(), j0 + 1, j0 + 1, 0, j0 - 2, 1.0, j0, 3, 1, 3);
  EXPECT_EQ(col[j0 - 2], 2.0);
  EXPECT_EQ(col[j0 - 1], 2.0);
  EXPECT_EQ(col[j0], 2.0);
  EXPECT_EQ(col[j0 - 3], 0.0);
  // Row l = 40000 of a stored transpose with N = 70000 starts at 2.8e9.
  const int N = 70000, k0 = 40000;
  std::vector<double> row(3);
  for (int c = 0; c < 3; ++c) row[c] = c + 1.5;
  const double* src = row.data() - int64_t{k0} * N;
  std::vector<double> panel(12, kNaN);
  qv::mmmov_43(src, panel.data(), k0 + 1, N, -1, k0, 0, 1, 3, 4);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(panel[c * 4], c + 1.5);
}

// crdot: nothing for n = 0; n = 5 sums one single term and one group of four.
TEST(Mulmm, Crdot) {
  EXPECT_EQ(qv::crdot(nullptr, nullptr, 0), std::complex<double>(0, 0));
  const double x[5] = {1, 2, 3, 4, 5};
  const double z[10] = {1, -1, 0.5, 2, -1, 0, 2, 1, 0.25, -2};
  // Re: 1 + 1 - 3 + 8 + 1.25 = 8.25; Im: -1 + 4 + 0 + 4 - 10 = -3.
  EXPECT_EQ(qv::crdot(x, z, 5), std::complex<double>(8.25, -3.0));
  EXPECT_EQ(qv::crdot(x, z, 1), std::complex<double>(1.0, -1.0));
}

}  // namespace
