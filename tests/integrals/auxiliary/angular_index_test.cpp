// Angular conventions. References: the component lists of degrees 0-6 and
// the pattern orders of degrees 4 and 9 written out by hand; counting
// formulas; the harmonics of degrees 1-3 and three of degree 4 in closed
// form; orthonormality over the unit sphere through the monomial averages
// <x^a y^b z^c> = (a-1)!! (b-1)!! (c-1)!! / (a+b+c+1)!! (even exponents);
// the vanishing Laplacian; and D_l C_l^T = 1.
#include "integrals/auxiliary/angular_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using qv::cartlist;
using qv::cartoff;
using qv::cartpos;
using qv::ncart;
using qv::nharm;

// Turns a word such as "xxz" into its exponent triple {2, 0, 1}. The index ch - 'x' relies on x, y
// and z having consecutive character codes, so words may hold just these letters and '1', which is
// skipped and gives {0, 0, 0} for degree 0.
std::array<int, 3> exponents(const std::string& word) {
  std::array<int, 3> e{};
  for (char ch : word)
    if (ch != '1') ++e[ch - 'x'];
  return e;
}

TEST(AngularIndex, WrittenOutOrdersOfDegreesZeroToSix) {
  const std::vector<std::vector<std::string>> lists = {
      {"1"},
      {"x", "y", "z"},
      {"xx", "yy", "zz", "xy", "xz", "yz"},
      {"xxx", "yyy", "zzz", "xxy", "xxz", "xyy", "yyz", "xzz", "yzz", "xyz"},
      {"xxxx", "yyyy", "zzzz", "xxxy", "xxxz", "xyyy", "yyyz", "xzzz", "yzzz", "xxyy", "xxzz", "yyzz", "xxyz", "xyyz",
       "xyzz"},
      {"xxxxx", "yyyyy", "zzzzz", "xxxxy", "xxxxz", "xyyyy", "yyyyz", "xzzzz", "yzzzz", "xxxyy", "xxxzz",
       "xxyyy", "yyyzz", "xxzzz", "yyzzz", "xxxyz", "xyyyz", "xyzzz", "xxyyz", "xxyzz", "xyyzz"},
      {"xxxxxx", "yyyyyy", "zzzzzz", "xxxxxy", "xxxxxz", "xyyyyy", "yyyyyz", "xzzzzz", "yzzzzz", "xxxxyy",
       "xxxxzz", "xxyyyy", "yyyyzz", "xxzzzz", "yyzzzz", "xxxxyz", "xyyyyz", "xyzzzz", "xxxyyy", "xxxzzz",
       "yyyzzz", "xxxyyz", "xxxyzz", "xxyyyz", "xyyyzz", "xxyzzz", "xyyzzz", "xxyyzz"},
  };
  for (int l = 0; l <= 6; ++l) {
    // Must stop the test on failure, since the loop below indexes lists[l] up to ncart(l) - 1.
    ASSERT_EQ(static_cast<int>(lists[l].size()), ncart(l));
    // The list is flat, three exponents per monomial: for degree 2 the entry k = 4 is xz, held in
    // e[12] to e[14] as 1, 0, 1.
    const int8_t* e = cartlist(l);
    for (int k = 0; k < ncart(l); ++k) {
      const std::array<int, 3> ref = exponents(lists[l][k]);
      EXPECT_EQ(e[3 * k], ref[0]) << lists[l][k];
      EXPECT_EQ(e[3 * k + 1], ref[1]) << lists[l][k];
      EXPECT_EQ(e[3 * k + 2], ref[2]) << lists[l][k];
      // cartpos has to undo cartlist, leading from the exponents back to the same place k.
      EXPECT_EQ(cartpos(ref[0], ref[1], ref[2]), k) << lists[l][k];
    }
  }
}

TEST(AngularIndex, PatternsComeInDecreasingOrder) {
  struct Case {
    int l;
    std::vector<std::array<int, 3>> patterns;
  };
  const Case cases[] = {
      {4, {{4, 0, 0}, {3, 1, 0}, {2, 2, 0}, {2, 1, 1}}},
      {9,
       {{9, 0, 0},
        {8, 1, 0},
        {7, 2, 0},
        {7, 1, 1},
        {6, 3, 0},
        {6, 2, 1},
        {5, 4, 0},
        {5, 3, 1},
        {5, 2, 2},
        {4, 4, 1},
        {4, 3, 2},
        {3, 3, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<std::array<int, 3>> seen;
    const int8_t* e = cartlist(c.l);
    for (int k = 0; k < ncart(c.l); ++k) {
      std::array<int, 3> p = {e[3 * k], e[3 * k + 1], e[3 * k + 2]};
      // An ascending sort through reverse iterators leaves the triple in descending order, so xzzz
      // with exponents {1, 0, 3} becomes the pattern {3, 1, 0}.
      std::sort(p.rbegin(), p.rend());
      // Compares with the last pattern alone. A pattern that came back after a different one would
      // be appended a second time and break the comparison below, so the test covers contiguous
      // grouping as well as order.
      if (seen.empty() || seen.back() != p) seen.push_back(p);
    }
    EXPECT_EQ(seen, c.patterns) << "degree " << c.l;
  }
}

TEST(AngularIndex, EveryDegreeListsEachMonomialOnce) {
  // One table serves all degrees: a cube of side S indexed by the exponents, holding the position
  // counted from the start of degree 0, and negative values where no monomial is listed.
  const int32_t* stack = qv::cartpos_table();
  constexpr int S = qv::kCartSide;
  int filled = 0;
  for (int l = 0; l <= qv::kCartMaxDegree; ++l) {
    std::set<std::array<int, 3>> seen;
    const int8_t* e = cartlist(l);
    for (int k = 0; k < ncart(l); ++k) {
      const int a = e[3 * k], b = e[3 * k + 1], c = e[3 * k + 2];
      ASSERT_EQ(a + b + c, l);
      // The insertion reports false for a repeated triple. As ncart(l) is also the number of
      // nonnegative triples with sum l, having no repeats means that none is left out.
      ASSERT_TRUE(seen.insert({a, b, c}).second) << "degree " << l;
      ASSERT_EQ(cartpos(a, b, c), k);
      // For xz the index is 1 + S * S and the value is cartoff(2) + 4 = 8.
      ASSERT_EQ(stack[a + S * b + S * S * c], cartoff(l) + k);
    }
    filled += ncart(l);
  }
  int marked = 0;
  // The loop above has checked the cells of listed monomials; equal counts then show that the
  // remaining cells of the cube are all negative.
  for (int i = 0; i < S * S * S; ++i) marked += stack[i] >= 0;
  EXPECT_EQ(marked, filled);
  // The sum of ncart(l) for l = 0 to L is (L + 1)(L + 2)(L + 3) / 6, which is 23 * 24 * 25 / 6 =
  // 2300 for L = 22. Changing the largest degree changes this number.
  EXPECT_EQ(filled, 2300);
}

TEST(AngularIndex, CountsOffsetsAndPositions) {
  // Runs past degree 22, where the tables end: the counts and offsets are expected to hold there
  // too.
  for (int l = 0; l <= 30; ++l) {
    EXPECT_EQ(ncart(l), (l + 1) * (l + 2) / 2);
    EXPECT_EQ(nharm(l), 2 * l + 1);
    EXPECT_EQ(cartoff(l + 1) - cartoff(l), ncart(l));
    EXPECT_EQ(qv::harmoff(l + 1) - qv::harmoff(l), nharm(l));
    EXPECT_EQ(qv::harmpos(l), l == 0 ? 0 : 2 * l - 1);
    EXPECT_EQ(qv::harmpos(-l), 2 * l);
  }
  // The zeros here and the differences above fix the offsets as l(l + 1)(l + 2) / 6 and l * l,
  // hence 220 and 100 for l = 10.
  EXPECT_EQ(cartoff(0), 0);
  EXPECT_EQ(qv::harmoff(0), 0);
  EXPECT_EQ(cartoff(10), 220);
  EXPECT_EQ(qv::harmoff(10), 100);
  EXPECT_EQ(cartoff(7), 84);
  EXPECT_EQ(cartpos(0, 0, 0), 0);
  // The most evenly spread monomial closes its degree: xyz is the last of 10, xxyyzz the last of
  // 28.
  EXPECT_EQ(cartpos(1, 1, 1), 9);
  EXPECT_EQ(cartpos(2, 2, 2), 27);
  // The pure powers x^l, y^l, z^l lead each degree from 1 on, followed by x^(l-1) y at 3 and
  // x^(l-1) z at 4. The second loop starts at 2 because for l = 1 the last of these is z itself,
  // at 2.
  for (int l = 1; l <= qv::kCartMaxDegree; ++l) EXPECT_EQ(cartpos(0, 0, l), 2);
  for (int l = 2; l <= qv::kCartMaxDegree; ++l) EXPECT_EQ(cartpos(l - 1, 0, 1), 4);
  // Positions within a degree and the m they hold.
  const int order[] = {0, 1, -1, 2, -2, 3, -3};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(qv::harmm(j), order[j]);
    EXPECT_EQ(qv::harmpos(order[j]), j);
  }
}

// Coefficient of x^a y^b z^c in row m of C_l.
double coef(const std::vector<double>& C, int l, int m, const std::string& mono) {
  const std::array<int, 3> e = exponents(mono);
  // Rows are harmonics and columns monomials, stored column by column. For l = 2, m = -1 and "yz"
  // the index is 2 + 5 * 5 = 27. The matrices of solid_dl share this layout.
  return C[qv::harmpos(m) + nharm(l) * cartpos(e[0], e[1], e[2])];
}

TEST(AngularIndex, HarmonicsOfLowDegreeInClosedForm) {
  struct Term {
    int l, m;
    const char* mono;
    double c;
  };
  // The roots come from scaling each harmonic to mean square 1 over the unit sphere: the average
  // of z^2 is 1/3, so degree 1 carries sqrt(3).
  const double s3 = std::sqrt(3.0), s5 = std::sqrt(5.0), s15 = std::sqrt(15.0), s7 = std::sqrt(7.0),
               s42 = std::sqrt(42.0), s105 = std::sqrt(105.0), s70 = std::sqrt(70.0), s35 = std::sqrt(35.0);
  // Every nonzero coefficient of degrees 0-3, and the stated ones of degree 4.
  const Term terms[] = {
      {0, 0, "1", 1.0},
      {1, 0, "z", s3},
      {1, 1, "x", s3},
      {1, -1, "y", s3},
      {2, 0, "zz", s5},
      {2, 0, "xx", -s5 / 2},
      {2, 0, "yy", -s5 / 2},
      {2, 1, "xz", s15},
      {2, -1, "yz", s15},
      {2, 2, "xx", s15 / 2},
      {2, 2, "yy", -s15 / 2},
      {2, -2, "xy", s15},
      {3, 0, "zzz", s7},
      {3, 0, "xxz", -1.5 * s7},
      {3, 0, "yyz", -1.5 * s7},
      {3, 1, "xzz", s42},
      {3, 1, "xxx", -s42 / 4},
      {3, 1, "xyy", -s42 / 4},
      {3, -1, "yzz", s42},
      {3, -1, "xxy", -s42 / 4},
      {3, -1, "yyy", -s42 / 4},
      {3, 2, "xxz", s105 / 2},
      {3, 2, "yyz", -s105 / 2},
      {3, -2, "xyz", s105},
      {3, 3, "xxx", s70 / 4},
      {3, 3, "xyy", -3 * s70 / 4},
      {3, -3, "xxy", 3 * s70 / 4},
      {3, -3, "yyy", -s70 / 4},
      {4, 0, "xxxx", 9.0 / 8},
      {4, 0, "yyyy", 9.0 / 8},
      {4, 0, "zzzz", 3.0},
      {4, 0, "xxyy", 9.0 / 4},
      {4, 0, "xxzz", -9.0},
      {4, 0, "yyzz", -9.0},
      {4, 4, "xxxx", 3 * s35 / 8},
      {4, 4, "xxyy", -18 * s35 / 8},
      {4, 4, "yyyy", 3 * s35 / 8},
      {4, -4, "xxxy", 3 * s35 / 2},
      {4, -4, "xyyy", -3 * s35 / 2},
  };
  for (int l = 0; l <= 4; ++l) {
    // The fill with -1 exposes entries that solid_cl leaves unwritten: up to degree 3 they would
    // be counted as nonzero below.
    std::vector<double> C(nharm(l) * ncart(l), -1.0);
    qv::solid_cl(l, C.data());
    int listed = 0;
    for (const Term& t : terms) {
      if (t.l != l) continue;
      EXPECT_NEAR(coef(C, l, t.m, t.mono), t.c, 4e-15 * std::fabs(t.c)) << "l " << l << " m " << t.m << " " << t.mono;
      ++listed;
    }
    if (l <= 3) {  // nothing else is nonzero
      int nonzero = 0;
      // Compares exactly, so absent monomials must hold a true zero and not a rounding residue.
      for (double c : C) nonzero += c != 0.0;
      EXPECT_EQ(nonzero, listed) << "degree " << l;
    }
  }
}

// Double factorial n!!, with 1 for n <= 1. The average below needs (-1)!! = 1 for an exponent of
// 0.
double dfact(int n) {
  double f = 1.0;
  for (int k = n; k > 1; k -= 2) f *= k;
  return f;
}

// <x^a y^b z^c> over the unit sphere.
double sphere_average(int a, int b, int c) {
  // An odd power changes sign under reflection of its axis, so the average vanishes. For x^2 y^2
  // the next line gives 1 * 1 * 1 / 5!! = 1/15.
  if (a % 2 || b % 2 || c % 2) return 0.0;
  return dfact(a - 1) * dfact(b - 1) * dfact(c - 1) / dfact(a + b + c + 1);
}

TEST(AngularIndex, HarmonicsAreOrthonormalHarmonicAndSigned) {
  for (int l = 0; l <= qv::kHarmMaxDegree; ++l) {
    const int nh = nharm(l), nc = ncart(l);
    std::vector<double> C(nh * nc);
    qv::solid_cl(l, C.data());
    const int8_t* e = cartlist(l);
    // Sphere averages of products S_lm S_lm'.
    for (int i = 0; i < nh; ++i)
      for (int j = 0; j < nh; ++j) {
        // The product of two harmonics expands into monomial pairs whose exponents add, so s is
        // row i times the matrix of monomial averages times row j.
        double s = 0.0;
        for (int p = 0; p < nc; ++p)
          for (int q = 0; q < nc; ++q)
            s += C[i + nh * p] * C[j + nh * q] *
                 sphere_average(e[3 * p] + e[3 * q], e[3 * p + 1] + e[3 * q + 1], e[3 * p + 2] + e[3 * q + 2]);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13) << "l " << l << " rows " << i << " " << j;
      }
    // Laplacian: coefficient of each monomial of degree l - 2 vanishes.
    if (l >= 2)
      for (int i = 0; i < nh; ++i)
        for (int q = 0; q < ncart(l - 2); ++q) {
          // The Laplacian's coefficient at monomial f collects three terms, one from each monomial
          // with two more powers along one axis, weighted by g(g - 1). For l = 2, m = 0 they are 2
          // sqrt(5) - sqrt(5) - sqrt(5) = 0.
          const int8_t* f = cartlist(l - 2) + 3 * q;
          double lap = 0.0, size = 0.0;
          for (int d = 0; d < 3; ++d) {
            int g[3] = {f[0], f[1], f[2]};
            g[d] += 2;
            const double c = C[i + nh * cartpos(g[0], g[1], g[2])] * (g[d] * (g[d] - 1));
            lap += c;
            size += std::fabs(c);
          }
          // Large terms cancel here, so the bound grows with the sum of their magnitudes.
          EXPECT_LE(std::fabs(lap), 1e-14 * (1 + size)) << "l " << l << " row " << i;
        }
    // Signs: m > 0 positive at x^m z^(l-m), m < 0 positive at x^(|m|-1) y z^(l-|m|).
    for (int m = 1; m <= l; ++m) {
      // Orthonormality and the Laplacian do not notice a row multiplied by -1, so the sign
      // convention needs its own check.
      EXPECT_GT(C[qv::harmpos(m) + nh * cartpos(m, 0, l - m)], 0.0) << "l " << l << " m " << m;
      EXPECT_GT(C[qv::harmpos(-m) + nh * cartpos(m - 1, 1, l - m)], 0.0) << "l " << l << " m " << -m;
    }
  }
}

TEST(AngularIndex, PseudoInverse) {
  for (int l = 0; l <= qv::kHarmMaxDegree; ++l) {
    const int nh = nharm(l), nc = ncart(l);
    std::vector<double> C(nh * nc), D(nh * nc);
    qv::solid_cl(l, C.data());
    qv::solid_dl(l, D.data());
    // Records whether the rows of C_l are orthogonal as plain coefficient vectors, which differs
    // from orthogonality over the sphere.
    bool diagonal = true;
    for (int i = 0; i < nh; ++i)
      for (int j = 0; j < nh; ++j) {
        double dc = 0.0, cc = 0.0;
        for (int p = 0; p < nc; ++p) {
          dc += D[i + nh * p] * C[j + nh * p];
          cc += C[i + nh * p] * C[j + nh * p];
        }
        EXPECT_NEAR(dc, i == j ? 1.0 : 0.0, 1e-13) << "l " << l << " rows " << i << " " << j;
        if (i != j && std::fabs(cc) > 1e-12) diagonal = false;
      }
    // From degree 3 on rows overlap: m = 1 and m = 3 share xxx and xyy, with product sqrt(42)
    // sqrt(70) / 8. D_l is then more than C_l with rescaled rows, which is why (3, 3) has an xzz
    // entry below although C_3 has none.
    EXPECT_EQ(diagonal, l <= 2) << "degree " << l;
  }
  // Returns a single coefficient of D_l, not a whole row, and rebuilds the matrix on each call.
  auto row = [](int l, int m, const char* mono) {
    std::vector<double> D(nharm(l) * ncart(l));
    qv::solid_dl(l, D.data());
    return coef(D, l, m, mono);
  };
  const double s5 = std::sqrt(5.0), s15 = std::sqrt(15.0), s42 = std::sqrt(42.0), s70 = std::sqrt(70.0);
  struct Case {
    int l, m;
    const char* mono;
    double d;
  };
  // D C^T = 1 has many solutions once there are more monomials than harmonics, from degree 2 on;
  // these values pin down the one expected.
  const Case cases[] = {
      {1, 1, "x", std::sqrt(3.0) / 3}, {2, 0, "xx", -s5 / 15},         {2, 0, "yy", -s5 / 15},
      {2, 0, "zz", 2 * s5 / 15},       {2, 1, "xz", 1 / s15},          {2, -1, "yz", 1 / s15},
      {2, -2, "xy", 1 / s15},          {2, 2, "xx", 1 / s15},          {2, 2, "yy", -1 / s15},
      {3, 1, "xxx", -3 * s42 / 462},   {3, 1, "xyy", -s42 / 462},      {3, 1, "xzz", 10 * s42 / 462},
      {3, 3, "xxx", 5 * s70 / 770},    {3, 3, "xyy", -13 * s70 / 770}, {3, 3, "xzz", -2 * s70 / 770},
  };
  for (const Case& c : cases) EXPECT_NEAR(row(c.l, c.m, c.mono), c.d, 1e-15) << c.l << " " << c.m << " " << c.mono;
}

#ifndef NDEBUG
// Compiled just when assert is active, as the expected message is the one assert prints before
// aborting.
TEST(AngularIndexDeathTest, DegreesBeyondTheTablesAreCaught) {
  EXPECT_DEATH(cartlist(23), "Assertion");
  EXPECT_DEATH(cartpos(20, 2, 1), "Assertion");
  // The exponents sum to 2, a valid degree, so a check of the sum alone would not catch the
  // negative one.
  EXPECT_DEATH(cartpos(-1, 2, 1), "Assertion");
  // Sized in full for degree 10, so that the degree check and not a short buffer is what ends the
  // call.
  std::vector<double> C(nharm(10) * ncart(10));
  EXPECT_DEATH(qv::solid_cl(10, C.data()), "Assertion");
  EXPECT_DEATH(qv::solid_dl(10, C.data()), "Assertion");
}
#endif

}  // namespace
