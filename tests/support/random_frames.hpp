// Random rotations and linear maps for the tests of frame-independent
// results, and points carried by a rotation.
#pragma once
#include <cmath>
#include <random>
#include <vector>

namespace qv_test {

// A random proper rotation R (3 x 3 by rows) from a unit quaternion of four
// standard normal draws.
inline void random_rotation(double* R, std::mt19937& rng) {
  std::normal_distribution<double> g(0.0, 1.0);
  double q[4], n = 0;
  for (double& v : q) {
    v = g(rng);
    n += v * v;
  }
  for (double& v : q) v /= std::sqrt(n);
  const double w = q[0], x = q[1], y = q[2], z = q[3];
  const double M[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                       2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                       2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
  for (int k = 0; k < 9; ++k) R[k] = M[k];
}

inline std::vector<double> random_rotation(std::mt19937& rng) {
  std::vector<double> R(9);
  random_rotation(R.data(), rng);
  return R;
}

// A 3 x 3 matrix of uniform draws in [-1, 1): a general linear map.
inline std::vector<double> random_matrix(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> r(9);
  for (double& v : r) v = u(rng);
  return r;
}

// Points (x, y, z triples) as column vectors: x' = R x.
inline std::vector<double> rotated(const std::vector<double>& xyz, const double* R) {
  std::vector<double> out(xyz.size());
  for (size_t i = 0; i < xyz.size() / 3; ++i)
    for (int r = 0; r < 3; ++r)
      out[3 * i + r] = R[3 * r] * xyz[3 * i] + R[3 * r + 1] * xyz[3 * i + 1] + R[3 * r + 2] * xyz[3 * i + 2];
  return out;
}

}  // namespace qv_test
