// The rotation rows of a chain point against its predecessor: V(q_k) q_{k-1}
// sums q_{k-1,a} x q_{k,a} over atoms, so a structure turned by theta about an
// axis through the origin gives sin(theta) times the summed squared distances
// from that axis along it (closed form for a structure in the plane normal to
// the axis), and a structure against itself gives zero.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/drivers/drivers.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

double rows_times(const Vec& q, const Vec& u, int r) {
  const int n = static_cast<int>(q.size());
  Vec V(3 * q.size());
  vect3(V.data(), q.data(), n);
  double s = 0.0;
  for (int c = 0; c < n; ++c) s += V[static_cast<size_t>(r) * n + c] * u[c];
  return s;
}

TEST(Vect3, TurnAboutEachAxis) {
  // Four atoms in the plane normal to each axis in turn, turned by theta about it.
  const double pts[4][2] = {{1.2, 0.3}, {-0.7, 1.1}, {0.4, -1.6}, {-0.9, -0.2}};
  for (int axis = 0; axis < 3; ++axis)
    for (double theta : {0.3, -1.1, 2.5}) {
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      Vec a(12, 0.0), b(12, 0.0);
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) {
        const double x = pts[k][0], y = pts[k][1];
        a[3 * k + i] = x, a[3 * k + j] = y;
        b[3 * k + i] = std::cos(theta) * x - std::sin(theta) * y;
        b[3 * k + j] = std::sin(theta) * x + std::cos(theta) * y;
        sum += x * x + y * y;
      }
      for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(rows_times(b, a, r), r == axis ? std::sin(theta) * sum : 0.0, 1e-13) << axis << " " << theta;
    }
}

TEST(Vect3, NoTurnAgainstItself) {
  const Vec q = {0.1, -0.3, 0.2, 2.1, 0.4, -0.1, -0.8, 1.9, 0.5};
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(rows_times(q, q, r), 0.0, 1e-15);
}

}  // namespace
}  // namespace qv
