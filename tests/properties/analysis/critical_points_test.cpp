// Newton searches for critical points: a positive s function's maximum is its
// centre, found from a start within the search radius and given up from
// farther; a negative density stops at once; the bond point between two
// equal atoms' s functions is their midpoint with one positive curvature,
// the same from the coefficient and the matrix forms (D = c c^T).
#include "properties/analysis/critical_points.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "property_fixture.hpp"

namespace qv {
namespace {

class CriticalPoints : public PropertyRecords {};

TEST_F(CriticalPoints, MaximumOfOneFunction) {
  BasisBlock* b = load({{1, 0.2, -0.1, 0.3, "cc-pVDZ"}});
  bfsiz(b, 1e-20);
  std::vector<double> c(b->nbf, 0.0);
  c[0] = 1.0;  // the contracted 1s function
  struct Case {
    double dx;
    int converged;
  };
  for (const Case& k : {Case{0.02, 1}, Case{0.05, 1}, Case{0.5, 0}}) {
    double r[3] = {0.2 + k.dx, -0.1 + 0.3 * k.dx, 0.3}, f = 0.0, H[6];
    EXPECT_EQ(densext1(b, c.data(), r, &f, H, 1e-6, 0.2), k.converged) << "start offset " << k.dx;
    if (k.converged) {
      EXPECT_NEAR(r[0], 0.2, 1e-6);
      EXPECT_NEAR(r[1], -0.1, 1e-6);
      EXPECT_NEAR(r[2], 0.3, 1e-6);
      EXPECT_LT(H[0], 0.0);
      EXPECT_LT(H[2], 0.0);
      EXPECT_LT(H[5], 0.0);
    }
  }
  c[0] = -1.0;
  double r[3] = {0.25, -0.1, 0.3}, f = 0.0, H[6];
  EXPECT_EQ(densext1(b, c.data(), r, &f, H, 1e-6, 0.2), 0);
  EXPECT_EQ(r[0], 0.25);  // no step taken
}

TEST_F(CriticalPoints, BondPointOfTwoAtoms) {
  BasisBlock* b = load({{1, 0.0, 0.0, -0.7, "cc-pVDZ"}, {1, 0.0, 0.0, 0.7, "cc-pVDZ"}});
  bfsiz(b, 1e-20);
  const int n = b->nbf;
  std::vector<double> c(n, 0.0), D(n * (n + 1) / 2);
  c[0] = 1.0;
  c[b->fatom[1]] = 1.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) D[i * (i + 1) / 2 + j] = c[i] * c[j];
  for (int form : {1, 2}) {
    double r[3] = {0.03, -0.02, 0.1}, f = 0.0, H[6];
    const int ok = form == 1 ? densext1(b, c.data(), r, &f, H, 1e-8, 0.2) : densext2(b, D.data(), r, &f, H, 1e-8, 0.2);
    ASSERT_EQ(ok, 1) << "form " << form;
    for (double v : r) EXPECT_NEAR(v, 0.0, 1e-8) << "form " << form;
    EXPECT_LT(H[0], 0.0);  // across the bond
    EXPECT_LT(H[2], 0.0);
    EXPECT_GT(H[5], 0.0);  // along it
    EXPECT_NEAR(H[1], 0.0, 1e-10);
  }
}

}  // namespace
}  // namespace qv
