// Coupling constants of the real solid harmonics. References: sphere averages
// of triple products computed here over monomials in long double, with
// <x^a y^b z^c> = (a-1)!! (b-1)!! (c-1)!! / (a+b+c+1)!! (even exponents) and
// the monomial coefficients of solid_cl; hand values of degrees 1 and 2; the
// closed form of the two-centre constants in long double.
#include "integrals/auxiliary/coupling.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"

namespace {

using qv::C0LLL;
using qv::R0MLL;

// The loop ends at n <= 1, so 0 and -1 both give the empty product 1, while 5 gives 5 * 3 = 15.
// The value at -1 is what lets a zero exponent a be passed as a - 1.
long double dfact_coupling(int n) {  // n!!, (-1)!! = 1
  long double r = 1.0L;
  for (; n > 1; n -= 2) r *= n;
  return r;
}

// An odd exponent averages to zero by reflection and has to leave early, because the double
// factorials alone would give a nonzero number. For x^2 the formula gives 1!! (-1)!! (-1)!! / 3!!
// = 1/3.
long double sphere_average_coupling(int a, int b, int c) {
  if (a % 2 || b % 2 || c % 2) return 0.0L;
  return dfact_coupling(a - 1) * dfact_coupling(b - 1) * dfact_coupling(c - 1) / dfact_coupling(a + b + c + 1);
}

// G for the sorted-or-not degrees l1, l2, l3 in the layout of C0LLL.
std::vector<long double> reference_triple(int l1, int l2, int l3) {
  const int n1 = 2 * l1 + 1, n2 = 2 * l2 + 1, n3 = 2 * l3 + 1;
  // solid_cl fills a (2l + 1) x ncart(l) matrix with the harmonic index running fastest, hence the
  // access C[p + n * c] below.
  std::vector<double> C1(n1 * qv::ncart(l1)), C2(n2 * qv::ncart(l2)), C3(n3 * qv::ncart(l3));
  qv::solid_cl(l1, C1.data());
  qv::solid_cl(l2, C2.data());
  qv::solid_cl(l3, C3.data());
  const int l12 = l1 + l2, nc12 = qv::ncart(l12);
  const int8_t* e1 = qv::cartlist(l1);
  const int8_t* e2 = qv::cartlist(l2);
  const int8_t* e3 = qv::cartlist(l3);
  const int8_t* e12 = qv::cartlist(l12);
  // M[p3][q] = <S_l3,p3 x^q> for the monomials q of degree l1 + l2.
  std::vector<long double> M(n3 * nc12, 0.0L);
  // Averaging the third harmonic against each monomial of degree l1 + l2 up front leaves a plain
  // dot product over q for each p3 in the main loop.
  for (int p3 = 0; p3 < n3; ++p3)
    for (int q = 0; q < nc12; ++q) {
      long double s = 0.0L;
      for (int c = 0; c < qv::ncart(l3); ++c)
        s += C3[p3 + n3 * c] * sphere_average_coupling(e12[3 * q] + e3[3 * c], e12[3 * q + 1] + e3[3 * c + 1],
                                              e12[3 * q + 2] + e3[3 * c + 2]);
      M[p3 * nc12 + q] = s;
    }
  std::vector<long double> out(n1 * n2 * n3, 0.0L), prod(nc12);
  for (int p2 = 0; p2 < n2; ++p2)
    for (int p1 = 0; p1 < n1; ++p1) {
      // prod holds the polynomial S_l1,p1 S_l2,p2 and must be cleared for each pair. Different (a,
      // b) can land on the same monomial and are summed: x * y and y * x both add to xy.
      std::fill(prod.begin(), prod.end(), 0.0L);
      for (int a = 0; a < qv::ncart(l1); ++a)
        for (int b = 0; b < qv::ncart(l2); ++b)
          prod[qv::cartpos(e1[3 * a] + e2[3 * b], e1[3 * a + 1] + e2[3 * b + 1], e1[3 * a + 2] + e2[3 * b + 2])] +=
              static_cast<long double>(C1[p1 + n1 * a]) * C2[p2 + n2 * b];
      for (int p3 = 0; p3 < n3; ++p3) {
        long double s = 0.0L;
        for (int q = 0; q < nc12; ++q) s += prod[q] * M[p3 * nc12 + q];
        out[p1 + n1 * p2 + n1 * n2 * p3] = s;
      }
    }
  return out;
}

TEST(C0LLL, EverySortedTripleMatchesSphereAverages) {
  int records = 0;
  for (int l3 = 0; l3 <= 9; ++l3)
    for (int l2 = 0; l2 <= l3; ++l2)
      for (int l1 = 0; l1 <= l2; ++l1) {
        const std::vector<long double> ref = reference_triple(l1, l2, l3);
        // The fill of -7 makes an element that C0LLL leaves unwritten fail the comparison, also
        // where the expected value is zero.
        std::vector<double> got(ref.size(), -7.0);
        C0LLL(got.data(), l1, l2, l3);
        // With l1 <= l2 <= l3 the triangle rule reduces to l3 <= l1 + l2. The triple (1, 1, 2) has
        // the even sum 4 and 2 <= 2, so it may be nonzero; (1, 1, 1) has an odd sum and must be
        // exactly zero, not merely within the tolerance.
        const bool valid = (l1 + l2 + l3) % 2 == 0 && l3 <= l1 + l2;
        for (size_t i = 0; i < ref.size(); ++i) {
          ASSERT_NEAR(got[i], static_cast<double>(ref[i]), 1e-12) << l1 << l2 << l3 << " element " << i;
          if (!valid) {
            ASSERT_EQ(got[i], 0.0);
          }
          if (got[i] != 0.0) ++records;
        }
      }
  EXPECT_EQ(records, 9584);  // one record per nonzero value
}

TEST(C0LLL, NonzeroCounts) {
  struct Case {
    int l1, l2, l3, nonzero;
  };
  // The last two entries hold the same degrees in another order, which rearranges the elements but
  // keeps the number of nonzeros.
  const Case cases[] = {{1, 1, 2, 11}, {2, 2, 2, 25}, {4, 4, 4, 97}, {8, 9, 9, 435}, {9, 8, 9, 435}};
  for (const Case& c : cases) {
    std::vector<double> out((2 * c.l1 + 1) * (2 * c.l2 + 1) * (2 * c.l3 + 1));
    C0LLL(out.data(), c.l1, c.l2, c.l3);
    int n = 0;
    for (double v : out) n += v != 0.0;
    EXPECT_EQ(n, c.nonzero) << c.l1 << c.l2 << c.l3;
  }
}

TEST(C0LLL, HandValuesOfDegreesOneAndTwo) {
  const double s = 1.0 / std::sqrt(5.0), t = std::sqrt(0.6);
  double out[45];
  C0LLL(out, 2, 1, 1);
  std::vector<double> expect(45, 0.0);
  // Element (p1, p2, p3) sits at p1 + 5 * p2 + 15 * p3, so 20 is (0, 1, 1), 40 is (0, 2, 2) and 43
  // is (3, 2, 2).
  expect[0] = 2 * s;
  expect[20] = expect[40] = -s;
  expect[43] = -t;
  for (int i : {6, 12, 16, 23, 29, 32, 39}) expect[i] = t;
  for (int i = 0; i < 45; ++i) EXPECT_NEAR(out[i], expect[i], 1e-15) << i;

  double g[125];
  C0LLL(g, 2, 2, 2);
  for (double v : g) {
    // Scaled by 7, a nonzero magnitude must be one of 2 sqrt(5), sqrt(5) and sqrt(15).
    const double a = std::fabs(v) * 7.0;
    if (v != 0.0) {
      EXPECT_TRUE(std::fabs(a - 2 * std::sqrt(5.0)) < 1e-13 || std::fabs(a - std::sqrt(5.0)) < 1e-13 ||
                  std::fabs(a - std::sqrt(15.0)) < 1e-13)
          << v;
    }
  }

  double one = -3.0;
  C0LLL(&one, 0, 0, 0);
  EXPECT_EQ(one, 1.0);
  for (int l = 0; l <= 9; ++l) {  // G(00, lm, lm') = delta
    std::vector<double> d((2 * l + 1) * (2 * l + 1));
    C0LLL(d.data(), 0, l, l);
    for (int p = 0; p < 2 * l + 1; ++p)
      for (int q = 0; q < 2 * l + 1; ++q) EXPECT_NEAR(d[p + (2 * l + 1) * q], p == q ? 1.0 : 0.0, 1e-15);
  }
}

TEST(C0LLL, SelectionRulesGiveZeros) {
  struct Case {
    int l1, l2, l3;
  };
  // (1, 1, 1) and (9, 9, 9) fail on the odd sum; the other three have an even sum but break the
  // triangle rule, for example 7 > 2 + 3. The degrees are not sorted here, and the fill of 5 shows
  // that the zeros are really written.
  const Case cases[] = {{1, 1, 1}, {0, 1, 3}, {9, 9, 9}, {2, 7, 3}, {5, 0, 1}};
  for (const Case& c : cases) {
    std::vector<double> out((2 * c.l1 + 1) * (2 * c.l2 + 1) * (2 * c.l3 + 1), 5.0);
    C0LLL(out.data(), c.l1, c.l2, c.l3);
    for (double v : out) ASSERT_EQ(v, 0.0) << c.l1 << c.l2 << c.l3;
  }
}

TEST(C0LLL, EveryArgumentOrderUsesItsOwnLayout) {
  struct Case {
    int a, b, c;
  };
  const Case cases[] = {{1, 1, 2}, {3, 5, 4}, {2, 2, 4}, {9, 8, 9}};
  for (const Case& k : cases) {
    const int d[3] = {k.a, k.b, k.c};
    const int n[3] = {2 * k.a + 1, 2 * k.b + 1, 2 * k.c + 1};
    std::vector<double> base(n[0] * n[1] * n[2]);
    C0LLL(base.data(), k.a, k.b, k.c);
    const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& pm : perms) {
      std::vector<double> out(base.size());
      C0LLL(out.data(), d[pm[0]], d[pm[1]], d[pm[2]]);
      for (int i0 = 0; i0 < n[0]; ++i0)
        for (int i1 = 0; i1 < n[1]; ++i1)
          for (int i2 = 0; i2 < n[2]; ++i2) {
            const int p[3] = {i0, i1, i2};
            // pm[s] names the original argument passed in slot s, and slot 0 runs fastest. For
            // degrees (3, 5, 4) and pm = {2, 0, 1} the call is C0LLL(4, 3, 5) and j = i2 + 9 * (i0
            // + 7 * i1). The values must then agree exactly, not just to rounding.
            const int j = p[pm[0]] + n[pm[0]] * (p[pm[1]] + n[pm[1]] * p[pm[2]]);
            ASSERT_EQ(out[j], base[i0 + n[0] * (i1 + n[1] * i2)]);
          }
    }
  }
}

// Needs 0 <= k <= min(l1, l2), since fact returns 1 for a negative argument instead of failing.
// For l1 = l2 = 1 the factor before the root is 3 * 2! = 6: k = 0 gives -6 and k = 1 gives 6 /
// sqrt(2! 2!) = 3. The sign follows l1, so swapping two degrees of unequal parity flips it.
long double closed_form_R(int l1, int l2, int k) {
  auto fact = [](int n) {
    long double r = 1.0L;
    for (int i = 2; i <= n; ++i) r *= i;
    return r;
  };
  const long double sign = (l1 + k) % 2 ? -1.0L : 1.0L;
  return sign * dfact_coupling(2 * l1 - 1) * dfact_coupling(2 * l2 - 1) * std::sqrt(static_cast<long double>((2 * l1 + 1) * (2 * l2 + 1))) *
         fact(l1 + l2) / std::sqrt(fact(l1 + k) * fact(l1 - k) * fact(l2 + k) * fact(l2 - k));
}

TEST(R0MLL, ClosedFormForEveryPair) {
  for (int l1 = 0; l1 <= 6; ++l1)
    for (int l2 = 0; l2 <= 6; ++l2) {
      // The largest pair (6, 6) writes seven values, so the eighth slot still holds the -99 that
      // the check of out[n] looks for.
      double out[8];
      for (double& v : out) v = -99.0;
      EXPECT_EQ(R0MLL(out, l1, l2), out);
      const int n = std::min(l1, l2) + 1;
      for (int k = 0; k < n; ++k) {
        const double ref = static_cast<double>(closed_form_R(l1, l2, k));
        EXPECT_NEAR(out[k], ref, 1e-14 * std::fabs(ref)) << l1 << l2 << k;
      }
      EXPECT_EQ(out[n], -99.0);
    }
}

TEST(R0MLL, HandValues) {
  struct Case {
    int l1, l2;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {
      {0, 0, {1.0}},
      {0, 1, {std::sqrt(3.0)}},
      {1, 1, {-6.0, 3.0}},
      {2, 2, {270.0, -180.0, 45.0}},
      {3, 3, {-31500.0, 23625.0, -9450.0, 1575.0}},
      {1, 2, {-9 * std::sqrt(15.0), 3 * std::sqrt(45.0)}},
      {2, 1, {34.856850, -20.124612}},
      {3, 1, {-274.954542, 168.374582}},
      {1, 3, {-274.954542, 168.374582}},
  };
  // The absolute 1e-6 absorbs the rounding of the values typed with six decimals; the relative
  // part matters for the large ones.
  for (const Case& c : cases) {
    double out[7];
    R0MLL(out, c.l1, c.l2);
    for (size_t k = 0; k < c.values.size(); ++k)
      EXPECT_NEAR(out[k], c.values[k], 1e-6 + 1e-13 * std::fabs(c.values[k])) << c.l1 << c.l2 << k;
  }
}

TEST(R0MLL, NegativeDegreeWritesNothing) {
  double out[3] = {4.0, 5.0, 6.0};
  EXPECT_EQ(R0MLL(out, -1, 2), out);
  EXPECT_EQ(R0MLL(out, 2, -1), out);
  EXPECT_EQ(out[0], 4.0);
  EXPECT_EQ(out[1], 5.0);
  EXPECT_EQ(out[2], 6.0);
}

}  // namespace
