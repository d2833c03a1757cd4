// MM0 radial functions: closed values at the centre, the cut edges, the cut
// form against the plain one well inside, derivatives against central
// differences.
#include <cmath>

#include <gtest/gtest.h>

#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {
namespace {

using RadialFn = void (*)(double*, double*, double*, double, double, double, double);

TEST(Mm0Radial, CentreValues) {
  // Closed forms at r = c (b = 1.3, c = 2.1, no cut).
  const double b = 1.3, c = 2.1;
  double f, f1, f2;
  mm0_fpe0(&f, &f1, &f2, c, b, c, 0);
  EXPECT_NEAR(f, 1.0, 1e-15);
  EXPECT_NEAR(f1, 0.0, 1e-15);
  EXPECT_NEAR(f2, -b / c, 1e-14);
  mm0_f1e0(&f, &f1, &f2, c, b, c, 0);
  EXPECT_NEAR(f, 0.5, 1e-15);
  EXPECT_NEAR(f1, -b / 4, 1e-15);
  EXPECT_NEAR(f2, 0.0, 1e-15);
  mm0_f1ee0(&f, &f1, &f2, c, b, c, 0);
  EXPECT_NEAR(f, 0.6321205588285577, 1e-15);
  EXPECT_NEAR(f1, -b * 0.36787944117144233, 1e-15);
  EXPECT_NEAR(f2, 0.0, 1e-15);
  // b <= 0: 1 and flat, even beyond a cut.
  mm0_fpe0(&f, &f1, &f2, 5.0, 0.0, c, 3.0);
  EXPECT_EQ(f, 1.0);
  EXPECT_EQ(f1, 0.0);
  EXPECT_EQ(f2, 0.0);
}

TEST(Mm0Radial, CutEdges) {
  const RadialFn fns[3] = {mm0_fpe0, mm0_f1e0, mm0_f1ee0};
  for (RadialFn fn : fns) {
    double f = 1, f1 = 1, f2 = 1;
    fn(&f, &f1, &f2, 4.01, 1.3, 2.1, 4.0);
    EXPECT_EQ(f, 0.0);
    EXPECT_EQ(f1, 0.0);
    EXPECT_EQ(f2, 0.0);
    // Approaching the cut from inside everything tends to 0.
    fn(&f, &f1, &f2, 4.0 - 1e-3, 1.3, 2.1, 4.0);
    EXPECT_LT(std::fabs(f), 1e-9);
    EXPECT_LT(std::fabs(f1), 1e-6);
    EXPECT_LT(std::fabs(f2), 1e-3);
    // A null first derivative leaves the second untouched.
    f2 = 7;
    fn(&f, nullptr, &f2, 2.5, 1.3, 2.1, 0);
    EXPECT_EQ(f2, 7);
  }
  // Well inside the cut (b (e - r) above 3.1583) the cut form is the plain one.
  double a[3], p[3];
  mm0_fpe0(&a[0], &a[1], &a[2], 2.5, 1.3, 2.1, 6.0);
  mm0_fpe0(&p[0], &p[1], &p[2], 2.5, 1.3, 2.1, 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k], p[k]);
}

struct RadialCase {
  RadialFn fn;
  double b, c, e, r;
};

TEST(Mm0Radial, DerivativesMatchCentralDifferences) {
  const RadialCase cases[] = {
      {mm0_fpe0, 1.3, 2.1, 0, 1.7},  {mm0_fpe0, 1.3, 2.1, 4.0, 3.2},  {mm0_fpe0, 2.0, 1.5, 3.0, 2.9},
      {mm0_f1e0, 1.3, 2.1, 0, 2.6},  {mm0_f1e0, 1.3, 2.1, 4.0, 3.5},  {mm0_f1e0, 3.0, 2.0, 3.0, 1.2},
      {mm0_f1ee0, 1.3, 2.1, 0, 2.6}, {mm0_f1ee0, 1.3, 2.1, 4.0, 3.5}, {mm0_f1ee0, 3.0, 2.0, 3.0, 1.2},
  };
  const double h = 1e-5;
  for (const RadialCase& k : cases) {
    double f, f1, f2, fp, f1p, fm, f1m;
    k.fn(&f, &f1, &f2, k.r, k.b, k.c, k.e);
    k.fn(&fp, &f1p, nullptr, k.r + h, k.b, k.c, k.e);
    k.fn(&fm, &f1m, nullptr, k.r - h, k.b, k.c, k.e);
    EXPECT_NEAR(f1, (fp - fm) / (2 * h), 1e-8) << k.b << " " << k.c << " " << k.e << " " << k.r;
    EXPECT_NEAR(f2, (f1p - f1m) / (2 * h), 1e-7) << k.b << " " << k.c << " " << k.e << " " << k.r;
  }
}

}  // namespace
}  // namespace qv
