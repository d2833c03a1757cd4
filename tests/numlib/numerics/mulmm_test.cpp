// Serial matrix product: every triple of storage codes against a slow
// product written here from an element accessor of each code (long double
// sums), at sizes that are not multiples of the blocking; the alpha/beta
// cases, NaN clearing, empty and negative dimensions; guard elements around
// every result; the summation order bit for bit against an emulation of the
// documented order on every kernel path; the bits of an element against its
// place in C, pieces of the product and the storage codes of the operands;
// the panel layout, the tile kernel and crdot by hand.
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

// The kernel paths this processor can run (0 portable, 1 AVX2, 2 AVX-512).
std::vector<int> kernel_paths() {
  std::vector<int> p;
  for (int want = 0; want <= 2; ++want)
    if (qv::mulmm_path(want) == want) p.push_back(want);
  qv::mulmm_path(-1);
  return p;
}

// Runs the rest of a scope on one kernel path, back to the widest after.
struct OnPath {
  explicit OnPath(int path) { qv::mulmm_path(path); }
  ~OnPath() { qv::mulmm_path(-1); }
};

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
      if (bits(v[v.size() - 1 - k]) != bits(kOperandGuard))
        return ::testing::AssertionFailure() << "guard after, " << k;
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
      // Row and column by pointer and the magnitude by its sign: the same
      // sums, without a call per term in the unoptimised checked build.
      const long double* ai = ad.data() + int64_t{k} * i;
      const long double* bj = bd.data() + int64_t{k} * j;
      long double sum = 0, mag = 0;
      for (int l = 0; l < k; ++l) {
        const long double xy = ai[l] * bj[l];
        sum += xy;
        mag += xy < 0 ? -xy : xy;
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

// beta C + alpha A B by the documented order of operations, written from
// its definition with std::fma: C = beta C (beta = 0 clears), then per inner
// block of 256 indices t = +0, t = fma(A(i, l), B(l, j), t) for l ascending
// through the block, and C(i, j) += alpha t; the diagonal of codes +-2 is 0.
std::vector<double> chain_product(const Case& t, const double* a, const double* b, const double* c) {
  const int64_t cn = packed(t.cc) ? stored(t.cc, t.m, t.m) : stored(t.cc, t.n, t.m);
  std::vector<double> want(c, c + cn);
  for (auto& x : want) x = t.beta == 0 ? 0.0 : x * t.beta;
  std::vector<double> ad(int64_t{t.n} * t.k), bd(int64_t{t.k} * t.m);  // A by rows, B by columns
  for (int i = 0; i < t.n; ++i)
    for (int l = 0; l < t.k; ++l) ad[l + int64_t{t.k} * i] = element(a, t.ca, t.n, t.k, i, l);
  for (int j = 0; j < t.m; ++j)
    for (int l = 0; l < t.k; ++l) bd[l + int64_t{t.k} * j] = element(b, t.cb, t.k, t.m, l, j);
  for (int l0 = 0; l0 < t.k; l0 += 256)
    for (int i = 0; i < t.n; ++i)
      for (int j = 0; j < t.m; ++j) {
        double sign;
        const int64_t pos = c_position(t.cc, t.n, t.m, i, j, &sign);
        if (pos < 0) continue;
        const double* ai = ad.data() + int64_t{t.k} * i;
        const double* bj = bd.data() + int64_t{t.k} * j;
        const int l1 = std::min(l0 + 256, t.k);
        double sum = 0.0;
        for (int l = l0; l < l1; ++l) sum = std::fma(ai[l], bj[l], sum);
        want[pos] += sign * t.alpha * sum;
      }
  if (t.cc == 2 || t.cc == -2)
    for (int j = 0; j < t.m; ++j) want[int64_t{j} * (j + 1) / 2 + j] = 0.0;
  return want;
}

// ---------------------------------------------------------------------------

// Every code triple, on every kernel path, at a size with two row blocks
// (97 = 96 + 1) and widths that are not multiples of the strips (24 rows,
// 8 columns), and at the smallest sizes. An inner size of 13 takes the
// four-wide packing steps and their remainder; several inner blocks are
// ManyBlocks' part.
TEST(Mulmm, EveryCodeTripleMatchesPlainProduct) {
  struct Size {
    int n, k, m;
  };
  const Size full_sizes[] = {{97, 13, 61}, {1, 1, 1}, {2, 3, 2}, {3, 2, 1}, {1, 5, 3}};
  const Size packed_sizes[] = {{97, 13, 97}, {1, 1, 1}, {2, 3, 2}, {3, 2, 3}, {5, 1, 5}};
  for (int path : kernel_paths()) {
    const OnPath on(path);
    for (int ca : kCodes)
      for (int cb : kCodes)
        for (int cc : kCodes)
          for (const Size& s : packed(cc) ? packed_sizes : full_sizes) {
            const Case t{s.n, s.k, s.m, 0.75, -0.5, ca, cb, cc};
            EXPECT_TRUE(check_product(t)) << describe(t) << " path " << path;
          }
  }
}

// Several blocks in every dimension (inner 256, rows 96, columns 256), where
// a packed result stops at the diagonal of each column block.
TEST(Mulmm, ManyBlocks) {
  const Case cases[] = {
      {200, 300, 250, 1.0, 0.0, 1, 1, 1},   {250, 257, 200, -1.0, 1.0, -1, -1, -1}, {290, 260, 290, 1.0, 0.0, 1, -1, 0},
      {290, 131, 290, 0.5, 2.0, 0, 0, 0},   {193, 140, 193, 1.0, 0.5, -1, 1, 2},    {193, 140, 193, 1.0, 0.5, 1, 2, -3},
      {100, 530, 300, 1.0, 0.0, -1, 1, -1}, {270, 270, 270, 1.0, 0.0, 0, -3, 3},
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
// inner block of 256 indices, t = +0 and t = fma(A(i, l), B(l, j), t) for
// l ascending through the block, and C(i, j) += alpha t (product rounded,
// then sum). The emulation below, written from that definition with
// std::fma, must give the same bits on every kernel path.
TEST(Mulmm, SummationOrderBitForBit) {
  const Case cases[] = {{97, 261, 61, 0.75, 0.5, 1, 1, 1},
                        {50, 600, 50, -1.25, 1.0, -1, 0, 0},
                        {40, 7, 40, 1.0, 0.0, 2, 1, -2},
                        {30, 513, 27, 1.0, 0.0, 3, -1, -1}};
  for (int path : kernel_paths()) {
    const OnPath on(path);
    for (const Case& t : cases) {
      GuardedOperand a(stored(t.ca, t.n, t.k), 3), b(stored(t.cb, t.k, t.m), 4);
      const int64_t cn = packed(t.cc) ? stored(t.cc, t.m, t.m) : stored(t.cc, t.n, t.m);
      GuardedOperand c(cn, 5);
      const std::vector<double> want = chain_product(t, a.p, b.p, c.p);
      qv::mulmm(a.p, b.p, c.p, t.n, t.k, t.m, t.alpha, t.beta, t.ca, t.cb, t.cc);
      for (int64_t p = 0; p < cn; ++p)
        ASSERT_EQ(bits(c.p[p]), bits(want[p])) << describe(t) << " path " << path << " slot " << p;
    }
  }
}

// Sizes at the edges of the strips (24 rows, 8 columns), the row block (96)
// and the inner block (256), each dimension in turn, on every kernel path
// and every code of A and B, through mulmm, mulmm_ld (blocks of larger
// arrays) and a left operand packed once; and every code of C on square
// results. Each against the chain emulation bit for bit.
TEST(Mulmm, EdgeSizesBitForBit) {
  const int edges[] = {1, 23, 24, 25, 255, 256, 257};
  std::vector<Case> full, square;
  for (int e : edges) {
    full.push_back({e, 20, 9, 0.75, 0.5, 1, 1, 1});
    full.push_back({9, e, 20, -1.25, 1.0, 1, 1, 1});
    full.push_back({20, 9, e, 1.0, 0.0, 1, 1, 1});
    square.push_back({e, 9, e, 0.5, 2.0, 1, -1, 1});
  }
  for (int path : kernel_paths()) {
    const OnPath on(path);
    for (Case t : full)
      for (int ca : kCodes)
        for (int cb : kCodes) {
          t.ca = ca, t.cb = cb;
          GuardedOperand a(stored(ca, t.n, t.k), 41), b(stored(cb, t.k, t.m), 42), c(int64_t{t.n} * t.m, 43);
          const std::vector<double> want = chain_product(t, a.p, b.p, c.p);
          qv::mulmm(a.p, b.p, c.p, t.n, t.k, t.m, t.alpha, t.beta, ca, cb, 1);
          for (int64_t p = 0; p < c.count; ++p)
            ASSERT_EQ(bits(c.p[p]), bits(want[p])) << describe(t) << " path " << path << " slot " << p;
          ASSERT_TRUE(c.guards_intact()) << describe(t);
        }
    for (Case t : square)
      for (int cc : kCodes) {
        t.cc = cc;
        const int64_t cn = packed(cc) ? stored(cc, t.m, t.m) : stored(cc, t.n, t.m);
        GuardedOperand a(stored(t.ca, t.n, t.k), 44), b(stored(t.cb, t.k, t.m), 45), c(cn, 46);
        const std::vector<double> want = chain_product(t, a.p, b.p, c.p);
        qv::mulmm(a.p, b.p, c.p, t.n, t.k, t.m, t.alpha, t.beta, t.ca, t.cb, cc);
        for (int64_t p = 0; p < cn; ++p)
          ASSERT_EQ(bits(c.p[p]), bits(want[p])) << describe(t) << " path " << path << " slot " << p;
        ASSERT_TRUE(c.guards_intact()) << describe(t);
      }
    // mulmm_ld on blocks at an offset inside arrays with longer columns,
    // both transpositions of each operand, and the packed left operand.
    for (const Case& t : full)
      for (int ca : {1, -1})
        for (int cb : {1, -1}) {
          const int ra = ca == 1 ? t.n : t.k, ca_cols = ca == 1 ? t.k : t.n;
          const int rb = cb == 1 ? t.k : t.m, cb_cols = cb == 1 ? t.m : t.k;
          const int lda = ra + 3, ldb = rb + 2, ldc = t.n + 5;
          GuardedOperand a(int64_t{lda} * ca_cols, 47), b(int64_t{ldb} * cb_cols, 48), c(int64_t{ldc} * t.m, 49);
          // The dense blocks the emulation reads, by code 1 or -1.
          std::vector<double> ab(int64_t{ra} * ca_cols), bb(int64_t{rb} * cb_cols), cblock(int64_t{t.n} * t.m);
          for (int64_t j = 0; j < ca_cols; ++j)
            for (int64_t i = 0; i < ra; ++i) ab[i + ra * j] = a.p[1 + i + lda * j];
          for (int64_t j = 0; j < cb_cols; ++j)
            for (int64_t i = 0; i < rb; ++i) bb[i + rb * j] = b.p[1 + i + ldb * j];
          for (int64_t j = 0; j < t.m; ++j)
            for (int64_t i = 0; i < t.n; ++i) cblock[i + t.n * j] = c.p[2 + i + ldc * j];
          const Case u{t.n, t.k, t.m, t.alpha, t.beta, ca, cb, 1};
          const std::vector<double> want = chain_product(u, ab.data(), bb.data(), cblock.data());
          std::vector<double> around(c.p, c.p + c.count);
          qv::mulmm_ld(a.p + 1, lda, ca, b.p + 1, ldb, cb, c.p + 2, ldc, t.n, t.k, t.m, t.alpha, t.beta);
          for (int64_t j = 0; j < t.m; ++j)
            for (int64_t i = 0; i < ldc; ++i) {
              const int64_t p = i + ldc * j;
              if (i >= 2 && i < 2 + t.n) around[p] = want[i - 2 + t.n * j];
              ASSERT_EQ(bits(c.p[p]), bits(around[p])) << describe(u) << " ld path " << path << " slot " << p;
            }
          ASSERT_TRUE(c.guards_intact()) << describe(u);

          std::vector<double> panels(qv::mulmm_left_doubles(t.n, t.k), kNaN), cp(cblock);
          qv::mulmm_pack_left(ab.data(), t.n, t.k, ca, panels.data());
          qv::mulmm_packed_left(panels.data(), bb.data(), cp.data(), t.n, t.k, t.m, t.alpha, t.beta, cb, 1);
          for (size_t p = 0; p < cp.size(); ++p)
            ASSERT_EQ(bits(cp[p]), bits(want[p])) << describe(u) << " packed left path " << path << " slot " << p;
        }
  }
}

// Callers form a product in pieces and rely on the bits of the whole: an
// element must not depend on the rows and columns around it. The whole
// n x m product against its columns one at a time, panels of 37 columns,
// row panels through mulmm_ld, and the packed triangle of a square product;
// every kernel path against the widest.
TEST(Mulmm, PiecesGiveTheBitsOfTheWhole) {
  const int n = 131, k = 300, m = 267;
  GuardedOperand a(int64_t{n} * k, 7), b(int64_t{k} * m, 8);
  std::vector<double> whole(int64_t{n} * m, kNaN);
  qv::mulmm(a.p, b.p, whole.data(), n, k, m, 1.0, 0.0, 1, 1, 1);
  for (int path : kernel_paths()) {
    const OnPath on(path);
    std::vector<double> cols(whole.size(), kNaN), panels(whole.size(), kNaN), rows(whole.size(), kNaN);
    for (int j = 0; j < m; ++j)
      qv::mulmm(a.p, b.p + int64_t{k} * j, cols.data() + int64_t{n} * j, n, k, 1, 1.0, 0.0, 1, 1, 1);
    for (int j0 = 0; j0 < m; j0 += 37) {
      const int w = std::min(37, m - j0);
      qv::mulmm(a.p, b.p + int64_t{k} * j0, panels.data() + int64_t{n} * j0, n, k, w, 1.0, 0.0, 1, 1, 1);
    }
    for (int i0 = 0; i0 < n; i0 += 25) {
      const int h = std::min(25, n - i0);
      qv::mulmm_ld(a.p + i0, n, 1, b.p, k, 1, rows.data() + i0, n, h, k, m, 1.0, 0.0);
    }
    for (int64_t p = 0; p < int64_t{n} * m; ++p) {
      ASSERT_EQ(bits(cols[p]), bits(whole[p])) << "column " << p / n << " row " << p % n << " path " << path;
      ASSERT_EQ(bits(panels[p]), bits(whole[p])) << "column " << p / n << " row " << p % n << " path " << path;
      ASSERT_EQ(bits(rows[p]), bits(whole[p])) << "column " << p / n << " row " << p % n << " path " << path;
    }
    // The triangle of the square product A(:, 0..n) times B(:, 0..n) read
    // as the first n columns of the whole.
    std::vector<double> tri(int64_t{n} * (n + 1) / 2, kNaN);
    qv::mulmm(a.p, b.p, tri.data(), n, k, n, 1.0, 0.0, 1, 1, 0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i)
        ASSERT_EQ(bits(tri[int64_t{j} * (j + 1) / 2 + i]), bits(whole[i + int64_t{n} * j]))
            << i << ", " << j << " path " << path;
  }
}

// The same logical matrix read through different storage codes gives the
// same bits: a symmetric S held full (1), as its transpose (-1) and packed
// (0), on either side; an antisymmetric T held full, as +-2 (with and
// without the negation) and +-3.
TEST(Mulmm, StorageCodesOfAnOperandGiveSameBits) {
  const int q = 101, k2 = 57;
  GuardedOperand x(int64_t{q} * k2, 9), y(int64_t{k2} * q, 10), r(int64_t{q} * (q + 1) / 2, 11);
  std::vector<double> s(int64_t{q} * q), t(int64_t{q} * q), up(int64_t{q} * (q - 1) / 2), neg(r.count);
  auto tri = [](int64_t j) { return j * (j + 1) / 2; };
  for (int j = 0; j < q; ++j)
    for (int i = 0; i <= j; ++i) {
      const double v = r.p[tri(j) + i];
      s[i + int64_t{q} * j] = s[j + int64_t{q} * i] = v;
      t[i + int64_t{q} * j] = i == j ? 0.0 : v;
      t[j + int64_t{q} * i] = i == j ? 0.0 : -v;
      neg[tri(j) + i] = -v;
      if (i < j) up[int64_t{j} * (j - 1) / 2 + i] = v;
    }
  struct Form {
    const double* p;
    int code;
  };
  const Form sym[] = {{s.data(), 1}, {s.data(), -1}, {r.p, 0}};
  const Form anti[] = {{t.data(), 1}, {r.p, 2}, {neg.data(), -2}, {up.data(), 3}};
  for (const auto& forms :
       {std::vector<Form>(std::begin(sym), std::end(sym)), std::vector<Form>(std::begin(anti), std::end(anti))}) {
    std::vector<double> left0(int64_t{q} * k2), right0(int64_t{k2} * q);
    // M on the left of y (k2 columns) and on the right of x (k2 rows).
    qv::mulmm(forms[0].p, y.p, left0.data(), q, q, k2, 1.0, 0.0, forms[0].code, -1, 1);
    qv::mulmm(x.p, forms[0].p, right0.data(), k2, q, q, 1.0, 0.0, -1, forms[0].code, 1);
    for (const Form& f : forms) {
      std::vector<double> left(left0.size()), right(right0.size());
      qv::mulmm(f.p, y.p, left.data(), q, q, k2, 1.0, 0.0, f.code, -1, 1);
      qv::mulmm(x.p, f.p, right.data(), k2, q, q, 1.0, 0.0, -1, f.code, 1);
      for (size_t p = 0; p < left.size(); ++p) ASSERT_EQ(bits(left[p]), bits(left0[p])) << "code " << f.code;
      for (size_t p = 0; p < right.size(); ++p) ASSERT_EQ(bits(right[p]), bits(right0[p])) << "code " << f.code;
    }
  }
}

// A left operand cut once into panels gives the bits of mulmm with it, for
// any code of A, B and C.
TEST(Mulmm, PackedLeftGivesTheBitsOfMulmm) {
  struct Row {
    int n, k, m, ca, cb, cc;
  };
  const Row rows[] = {{290, 290, 61, 0, 1, 1},
                      {131, 300, 270, 1, -1, 1},
                      {97, 530, 97, -1, 1, 0},
                      {50, 50, 50, 2, 1, -1},
                      {1, 1, 1, 1, 1, 1}};
  for (const Row& r : rows) {
    GuardedOperand a(stored(r.ca, r.n, r.k), 12), b(stored(r.cb, r.k, r.m), 13);
    const int64_t cn = packed(r.cc) ? stored(r.cc, r.m, r.m) : stored(r.cc, r.n, r.m);
    GuardedOperand c1(cn, 14), c2(cn, 14);
    std::vector<double> panels(qv::mulmm_left_doubles(r.n, r.k), kNaN);
    qv::mulmm_pack_left(a.p, r.n, r.k, r.ca, panels.data());
    qv::mulmm(a.p, b.p, c1.p, r.n, r.k, r.m, 0.5, 2.0, r.ca, r.cb, r.cc);
    qv::mulmm_packed_left(panels.data(), b.p, c2.p, r.n, r.k, r.m, 0.5, 2.0, r.cb, r.cc);
    for (int64_t p = 0; p < cn; ++p) ASSERT_EQ(bits(c1.p[p]), bits(c2.p[p])) << r.n << " " << r.ca << " slot " << p;
    EXPECT_TRUE(c2.guards_intact());
  }
}

// ---------------------------------------------------------------------------
// The stages.

// Panel layout: element (l, c) at (c / w) w kb + l w + c % w, zeros in the
// padding columns; an unknown code only clears padding.
TEST(Mulmm, PanelLayoutAndPadding) {
  const int K = 9, N = 13, k0 = 2, c0 = 1, kb = 6, cb = 11;
  std::vector<double> x(K * N);
  for (int c = 0; c < N; ++c)
    for (int l = 0; l < K; ++l) x[c * K + l] = 100 * l + c + 1;  // X(l, c), code 1
  for (int w : {8, 24})
    for (int code : {1, 99}) {
      const int cbw = (cb + w - 1) / w * w;
      std::vector<double> panel(cbw * kb, kNaN);
      qv::mulmm_pack(x.data(), panel.data(), K, N, code, k0, c0, kb, cb, w);
      for (int c = 0; c < cbw; ++c)
        for (int l = 0; l < kb; ++l) {
          const double v = panel[(c / w) * w * kb + l * w + c % w];
          if (c >= cb)
            EXPECT_EQ(bits(v), bits(0.0)) << code << ": " << l << ", " << c;
          else if (code == 1)
            EXPECT_EQ(v, 100 * (k0 + l) + c0 + c + 1) << l << ", " << c;
          else
            EXPECT_TRUE(std::isnan(v)) << l << ", " << c;
        }
    }
  // The same block from the stored transpose (code -1) and from a packed
  // symmetric array (code 0) of a symmetric X, for both strip widths.
  std::vector<double> xt(K * N), sym(N * (N + 1) / 2), s(N * N);
  for (int c = 0; c < N; ++c)
    for (int l = 0; l < K; ++l) xt[l * N + c] = x[c * K + l];
  for (int j = 0; j < N; ++j)
    for (int i = 0; i <= j; ++i) sym[j * (j + 1) / 2 + i] = s[i + N * j] = s[j + N * i] = i * 10 + j;
  for (int w : {8, 24}) {
    const int cbw = (cb + w - 1) / w * w;
    std::vector<double> p1(cbw * kb), p2(cbw * kb), p3(cbw * kb), p4(cbw * kb);
    qv::mulmm_pack(x.data(), p1.data(), K, N, 1, k0, c0, kb, cb, w);
    qv::mulmm_pack(xt.data(), p2.data(), K, N, -1, k0, c0, kb, cb, w);
    qv::mulmm_pack(s.data(), p3.data(), N, N, 1, k0, c0, kb, cb, w);
    qv::mulmm_pack(sym.data(), p4.data(), N, N, 0, k0, c0, kb, cb, w);
    EXPECT_EQ(p1, p2) << w;
    EXPECT_EQ(p3, p4) << w;
  }
}

// The tile kernel on every path: t[i + 24 j] is one chain of fused
// multiply-adds over the strips from +0, written out here; every row and
// column count; no inner indices give zeros.
TEST(Mulmm, TileKernel) {
  const int kb = 37;
  std::vector<double> a(24 * kb), b(8 * kb);
  GuardedOperand ra(24 * kb, 15), rb(8 * kb, 16);
  std::copy(ra.p, ra.p + ra.count, a.begin());
  std::copy(rb.p, rb.p + rb.count, b.begin());
  for (int path : kernel_paths()) {
    const OnPath on(path);
    for (int rows = 1; rows <= 24; ++rows)
      for (int cols = 1; cols <= 8; ++cols) {
        std::vector<double> t(24 * 8, kNaN);
        qv::mulmm_tile(a.data(), b.data(), kb, rows, cols, t.data());
        for (int j = 0; j < 8; ++j)
          for (int i = 0; i < 24; ++i) {
            if (i >= rows || j >= cols) {
              ASSERT_TRUE(std::isnan(t[i + 24 * j])) << "outside " << i << ", " << j;
              continue;
            }
            double sum = 0.0;
            for (int l = 0; l < kb; ++l) sum = std::fma(a[24 * l + i], b[8 * l + j], sum);
            ASSERT_EQ(bits(t[i + 24 * j]), bits(sum)) << i << ", " << j << " path " << path;
          }
      }
    // Small integers: the sum by hand, 1 2 + 3 4 = 14 for row 0, column 0.
    std::vector<double> a2(24 * 2, 0.0), b2(8 * 2, 0.0), t2(24 * 8, kNaN);
    a2[0] = 1;
    a2[24] = 3;
    b2[0] = 2;
    b2[8] = 4;
    qv::mulmm_tile(a2.data(), b2.data(), 2, 1, 1, t2.data());
    EXPECT_EQ(t2[0], 14.0);
    qv::mulmm_tile(a2.data(), b2.data(), 0, 3, 2, t2.data());
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(t2[i + 24 * j]), bits(0.0));
  }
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
  std::vector<double> panel(8, kNaN);
  qv::mulmm_pack(src, panel.data(), k0 + 1, N, -1, k0, 0, 1, 3, 8);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(panel[c], c + 1.5);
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
