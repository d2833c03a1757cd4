// Spherical harmonics of directions. References: the six-decimal values at
// (0.3, -0.7, 0.5); closed forms F_10, F_11, F_20; (-1)^m S_lm of solid_cl at
// unit vectors; central finite differences of the polynomial for the
// derivatives; the layout l(l+1) + m and the untouched tails.
#include "integrals/auxiliary/spherical_harmonics.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"

namespace {

// Evaluates sharm through a set of ten equally long arrays: values in a[0], first derivatives by
// x, y, z in a[1] to a[3] and packed second derivatives in a[4] to a[9]. Each array starts out
// holding this fill value, so a test can tell written elements from untouched ones. Degrees up to
// L occupy (L + 1)^2 elements, and nder decides how many of the ten arrays are filled.
constexpr double kFill = 777.0;

// The caller chooses n, which must be at least (L + 1)^2 for the arrays eval fills; a larger n
// leaves a tail to inspect. Elements are filled once, on construction, so a second eval on the
// same object would hide stale results.
struct Arrays {
  std::vector<double> a[10];
  explicit Arrays(int n) {
    for (auto& v : a) v.assign(n, kFill);
  }
  void eval(double x, double y, double z, int L, int nder) {
    qv::sharm(a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), a[6].data(),
              a[7].data(), a[8].data(), a[9].data(), x, y, z, L, nder);
  }
};

TEST(Sharm, TabulatedValuesAtANonUnitPoint) {
  const double want[16] = {1, 1.212436, 0.866025, -0.519615, -0.813327, 1.355544, -0.279508, -0.580948,
                           -0.774597, -0.322114, -1.075930, 0.283532, -1.157516, -0.121514, -1.024695, 0.865943};
  Arrays r(20);
  // Degrees up to 3 take 16 elements, which leaves four of the 20 as tail.
  r.eval(0.3, -0.7, 0.5, 3, 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(r.a[0][i], want[i], 5e-7) << i;
  // Index 6 is l = 2, m = 0. The squared length of this point is 0.83, and the formula has 3 z^2 -
  // 1 rather than 3 z^2 - r^2, so the polynomial is evaluated as it stands, without normalising
  // the point.
  EXPECT_NEAR(r.a[0][6], std::sqrt(5.0) * (3 * 0.25 - 1) / 2, 1e-15);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(r.a[0][i], kFill);
  for (int k = 1; k < 10; ++k)
    for (double v : r.a[k]) EXPECT_EQ(v, kFill);  // nder = 0 touches no derivative array
}

TEST(Sharm, UnitVectorsGiveSignedSolidHarmonics) {
  const int L = 9;
  const double p[3][3] = {{0.48, -0.6, 0.64}, {0.0, 0.0, 1.0}, {-0.36, 0.48, -0.8}};
  for (const auto& q : p) {
    Arrays r(100);
    r.eval(q[0], q[1], q[2], L, 0);
    for (int l = 0; l <= L; ++l) {
      std::vector<double> C(qv::nharm(l) * qv::ncart(l));
      qv::solid_cl(l, C.data());
      const int8_t* e = qv::cartlist(l);
      for (int j = 0; j < qv::nharm(l); ++j) {
        // The two sides order m differently: solid_cl counts 0, +1, -1 and so on, while sharm
        // stores m ascending from -l. harmm translates the row into m.
        const int m = qv::harmm(j);
        double s = 0;
        // At the pole x and y are zero, and monomials without them still count because pow(0, 0)
        // is 1.
        for (int k = 0; k < qv::ncart(l); ++k)
          s += C[j + qv::nharm(l) * k] * std::pow(q[0], e[3 * k]) * std::pow(q[1], e[3 * k + 1]) * std::pow(q[2], e[3 * k + 2]);
        // For negative odd m the remainder is -1, which is still nonzero, so the sign flips for m
        // = -3 just as for +3.
        EXPECT_NEAR(r.a[0][l * (l + 1) + m], (m % 2 ? -s : s), 1e-12) << l << " " << m;
      }
    }
  }
  Arrays r(4);
  r.eval(0.6, 0.0, 0.8, 1, 0);
  EXPECT_NEAR(r.a[0][3], -std::sqrt(3.0) * 0.6, 1e-15);  // F_11 = -sqrt(3) x
  EXPECT_NEAR(r.a[0][2], std::sqrt(3.0) * 0.8, 1e-15);   // F_10 = sqrt(3) z
  EXPECT_EQ(r.a[0][1], 0.0);                             // F_1-1 = -sqrt(3) y
}

TEST(Sharm, DerivativesAgreeWithFiniteDifferences) {
  const int L = 7, n = 64;
  // With this step the truncation error of a central difference scales as 1e-10 and the rounding
  // error as about 1e-11, both well below the tolerances.
  const double p[3] = {0.41, -0.23, 0.77}, h = 1e-5;
  Arrays base(n);
  base.eval(p[0], p[1], p[2], L, 2);
  // Second derivatives in packed order xx, xy, yy, xz, yz, zz: (i, j) at 4 + i(i+1)/2 + j, j <= i.
  for (int axis = 0; axis < 3; ++axis) {
    double q[3] = {p[0], p[1], p[2]};
    q[axis] += h;
    Arrays plus(n);
    plus.eval(q[0], q[1], q[2], L, 2);
    // Moves from p + h to p - h, hence the division by 2h below.
    q[axis] -= 2 * h;
    Arrays minus(n);
    minus.eval(q[0], q[1], q[2], L, 2);
    for (int e = 0; e < n; ++e) {
      const double fd = (plus.a[0][e] - minus.a[0][e]) / (2 * h);
      EXPECT_NEAR(base.a[1 + axis][e], fd, 1e-6 * (1 + std::fabs(fd))) << e << " " << axis;
      for (int other = 0; other < 3; ++other) {
        // The packed index needs the larger axis first. For x and z, i = 2 and j = 0 give 4 + 3 +
        // 0 = 7, the xz array; both orders of differentiation are checked against that same array.
        const int i = std::max(axis, other), j = std::min(axis, other);
        const double fd2 = (plus.a[1 + other][e] - minus.a[1 + other][e]) / (2 * h);
        EXPECT_NEAR(base.a[4 + i * (i + 1) / 2 + j][e], fd2, 1e-5 * (1 + std::fabs(fd2))) << e << " " << axis << other;
      }
    }
  }
  // m = 0 depends on z alone.
  for (int l = 0; l <= L; ++l)
    for (int k : {1, 2, 4, 5, 6, 7, 8}) EXPECT_EQ(base.a[k][l * (l + 1)], 0.0) << l << " " << k;
}

TEST(Sharm, OrdersDegreeZeroAndNegativeDegree) {
  Arrays z(2);
  z.eval(0.3, 0.2, 0.1, 0, 2);
  EXPECT_EQ(z.a[0][0], 1.0);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(z.a[k][0], 0.0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(z.a[k][1], kFill);
  Arrays one(9);
  one.eval(0.3, 0.2, 0.1, 2, 1);
  for (int k = 4; k < 10; ++k)
    for (double v : one.a[k]) EXPECT_EQ(v, kFill);  // nder = 1: no second derivatives
  Arrays three(9), two(9);
  // An order above 2 gives the same arrays as 2, and one below 0 gives the same values as 0.
  three.eval(0.3, 0.2, 0.1, 2, 3);
  two.eval(0.3, 0.2, 0.1, 2, 2);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(three.a[k], two.a[k]);
  Arrays neg(4);
  neg.eval(0.3, 0.2, 0.1, 1, -1);
  Arrays zero(4);
  zero.eval(0.3, 0.2, 0.1, 1, 0);
  EXPECT_EQ(neg.a[0], zero.a[0]);
  double only = kFill;
  // With nder = 0 the nine derivative pointers may be null.
  qv::sharm(&only, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0.1, 0.2, 0.3, 0, 0);
  EXPECT_EQ(only, 1.0);
  // A negative degree leaves even the value arrays alone.
  Arrays none(4);
  none.eval(0.3, 0.2, 0.1, -1, 2);
  for (int k = 0; k < 10; ++k)
    for (double v : none.a[k]) EXPECT_EQ(v, kFill);
}

}  // namespace
